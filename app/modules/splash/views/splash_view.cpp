#include "app/modules/splash/views/splash_view.h"

#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "app/data/config/env_config.h"
#include "app/ui/components/app_loader.h"

namespace {
// The PNG reader named outright: an image whose format is left to Qt to find first loads every
// image format plugin (and the libraries behind them) to ask whether it claims the file.
QImage readPng(const QString& file) {
  QImageReader reader(file, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

// The logo is square: it is as wide as it is high, at every size.
QSize logoSize(int height) { return QSize(height, height); }
}  // namespace

SplashLogo::SplashLogo(QWidget* parent) : QWidget(parent) {}

QList<int> SplashLogo::storedHeights() {
  // Half the height of the window as it opens (600 pixels high), on a screen of one and of two
  // device pixels per pixel.
  return {300, 600};
}

QString SplashLogo::storedFile(int height) {
  QString file = assetPath(EnvConfig::splashLogo());
  return file.insert(file.lastIndexOf(QLatin1Char('.')), QStringLiteral("_%1").arg(height));
}

QImage SplashLogo::render(int height) {
  if (height < 1) return {};
  if (storedHeights().contains(height)) {
    QImage stored = readPng(storedFile(height));
    if (stored.height() == height) return stored;
  }
  const QImage source = readPng(assetPath(EnvConfig::splashLogo()));
  return source.isNull() ? source : source.scaledToHeight(height, Qt::SmoothTransformation);
}

void SplashLogo::setDeviceHeight(int height) {
  if (height == height_) return;
  height_ = height;
  pixmap_ = QPixmap();
  updateGeometry();
  update();
}

QSize SplashLogo::sizeHint() const { return logoSize(height_) / devicePixelRatioF(); }

void SplashLogo::paintEvent(QPaintEvent*) {
  const qreal dpr = devicePixelRatioF();
  if (pixmap_.isNull() || pixmap_.devicePixelRatio() != dpr) {
    pixmap_ = QPixmap::fromImage(render(height_));
    pixmap_.setDevicePixelRatio(dpr);
  }
  if (pixmap_.isNull()) return;
  QPainter painter(this);
  style()->drawItemPixmap(&painter, rect(), Qt::AlignCenter, pixmap_);
}

SplashView::SplashView(QWidget* parent) : QWidget(parent), logo_(new SplashLogo(this)) {
  setObjectName(QStringLiteral("splash"));
  logo_->setObjectName(QStringLiteral("splashLogo"));
  logo_->setAccessibleName(EnvConfig::appName());
  auto* layout = new QVBoxLayout(this);
  layout->addStretch(1);
  layout->addWidget(logo_, 0, Qt::AlignCenter);
  // The turning spinner alone, no message.
  layout->addWidget(new LoaderWidget(nullptr, nullptr, this), 0, Qt::AlignCenter);
  layout->addStretch(1);
}

void SplashView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  logo_->setDeviceHeight(int(qMax(1, height() / 2) * devicePixelRatioF()));
}
