// Raster map tiles fetched over HTTP from an address template ("{s}", "{z}", "{x}", "{y}"),
// with a bounded disk cache and a bounded memory cache of decoded tiles. Tiles are decoded on a
// worker thread, never on the UI thread; a few fetches run at a time, the rest wait in order;
// tiles no longer wanted (they left the view) are cancelled. Every request carries the
// configured User-Agent.
#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>

#include "platform/map/tile_math.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace map {

class TileLoader : public QObject {
  Q_OBJECT
 public:
  struct Options {
    QString urlTemplate;                    // http or https; anything else fetches nothing
    QStringList subdomains{"a", "b", "c"};  // for "{s}"
    QByteArray userAgent;                   // sent with every tile request
    QString diskCacheDir;                   // empty: no disk cache
    qint64 diskCacheBytes = 64LL * 1024 * 1024;
    int memoryCacheKB = 48 * 1024;  // decoded tiles kept in memory
    int maxParallel = 6;            // fetches at a time
    int timeoutMs = 30000;
  };

  explicit TileLoader(Options options, QObject* parent = nullptr);
  ~TileLoader() override;

  const Options& options() const { return options_; }
  // The address of `tile`; empty when the template is not an http(s) address.
  QUrl urlFor(const TileId& tile) const;

  // The decoded tile from the memory cache, or nullptr.
  const QImage* tile(const TileId& tile) const;
  // Starts fetching `tile` unless it is cached, running or waiting.
  void request(const TileId& tile);
  // Cancels every fetch and waiting request for a tile outside `wanted`.
  void keepOnly(const QSet<TileId>& wanted);

  int running() const { return int(running_.size()); }
  int waiting() const { return int(queue_.size()); }
  qint64 memoryCacheKB() const { return cache_.totalCost(); }
  // Requests sent, and replies aborted, since the loader was made.
  int requestsSent() const { return sent_; }
  int cancelled() const { return cancelled_; }

 signals:
  void tileReady(const map::TileId& tile);
  void tileFailed(const map::TileId& tile);

 private:
  void _pump();
  void _finished(QNetworkReply* reply, const TileId& tile);
  void _decoded(const TileId& tile, const QImage& image);

  Options options_;
  QNetworkAccessManager* nam_;
  QCache<TileId, QImage> cache_;
  QHash<TileId, QNetworkReply*> running_;
  QSet<TileId> decoding_;
  QList<TileId> queue_;
  QSet<TileId> failed_;  // not asked for again while the loader lives
  QThreadPool decoders_;
  int sent_ = 0;
  int cancelled_ = 0;
};

}  // namespace map
