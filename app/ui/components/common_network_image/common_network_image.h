// A remote picture shown the standard way: through the client's picture cache, at a fixed size
// with rounded corners, a circular progress indicator while it loads, the error mark when it
// cannot be shown, and a 250 ms fade when it appears or is replaced. The picture is decoded off
// the UI thread at the size it is shown.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "app/ui/components/common_network_image/network_image_cache.h"

class CommonNetworkImage : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, loaded, failed };
  using Fit = NetworkImageCache::Fit;

  // `width` or `height` 0: that side follows the layout.
  CommonNetworkImage(const QString& imageUrl, int width, int height, qreal radius = 0, Fit fit = Fit::cover,
                     QWidget* parent = nullptr);

  QString imageUrl() const { return url_; }
  void setImageUrl(const QString& imageUrl);
  State state() const { return state_; }
  // The decoded picture (physical pixels); null until loaded.
  QImage image() const { return image_; }
  // 0 while fading in, 1 when shown fully.
  qreal opacity() const { return fade_.currentValue().toReal(); }
  QSize sizeHint() const override;

  static constexpr int kFadeMs = 250;

 signals:
  void stateChanged(CommonNetworkImage::State state);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _load();
  void _set(const QImage& image);

  QString url_;
  QSize fixed_;
  qreal radius_;
  Fit fit_;
  State state_ = State::loading;
  QImage image_;
  QPixmap pixmap_, previous_;
  QSize requested_;
  int generation_ = 0;
  QVariantAnimation fade_, spin_;
};
