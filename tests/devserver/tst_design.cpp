// devserver's design area: who may ask for a design, the replies the module reads, the
// redesigned picture, and each user's designs.
#include <QBuffer>
#include <QHttpMultiPart>
#include <QImage>
#include <QJsonArray>
#include <QTest>
#include <memory>

#include "devserver/src/server.h"
#include "tests/support/http_client.h"
#include "tests/support/test_support.h"

// Builds redesign requests by hand as multipart posts, so that a single field or header can be
// changed or left out, and checks the server's answer. An Ask holds the values of one request,
// redesign sends it, and history reads back the designs of the user a token belongs to. One server
// serves the whole class, so a design made by one test is still there for the next; counts are
// therefore compared with a value taken beforehand.
class TestDesign : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;
  std::unique_ptr<testing::HttpClient> http;

  // The size matters: the redesigned picture is expected to come back as 120 by 80 too.
  static QByteArray png() { return testing::pngBytes(QSize(120, 80), QColor(200, 180, 150)); }
  // The defaults leave a test to set just the values it is about. An empty theme drops the field
  // from the form, while an empty uid is still sent as an empty value.
  struct Ask {
    QByteArray token;
    QString roomType = "bedroom";
    QString theme;
    QString uid;
    QByteArray photo = png();
    bool apiKey = true;
  };
  testing::HttpReply redesign(const Ask& ask) {
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   "form-data; name=\"imageFenmark\"; filename=\"room.PNG\"");
    // The upper-case type and the file name room.PNG are sent on purpose:
    // eachUserSeesTheirOwnDesigns expects both back unchanged.
    file.setHeader(QNetworkRequest::ContentTypeHeader, "image/PNG");
    file.setBody(ask.photo);
    multi->append(file);
    QList<QPair<QString, QString>> fields{{"room_type", ask.roomType}, {"uid", ask.uid}};
    if (!ask.theme.isEmpty()) fields.append({"theme", ask.theme});
    for (const auto& [key, value] : fields) {
      QHttpPart part;
      part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + key + "\"");
      part.setBody(value.toUtf8());
      multi->append(part);
    }
    QNetworkRequest req{QUrl(http->url("app/redesign?request_source=windows"))};
    // Without a token the header still goes out, as Bearer null, so the 401 has to come from the
    // token's value and not from a missing header.
    req.setRawHeader("Authorization", "Bearer " + (ask.token.isEmpty() ? QByteArray("null") : ask.token));
    if (ask.apiKey) req.setRawHeader("x-api-key", "x-api-key");
    req.setRawHeader("encrypt", "true");
    req.setRawHeader("request_source", "windows");
    QNetworkReply* reply = http->manager().post(req, multi);
    // The upload reads from the multipart object until it is done, so it must live as long as the
    // reply; as its child it is deleted with it.
    multi->setParent(reply);
    return http->finish(reply);
  }
  // A refusal or a reply without data gives an empty array.
  QJsonArray history(const QByteArray& token) {
    return http->get(http->url("app/redesign/history"), {{"Authorization", "Bearer " + token}})
        .json.value("data")
        .toArray();
  }

 private slots:
  void initTestCase() { QVERIFY(testing::startDevserver(server, http)); }
  void cleanupTestCase() { server->stop(); }

  void aDesignGivesAPictureAndProducts() {
    Ask ask;
    ask.token = http->signIn("demo@varnel.test", "varnel-demo");
    ask.theme = "tropical";
    ask.uid = "demo-uid-0001";
    const auto r = redesign(ask);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("status"), QJsonValue(true));
    const QString image = r.json.value("image").toString();
    // The base URL ends in a slash, so the path is joined without one.
    QVERIFY(image.startsWith(QString::fromStdString(server->baseUrl()) + "design/results/"));
    // The returned address is fetched, so a link to a picture that is not served fails as well.
    const auto picture = http->get(image);
    QCOMPARE(picture.contentType, QByteArray("image/jpeg"));
    QCOMPARE(QImage::fromData(picture.body).size(), QSize(120, 80));
    const QJsonArray products = r.json.value("product_details").toArray();
    QCOMPARE(products.size(), 4);
    for (const QJsonValue& p : products) {
      const QJsonObject o = p.toObject();
      // The price may come as a number or as text; a missing one is neither and fails.
      QVERIFY(o.value("price").isDouble() || o.value("price").isString());
      QCOMPARE(http->get(o.value("image_small").toString()).status, 200);
      QCOMPARE(http->get(o.value("redirect_url").toString()).status, 200);
    }
  }

  void refusalsCarryTheirStatus_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("apiKey");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("status");
    QTest::newRow("no token") << false << true << "" << 401;
    QTest::newRow("no api key") << true << false << "" << 403;
    // Token and key are both valid here, so the foreign uid alone causes the 403.
    QTest::newRow("another's uid") << true << true << "friend-uid-0002" << 403;
  }
  void refusalsCarryTheirStatus() {
    QFETCH(bool, signedIn);
    QFETCH(bool, apiKey);
    QFETCH(QString, uid);
    QFETCH(int, status);
    Ask ask;
    if (signedIn) ask.token = http->signIn("demo@varnel.test", "varnel-demo");
    ask.apiKey = apiKey;
    ask.uid = uid;
    const auto r = redesign(ask);
    QCOMPARE(r.status, status);
    // A refusal repeats the HTTP status as a number in the JSON status, where a successful design
    // has true.
    QCOMPARE(r.json.value("status").toInt(), status);
  }

  void aPhotoOrTypeItCannotTakeGetsItsText_data() {
    QTest::addColumn<QString>("roomType");
    QTest::addColumn<QByteArray>("photo");
    QTest::newRow("not a picture") << "kitchen" << QByteArray("plain words");
    // An empty photo keeps the default picture, so the room type is the one thing wrong in this
    // row.
    QTest::newRow("unknown room") << "garage" << QByteArray();
  }
  void aPhotoOrTypeItCannotTakeGetsItsText() {
    QFETCH(QString, roomType);
    QFETCH(QByteArray, photo);
    Ask ask;
    ask.token = http->signIn("demo@varnel.test", "varnel-demo");
    ask.roomType = roomType;
    if (!photo.isEmpty()) ask.photo = photo;
    const auto r = redesign(ask);
    // These refusals arrive with status 200, so the content type and the text are what tell them
    // from a design.
    QCOMPARE(r.status, 200);
    QVERIFY(r.contentType.startsWith("text/plain"));
    QCOMPARE(r.body.trimmed(), QByteArray("Some error occured"));
  }

  void eachUserSeesTheirOwnDesigns() {
    const QByteArray demo = http->signIn("demo@varnel.test", "varnel-demo");
    const QByteArray other = http->signIn("friend@varnel.test", "varnel-friend");
    QVERIFY(!history(demo).isEmpty());  // the seeded design at least
    // The newest design stands first, so the seeded one stays last even after another test has
    // added to this user's list.
    QCOMPARE(history(demo).last().toObject().value("id").toString(), QString("demo-living-room-modern"));
    QCOMPARE(http->get(history(demo).last().toObject().value("image").toString()).status, 200);
    const int before = int(history(other).size());
    Ask ask;
    ask.token = other;
    ask.theme = "vintage";
    QCOMPARE(redesign(ask).status, 200);
    const QJsonArray mine = history(other);
    // Exactly one entry is added, whatever the user had before.
    QCOMPARE(mine.size(), before + 1);
    const QJsonObject latest = mine.first().toObject();
    QCOMPARE(latest.value("theme").toString(), QString("vintage"));
    QCOMPARE(latest.value("file_name").toString(), QString("room.PNG"));
    QCOMPARE(latest.value("content_type").toString(), QString("image/PNG"));
    // The new design's id must not turn up in the other user's list; a count of the first user's
    // list alone would not show that.
    for (const QJsonValue& d : history(demo)) QVERIFY(d.toObject().value("id") != latest.value("id"));
    QCOMPARE(http->get(http->url("design/results/no-such-design.jpg")).status, 404);
  }
};

QTEST_MAIN(TestDesign)
#include "tst_design.moc"
