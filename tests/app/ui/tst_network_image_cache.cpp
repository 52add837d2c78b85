// The client's picture cache against devserver: pictures decoded at the asked size on a worker
// thread (a huge one never reaches the UI whole), rounded when asked, failures reported as a null
// picture, one download for many askers, cancelled or abandoned requests never delivered (nor
// sent), and pictures on screen fetched before those off it.
#include <QApplication>
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QThread>
#include <memory>
#include <mutex>

#include "app/ui/components/common_network_image/network_image_cache.h"
#include "devserver/src/server.h"
#include "tests/support/backend.h"
#include "tests/support/test_support.h"

using Fit = NetworkImageCache::Fit;
using Picture = NetworkImageCache::Picture;
Q_DECLARE_METATYPE(NetworkImageCache::Fit)

namespace {
// What one ask ended with.
struct Outcome {
  int calls = 0;
  Picture picture;
};

// Asks for `request` on behalf of `receiver`; the outcome fills in when it is delivered.
std::shared_ptr<Outcome> ask(const NetworkImageCache::Request& request, QObject* receiver) {
  auto out = std::make_shared<Outcome>();
  NetworkImageCache::instance().load(request, receiver, [out](const Picture& p) {
    ++out->calls;
    out->picture = p;
  });
  return out;
}

NetworkImageCache::Request request(const QString& url, QSize size, Fit fit = Fit::cover, qreal radius = 0) {
  NetworkImageCache::Request r;
  r.url = QUrl(url);
  r.size = size;
  r.fit = fit;
  r.radius = radius;
  return r;
}
}  // namespace

class TestNetworkImageCache : public testing::BackendTest {
  Q_OBJECT

  QString picture(const QString& name, int w, int h, const QString& ext = QStringLiteral("png")) const {
    return QString::fromStdString(server->baseUrl()) +
           QStringLiteral("pictures/%1.%2?w=%3&h=%4").arg(name, ext).arg(w).arg(h);
  }
  std::size_t requestsFor(const QString& name) const {
    std::size_t n = 0;
    for (const auto& r : server->requests()) n += QString::fromStdString(r.path).contains(name);
    return n;
  }
  // Runs the event loop until the server has answered everything it was sent and the cache has
  // had time to start what it would start.
  void settle() {
    for (int i = 0; i < 20; ++i) QTest::qWait(10);
  }

 private slots:
  void initTestCase() { QVERIFY(backend.start()); }
  void init() { backend.reset(testing::Backend::Client::none); }
  void cleanup() {
    NetworkImageCache::setDecodeObserverForTests(nullptr);
    backend.clear();
  }

  void decodesAtTheAskedSizeOffTheUiThread_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ext");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<int>("fit");
    QTest::addColumn<QSize>("delivered");
    QTest::newRow("huge jpeg, cover") << "huge-cover"
                                      << "jpg" << QSize(2000, 2000) << QSize(100, 100) << int(Fit::cover)
                                      << QSize(100, 100);
    QTest::newRow("wide png, cover crops")
        << "wide-cover"
        << "png" << QSize(1600, 800) << QSize(120, 120) << int(Fit::cover) << QSize(120, 120);
    QTest::newRow("wide png, contain fits")
        << "wide-contain"
        << "png" << QSize(1600, 800) << QSize(300, 300) << int(Fit::contain) << QSize(300, 150);
    QTest::newRow("small png, contain never enlarges")
        << "small-contain"
        << "png" << QSize(64, 48) << QSize(300, 300) << int(Fit::contain) << QSize(64, 48);
    QTest::newRow("png, fill stretches") << "fill"
                                         << "png" << QSize(400, 200) << QSize(50, 80) << int(Fit::fill)
                                         << QSize(50, 80);
  }
  void decodesAtTheAskedSizeOffTheUiThread() {
    QFETCH(QString, name);
    QFETCH(QString, ext);
    QFETCH(QSize, natural);
    QFETCH(QSize, asked);
    QFETCH(int, fit);
    QFETCH(QSize, delivered);
    // Every decode of this picture, with the thread it ran on and what it made.
    struct Seen {
      std::mutex lock;
      QList<QSize> decoded;
      bool onUiThread = false;
    };
    auto seen = std::make_shared<Seen>();
    QThread* ui = QThread::currentThread();
    NetworkImageCache::setDecodeObserverForTests([seen, ui, natural](const QSize& own, const QSize& decoded) {
      if (own != natural) return;
      std::lock_guard guard(seen->lock);
      seen->decoded << decoded;
      seen->onUiThread = seen->onUiThread || QThread::currentThread() == ui;
    });
    QObject receiver;
    auto out = ask(request(picture(name, natural.width(), natural.height(), ext), asked, Fit(fit)), &receiver);
    QTRY_COMPARE_WITH_TIMEOUT(out->calls, 1, 20000);
    QCOMPARE(out->picture.image.size(), delivered);
    QCOMPARE(out->picture.natural, natural);
    std::lock_guard guard(seen->lock);
    QCOMPARE(seen->decoded, QList<QSize>{delivered});  // never a full-size copy on its way to the UI
    QVERIFY(!seen->onUiThread);
  }

  void roundedCornersAreCutWhenAsked() {
    QObject receiver;
    auto square = ask(request(picture("corners", 200, 200), QSize(80, 80)), &receiver);
    auto round = ask(request(picture("corners", 200, 200), QSize(80, 80), Fit::cover, 16), &receiver);
    QTRY_VERIFY(square->calls == 1 && round->calls == 1);
    QCOMPARE(round->picture.image.size(), QSize(80, 80));
    QCOMPARE(qAlpha(round->picture.image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(round->picture.image.pixel(79, 79)), 0);
    QCOMPARE(qAlpha(round->picture.image.pixel(40, 40)), 255);
    QCOMPARE(qAlpha(square->picture.image.pixel(0, 0)), 255);
    QCOMPARE(round->picture.image.pixel(40, 40), square->picture.image.pixel(40, 40));
  }

  void aPictureThatCannotBeHadIsReportedAsFailed_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sent");
    QTest::newRow("not a picture") << "test/reply?type=image/png&body=not%20a%20picture" << true;
    QTest::newRow("error status") << "test/reply?status=404&type=image/png&body=gone" << true;
    QTest::newRow("empty body") << "test/reply?type=image/png&body=" << true;
    QTest::newRow("nothing listens") << "http://127.0.0.1:1/none.png" << false;
    QTest::newRow("not a web address") << "file:///etc/hostname" << false;
    QTest::newRow("no address") << "" << false;
  }
  void aPictureThatCannotBeHadIsReportedAsFailed() {
    QFETCH(QString, address);
    QFETCH(bool, sent);
    if (sent) address = QString::fromStdString(server->baseUrl()) + address;
    QObject receiver;
    auto out = ask(request(address, QSize(40, 40)), &receiver);
    QCOMPARE(out->calls, 0);  // never before load() returns
    QTRY_COMPARE_WITH_TIMEOUT(out->calls, 1, 20000);
    QVERIFY(out->picture.image.isNull());
    settle();
    QCOMPARE(out->calls, 1);
    if (sent) QCOMPARE(requestsFor("/test/reply"), std::size_t(1));
  }

  void manyAsksForOneAddressMakeOneDownload() {
    const QString url = picture("shared-one", 800, 600);
    QObject receiver;
    QList<std::shared_ptr<Outcome>> outs;
    const QList<QSize> sizes = {{40, 30}, {80, 60}, {80, 60}, {200, 150}, {40, 30}};
    for (const QSize& size : sizes) outs << ask(request(url, size), &receiver);
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outs.begin(), outs.end(), [](const auto& o) { return o->calls == 1; }), 20000);
    for (int i = 0; i < sizes.size(); ++i) QCOMPARE(outs[i]->picture.image.size(), sizes[i]);
    QCOMPARE(requestsFor("shared-one"), std::size_t(1));
    // Asked again at a size it has: from memory, no request.
    auto again = ask(request(url, QSize(80, 60)), &receiver);
    QTRY_COMPARE(again->calls, 1);
    QCOMPARE(again->picture.image.size(), QSize(80, 60));
    QCOMPARE(requestsFor("shared-one"), std::size_t(1));
  }

  void aCancelledOrAbandonedAskIsNotDelivered_data() {
    QTest::addColumn<bool>("deleteReceiver");
    QTest::newRow("cancelled") << false;
    QTest::newRow("receiver gone") << true;
  }
  void aCancelledOrAbandonedAskIsNotDelivered() {
    QFETCH(bool, deleteReceiver);
    const QString tag = deleteReceiver ? QStringLiteral("gone") : QStringLiteral("cancelled");
    auto* leaving = new QObject;
    QObject staying;
    // One address asked for by the one that leaves and by one that stays, one by the leaver alone.
    auto left = ask(request(picture(tag + "-both", 300, 200), QSize(30, 20)), leaving);
    auto alone = ask(request(picture(tag + "-alone", 300, 200), QSize(30, 20)), leaving);
    auto kept = ask(request(picture(tag + "-both", 300, 200), QSize(30, 20)), &staying);
    if (deleteReceiver)
      delete leaving;
    else
      NetworkImageCache::instance().cancel(leaving);
    QTRY_COMPARE_WITH_TIMEOUT(kept->calls, 1, 20000);
    QVERIFY(!kept->picture.image.isNull());
    settle();
    QCOMPARE(left->calls, 0);
    QCOMPARE(alone->calls, 0);
    // The download nobody waited for any more was never sent.
    QCOMPARE(requestsFor(tag + "-alone"), std::size_t(0));
    QCOMPARE(requestsFor(tag + "-both"), std::size_t(1));
    if (!deleteReceiver) delete leaving;
  }

  void aCancelledAskFromMemoryIsNotDeliveredEither() {
    const QString url = picture("remembered", 120, 90);
    QObject receiver;
    auto first = ask(request(url, QSize(60, 45)), &receiver);
    QTRY_COMPARE_WITH_TIMEOUT(first->calls, 1, 20000);
    auto second = ask(request(url, QSize(60, 45)), &receiver);
    NetworkImageCache::instance().cancel(&receiver);
    settle();
    QCOMPARE(second->calls, 0);
  }

  void picturesOnScreenAreFetchedFirst() {
    // A window with one picture in view and many below its bottom edge, asked for before it.
    QWidget window;
    window.resize(200, 200);
    QList<QWidget*> below;
    for (int i = 0; i < 3 * NetworkImageCache::kRunningDownloads; ++i) {
      auto* w = new QWidget(&window);
      w->setGeometry(0, 1000 + 50 * i, 40, 40);
      below << w;
    }
    auto* inView = new QWidget(&window);
    inView->setGeometry(10, 10, 40, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    server->clearRequests();
    QList<std::shared_ptr<Outcome>> outs;
    for (int i = 0; i < below.size(); ++i)
      outs << ask(request(picture(QStringLiteral("below-%1").arg(i), 640, 480), QSize(40, 40)), below[i]);
    auto shown = ask(request(picture("in-view", 640, 480), QSize(40, 40)), inView);
    QTRY_COMPARE_WITH_TIMEOUT(shown->calls, 1, 20000);
    // It went out with the first batch of downloads, ahead of those asked for earlier.
    const auto sent = server->requests();
    const auto at = std::find_if(sent.begin(), sent.end(),
                                 [](const devserver::Request& r) { return r.path == "/pictures/in-view.png"; });
    QVERIFY(at != sent.end());
    QVERIFY(at - sent.begin() < NetworkImageCache::kRunningDownloads);
    // Those off screen still come, later.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(outs.begin(), outs.end(), [](const auto& o) { return o->calls == 1; }), 30000);
  }

  void bytesOfGivesTheBytesOrTheReason() {
    const QString url = picture("bytes-one", 64, 64);
    const QByteArray bytes = testing::runTaskValue(NetworkImageCache::instance().bytesOf(QUrl(url)));
    QCOMPARE(QImage::fromData(bytes).size(), QSize(64, 64));
    bool threw = false;
    try {
      testing::runTaskValue(NetworkImageCache::instance().bytesOf(
          QUrl(QString::fromStdString(server->baseUrl()) + "test/reply?status=404&body=gone")));
    } catch (const std::exception& e) {
      threw = QString::fromUtf8(e.what()).contains("404");
    }
    QVERIFY(threw);
  }
};

QTEST_MAIN(TestNetworkImageCache)
#include "tst_network_image_cache.moc"
