// The one picture cache of the client, for every picture it downloads (the answer pictures, the
// image results, the library, the site icons, the network image and the image preview):
// - the downloads run on a network manager in a thread of their own, with a disk cache under the
//   data folder ("cache/images"); a reply is taken in piece by piece there, within the size cap
//   and the deadline of a request;
// - one download per address, however many ask for it; a few run at once, those asked for by
//   pictures on screen first; one that nobody waits for any more (the asker cancelled or is gone)
//   is dropped before it starts or stopped while it runs;
// - pictures are decoded on worker threads straight to the size they are shown (and rounded
//   there when asked), so the UI thread only ever gets a picture of the size it draws;
// - a memory cache of decoded pictures, bounded by their bytes, the least recently used going
//   first.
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

class QThread;
class QThreadPool;
class PictureFetcher;

class NetworkImageCache : public QObject {
  Q_OBJECT
 public:
  // How a picture is brought to the requested size: `cover` fills it (centred crop), `contain`
  // fits inside it (no crop, never enlarged), `fill` stretches to it.
  enum class Fit { cover, contain, fill };

  struct Request {
    QUrl url;    // http or https only
    QSize size;  // physical pixels
    Fit fit = Fit::cover;
    // Corners rounded to this radius (physical pixels), transparent outside; 0 for square ones.
    qreal radius = 0;
  };
  struct Picture {
    QImage image;   // at the requested size; null when the picture could not be fetched or decoded
    QSize natural;  // the picture's own size in pixels; empty when there is none
  };

  static NetworkImageCache& instance();

  // A null image when the picture could not be fetched or decoded.
  using Done = std::function<void(const QImage& image)>;
  using Delivered = std::function<void(const Picture& picture)>;
  // Fetches `url` (http or https only) and calls `done` on the UI thread with the picture decoded
  // to `decodeSize` physical pixels, unless `receiver` is gone by then.
  void load(const QUrl& url, const QSize& decodeSize, QObject* receiver, Done done, Fit fit = Fit::cover);
  // The same for a whole request; `done` gets the picture's own size too. Never calls `done`
  // before returning.
  void load(const Request& request, QObject* receiver, Delivered done);
  // Forgets what `receiver` asked for: nothing more reaches it, and a download that nobody else
  // waits for stops.
  void cancel(QObject* receiver);

  // The bytes of the picture at `url`: from the disk cache when it holds them, else downloaded
  // (and cached). Throws with the reason when the address is refused, the status is not 200 or
  // the download fails.
  QCoro::Task<QByteArray> bytesOf(QUrl url);

  // Decodes `bytes` to `size` (see Fit), rounded to `radius`; null when they are no picture.
  // `natural`, when given, receives the picture's own size. Safe on any thread.
  static QImage decode(const QByteArray& bytes, const QSize& size, Fit fit = Fit::cover, qreal radius = 0,
                       QSize* natural = nullptr);
  // decode() on a worker thread; `done` runs on the UI thread unless `receiver` is gone.
  void decodeAsync(const QByteArray& bytes, const QSize& size, Fit fit, QObject* receiver, Done done);
  // decode(cover) through the memory cache, keyed by the bytes' digest (on the calling thread).
  QImage decodeCoverCached(const QByteArray& bytes, const QSize& size);

  // Pictures larger than this are not downloaded.
  static constexpr qint64 kMaxBytes = 20 * 1024 * 1024;
  // Downloads that run at once; the others wait their turn.
  static constexpr int kRunningDownloads = 6;
  // The memory cache's bound, in KiB of decoded pixels.
  static constexpr int kMemoryKiB = 64 * 1024;

  // Called on the decoding thread with each picture's own size and the size it was decoded to.
  using DecodeObserver = std::function<void(const QSize& natural, const QSize& decoded)>;
  static void setDecodeObserverForTests(DecodeObserver observer);

 private:
  NetworkImageCache();
  ~NetworkImageCache() override;

  struct Waiter {
    QPointer<QObject> receiver;
    Request request;
    Delivered done;
  };
  // One address being fetched: those waiting for its picture, and for its bytes (bytesOf).
  struct Fetch {
    quint64 id = 0;  // the download's number, once it runs
    quint64 order = 0;
    QList<quint64> tickets;
    QList<std::function<void(const QByteArray& bytes, const QString& error)>> byteWaiters;
  };
  struct Remembered {
    QImage image;
    QSize natural;
  };

  Fetch& _fetchOf(const QUrl& url);
  void _pump();
  void _scheduleSweep();
  void _sweep();
  int _rank(const Fetch& fetch) const;
  void _fetched(quint64 id, const QUrl& url, const QByteArray& bytes, const QString& error);
  void _deliver(quint64 ticket, const Picture& picture);
  void _remember(const QString& key, const QImage& image, const QSize& natural);

  QThread* thread_ = nullptr;
  PictureFetcher* fetcher_ = nullptr;
  QThreadPool* decoders_ = nullptr;
  QHash<QUrl, Fetch> fetches_;
  QHash<quint64, Waiter> waiters_;  // by ticket
  quint64 nextTicket_ = 0, nextId_ = 0, nextOrder_ = 0;
  int running_ = 0;
  bool sweepPosted_ = false;
  QCache<QString, Remembered> decoded_;
};
