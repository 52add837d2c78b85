#include "app/modules/splash/views/splash_view.h"

#include <QLabel>
#include <QPixmap>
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
  QPixmap pm(assetPath(EnvConfig::splashLogo()));
  const int h = qMax(1, height() / 2);
  if (!pm.isNull()) {
    const qreal dpr = devicePixelRatioF();
    QPixmap scaled = pm.scaledToHeight(int(h * dpr), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    logo_->setPixmap(scaled);
  }
}
