#include "app/ui/components/common_network_image/network_image_cache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFuture>
#include <QImageReader>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPromise>
#include <QThread>
#include <atomic>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <tuple>

#include "app/data/config/app_settings.h"
#include "app/data/remote/api_service/reply_limits.h"
#include "app/utils/link_policy.h"

// The network side of the cache, on a thread of its own: the manager, its disk cache and the
// replies live there, so that a reply is read, bounded and written to disk away from the UI. What
// a download ends with goes to `finished` on that thread: its bytes, or the reason it failed.
class PictureFetcher : public QObject {
 public:
  using Finished = std::function<void(quint64 id, const QUrl& url, const QByteArray& bytes, const QString& error)>;
  explicit PictureFetcher(Finished finished) : finished_(std::move(finished)) {}

  void fetch(quint64 id, const QUrl& url, const QString& folder, int timeoutMs, int deadlineMs) {
    if (closed_) return;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = network(folder)->get(request);
    // The reply is taken in as it arrives, within the size cap and the deadline of a request.
    auto* limits = new ReplyLimits(reply, NetworkImageCache::kMaxBytes, deadlineMs);
    limits->setParent(reply);
    replies_.insert(id, reply);
    connect(reply, &QNetworkReply::finished, this, [this, id, url, reply, limits] {
      replies_.remove(id);
      reply->deleteLater();
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      QByteArray bytes = limits->takeBody();
      QString error = limits->failure();
      if (error.isEmpty() && status != 0 && status != 200)
        error = QStringLiteral("HTTP status %1").arg(status);
      else if (error.isEmpty() && reply->error() != QNetworkReply::NoError)
        error = reply->errorString();
      else if (error.isEmpty() && bytes.isEmpty())
        error = QStringLiteral("The reply is empty");
      if (!error.isEmpty()) bytes.clear();
      finished_(id, url, bytes, error);
    });
  }

  // From any thread: no download begins after this.
  void close() { closed_ = true; }

  // Stops download `id` without a word: nobody waits for it any more.
  void stop(quint64 id) {
    QNetworkReply* reply = replies_.take(id);
    if (!reply) return;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }

 private:
  QNetworkAccessManager* network(const QString& folder) {
    if (!nam_) {
      nam_ = new QNetworkAccessManager(this);
      auto* cache = new QNetworkDiskCache(nam_);
      cache->setCacheDirectory(folder);
      cache->setMaximumCacheSize(200LL * 1024 * 1024);
      nam_->setCache(cache);
      // An https picture never continues over plain http, and never leaves http(s).
      nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    // The data folder can change under a running process (tests give each case its own).
    auto* disk = qobject_cast<QNetworkDiskCache*>(nam_->cache());
    if (disk && disk->cacheDirectory() != folder && disk->cacheDirectory() != folder + u'/')
      disk->setCacheDirectory(folder);
    return nam_;
  }

  Finished finished_;
  std::atomic<bool> closed_{false};
  QNetworkAccessManager* nam_ = nullptr;
  QHash<quint64, QNetworkReply*> replies_;
};

namespace {
QString cacheKey(const QString& id, const QSize& size, NetworkImageCache::Fit fit, qreal radius = 0) {
  return id + u'|' + QString::number(size.width()) + u'x' + QString::number(size.height()) + u'|' +
         QString::number(int(fit)) + u'|' + QString::number(radius);
}

QMutex& observerLock() {
  static QMutex lock;
  return lock;
}
NetworkImageCache::DecodeObserver& decodeObserver() {
  static NetworkImageCache::DecodeObserver observer;
  return observer;
}

// The picture with its corners cut round, transparent outside them.
QImage rounded(const QImage& image, qreal radius) {
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter p(&out);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QBrush(image));
  p.drawRoundedRect(QRectF(out.rect()), radius, radius);
  return out;
}
}  // namespace

NetworkImageCache& NetworkImageCache::instance() {
  static NetworkImageCache* cache = new NetworkImageCache;
  return *cache;
}

NetworkImageCache::NetworkImageCache() : QObject(QCoreApplication::instance()) {
  decoded_.setMaxCost(kMemoryKiB);
  // A few decoding threads at most, so that a grid of pictures does not hold many full-size
  // buffers at once.
  decoders_ = new QThreadPool(this);
  decoders_->setMaxThreadCount(std::max(1, std::min(4, QThread::idealThreadCount() - 1)));
  thread_ = new QThread(this);
  thread_->setObjectName(QStringLiteral("picture downloads"));
  fetcher_ = new PictureFetcher([this](quint64 id, const QUrl& url, const QByteArray& bytes, const QString& error) {
    QMetaObject::invokeMethod(this, [this, id, url, bytes, error] { _fetched(id, url, bytes, error); });
  });
  fetcher_->moveToThread(thread_);
  connect(thread_, &QThread::finished, fetcher_, &QObject::deleteLater);
  thread_->start();
}

NetworkImageCache::~NetworkImageCache() {
  decoders_->clear();
  decoders_->waitForDone();
  // The fetcher ends on its own thread, before the application it belongs to goes: downloads asked
  // for but not begun are dropped, and its replies and network manager go while Qt's network back
  // ends (TLS among them) are still there. Left to the thread's end, a download begun in the
  // meantime met them half torn down.
  fetcher_->close();
  QMetaObject::invokeMethod(
      fetcher_, [fetcher = fetcher_] { delete fetcher; }, Qt::BlockingQueuedConnection);
  fetcher_ = nullptr;
  thread_->quit();
  thread_->wait();
}

void NetworkImageCache::setDecodeObserverForTests(DecodeObserver observer) {
  QMutexLocker lock(&observerLock());
  decodeObserver() = std::move(observer);
}

QImage NetworkImageCache::decode(const QByteArray& bytes, const QSize& size, Fit fit, qreal radius, QSize* natural) {
  if (bytes.isEmpty() || size.isEmpty()) return {};
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  QSize own = reader.size();
  if (own.isValid() && reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)) own.transpose();
  if (natural) *natural = own.isValid() ? own : QSize();
  if (own.isValid() && !own.isEmpty()) {
    const qreal sx = qreal(size.width()) / own.width(), sy = qreal(size.height()) / own.height();
    // Decoding straight to the shown size keeps large pictures from ever being held whole.
    if (fit == Fit::fill) {
      reader.setScaledSize(size);
    } else {
      const qreal scale = fit == Fit::cover ? std::max(sx, sy) : std::min(sx, sy);
      if (scale < 1.0)
        reader.setScaledSize(
            QSize(std::max(1, int(std::ceil(own.width() * scale))), std::max(1, int(std::ceil(own.height() * scale)))));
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
  // In the form the screen draws without converting.
  if (radius > 0)
    image = rounded(image, radius);
  else
    image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  QMutexLocker lock(&observerLock());
  if (decodeObserver()) decodeObserver()(own, image.size());
  return image;
}

void NetworkImageCache::decodeAsync(const QByteArray& bytes, const QSize& size, Fit fit, QObject* receiver, Done done) {
  QPointer<QObject> guard(receiver);
  decoders_->start([bytes, size, fit, guard, done = std::move(done), self = this] {
    QImage image = decode(bytes, size, fit);
    QMetaObject::invokeMethod(self, [guard, done, image = std::move(image)] {
      if (guard) done(image);
    });
  });
}

void NetworkImageCache::_remember(const QString& key, const QImage& image, const QSize& natural) {
  if (!image.isNull())
    decoded_.insert(key, new Remembered{image, natural}, std::max<qsizetype>(1, image.sizeInBytes() / 1024));
}

QImage NetworkImageCache::decodeCoverCached(const QByteArray& bytes, const QSize& size) {
  const QString key = cacheKey(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex()),
                               size, Fit::cover);
  if (const Remembered* hit = decoded_.object(key)) return hit->image;
  QSize natural;
  QImage image = decode(bytes, size, Fit::cover, 0, &natural);
  _remember(key, image, natural);
  return image;
}

void NetworkImageCache::load(const QUrl& url, const QSize& decodeSize, QObject* receiver, Done done, Fit fit) {
  load(Request{url, decodeSize, fit, 0}, receiver, [done = std::move(done)](const Picture& p) { done(p.image); });
}

void NetworkImageCache::load(const Request& request, QObject* receiver, Delivered done) {
  if (!receiver) return;
  const quint64 ticket = ++nextTicket_;
  waiters_.insert(ticket, Waiter{receiver, request, std::move(done)});
  connect(receiver, &QObject::destroyed, this, &NetworkImageCache::_scheduleSweep, Qt::UniqueConnection);
  // From memory, or refused: still delivered from the event loop, as a download would be.
  Picture known;
  bool answered = false;
  if (const Remembered* hit =
          decoded_.object(cacheKey(request.url.toString(), request.size, request.fit, request.radius))) {
    known = {hit->image, hit->natural};
    answered = true;
  } else if (!isOpenableLink(request.url) || request.size.isEmpty()) {
    answered = true;
  }
  if (answered) {
    QTimer::singleShot(0, this, [this, ticket, known] { _deliver(ticket, known); });
    return;
  }
  _fetchOf(request.url).tickets.append(ticket);
  _scheduleSweep();
}

void NetworkImageCache::cancel(QObject* receiver) {
  if (!receiver) return;
  for (auto it = waiters_.begin(); it != waiters_.end();)
    it = it->receiver == receiver ? waiters_.erase(it) : std::next(it);
  _scheduleSweep();
}

NetworkImageCache::Fetch& NetworkImageCache::_fetchOf(const QUrl& url) {
  auto it = fetches_.find(url);
  if (it == fetches_.end()) {
    it = fetches_.insert(url, {});
    it->order = ++nextOrder_;
  }
  return *it;
}

void NetworkImageCache::_deliver(quint64 ticket, const Picture& picture) {
  const auto it = waiters_.find(ticket);
  if (it == waiters_.end()) return;  // cancelled
  const Waiter waiter = *it;
  waiters_.erase(it);
  if (waiter.receiver) waiter.done(picture);
}

void NetworkImageCache::_scheduleSweep() {
  // Once per turn of the event loop, however many asked: a grid that asks for all its pictures
  // at once is looked at once, and a picture hidden and shown again at once keeps its download.
  if (sweepPosted_) return;
  sweepPosted_ = true;
  QTimer::singleShot(0, this, [this] {
    sweepPosted_ = false;
    _sweep();
  });
}

int NetworkImageCache::_rank(const Fetch& fetch) const {
  // 0: wanted now (a picture on screen, or an asker that is no widget); 1: by a widget off
  // screen; 2: by nobody.
  if (!fetch.byteWaiters.isEmpty()) return 0;
  int rank = 2;
  for (quint64 ticket : fetch.tickets) {
    const auto it = waiters_.constFind(ticket);
    if (it == waiters_.cend() || !it->receiver) continue;
    const QWidget* widget = qobject_cast<QWidget*>(it->receiver.data());
    if (!widget || (widget->isVisible() && !widget->visibleRegion().isEmpty())) return 0;
    rank = 1;
  }
  return rank;
}

void NetworkImageCache::_sweep() {
  // Those nobody waits for any more go: before they start, or stopped while they run.
  for (auto it = waiters_.begin(); it != waiters_.end();) it = it->receiver ? std::next(it) : waiters_.erase(it);
  struct Candidate {
    int rank;
    quint64 order;
    QUrl url;
  };
  QList<Candidate> queued;
  for (auto it = fetches_.begin(); it != fetches_.end();) {
    it->tickets.removeIf([this](quint64 t) { return !waiters_.contains(t); });
    if (it->tickets.isEmpty() && it->byteWaiters.isEmpty()) {
      if (it->id) {
        const quint64 id = it->id;
        QMetaObject::invokeMethod(fetcher_, [fetcher = fetcher_, id] { fetcher->stop(id); });
        --running_;
      }
      it = fetches_.erase(it);
      continue;
    }
    if (!it->id) queued.append(Candidate{_rank(*it), it->order, it.key()});
    ++it;
  }
  if (running_ >= kRunningDownloads || queued.isEmpty()) return;
  // Pictures on screen first, then in the order they were asked for.
  std::sort(queued.begin(), queued.end(), [](const Candidate& a, const Candidate& b) {
    return std::tie(a.rank, a.order) < std::tie(b.rank, b.order);
  });
  const QString folder = AppSettings::dataDir() + QStringLiteral("/cache/images");
  const int timeoutMs = AppSettings::httpTimeoutMs(), deadlineMs = AppSettings::httpDeadlineMs();
  for (const Candidate& c : std::as_const(queued)) {
    if (running_ >= kRunningDownloads) break;
    const quint64 id = ++nextId_;
    fetches_[c.url].id = id;
    ++running_;
    QMetaObject::invokeMethod(fetcher_, [fetcher = fetcher_, id, url = c.url, folder, timeoutMs, deadlineMs] {
      fetcher->fetch(id, url, folder, timeoutMs, deadlineMs);
    });
  }
}

void NetworkImageCache::_fetched(quint64 id, const QUrl& url, const QByteArray& bytes, const QString& error) {
  const auto it = fetches_.find(url);
  if (it == fetches_.end() || it->id != id) return;  // stopped meanwhile
  const Fetch fetch = *it;
  fetches_.erase(it);
  --running_;
  _scheduleSweep();
  for (const auto& byteWaiter : fetch.byteWaiters) byteWaiter(bytes, error);
  // One decode per distinct size, fit and rounding; its result goes to every waiter that asked
  // for it.
  struct Job {
    Request request;
    QList<quint64> tickets;
  };
  QList<Job> jobs;
  for (quint64 ticket : fetch.tickets) {
    const auto w = waiters_.constFind(ticket);
    if (w == waiters_.cend()) continue;
    if (bytes.isEmpty()) {
      _deliver(ticket, {});
      continue;
    }
    const Request& r = w->request;
    auto same = std::find_if(jobs.begin(), jobs.end(), [&](const Job& j) {
      return j.request.size == r.size && j.request.fit == r.fit && j.request.radius == r.radius;
    });
    if (same == jobs.end())
      jobs.append(Job{r, {ticket}});
    else
      same->tickets.append(ticket);
  }
  for (const Job& job : std::as_const(jobs)) {
    decoders_->start([self = this, bytes, job] {
      QSize natural;
      QImage image = decode(bytes, job.request.size, job.request.fit, job.request.radius, &natural);
      QMetaObject::invokeMethod(self, [self, job, image = std::move(image), natural] {
        const Request& r = job.request;
        self->_remember(cacheKey(r.url.toString(), r.size, r.fit, r.radius), image, natural);
        for (quint64 ticket : job.tickets) self->_deliver(ticket, {image, natural});
      });
    });
  }
}

QCoro::Task<QByteArray> NetworkImageCache::bytesOf(QUrl url) {
  if (!isOpenableLink(url)) throw std::runtime_error("Not a web address: " + url.toString().toStdString());
  auto promise = std::make_shared<QPromise<QByteArray>>();
  QFuture<QByteArray> future = promise->future();
  promise->start();
  _fetchOf(url).byteWaiters.append([promise](const QByteArray& bytes, const QString& error) {
    if (error.isEmpty())
      promise->addResult(bytes);
    else
      promise->setException(std::make_exception_ptr(std::runtime_error(error.toStdString())));
    promise->finish();
  });
  _scheduleSweep();
  co_return co_await future;
}
