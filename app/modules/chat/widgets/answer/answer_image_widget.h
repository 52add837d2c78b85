// Pictures of an answer: a sized, tappable image for each img element. Network pictures come
// through the client's one picture cache (a disk cache under the data folder, "cache/images", and a
// memory cache of decoded pictures); they are decoded off the UI thread at the size they are shown. data: pictures are
// drawn from memory. Nothing else is loaded (no local files).
#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/ui/components/common_network_image/network_image_cache.h"

// The answer pictures' view of the client's one picture cache (NetworkImageCache): the same disk
// cache, shared downloads and decoding off the UI thread.
class AnswerImageLoader {
 public:
  static AnswerImageLoader& instance();

  // A null image when the picture could not be fetched or decoded.
  using Done = NetworkImageCache::Done;
  // Fetches `url` (http or https only) and calls `done` with the picture decoded to fill
  // `decodeSize` physical pixels (cover fit, centred crop), unless `receiver` is gone by then.
  // Requests for the same address share one download.
  void load(const QUrl& url, const QSize& decodeSize, QObject* receiver, Done done);

  // The bytes decoded to fill `size` (cover fit, centred crop); null when they are no picture.
  static QImage decodeCover(const QByteArray& bytes, const QSize& size);
  // The same through the memory cache, keyed by the bytes' digest.
  QImage decodeCoverCached(const QByteArray& bytes, const QSize& size);

  // Pictures larger than this are not downloaded.
  static constexpr qint64 kMaxBytes = NetworkImageCache::kMaxBytes;
};

class AnswerImageWidget : public QWidget {
  Q_OBJECT
 public:
  enum class State { loading, loaded, failed };

  // `fullImages`: large pictures that open the preview on a tap; otherwise small thumbnails that do
  // nothing on a tap. `phone`: the turn is laid out for a phone. `turnBytes`: the decoded picture
  // the turn already holds for a data: source.
  AnswerImageWidget(const QString& src, bool fullImages, bool phone, const std::optional<QByteArray>& turnBytes,
                    QWidget* parent = nullptr);

  State state() const { return state_; }
  QString source() const { return src_; }
  bool isTappable() const { return fullImages_; }
  // The size of a full picture in logical pixels.
  QSize displayedSize() const { return displayed_; }
  // The physical pixels the picture is decoded to.
  QSize decodeSize() const { return decode_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  void setDark(bool dark);

 signals:
  // A tap on a full picture: the network address, or the bytes of a data: picture (empty source).
  void tapped(const QString& src, const QByteArray& bytes);
  void sizeHintChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void _start();
  void _setImage(const QImage& image);
  void _fail();

  QString src_;
  bool fullImages_;
  bool isData_ = false;
  QByteArray bytes_;  // data: pictures
  std::optional<QByteArray> turnBytes_;
  QSize displayed_, decode_, loadingBox_;
  State state_ = State::loading;
  QPixmap pixmap_;
  bool dark_ = false;
  bool pressed_ = false;
  QVariantAnimation spin_;
};
