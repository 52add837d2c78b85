/*
 * Takes map tiles from a request to a decoded image. A tile waits in queue_, moves to running_
 * when _pump sends it and to decoding_ when its reply is good, and ends in the memory cache or in
 * failed_; request ignores a tile found in one of these. _pump runs when a tile is queued or a
 * slot may have become free. The containers are touched only on the object's own thread: the pool
 * threads just decode and post the image back to _decoded.
 */
#include "platform/map/tile_loader.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace map {

TileLoader::TileLoader(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), nam_(new QNetworkAccessManager(this)) {
  cache_.setMaxCost(std::max(1, options_.memoryCacheKB));
  if (!options_.diskCacheDir.isEmpty()) {
    auto* disk = new QNetworkDiskCache(nam_);
    disk->setCacheDirectory(options_.diskCacheDir);
    disk->setMaximumCacheSize(options_.diskCacheBytes);
    nam_->setCache(disk);
  }
  nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  decoders_.setMaxThreadCount(2);
}

TileLoader::~TileLoader() {
  for (QNetworkReply* reply : std::as_const(running_)) {
    // abort emits finished at once; were the reply still connected, _finished would change
    // running_ during this loop and send new requests.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
  // Decoded tiles post back to this object; none may still be on the way when it goes.
  decoders_.waitForDone();
}

QUrl TileLoader::urlFor(const TileId& t) const {
  QString address = options_.urlTemplate;
  // Column plus row picks the host, so a tile has the same address each time and the disk cache
  // can find it: x 5 and y 3 with a, b, c give 8 % 3 = 2, which is c.
  const QString sub =
      options_.subdomains.isEmpty() ? QString() : options_.subdomains.at(qAbs(t.x + t.y) % options_.subdomains.size());
  address.replace(QLatin1String("{s}"), sub)
      .replace(QLatin1String("{z}"), QString::number(t.z))
      .replace(QLatin1String("{x}"), QString::number(t.x))
      .replace(QLatin1String("{y}"), QString::number(t.y));
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return {};
  return url;
}

// The cache owns the image and may delete it on a later insert, so use the pointer at once and do
// not keep it.
const QImage* TileLoader::tile(const TileId& t) const { return cache_.object(t); }

void TileLoader::request(const TileId& t) {
  if (!t.isValid() || cache_.contains(t) || running_.contains(t) || decoding_.contains(t) || failed_.contains(t) ||
      queue_.contains(t))
    return;
  queue_.append(t);
  _pump();
}

void TileLoader::keepOnly(const QSet<TileId>& wanted) {
  queue_.removeIf([&](const TileId& t) { return !wanted.contains(t); });
  for (auto it = running_.begin(); it != running_.end();) {
    if (wanted.contains(it.key())) {
      ++it;
      continue;
    }
    QNetworkReply* reply = it.value();
    // Erased and disconnected before the abort, so that _finished does not mark the tile as
    // failed; it can be requested again later.
    it = running_.erase(it);
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    ++cancelled_;
  }
  _pump();
}

void TileLoader::_pump() {
  while (running_.size() < options_.maxParallel && !queue_.isEmpty()) {
    const TileId t = queue_.takeFirst();
    const QUrl url = urlFor(t);
    if (url.isEmpty()) {
      failed_.insert(t);
      emit tileFailed(t);
      continue;
    }
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, options_.userAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setTransferTimeout(options_.timeoutMs);
    QNetworkReply* reply = nam_->get(request);
    ++sent_;
    running_.insert(t, reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply, t] { _finished(reply, t); });
  }
}

void TileLoader::_finished(QNetworkReply* reply, const TileId& t) {
  reply->deleteLater();
  if (running_.value(t) != reply) return;
  running_.remove(t);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Status 0 means the reply carries no HTTP status, so the error alone decides.
  if (reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
    // A timeout or a refused tile is not asked for again in this run; the view shows its background.
    failed_.insert(t);
    emit tileFailed(t);
    _pump();
    return;
  }
  const QByteArray bytes = reply->readAll();
  decoding_.insert(t);
  decoders_.start([this, bytes, t] {
    QImage image;
    image.loadFromData(bytes);
    if (!image.isNull()) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QMetaObject::invokeMethod(
        this, [this, t, image] { _decoded(t, image); }, Qt::QueuedConnection);
  });
  _pump();
}

void TileLoader::_decoded(const TileId& t, const QImage& image) {
  decoding_.remove(t);
  if (image.isNull()) {
    failed_.insert(t);
    emit tileFailed(t);
    return;
  }
  // The cost is in KB and at least 1: a 256 by 256 image with 4 bytes a pixel costs 256, so the
  // default limit of 49152 holds 192 of them.
  cache_.insert(t, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
  emit tileReady(t);
}

}  // namespace map
