// The one picture cache of the client: a network manager with a disk cache under the data folder
// ("cache/images", shared by the answer pictures, the network image and the image preview) and a
// memory cache of decoded pictures. Downloads of the same address are shared; pictures are decoded
// on worker threads, straight to the size they are shown, and handed back on the UI thread.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QCoroTask>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

class NetworkImageCache : public QObject {
  Q_OBJECT
 public:
  // How a picture is brought to the requested size: `cover` fills it (centred crop), `contain`
  // fits inside it (no crop, never enlarged), `fill` stretches to it.
  enum class Fit { cover, contain, fill };

  static NetworkImageCache& instance();

  // A null image when the picture could not be fetched or decoded.
  using Done = std::function<void(const QImage& image)>;
  // Fetches `url` (http or https only) and calls `done` on the UI thread with the picture decoded
  // to `decodeSize` physical pixels, unless `receiver` is gone by then.
  void load(const QUrl& url, const QSize& decodeSize, QObject* receiver, Done done, Fit fit = Fit::cover);

  // The bytes of the picture at `url`: from the disk cache when it holds them, else downloaded
  // (and cached). Throws with the reason when the address is refused, the status is not 200 or
  // the download fails.
  QCoro::Task<QByteArray> bytesOf(QUrl url);
  // The bytes the disk cache holds for `url`; empty when it holds none.
  QByteArray cachedBytes(const QUrl& url);

  // Decodes `bytes` to `size` (see Fit); null when they are no picture. Safe on any thread.
  static QImage decode(const QByteArray& bytes, const QSize& size, Fit fit = Fit::cover);
  // The same on a worker thread; `done` runs on the UI thread unless `receiver` is gone.
  void decodeAsync(const QByteArray& bytes, const QSize& size, Fit fit, QObject* receiver, Done done);
  // decode(cover) through the memory cache, keyed by the bytes' digest (on the calling thread).
  QImage decodeCoverCached(const QByteArray& bytes, const QSize& size);

  // Pictures larger than this are not downloaded.
  static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;

  QNetworkAccessManager* network();

 private:
  NetworkImageCache();
  void _finished(QNetworkReply* reply, const QUrl& url);
  // A GET of `url` through the cache, aborted once it passes kMaxBytes; the caller owns the reply.
  QNetworkReply* download(const QUrl& url);
  void _remember(const QString& key, const QImage& image);

  struct Waiter {
    QPointer<QObject> receiver;
    QSize size;
    Fit fit;
    Done done;
  };
  QNetworkAccessManager* nam_ = nullptr;
  QHash<QUrl, QList<Waiter>> pending_;
  QCache<QString, QImage> decoded_;
};
