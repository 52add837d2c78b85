#include "app/ui/components/common_network_image/network_image_cache.h"

#include <QAbstractNetworkCache>
#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRunnable>
#include <QThreadPool>
#include <QTimer>
#include <QCoroSignal>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "app/data/config/app_settings.h"
#include "app/utils/link_policy.h"

namespace {
QString cacheKey(const QString& id, const QSize& size, NetworkImageCache::Fit fit) {
  return id + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height()) + u'|' +
         QString::number(int(fit));
}

// Decoding runs here so that large pictures never hold up the UI thread; a few threads at most,
// so that a grid of pictures does not hold many full-size buffers at once.
QThreadPool& decodePool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(QCoreApplication::instance());
    p->setMaxThreadCount(std::max(1, std::min(4, QThread::idealThreadCount() - 1)));
    return p;
  }();
  return *pool;
}
}  // namespace

NetworkImageCache& NetworkImageCache::instance() {
  static NetworkImageCache* cache = new NetworkImageCache;
  return *cache;
}

NetworkImageCache::NetworkImageCache() : QObject(QCoreApplication::instance()) {
  decoded_.setMaxCost(64 * 1024);  // KB of decoded pictures
}

QNetworkAccessManager* NetworkImageCache::network() {
  const QString folder = AppSettings::dataDir() + QStringLiteral("/cache/images");
  if (nam_) {
    // The data folder can change under a running process (tests give each case its own).
    auto* disk = qobject_cast<QNetworkDiskCache*>(nam_->cache());
    if (disk && disk->cacheDirectory() != folder && disk->cacheDirectory() != folder + u'/')
      disk->setCacheDirectory(folder);
  }
  if (!nam_) {
    nam_ = new QNetworkAccessManager(this);
    auto* cache = new QNetworkDiskCache(nam_);
    cache->setCacheDirectory(folder);
    cache->setMaximumCacheSize(200LL * 1024 * 1024);
    nam_->setCache(cache);
    // An https picture never continues over plain http, and never leaves http(s).
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  }
  return nam_;
}

QNetworkReply* NetworkImageCache::download(const QUrl& url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(AppSettings::httpTimeoutMs());
  QNetworkReply* reply = network()->get(request);
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (received > kMaxBytes || total > kMaxBytes) reply->abort();
  });
  return reply;
}

QImage NetworkImageCache::decode(const QByteArray& bytes, const QSize& size, Fit fit) {
  if (bytes.isEmpty() || size.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize natural = reader.size();
  if (natural.isValid() && !natural.isEmpty()) {
    const qreal sx = qreal(size.width()) / natural.width(), sy = qreal(size.height()) / natural.height();
    // Decoding straight to the shown size keeps large pictures from ever being held whole.
    if (fit == Fit::fill) {
      reader.setScaledSize(size);
    } else {
      const qreal scale = fit == Fit::cover ? std::max(sx, sy) : std::min(sx, sy);
      if (scale < 1.0)
        reader.setScaledSize(QSize(std::max(1, int(std::ceil(natural.width() * scale))),
                                   std::max(1, int(std::ceil(natural.height() * scale)))));
    }
  }
  QImage image = reader.read();
  if (image.isNull()) return {};
  if (fit == Fit::fill) {
    if (image.size() != size) image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else if (fit == Fit::contain) {
    const QSize inside = image.size().scaled(size, Qt::KeepAspectRatio);
    if (inside.width() < image.width()) image = image.scaled(inside, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  } else if (image.size() != size) {
    const QSize covered = image.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    if (covered != image.size()) image = image.scaled(covered, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect crop((image.width() - size.width()) / 2, (image.height() - size.height()) / 2, size.width(),
                     size.height());
    image = image.copy(crop);
  }
  return image;
}

void NetworkImageCache::decodeAsync(const QByteArray& bytes, const QSize& size, Fit fit, QObject* receiver, Done done) {
  QPointer<QObject> guard(receiver);
  decodePool().start([bytes, size, fit, guard, done = std::move(done), self = this] {
    QImage image = decode(bytes, size, fit);
    QMetaObject::invokeMethod(self, [guard, done, image = std::move(image)] {
      if (guard) done(image);
    });
  });
}

void NetworkImageCache::_remember(const QString& key, const QImage& image) {
  if (!image.isNull()) decoded_.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
}

QImage NetworkImageCache::decodeCoverCached(const QByteArray& bytes, const QSize& size) {
  const QString key = cacheKey(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()),
                               size, Fit::cover);
  if (const QImage* hit = decoded_.object(key)) return *hit;
  QImage image = decode(bytes, size, Fit::cover);
  _remember(key, image);
  return image;
}

void NetworkImageCache::load(const QUrl& url, const QSize& decodeSize, QObject* receiver, Done done, Fit fit) {
  if (const QImage* hit = decoded_.object(cacheKey(url.toString(), decodeSize, fit))) {
    const QImage image = *hit;
    QTimer::singleShot(0, receiver, [done = std::move(done), image] { done(image); });
    return;
  }
  if (!isOpenableLink(url) || decodeSize.isEmpty()) {
    QTimer::singleShot(0, receiver, [done = std::move(done)] { done(QImage()); });
    return;
  }
  auto it = pending_.find(url);
  const bool started = it != pending_.end();
  if (!started) it = pending_.insert(url, {});
  it->append({receiver, decodeSize, fit, std::move(done)});
  if (started) return;

  QNetworkReply* reply = download(url);
  connect(reply, &QNetworkReply::finished, this, [this, reply, url] { _finished(reply, url); });
}

void NetworkImageCache::_finished(QNetworkReply* reply, const QUrl& url) {
  reply->deleteLater();
  const QList<Waiter> waiters = pending_.take(url);
  QByteArray bytes;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() == QNetworkReply::NoError && (status == 0 || status == 200)) bytes = reply->readAll();
  // One decode per distinct size and fit; its result goes to every waiter that asked for it.
  struct Job {
    QSize size;
    Fit fit;
    QList<Waiter> waiters;
  };
  QList<Job> jobs;
  for (const Waiter& w : waiters) {
    if (!w.receiver) continue;
    if (bytes.isEmpty()) {
      w.done(QImage());
      continue;
    }
    auto same =
        std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) { return j.size == w.size && j.fit == w.fit; });
    if (same == jobs.end())
      jobs.append({w.size, w.fit, {w}});
    else
      same->waiters.append(w);
  }
  for (Job& job : jobs) {
    const QString key = cacheKey(url.toString(), job.size, job.fit);
    auto shared = std::make_shared<QList<Waiter>>(std::move(job.waiters));
    decodeAsync(bytes, job.size, job.fit, this, [this, key, shared](const QImage& image) {
      _remember(key, image);
      for (const Waiter& w : std::as_const(*shared))
        if (w.receiver) w.done(image);
    });
  }
}

QByteArray NetworkImageCache::cachedBytes(const QUrl& url) {
  QAbstractNetworkCache* cache = network()->cache();
  if (!cache) return {};
  std::unique_ptr<QIODevice> data(cache->data(url));
  return data ? data->readAll() : QByteArray();
}

QCoro::Task<QByteArray> NetworkImageCache::bytesOf(QUrl url) {
  if (!isOpenableLink(url)) throw std::runtime_error("Not a web address: " + url.toString().toStdString());
  QByteArray cached = cachedBytes(url);
  if (!cached.isEmpty()) co_return cached;
  QNetworkReply* reply = download(url);
  if (!reply->isFinished()) co_await qCoro(reply, &QNetworkReply::finished);
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError && status == 0)
    throw std::runtime_error(reply->errorString().toStdString());
  if (status != 200) throw std::runtime_error("HTTP status " + std::to_string(status));
  co_return reply->readAll();
}
