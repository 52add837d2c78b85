#include "app/modules/splash/views/splash_view.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/env_config.h"
#include "app/ui/components/app_loader.h"

SplashView::SplashView(QWidget* parent) : QWidget(parent), logo_(new QLabel(this)) {
  setObjectName(QStringLiteral("splash"));
  logo_->setObjectName(QStringLiteral("splashLogo"));
  logo_->setAlignment(Qt::AlignCenter);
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
  const qreal dpr = devicePixelRatioF();
  const int h = int(qMax(1, height() / 2) * dpr);
  if (h == logoHeight_) return;
  if (logoSource_.isNull()) {
    // The PNG reader named outright: an image whose format is left to Qt to find first loads every
    // image format plugin (and the libraries behind them) to ask whether it claims the file.
    QImageReader reader(assetPath(EnvConfig::splashLogo()), "png");
    reader.setAutoDetectImageFormat(false);
    logoSource_ = reader.read();
    if (logoSource_.isNull()) return;
    // Kept for the resizes of this start-up (the window takes its size right after it shows),
    // then let go: a later resize reads the file again.
    QTimer::singleShot(0, this, [this] { logoSource_ = QImage(); });
  }
  logoHeight_ = h;
  QPixmap scaled = QPixmap::fromImage(logoSource_.scaledToHeight(h, Qt::SmoothTransformation));
  scaled.setDevicePixelRatio(dpr);
  logo_->setPixmap(scaled);
}
