// devserver takes each request only in the shape the client is told to send it (content type,
// field names, their order where it is fixed, the headers that must be there), and keeps what the
// client sent: the pictures and places of a streamed answer, a like or a dislike, the coins of a
// store visit as a transaction, a question with an attachment asked in a space.
#include "devserver/src/server.h"
#include "tests/support/http_client.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

using testing::Fields;
using testing::HttpHeaders;
using testing::HttpReply;

namespace {

// The data table carries this as an int, and the test casts it back before calling send().
enum class Kind { form, multipart, json };

QByteArray formBody(const Fields& fields) {
  QByteArray out;
  for (const auto& [k, v] : fields) {
    // Looks at the output rather than at an index: the first pair gets no separator, and an empty
    // list gives an empty body.
    if (!out.isEmpty()) out += '&';
    out += QUrl::toPercentEncoding(k) + '=' + QUrl::toPercentEncoding(v);
  }
  return out;
}

// A JSON object with its members in the order given (every value a text).
QByteArray jsonBody(const Fields& fields) {
  QByteArray out = "{";
  for (const auto& [k, v] : fields) {
    if (out.size() > 1) out += ',';
    // QJsonObject sorts its keys, so an object built whole would lose the caller's order. Each
    // pair is therefore serialised alone, which still leaves the escaping to Qt, and mid() cuts
    // off its braces: {"otp":"123456"} becomes "otp":"123456".
    const QByteArray pair = QJsonDocument(QJsonObject{{k, v}}).toJson(QJsonDocument::Compact);
    out += pair.mid(1, pair.size() - 2);
  }
  return out + '}';
}

}  // namespace

// Every test function, and every data row, runs against its own server and client, made in init()
// and dropped in cleanup(). What one row stores or sends is therefore not seen by the next, and
// tests may count requests from zero.
class TstRequestShapes : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server_;
  std::unique_ptr<testing::HttpClient> http_;

  // Signs in anew on each call and gives the token that goes after "Bearer " in the Authorization
  // header.
  QByteArray demo() { return http_->signIn("demo@varnel.test", "varnel-demo"); }

  // Sends the same fields in whichever encoding the row asks for, keeping their order in all
  // three. This lets a row change the content type alone and leave everything else as the route
  // wants it.
  HttpReply send(const QString& path, Kind kind, const Fields& fields, const HttpHeaders& headers) {
    if (kind == Kind::multipart) {
      auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
      for (const auto& [key, value] : fields) {
        QHttpPart part;
        // Only the name goes in each part's header. The multipart Content-Type with its boundary
        // is written by Qt when the whole is posted.
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + key + "\"");
        part.setBody(value.toUtf8());
        multi->append(part);
      }
      QNetworkRequest req = testing::HttpClient::request(http_->url(path), headers);
      QNetworkReply* reply = http_->manager().post(req, multi);
      // The manager reads the parts while it sends and does not own them, so they must live as
      // long as the reply. As the reply's child they are deleted with it.
      multi->setParent(reply);
      return http_->finish(reply);
    }
    return kind == Kind::form
               ? http_->post(http_->url(path), formBody(fields), "application/x-www-form-urlencoded", headers)
               : http_->post(http_->url(path), jsonBody(fields), "application/json", headers);
  }

  // Takes the plain space id and returns the "data" object. Missing or wrongly typed data gives an
  // empty object, so callers see empty values rather than a failure here.
  QJsonObject viewSpace(const QByteArray& token, const QString& spaceId) {
    const HttpReply r =
        send("app/viewSpace", Kind::multipart,
             {{"uid", "demo-uid-0001"}, {"user_id", "1001"}, {"space_id", spaceId}, {"email", "demo@varnel.test"}},
             {{"Authorization", "Bearer " + token}});
    return r.json.value("data").toObject();
  }

  // The id goes into the query as it stands, without encoding, so it must hold only characters
  // that are plain in a URL. Callers read the thread's questions and answers from "datalist".
  HttpReply chatContent(const QByteArray& token, const QString& chatId) {
    return http_->get(http_->url("app/getchatcontent?&key=k&auth=a&share=&uid=demo-uid-0001&chatId=" + chatId +
                                 "&request_source=web"),
                      {{"Authorization", "Bearer " + token}});
  }

 private slots:
  // The requests go to a server started by the test itself, so a proxy configured for the
  // application must not come between.
  void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }
  // Runs before each data row as well as before each plain test. If the server does not start, the
  // failure is reported here and the test body is skipped.
  void init() { QVERIFY(testing::startDevserver(server_, http_)); }
  // The client goes first, so that it does not outlive the server it talks to.
  void cleanup() {
    http_.reset();
    server_.reset();
  }

  // What differs from the route's shape is refused with a message naming it; the request as the
  // client sends it passes.
  void requestsTakeTheirShape_data() {
    // The values streamed into each row must follow these columns in number, order and type, or
    // QTest stops the run.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<bool>("refreshHeader");
    QTest::addColumn<QString>("refusal");  // "" when the request passes

    const Fields invite{{"email_id", "ana+1@example.com"}};
    QTest::newRow("invite as sent") << "app/send_invite_email" << int(Kind::form) << invite << false << "";
    // The known field is there and correct, so the refusal can only come from the one added to it.
    QTest::newRow("invite with another field")
        << "app/send_invite_email" << int(Kind::form) << Fields{{"email_id", "a@example.com"}, {"name", "Ana"}} << false
        << "Unexpected field \"name\"";
    QTest::newRow("invite without its field")
        << "app/send_invite_email" << int(Kind::form) << Fields{} << false << "Missing field \"email_id\"";
    // The fields are those of the passing row; only the encoding differs, and the message names
    // the encoding the route wants.
    QTest::newRow("invite as multipart") << "app/send_invite_email" << int(Kind::multipart) << invite << false
                                         << "Content-Type must be application/x-www-form-urlencoded";
    const Fields otp{{"referral_user_id", "ref-1"}, {"otp", "123456"}};
    QTest::newRow("code in order") << "app/verify_referral_otp" << int(Kind::form) << otp << false << "";
    // Both fields are present with good values. The message names the first one found in the wrong
    // place and then the whole expected order.
    QTest::newRow("code out of order")
        << "app/verify_referral_otp" << int(Kind::form) << Fields{{"otp", "123456"}, {"referral_user_id", "ref-1"}}
        << false << "The field \"otp\" comes out of order: expected \"referral_user_id\", \"otp\"";
    const Fields history{{"user_id", "1001"}};
    // The one row that also sends the X-Refresh-Token header.
    QTest::newRow("payout history") << "app/historyPayout" << int(Kind::form) << history << true << "";
    const Fields space{{"uid", "demo-uid-0001"}, {"user_id", "1001"}};
    QTest::newRow("spaces") << "getSpaces" << int(Kind::multipart) << space << false << "";
    // The right fields in the right order, but as JSON: the answer is about the content type.
    QTest::newRow("spaces as json") << "getSpaces" << int(Kind::json) << space << false
                                    << "Content-Type must be multipart/form-data";
    QTest::newRow("spaces out of order") << "getSpaces" << int(Kind::multipart)
                                         << Fields{{"user_id", "1001"}, {"uid", "demo-uid-0001"}} << false
                                         << "The field \"user_id\" comes out of order: expected \"uid\", \"user_id\"";
    // parent_id is sent with an empty value. That counts as present, which is different from
    // leaving the field out.
    QTest::newRow("folder") << "varnelbox/create-folder" << int(Kind::form)
                            << Fields{{"folder_name", "Taxes"}, {"parent_id", ""}, {"user_id", "1001"}} << false << "";
    QTest::newRow("folder as json") << "varnelbox/create-folder" << int(Kind::json)
                                    << Fields{{"folder_name", "Taxes"}, {"parent_id", ""}, {"user_id", "1001"}} << false
                                    << "Content-Type must be application/x-www-form-urlencoded";
    // The first five fields are in their places, and the sixth, "note", is what gets refused.
    QTest::newRow("share with a member too many")
        << "varnelbox/shareFile" << int(Kind::json)
        << Fields{{"owner_id", "1001"},   {"target_user", "friend@varnel.test"},
                  {"item_id", "fi-4"},    {"item_type", "file"},
                  {"permission", "view"}, {"note", "hi"}}
        << false << "Unexpected field \"note\"";
  }
  void requestsTakeTheirShape() {
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(Fields, fields);
    QFETCH(bool, refreshHeader);
    QFETCH(QString, refusal);
    // The token has to be fetched for each row, since the server that issued the previous one is
    // gone.
    HttpHeaders headers{{"Authorization", "Bearer " + demo()}};
    if (refreshHeader) headers.append(qMakePair(QByteArray("X-Refresh-Token"), QByteArray("refresh")));
    const HttpReply r = send(path, Kind(kind), fields, headers);
    if (refusal.isEmpty()) {
      // Only the shape is under test, so any status but 400 will do here. The body is printed on
      // failure because it holds the message that says what was refused.
      QVERIFY2(r.status != 400, qPrintable(r.body));
    } else {
      QCOMPARE(r.status, 400);
      // The whole text is compared, so the wording of a refusal, with its quotes and the order of
      // its names, is part of what the server must keep.
      QCOMPARE(r.json.value("message").toString(), refusal);
    }
  }

  // A request without a valid session is refused as such, whatever its shape.
  void theSessionIsCheckedBeforeTheShape() {
    // The body is wrong in several ways at once: multipart for a form route, an unknown field and
    // no email_id. With no Authorization header the answer must still be 401 and not the 400 a
    // signed-in client would get.
    const HttpReply r = send("app/send_invite_email", Kind::multipart, {{"x", "y"}}, {});
    QCOMPARE(r.status, 401);
  }

  // The streamed answer's query is the client's, in its order; a test that names its scenario
  // asks with what it needs only.
  void streamedQueryTakesTheClientsOrder_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    // A guest sends temp_sess_id and no uid. The image_url value is already percent-encoded, since
    // the query is appended to the URL as text.
    const QString guest =
        "prompt=short&nt=0&key=k&auth=a&is_image=&image_url=File%3A%20%27%27&source_link_res=true"
        "&request_source=windows&temp_sess_id=s1";
    QTest::newRow("guest") << guest << 200;
    QTest::newRow("user") << "prompt=short&nt=0&key=k&auth=a&uid=demo-uid-0001&currentChatId=&is_image=&is_canvas=0"
                             "&is_deep_research=0&image_url=x&source_link_res=true&request_source=windows"
                          << 200;
    // Differs from a good query by having nt before prompt, and has to fail for that.
    QTest::newRow("guest out of order") << "nt=0&prompt=short&key=k&auth=a&is_image=&image_url=x&source_link_res=true"
                                           "&request_source=windows"
                                        << 400;
    // Ends before request_source, which the route requires.
    QTest::newRow("no source") << "prompt=short&nt=0&key=k&auth=a&is_image=&image_url=x&source_link_res=true" << 400;
    // Nothing but the scenario is given, and neither the order nor the other parameters are asked
    // for.
    QTest::newRow("scenario named by a test") << "scenario=short" << 200;
  }
  void streamedQueryTakesTheClientsOrder() {
    QFETCH(QString, query);
    QFETCH(int, status);
    const HttpReply r =
        http_->get(http_->url("search?" + query), {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}});
    QCOMPARE(r.status, status);
    // Refused rows have nothing more to show, and a query that names its scenario is left out of
    // the header check.
    if (status != 200 || query.startsWith("scenario=")) return;
    // The stream's headers are the client's too.
    const HttpReply bare = http_->get(http_->url("search?" + query), {{"Cache-Control", "no-cache"}});
    QCOMPARE(bare.status, 400);
    QCOMPARE(bare.json.value("message").toString(), QString("Missing header accept"));
  }

  // A form value keeps its "+" when the client encodes it, and "+" stands for a blank when it does
  // not (the standard rule of url-encoded forms).
  void formValuesAreDecodedByTheStandardRule() {
    const QByteArray token = demo();
    const HttpHeaders auth{{"Authorization", "Bearer " + token}};
    // The bodies are written out by hand, because formBody() would encode every plus and the
    // second case could not be sent.
    http_->post(http_->url("app/send_invite_email"), "email_id=ana%2B1%40example.com",
                "application/x-www-form-urlencoded", auth);
    http_->post(http_->url("app/send_invite_email"), "email_id=bo+1%40example.com", "application/x-www-form-urlencoded",
                auth);
    // The server is asked for what it decoded, not for its reply. Recorded paths begin with a
    // slash, while the client's url() is given them without one.
    const auto sent = server_->requestsTo("/app/send_invite_email");
    QCOMPARE(sent.size(), std::size_t(2));
    // %2B comes back as a plus, while the bare plus of the second body comes back as a blank:
    // "bo+1" is read as "bo 1".
    QCOMPARE(sent[0].form.at("email_id"), std::string("ana+1@example.com"));
    QCOMPARE(sent[1].form.at("email_id"), std::string("bo 1@example.com"));
  }

  // A reopened thread comes with the pictures and places its stream sent.
  void savedThreadKeepsImagesAndPlaces() {
    const QByteArray token = demo();
    QUrlQuery q;
    q.addQueryItem("prompt", "cafés in Paris");
    q.addQueryItem("uid", "demo-uid-0001");
    // The chat id chosen here is the one the thread is read back under below.
    q.addQueryItem("currentChatId", "rich-thread");
    q.addQueryItem("scenario", "rich");
    // FullyEncoded matters for the prompt, whose é must travel as %C3%A9 and whose blanks as %20.
    QCOMPARE(http_->get(http_->url("search?" + q.toString(QUrl::FullyEncoded))).status, 200);
    const QJsonObject row = chatContent(token, "rich-thread").json.value("datalist").toArray().first().toObject();
    const QJsonArray images = row.value("images").toArray();
    const QJsonArray places = row.value("map_data").toArray();
    QVERIFY(images.size() >= 2);  // both "images" events, the second added to the first
    // Picture addresses must point at this very server, whose address is known only once it runs.
    QVERIFY(
        images.first().toObject().value("thumbnail").toString().startsWith(QString::fromStdString(server_->baseUrl())));
    QVERIFY(!places.isEmpty());
    QCOMPARE(places.first().toObject().value("title").toString(), QString("Café Lumière"));
  }

  // A like or a dislike is kept for the user who gave it and shows on the reopened answer.
  void feedbackIsKeptPerUser() {
    const QByteArray token = demo();
    // The body is JSON put together by hand and sent as text/plain. Nothing is escaped, so type
    // and thread must not contain quotes. The user is named by the uid in the body, as no token
    // goes along.
    auto feedback = [&](const char* type, const char* thread, int position) {
      const QByteArray body = QByteArray("{\"feedbackType\":\"") + type +
                              "\",\"uid\":\"demo-uid-0001\",\"answer\":\"<p>x</p>\",\"id\":\"" + thread +
                              "\",\"prompt\":\"p\",\"countNumber\":" + QByteArray::number(position) + "}";
      return http_->post(http_->url("updateLikeDislikeStatus"), body, "text/plain");
    };
    // The second answer is rated before the first, and differently. If the server went by order of
    // arrival instead of countNumber, which counts from 0, the two checks on the rows below would
    // come out swapped.
    QCOMPARE(feedback("dislike", "demo-thread-running", 1).json.value("status").toBool(), true);
    QCOMPARE(feedback("like", "demo-thread-running", 0).json.value("status").toBool(), true);
    const QJsonArray rows = chatContent(token, "demo-thread-running").json.value("datalist").toArray();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].toObject().value("feedback_type").toString(), QString("like"));
    QCOMPARE(rows[1].toObject().value("feedback_type").toString(), QString("dislike"));

    // A thread anyone may read: the demo account's like is its own.
    feedback("like", "thread-7", 0);
    const QByteArray friendToken = http_->signIn("friend@varnel.test", "varnel-friend");
    // Reads the first answer's feedback as the owner of the given token sees it. A missing value
    // turns into an empty string in toString(), which is how the friend's view shows that no
    // feedback was given.
    const auto first = [&](const QByteArray& t) {
      return chatContent(t, "thread-7").json.value("datalist").toArray().first().toObject().value("feedback_type");
    };
    QCOMPARE(first(token).toString(), QString("like"));
    QCOMPARE(first(friendToken).toString(), QString());
  }

  // A store visit that earns coins adds its transaction, so the balance stays what was approved
  // less what was redeemed.
  void storeVisitAddsATransaction() {
    // A new account, so the coins counted below are not mixed with what the demo user did.
    server_->addUser("shopper@example.com", "password-9", "shopper-uid", "3001");
    const QByteArray token = http_->signIn("shopper@example.com", "password-9");
    const HttpHeaders headers{{"Authorization", "Bearer " + token}, {"X-Refresh-Token", "refresh"}};
    // The braces in redirect_url are sent percent-encoded by formBody() and have to survive as
    // part of the value.
    const Fields visit{{"email", "shopper@example.com"},
                       {"merchant", "Aurora Audio"},
                       {"redirect_url", "https://x.example/?s={varnel-shopperid}"},
                       {"ip", "203.0.113.7"}};
    QCOMPARE(send("app/store-exit-clicks", Kind::form, visit, headers).json.value("status").toBool(), true);
    const QJsonObject data = http_->postForm("app/get_coins_data", {}, token).json.value("data").toObject();
    // The rule is checked as a relation first and then with its number: 1525 includes the 25 of
    // this visit, so 1500 would be there without it.
    QCOMPARE(data.value("available_coins").toInteger(),
             data.value("approved").toInteger() - data.value("redeemed").toInteger());
    QCOMPARE(data.value("available_coins").toInteger(), 1525);
    // The history is expected newest first. Its coins are a text ("25"), whereas the totals above
    // are numbers.
    const QJsonObject newest = data.value("coins_history").toArray().first().toObject();
    QCOMPARE(newest.value("store").toString(), QString("Aurora Audio"));
    QCOMPARE(newest.value("coins").toString(), QString("25"));
  }

  // A question with an attachment asked in a space by a member joins that space.
  void attachmentQuestionJoinsTheSpace() {
    const QByteArray token = demo();
    // The space has two ids: the plain one is used to view it, and the encrypted one goes with the
    // question. An empty value here would make the question one outside any space, so it is
    // checked first.
    const QString encrypted = viewSpace(token, "sp-demo-trip").value("encrypted_space_id").toString();
    QVERIFY(!encrypted.isEmpty());
    const HttpReply asked = http_->postMultipart("app/search",
                                                 {{"prompt", "What does this ticket say?"},
                                                  {"key", "k"},
                                                  {"auth", "a"},
                                                  {"currentChatId", "space-attachment-1"},
                                                  {"uid", "demo-uid-0001"},
                                                  {"is_image", "0"},
                                                  {"is_deep_research", "0"},
                                                  {"is_canvas", "0"},
                                                  {"space_id", encrypted}},
                                                 {}, {{"file", "ticket.jpg"}});
    QCOMPARE(asked.status, 200);
    QStringList chats;
    // The space is fetched again after the question, since the earlier reply was taken before the
    // thread existed.
    for (const auto& t : viewSpace(token, "sp-demo-trip").value("thread_data").toArray())
      chats << t.toObject().value("chat_id").toString();
    QVERIFY2(chats.contains("space-attachment-1"), qPrintable(chats.join(", ")));
  }

  // An override can drop the connection after the headers, as a broken reply does.
  void overrideDropsTheConnection() {
    devserver::ReplyOverride drop;
    drop.drop = true;
    // Checked, because without the override the request below would get a normal reply and the
    // failure would point at the wrong place.
    QVERIFY(server_->overrideReply("/app/get-available-coins", drop));
    const HttpReply r = http_->postForm("app/get-available-coins", {}, demo());
    // The client must see a network error and no body, not an empty success.
    QVERIFY(r.error != QNetworkReply::NoError);
    QVERIFY(r.body.isEmpty());
  }
};

// Only networking is used, so a core application without a GUI is enough and the test can run
// without a display.
QTEST_GUILESS_MAIN(TstRequestShapes)
#include "tst_request_shapes.moc"
