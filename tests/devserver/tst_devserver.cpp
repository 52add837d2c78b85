// Tests of the local backend: start and stop, the IP echo, the envelope and session states, the
// account endpoints, the request log, the test endpoints, the scenario format, the streamed answer
// as it goes over the wire, and the devserver program.

#include "devserver/src/scenario.h"
#include "devserver/src/server.h"
#include "tests/support/http_client.h"
#include "tests/support/time_scale.h"

#include <QImage>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <signal.h>

#include <memory>

using devserver::Server;
using devserver::TokenState;

namespace {

// A limit and not a pause: the waits that use it end as soon as their condition holds, so a larger
// value costs time just when a test fails.
const int kWaitMs = testing::scaledMs(testing::kHttpWaitMs);

using testing::eventNames;
using testing::Fields;
using testing::HttpReply;
using testing::jsonStringValue;
using testing::parseEvents;
using testing::RawHttp;
using Event = testing::StreamEvent;

// Decoding replaces malformed bytes by U+FFFD, so encoding again gives other bytes than went in. A
// lone C3, for example, comes back as EF BF BD and the comparison fails. Empty input counts as
// valid.
bool isValidUtf8(const QByteArray& bytes) { return QString::fromUtf8(bytes).toUtf8() == bytes; }

// Starts from the folder of the test binary, so the result does not depend on the working
// directory. Whether the file exists is left to the caller to check.
QString devserverProgram() {
  return QFileInfo(QCoreApplication::applicationDirPath() + "/../bin/devserver").absoluteFilePath();
}

}  // namespace

// Gives each test function, and each row of its data table, a fresh server and client through init
// and cleanup, so every one starts with an empty request log. Account and session tests go through
// the HTTP client, while tests that depend on exact bytes, headers or chunk borders use a raw
// connection through stream or exchange. The scenario format tests call buildStreamPlan directly
// without a request. The last tests run the devserver program as a process of its own.
class TstDevserver : public QObject {
  Q_OBJECT

 private:
  // Replaced by init before each test, so a test may stop it or change its settings without
  // affecting the next one.
  std::unique_ptr<Server> server_;
  std::unique_ptr<testing::HttpClient> http_;

  QString url(const QString& path) const { return http_->url(path); }

  // Gives an empty array when the sign-in fails. Each call also adds a request to the server's
  // log, which matters to a test that counts them.
  QByteArray signInDemo() {
    const HttpReply r = http_->postMultipart(
        "app/signin", {{"email", "demo@varnel.test"}, {"password", "varnel-demo"}, {"platform", "windows"}});
    return r.json.value("data").toObject().value("access_token").toString().toUtf8();
  }

  // The streamed answer's query as the client writes it, with the items of `items` (raw text,
  // "k=v&..."): a signed-in user's form when they name one of its keys, else a guest's, each key in
  // its place and the client's value for those not given; then the source, and what else `items`
  // holds (a test's scenario and recover_at).
  static QByteArray clientQuery(const QByteArray& items) {
    // A list and not a map, so that the order the test wrote and repeated keys are both kept.
    QList<QPair<QByteArray, QByteArray>> given;
    for (const QByteArray& item : items.split('&')) {
      const int eq = item.indexOf('=');
      // An item without an equals sign becomes a key with an empty value. The first sign splits,
      // so k=a=b gives the value a=b.
      given.append({eq < 0 ? item : item.left(eq), eq < 0 ? QByteArray() : item.mid(eq + 1)});
    }
    auto has = [&](const QByteArray& key) {
      return std::any_of(given.begin(), given.end(), [&](const auto& g) { return g.first == key; });
    };
    // A query that names a scenario goes out exactly as written, without the other keys of the
    // form: scenario=unicode stays just that.
    if (has("scenario")) return items;
    // The presence of one of these keys is enough, whatever its value: currentChatId= with nothing
    // after it already selects the signed-in form.
    const bool full = has("uid") || has("currentChatId") || has("is_canvas") || has("is_deep_research");
    // The values stand here already percent-encoded and are joined without further encoding, so
    // what a test passes in has to be encoded too.
    const QList<QPair<QByteArray, QByteArray>> form =
        full ? QList<QPair<QByteArray, QByteArray>>{{"prompt", ""},
                                                    {"nt", "0"},
                                                    {"key", "k"},
                                                    {"auth", "a"},
                                                    {"uid", ""},
                                                    {"currentChatId", ""},
                                                    {"is_image", ""},
                                                    {"is_canvas", "0"},
                                                    {"is_deep_research", "0"},
                                                    {"image_url", "File%3A%20%27%27"},
                                                    {"source_link_res", "true"},
                                                    {"request_source", "windows"}}
             : QList<QPair<QByteArray, QByteArray>>{{"prompt", ""},
                                                    {"nt", "0"},
                                                    {"key", "k"},
                                                    {"auth", "a"},
                                                    {"is_image", ""},
                                                    {"image_url", "File%3A%20%27%27"},
                                                    {"source_link_res", "true"},
                                                    {"request_source", "windows"}};
    QByteArray out;
    // The form sets the order, and the last given value of a repeated key wins. For example
    // nt=4&prompt=short starts the query with prompt=short&nt=4&key=k&auth=a, whichever came first
    // in the test.
    for (const auto& [key, fallback] : form) {
      QByteArray value = fallback;
      for (const auto& g : given)
        if (g.first == key) value = g.second;
      out += (out.isEmpty() ? "" : "&") + key + "=" + value;
    }
    // Keys unknown to the form follow at the end in the order given, so recover_at=1 would come
    // after request_source.
    for (const auto& g : given) {
      const bool inForm = std::any_of(form.begin(), form.end(), [&](const auto& f) { return f.first == g.first; });
      if (!inForm) out += "&" + g.first + "=" + g.second;
    }
    return out;
  }

  // Streams `target` from the server over a raw socket and returns the exchange.
  std::unique_ptr<RawHttp> stream(const QByteArray& target) {
    auto raw = std::make_unique<RawHttp>();
    const QByteArray search = "/search?";
    // Other targets than /search are sent unchanged.
    const QByteArray sent = target.startsWith(search) ? search + clientQuery(target.mid(search.size())) : target;
    // Nothing is read when the request could not be sent. The exchange is returned in either case,
    // so the caller's own checks have to notice it.
    if (raw->get(server_->port(), sent, "Accept: text/event-stream\r\nCache-Control: no-cache\r\n")) raw->readToEnd();
    return raw;
  }

 private slots:
  // Keeps the requests and plain sockets of this process off any proxy, so that they reach the
  // loopback address directly.
  void initTestCase() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

  // Runs before each test function and each data row. The client is made last because the base URL
  // holds the port, which is known once the server has started.
  void init() {
    server_ = std::make_unique<Server>();
    QVERIFY(server_->start());
    http_ = std::make_unique<testing::HttpClient>(QString::fromStdString(server_->baseUrl()));
  }

  // Undoes init in reverse, so no client is left pointing at a server that is gone.
  void cleanup() {
    http_.reset();
    server_.reset();
  }

  // --- start, stop, ports ---

  void startsOnFreePortsAndStopsCleanly() {
    // Runs beside the server from init, so the two must find different ports without being told.
    Server other;
    QVERIFY(other.start());
    QVERIFY(server_->port() > 0);
    QVERIFY(other.port() > 0);
    QVERIFY(other.port() != server_->port());
    QCOMPARE(QString::fromStdString(other.baseUrl()), QString("http://127.0.0.1:%1/").arg(other.port()));
    // The echo must not be a mere path of the backend: its address may not begin with the
    // backend's base URL.
    QVERIFY(!QString::fromStdString(other.ipEchoUrl()).startsWith(QString::fromStdString(other.baseUrl())));

    // Read before the stop, because the closed port is tried again below.
    const int port = other.port();
    other.stop();
    QTcpSocket probe;
    probe.connectToHost("127.0.0.1", static_cast<quint16>(port));
    // The connection has to fail, which shows that stop has given up the listening port.
    QVERIFY(!probe.waitForConnected(2000));

    QVERIFY(other.start());  // a stopped server can start again
    // The echo address is asked for again after the restart, since the new start may have picked
    // another port.
    QCOMPARE(http_->get(QString::fromStdString(other.ipEchoUrl()) + "?format=json").json.value("ip").toString(),
             QString("203.0.113.7"));
  }

  void refusesABusyPort() {
    Server::Options options;
    // The server from init still holds this port, so start has to report failure through its
    // return value.
    options.port = server_->port();
    Server second(options);
    QVERIFY(!second.start());
  }

  // --- IP echo ---

  void ipEcho_data() {
    QTest::addColumn<bool>("onEchoPort");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("json");
    QTest::newRow("echo service, JSON") << true << "?format=json" << true;
    QTest::newRow("backend /ip, JSON") << false << "?format=json" << true;
    QTest::newRow("echo service, plain text") << true << "" << false;
  }

  void ipEcho() {
    QFETCH(bool, onEchoPort);
    QFETCH(QString, query);
    QFETCH(bool, json);
    // Set on a server that is already running, so the new address has to take effect without a
    // restart, on the echo port and on the backend alike.
    server_->setPublicIp("198.51.100.23");
    const QString address = (onEchoPort ? QString::fromStdString(server_->ipEchoUrl()) : url("ip")) + query;
    const HttpReply r = http_->get(address);
    QCOMPARE(r.status, 200);
    if (json) {
      QVERIFY(r.contentType.startsWith("application/json"));
      QCOMPARE(r.json.value("ip").toString(), QString("198.51.100.23"));
    } else {
      // The plain reply is the bare address: the exact comparison would fail on a line end after
      // it.
      QCOMPARE(r.body, QByteArray("198.51.100.23"));
    }
  }

  // --- envelope and session states ---

  void sessionCheck_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("token");  // "signin": a token from sign-in; "": no header
    QTest::addColumn<int>("state");      // -1: leave as it is
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("renewed");

    // Names the -1 that leaves a token's state alone. The test applies values from 0 upwards,
    // which the TokenState values are cast to.
    const int keep = -1;
    QTest::newRow("signed-in token, GET") << "test/protected"
                                          << "GET"
                                          << "signin" << keep << true << "ok" << false;
    QTest::newRow("signed-in token, POST") << "test/protected"
                                           << "POST"
                                           << "signin" << keep << true << "ok" << false;
    // No sign-in has issued this token; setting its state is what makes the server know it.
    QTest::newRow("token due for renewal, GET") << "test/protected"
                                                << "GET"
                                                << "tok-renew" << int(TokenState::renew) << true << "ok" << true;
    QTest::newRow("token due for renewal, POST") << "test/protected"
                                                 << "POST"
                                                 << "tok-renew" << int(TokenState::renew) << true << "ok" << true;
    QTest::newRow("expired token") << "test/protected"
                                   << "GET"
                                   << "tok-old" << int(TokenState::expired) << false << "Expired token" << false;
    QTest::newRow("signed-in token made expired")
        << "test/protected"
        << "POST"
        << "signin" << int(TokenState::expired) << false << "Expired token" << false;
    // A token that was issued and then set to unknown gets the same text as one that never
    // existed.
    QTest::newRow("token set to unknown")
        << "test/protected"
        << "GET"
        << "signin" << int(TokenState::unknown) << false << "Token not found" << false;
    QTest::newRow("token never issued") << "test/protected"
                                        << "GET"
                                        << "made-up-token" << keep << false << "Token not found" << false;
    // The same texts are expected from the account endpoints as from the test endpoint, so a
    // client can recognise an ended session in one way.
    QTest::newRow("user info, expired token")
        << "app/getUserInfoByEmail"
        << "POST"
        << "tok-old" << int(TokenState::expired) << false << "Expired token" << false;
    QTest::newRow("user info, unknown token") << "app/getUserInfoByEmail"
                                              << "POST"
                                              << "made-up-token" << keep << false << "Token not found" << false;
    QTest::newRow("sign-out, unknown token") << "app/signout"
                                             << "POST"
                                             << "made-up-token" << keep << false << "Token not found" << false;
  }

  void sessionCheck() {
    QFETCH(QString, path);
    QFETCH(QString, method);
    QFETCH(QString, token);
    QFETCH(int, state);
    QFETCH(bool, success);
    QFETCH(QString, message);
    QFETCH(bool, renewed);

    QByteArray bearer = token.toUtf8();
    if (token == "signin") {
      bearer = signInDemo();
      // Without this check a failed sign-in would go on with an empty token and fail later with a
      // misleading message.
      QVERIFY(!bearer.isEmpty());
    }
    // Has to come after the sign-in, because the text of an issued token is not known before.
    if (state >= 0) server_->setTokenState(bearer.toStdString(), static_cast<TokenState>(state));

    const QList<QPair<QByteArray, QByteArray>> auth = {{"Authorization", "Bearer " + bearer}};
    // The posted e-mail is empty on purpose. The user-info rows still expect the token's message,
    // so the session has to be judged before the form.
    const HttpReply r = method == "GET" ? http_->get(url(path), auth)
                                        : http_->post(url(path), "email=", "application/x-www-form-urlencoded", auth);
    QVERIFY(r.contentType.startsWith("application/json"));
    QCOMPARE(r.json.value("success").toBool(), success);
    QCOMPARE(r.json.value("message").toString(), message);
    // Checked in both directions: a renewal must bring the new token at the top level of the
    // reply, and an ordinary success or refusal must not.
    QCOMPARE(r.json.contains("access_token"), renewed);

    if (renewed) {
      // The renewed token is a valid one: the repeated request passes without a further renewal.
      const QByteArray fresh = r.json.value("access_token").toString().toUtf8();
      // The new token must differ from the old one, or a renewal could not be told from an echo of
      // the request.
      QVERIFY(!fresh.isEmpty() && fresh != bearer);
      const HttpReply again = http_->get(url(path), {{"Authorization", "Bearer " + fresh}});
      QCOMPARE(again.json.value("success").toBool(), true);
      // The fresh token is not itself due for renewal, so a client that repeats its request once
      // does not end up in a loop.
      QVERIFY(!again.json.contains("access_token"));
    }
  }

  void requestWithoutBearerIsRefused() {
    const HttpReply r = http_->get(url("test/protected"));
    QCOMPARE(r.json.value("success").toBool(), false);
    // Lower-cased first, so that the comparison below holds for any spelling of the two texts.
    const QString message = r.json.value("message").toString().toLower();
    QVERIFY(!message.isEmpty());
    // Not one of the texts that make the client end a session it never had.
    QVERIFY(!message.contains("expired token") && !message.contains("token not found"));
  }

  // --- accounts ---

  void signInUserInfoAndSignOut() {
    const HttpReply signIn = http_->postMultipart(
        "app/signin", {{"email", "demo@varnel.test"}, {"password", "varnel-demo"}, {"platform", "windows"}});
    QCOMPARE(signIn.json.value("success").toBool(), true);
    const QJsonObject data = signIn.json.value("data").toObject();
    for (const char* key :
         {"user_id", "uid", "email", "phone_number", "logged_in", "is_new_user", "access_token", "refresh_token"}) {
      // contains also accepts an empty or null value; the point is that the client finds each key,
      // not what it holds.
      QVERIFY2(data.contains(key), key);
    }
    QCOMPARE(data.value("email").toString(), QString("demo@varnel.test"));
    QCOMPARE(data.value("user_id").toString(), QString("1001"));
    const QByteArray token = data.value("access_token").toString().toUtf8();

    // The user record is asked for with a url-encoded form, while sign-in and sign-out are
    // multipart, hence the different helper.
    const HttpReply info = http_->postForm("app/getUserInfoByEmail", {{"email", "demo@varnel.test"}}, token);
    QCOMPARE(info.json.value("success").toBool(), true);
    QCOMPARE(info.json.value("data").toObject().value("user_id").toString(), QString("1001"));
    // The record comes with a renewed token; both it and the one presented are valid.
    const QByteArray renewed = info.json.value("access_token").toString().toUtf8();
    QVERIFY(!renewed.isEmpty() && renewed != token);
    // The old token has to stay valid beside the new one, since a request may already have been
    // sent with it when the renewal arrives.
    for (const QByteArray& t : {token, renewed})
      QCOMPARE(http_->get(url("test/protected"), {{"Authorization", "Bearer " + t}}).json.value("success").toBool(),
               true);

    // The token is valid here, so the refusal comes from naming an e-mail that is not the token's
    // own.
    const HttpReply otherAccount = http_->postForm("app/getUserInfoByEmail", {{"email", "someone@else.test"}}, token);
    QCOMPARE(otherAccount.json.value("success").toBool(), false);

    const HttpReply signOut = http_->postMultipart("app/signout", {{"email", "demo@varnel.test"}}, token);
    QCOMPARE(signOut.json.value("success").toBool(), true);
    // After sign-out the token counts as never issued: the reply says Token not found and not
    // Expired token.
    const HttpReply after = http_->get(url("test/protected"), {{"Authorization", "Bearer " + token}});
    QCOMPARE(after.json.value("message").toString(), QString("Token not found"));
  }

  // The deletion of the whole history is the account's own: only its own uid may be named.
  void historyDeletionIsTheAccountsOwn() {
    const QByteArray token = signInDemo();
    const testing::HttpHeaders bearer{{"Authorization", "Bearer " + token}};
    // The token is valid, so the foreign uid alone has to stop the deletion.
    const HttpReply other = http_->get(url("app/delete_chat_history?uid=someone-else"), bearer);
    QCOMPARE(other.json.value("success").toBool(), false);
    const HttpReply own = http_->get(url("app/delete_chat_history?uid=demo-uid-0001"), bearer);
    QCOMPARE(own.json.value("success").toBool(), true);
    // The right uid without a token is not enough; this refusal comes as HTTP status 401.
    QCOMPARE(http_->get(url("app/delete_chat_history?uid=demo-uid-0001")).status, 401);
  }

  void accountRefusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<Fields>("fields");
    // Names the member that tells success from failure, because the password reset uses status
    // where the other endpoints use success.
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("message");

    QTest::newRow("wrong password") << "app/signin"
                                    << Fields{{"email", "demo@varnel.test"},
                                              {"password", "nope"},
                                              {"platform", "windows"}}
                                    << "success"
                                    << "Invalid email or password";
    // The password is the demo account's real one and the text is the same as for a wrong
    // password, so the reply does not give away whether an account exists.
    QTest::newRow("unknown account, same answer")
        << "app/signin" << Fields{{"email", "ghost@varnel.test"}, {"password", "varnel-demo"}, {"platform", "windows"}}
        << "success"
        << "Invalid email or password";
    QTest::newRow("sign-in without password")
        << "app/signin" << Fields{{"email", "demo@varnel.test"}, {"password", ""}, {"platform", "windows"}} << "success"
        << "Email and password are required";
    // The demo address is written in another case and must still count as taken.
    QTest::newRow("sign-up with a taken e-mail")
        << "app/signup" << Fields{{"email", "DEMO@varnel.test"}, {"password", "long enough"}, {"platform", "windows"}}
        << "success"
        << "An account with this email already exists";
    // Seven characters is one short of the minimum of 8, the nearest value that has to fail.
    QTest::newRow("sign-up with 7 characters")
        << "app/signup" << Fields{{"email", "new@varnel.test"}, {"password", "1234567"}, {"platform", "windows"}}
        << "success"
        << "Password must be at least 8 characters long";
    QTest::newRow("sign-up with a malformed e-mail")
        << "app/signup" << Fields{{"email", "not-an-email"}, {"password", "long enough"}, {"platform", "windows"}}
        << "success"
        << "Please enter a valid email address";
    QTest::newRow("reset with a malformed e-mail") << "app/forgot-password" << Fields{{"email", "nope"}} << "status"
                                                   << "Please enter a valid email address";
    // All four id fields are present but empty, so the e-mail alone must not be enough to
    // register.
    QTest::newRow("social sign-in without an id")
        << "app/social_register_user" << Fields{{"app_id", ""}, {"google_id", ""},          {"fb_id", ""},
                                                {"ms_id", ""},  {"email", "x@varnel.test"}, {"platform", "windows"}}
        << "success"
        << "A social account id is required";
  }

  void accountRefusals() {
    QFETCH(QString, path);
    QFETCH(Fields, fields);
    QFETCH(QString, flag);
    QFETCH(QString, message);
    // Social registration is a url-encoded form, the others multipart forms.
    const HttpReply r =
        path.endsWith("social_register_user") ? http_->postForm(path, fields) : http_->postMultipart(path, fields);
    // Checked first because toBool gives false for a missing member too; without it the next line
    // would pass on a reply that lacks the flag.
    QVERIFY(r.json.value(flag).isBool());
    QCOMPARE(r.json.value(flag).toBool(), false);
    QCOMPARE(r.json.value("message").toString(), message);
    // A refusal must not carry data, where a client would look for a session.
    QVERIFY(!r.json.contains("data"));
  }

  // --- leads of the contact form ---

  static QJsonObject lead(const QString& email) {
    // A complete lead that the server takes as it stands. The refusal test replaces one member at
    // a time, so each refusal has a single cause.
    return QJsonObject{{"email", email},
                       {"fname", "Ana"},
                       {"lname", "Lima"},
                       {"job_title", "Buyer"},
                       {"phone", "+1 5551234567"},
                       {"company", "Acme"},
                       {"monthly_search_budget", 500},
                       {"country", "Canada"},
                       {"comment", "Hello"},
                       {"account_type", "Publisher"},
                       {"is_orvantis_subscribe", false},
                       {"is_orvantis_personal_data", true}};
  }
  // Writes the object's text by hand, because QJsonObject would put its members in sorted order.
  // The key list is fixed here, so a member added to lead has to be added to the list as well, or
  // it is not sent.
  HttpReply postLead(const QJsonObject& body, const QByteArray& bearer = {}) {
    testing::HttpHeaders headers;
    if (!bearer.isEmpty()) headers.append({"Authorization", "Bearer " + bearer});
    // The members in the order the client writes them.
    QByteArray text = "{";
    for (const char* key :
         {"email", "fname", "lname", "job_title", "phone", "company", "monthly_search_budget", "country", "comment",
          "account_type", "is_orvantis_subscribe", "is_orvantis_personal_data"}) {
      // A length of 1 means that just the opening brace is there, so the first member gets no
      // comma before it.
      if (text.size() > 1) text += ',';
      // Each member is serialized as an object of its own, which leaves the quoting and escaping
      // to QJsonDocument.
      const QByteArray pair = QJsonDocument(QJsonObject{{key, body.value(key)}}).toJson(QJsonDocument::Compact);
      // Cuts off the outer braces, one byte at each end: an object with company and Acme leaves
      // just the pair between them.
      text += pair.mid(1, pair.size() - 2);
    }
    return http_->post(url("app/generate_lead"), text + '}', "application/json", headers);
  }

  void leadIsTakenOnceForAnEmail() {
    const HttpReply first = postLead(lead("ana@acme.com"));
    QCOMPARE(first.status, 200);
    QCOMPARE(first.json.value("success").toBool(), true);
    // There are two flags: success says that the request was handled, and status inside data says
    // whether the lead was new.
    QCOMPARE(first.json.value("data").toObject().value("status").toBool(), true);
    // A signed-in caller is checked like anywhere else, and the address is the same in any case.
    const HttpReply again = postLead(lead("ANA@acme.com"), signInDemo());
    // A repeated address is not an error, so success stays true while the inner status turns
    // false.
    QCOMPARE(again.json.value("success").toBool(), true);
    QCOMPARE(again.json.value("data").toObject().value("status").toBool(), false);
    QCOMPARE(again.json.value("message").toString(), QString("We already have a request from this email address."));
    // The token is optional, but a wrong one is refused even though this address is new and the
    // form is complete.
    QCOMPARE(postLead(lead("x@acme.com"), "not-a-token").json.value("message").toString(), QString("Token not found"));
  }

  void leadRefusals_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<QString>("message");
    // Two blanks must count as no name at all.
    QTest::newRow("no first name") << "fname" << QJsonValue("  ") << "The field fname is required";
    // The same amount as in lead, but as a JSON string; the server must not convert it.
    QTest::newRow("budget as text") << "monthly_search_budget" << QJsonValue("500")
                                    << "The field monthly_search_budget must be a number";
    // There is an @ but no dot in the domain, so looking for the @ alone would not be enough.
    QTest::newRow("malformed e-mail") << "email" << QJsonValue("ana@acme") << "Please enter a valid email";
    QTest::newRow("unknown account type")
        << "account_type" << QJsonValue("Reseller") << "account_type must be Advertiser or Publisher";
    QTest::newRow("no personal-data consent")
        << "is_orvantis_personal_data" << QJsonValue(false) << "Consent to store your personal data is required";
  }

  void leadRefusals() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, message);
    // Every row can use the same address, because each one runs against a new server that has no
    // leads yet.
    QJsonObject body = lead("refused@acme.com");
    // insert replaces the member of that name, and the rest of the lead stays valid.
    body.insert(key, value);
    const HttpReply r = postLead(body);
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json.value("success").toBool(), false);
    QCOMPARE(r.json.value("message").toString(), message);
    // A refused lead is not kept: the corrected one is taken.
    QCOMPARE(postLead(lead("refused@acme.com")).json.value("data").toObject().value("status").toBool(), true);
  }

  void passwordResetTellsNobodyWhichAccountsExist() {
    const HttpReply known = http_->postMultipart("app/forgot-password", {{"email", "demo@varnel.test"}});
    const HttpReply unknown = http_->postMultipart("app/forgot-password", {{"email", "ghost@varnel.test"}});
    QCOMPARE(known.json.value("status").toBool(), true);
    // The whole bodies are compared, so a different text, an extra member or another order of
    // members would all show.
    QCOMPARE(known.body, unknown.body);
  }

  void signUpAndAddedUsersCanSignIn() {
    // Signs up in mixed case and signs in below in lower case; the equal uid shows that both
    // spellings lead to one account.
    const HttpReply up = http_->postMultipart(
        "app/signup", {{"email", "Fresh@Varnel.test"}, {"password", "fresh-password"}, {"platform", "windows"}});
    QCOMPARE(up.json.value("success").toBool(), true);
    QCOMPARE(up.json.value("data").toObject().value("is_new_user").toBool(), true);
    const QString uid = up.json.value("data").toObject().value("uid").toString();
    QVERIFY(!uid.isEmpty());

    const HttpReply in = http_->postMultipart(
        "app/signin", {{"email", "fresh@varnel.test"}, {"password", "fresh-password"}, {"platform", "windows"}});
    QCOMPARE(in.json.value("success").toBool(), true);
    QCOMPARE(in.json.value("data").toObject().value("uid").toString(), uid);
    // The flag is true in the reply that creates the account and false at the next sign-in.
    QCOMPARE(in.json.value("data").toObject().value("is_new_user").toBool(), false);

    // Adds an account without a request, which lets a test choose the uid and the user id itself.
    server_->addUser("tester@varnel.test", "tester-pass", "uid-tester", "77");
    const HttpReply added = http_->postMultipart(
        "app/signin", {{"email", "tester@varnel.test"}, {"password", "tester-pass"}, {"platform", "windows"}});
    QCOMPARE(added.json.value("data").toObject().value("uid").toString(), QString("uid-tester"));
    QCOMPARE(added.json.value("data").toObject().value("user_id").toString(), QString("77"));
  }

  void socialSignInCreatesThenFindsTheAccount() {
    const Fields google{{"app_id", ""}, {"google_id", "g-123"},          {"fb_id", ""},
                        {"ms_id", ""},  {"email", "social@varnel.test"}, {"platform", "windows"}};
    const HttpReply first = http_->postForm("app/social_register_user", google);
    QCOMPARE(first.json.value("success").toBool(), true);
    const QJsonObject a = first.json.value("data").toObject();
    QCOMPARE(a.value("is_new_user").toBool(), true);
    QVERIFY(!a.value("access_token").toString().isEmpty() && !a.value("refresh_token").toString().isEmpty());

    // Sending the same form again must find the account and not create a second one: the uid stays
    // the same and the account is no longer new.
    const HttpReply second = http_->postForm("app/social_register_user", google);
    QCOMPARE(second.json.value("data").toObject().value("uid").toString(), a.value("uid").toString());
    QCOMPARE(second.json.value("data").toObject().value("is_new_user").toBool(), false);

    // A social id not seen before, with the e-mail of an existing account, must lead to that
    // account: the uid returned is the demo user's.
    const HttpReply demo = http_->postForm("app/social_register_user", {{"app_id", ""},
                                                                        {"google_id", ""},
                                                                        {"fb_id", ""},
                                                                        {"ms_id", "ms-9"},
                                                                        {"email", "demo@varnel.test"},
                                                                        {"platform", "windows"}});
    QCOMPARE(demo.json.value("data").toObject().value("uid").toString(), QString("demo-uid-0001"));
  }

  // --- request log ---

  void requestLogKeepsWhatWasSent() {
    // The raw connection sends the target byte for byte, so the log can be compared with exactly
    // what went out.
    RawHttp raw;
    QVERIFY(raw.get(server_->port(),
                    "/test/echo?b=2&a=1&a=3&sp=x%20y%2By+z&flag&empty=", "X-Custom-Header: Value One\r\n"));
    raw.readToEnd();
    QCOMPARE(raw.status, 200);

    http_->postForm("test/echo", {{"name", "Zoë & co"}, {"n", "1"}});
    http_->postMultipart("app/signin", {{"email", "demo@varnel.test"}, {"password", "varnel-demo"}}, {},
                         {{"photo", "room.jpg"}});
    http_->post(url("test/echo"), R"({"k":"v"})", "application/json");

    // Each request is finished before the next one starts, so the log holds them in the order sent
    // and the indexes 0 to 3 below can be relied on.
    const auto all = server_->requests();
    QCOMPARE(all.size(), std::size_t(4));

    const devserver::Request& q = all[0];
    QCOMPARE(q.method, std::string("GET"));
    QCOMPARE(q.path, std::string("/test/echo"));
    QCOMPARE(q.rawQuery, std::string("b=2&a=1&a=3&sp=x%20y%2By+z&flag&empty="));
    // Order and repeated keys survive the decoding. In x%20y%2By+z the %20 and the bare plus
    // become blanks and %2B becomes a plus, which gives x y+y z. A key without an equals sign and
    // one with nothing after it both get an empty value.
    const std::vector<std::pair<std::string, std::string>> expected = {{"b", "2"},        {"a", "1"},   {"a", "3"},
                                                                       {"sp", "x y+y z"}, {"flag", ""}, {"empty", ""}};
    QVERIFY(q.query == expected);
    // The lookup uses the lower-case name although the header was sent as X-Custom-Header.
    QCOMPARE(q.header("x-custom-header"), std::string("Value One"));
    QVERIFY(q.headers.count("x-custom-header") == 1);
    QVERIFY(q.headers.count("X-Custom-Header") == 0);  // keys are lower-cased

    QCOMPARE(all[1].form.at("name"), std::string("Zoë & co"));
    QCOMPARE(all[1].form.at("n"), std::string("1"));

    QCOMPARE(all[2].path, std::string("/app/signin"));
    QCOMPARE(all[2].form.at("email"), std::string("demo@varnel.test"));
    // A file part is listed with its field name and file name, and the next line checks that it
    // does not also appear among the form values.
    QVERIFY(all[2].files == (std::vector<std::pair<std::string, std::string>>{{"photo", "room.jpg"}}));
    QVERIFY(all[2].form.count("photo") == 0);

    QCOMPARE(all[3].body, std::string(R"({"k":"v"})"));
    // A JSON body is kept as text and not taken apart into form values.
    QVERIFY(all[3].form.empty());

    // Selecting by path leaves the log itself alone: 1 and 3 add up to the four requests made.
    QCOMPARE(server_->requestsTo("/app/signin").size(), std::size_t(1));
    QCOMPARE(server_->requestsTo("/test/echo").size(), std::size_t(3));
    server_->clearRequests();
    QVERIFY(server_->requests().empty());
  }

  void requestLogHoldsConcurrentRequests() {
    QList<QNetworkReply*> replies;
    // All 24 requests are started before one is awaited. The manager opens several connections to
    // a host, so the server may handle some of them at the same time.
    for (int i = 0; i < 24; ++i)
      replies << http_->manager().get(testing::HttpClient::request(url(QString("test/echo?n=%1").arg(i))));
    // Read the log while the server is busy on its own threads.
    for (int i = 0; i < 50; ++i) (void)server_->requests();
    for (auto* reply : replies) QCOMPARE(http_->finish(reply).status, 200);
    // The requests may be logged in any order, so their numbers are collected in a set; 24
    // different ones show that none was lost or overwritten.
    QSet<QString> seen;
    for (const auto& r : server_->requestsTo("/test/echo")) seen.insert(QString::fromStdString(r.queryValue("n")));
    QCOMPARE(seen.size(), 24);
  }

  // --- test endpoints ---

  void echoDescribesTheRequest() {
    const HttpReply r =
        http_->post(url("test/echo?x=1"), "plain body", "text/plain; charset=utf-8", {{"X-Refresh-Token", "rt"}});
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json.value("method").toString(), QString("POST"));
    QCOMPARE(r.json.value("path").toString(), QString("/test/echo"));
    QCOMPARE(r.json.value("raw_query").toString(), QString("x=1"));
    QCOMPARE(r.json.value("content_type").toString(), QString("text/plain; charset=utf-8"));
    QCOMPARE(r.json.value("body").toString(), QString("plain body"));
    // Header names come back in lower case, so X-Refresh-Token is found as x-refresh-token.
    QCOMPARE(r.json.value("headers").toObject().value("x-refresh-token").toString(), QString("rt"));

    const HttpReply multi = http_->postMultipart("test/echo", {{"field", "value"}}, {}, {{"file", "a.jpg"}});
    QCOMPARE(multi.json.value("form").toObject().value("field").toString(), QString("value"));
    // A missing files array gives an empty object here, and the comparisons below then fail
    // without a crash.
    const QJsonObject file = multi.json.value("files").toArray().at(0).toObject();
    QCOMPARE(file.value("name").toString(), QString("file"));
    QCOMPARE(file.value("filename").toString(), QString("a.jpg"));
    QCOMPARE(file.value("content_type").toString(), QString("image/jpeg"));
    // The size of the content that postMultipart sends for a named file, so this number has to
    // follow that helper.
    QCOMPARE(file.value("size").toInt(), 21);
  }

  void replyAsAsked_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");

    // The type and body are percent-encoded in the query and expected back decoded: %3Cp%3E
    // becomes the opening tag of a paragraph.
    QTest::newRow("error status with HTML") << QByteArray("status=404&type=text/html&body=%3Cp%3Egone%3C/p%3E") << 404
                                            << QByteArray("text/html") << QByteArray("<p>gone</p>");
    // %E9 stands for a single byte that is not valid UTF-8 by itself, so the server has to pass
    // the body through without treating it as text.
    QTest::newRow("Latin-1 text") << QByteArray("type=text/plain%3B%20charset%3Diso-8859-1&body=caf%E9") << 200
                                  << QByteArray("text/plain; charset=iso-8859-1") << QByteArray("caf\xE9");
    // With no type asked for, the reply must have no Content-Type at all and not a default one.
    QTest::newRow("no content type") << QByteArray("status=200&body=untyped") << 200 << QByteArray()
                                     << QByteArray("untyped");
    QTest::newRow("JSON labelled JSON") << QByteArray("type=application/json&body=%7B%22success%22%3Afalse%7D") << 200
                                        << QByteArray("application/json") << QByteArray("{\"success\":false}");
    QTest::newRow("empty body") << QByteArray("status=500&type=application/json") << 500
                                << QByteArray("application/json") << QByteArray();
  }

  void replyAsAsked() {
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    // Gzip is offered, as the client's transport does; the body must still come back as it stands.
    RawHttp raw;
    QVERIFY(raw.get(server_->port(), "/test/reply?" + query, "Accept-Encoding: gzip, deflate\r\n"));
    raw.readToEnd();
    QCOMPARE(raw.status, status);
    QCOMPARE(raw.header("content-type"), contentType);
    // A compressed reply would have other bytes than those asked for, and the raw connection
    // compares them as they come.
    QVERIFY(!raw.hasHeader("content-encoding"));
    QCOMPARE(raw.body, body);
  }

  void replyRefusesAnInvalidStatus() {
    // Statuses have three digits, so 99 cannot be sent. The request itself is answered with 400
    // and a JSON reply.
    const HttpReply r = http_->get(url("test/reply?status=99"));
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json.value("success").toBool(), false);
  }

  // One exchange over a fresh raw connection, so that status, headers and body are seen as sent.
  std::unique_ptr<RawHttp> exchange(const QByteArray& method, const QByteArray& target) {
    auto raw = std::make_unique<RawHttp>();
    // Connection: close asks the server to end the connection after its reply, which lets the read
    // below come to an end. The explicit zero length lets the same text serve for GET, POST and
    // DELETE.
    if (raw->send(
            server_->port(),
            method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")) {
      raw->readToEnd();
    }
    return raw;
  }

  void replyOverride_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");  // what the calls ask for
    // The method the override is limited to; empty stands for all methods.
    QTest::addColumn<QByteArray>("forMethod");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");
    // How many calls the override answers before the real handler takes over again; -1 sets no
    // limit.
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QList<int>>("statuses");  // of three calls in a row
    QTest::addColumn<QByteArray>("firstBody");

    QTest::newRow("until cleared") << QByteArray("POST") << QByteArray("/app/signin") << QByteArray() << 503
                                   << QByteArray("text/plain") << QByteArray("down") << QByteArray() << -1 << 0
                                   << QList<int>{503, 503, 503} << QByteArray("down");
    // The override is set for /search alone while the calls carry a query, so the path has to be
    // matched without it.
    QTest::newRow("next call only, query ignored")
        << QByteArray("GET") << QByteArray("/search?scenario=short") << QByteArray() << 500
        << QByteArray("application/json") << QByteArray(R"({"success":false})") << QByteArray() << 1 << 0
        << QList<int>{500, 200, 200} << QByteArray(R"({"success":false})");
    QTest::newRow("next two calls") << QByteArray("GET") << QByteArray("/ip") << QByteArray() << 429
                                    << QByteArray("text/plain") << QByteArray("slow down") << QByteArray() << 2 << 0
                                    << QList<int>{429, 429, 200} << QByteArray("slow down");
    // The override is for POST and the calls are GET, so all three reach the real echo. The empty
    // first body is not compared, because the status is not the override's.
    QTest::newRow("other method answers for real")
        << QByteArray("GET") << QByteArray("/test/echo") << QByteArray("POST") << 500 << QByteArray("text/plain")
        << QByteArray("x") << QByteArray() << -1 << 0 << QList<int>{200, 200, 200} << QByteArray();
    QTest::newRow("same method") << QByteArray("DELETE") << QByteArray("/test/echo") << QByteArray("DELETE") << 410
                                 << QByteArray("text/html") << QByteArray("<p>gone</p>") << QByteArray() << 1 << 0
                                 << QList<int>{410, 200, 200} << QByteArray("<p>gone</p>");
    // The target address is never followed: the raw exchange shows the 307 and its Location header
    // as sent.
    QTest::newRow("redirect") << QByteArray("GET")
                              << QByteArray("/app/getchatcontent?&key=k&auth=a&share=&uid=&chatId=a&request_source=web")
                              << QByteArray() << 307 << QByteArray() << QByteArray()
                              << QByteArray("http://127.0.0.1:9/elsewhere") << 1 << 0 << QList<int>{307, 200, 200}
                              << QByteArray();
    // HTTP allows no body with 204, so the text asked for must not go out, while the content type
    // is still expected.
    QTest::newRow("204 drops the body")
        << QByteArray("GET")
        << QByteArray("/setSharedContent?&key=k&auth=a&share=&uid=&chatId=a&request_source=windows") << QByteArray()
        << 204 << QByteArray("text/plain") << QByteArray("ignored") << QByteArray() << 1 << 0
        << QList<int>{204, 200, 200} << QByteArray();
    // An override answers even where no handler exists; without one such a path gives 404.
    QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/app/not-there") << QByteArray() << 200
                                  << QByteArray("application/json") << QByteArray("{}") << QByteArray() << -1 << 0
                                  << QList<int>{200, 200, 200} << QByteArray("{}");
    // Only the first call is delayed, as the override is used up after it.
    QTest::newRow("after a delay") << QByteArray("GET") << QByteArray("/ip") << QByteArray() << 504
                                   << QByteArray("text/plain") << QByteArray("late") << QByteArray() << 1 << 300
                                   << QList<int>{504, 200, 200} << QByteArray("late");
  }

  // Any path answers as a test asks, for as many calls as asked; the real handler does not run, but
  // the request is still recorded.
  void replyOverride() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, forMethod);
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(int, times);
    QFETCH(int, delayMs);
    QFETCH(QList<int>, statuses);
    QFETCH(QByteArray, firstBody);

    // Takes everything before the question mark, or the whole target if there is none:
    // /search?scenario=short gives /search.
    const std::string path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')).toStdString();
    devserver::ReplyOverride reply;
    reply.method = forMethod.toStdString();
    reply.status = status;
    reply.contentType = type.toStdString();
    reply.body = body.toStdString();
    reply.location = location.toStdString();
    reply.times = times;
    reply.delayMs = delayMs;
    QVERIFY(server_->overrideReply(path, reply));

    for (int i = 0; i < statuses.size(); ++i) {
      // Started before the connection is made, so the measured time cannot be shorter than the
      // delay the server was asked for.
      QElapsedTimer timer;
      timer.start();
      const auto raw = exchange(method, target);
      QCOMPARE(raw->status, statuses[i]);
      // Body, headers and delay are compared on the first call and just when its status is the
      // override's; later calls may come from the real handler, whose reply differs.
      if (i > 0 || raw->status != status) continue;
      QCOMPARE(raw->body, firstBody);
      if (!type.isEmpty()) QCOMPARE(raw->header("content-type"), type);
      QCOMPARE(raw->header("location"), location);
      QVERIFY(timer.elapsed() >= delayMs);
    }
    // Overridden calls are logged like the others, so the log holds as many entries as calls were
    // made.
    QCOMPARE(server_->requestsTo(path).size(), statuses.size());
  }

  void overriddenSignInIssuesNoSession() {
    devserver::ReplyOverride reply;
    reply.status = 500;
    // Limited to one call, so that the sign-in at the end reaches the real handler.
    reply.times = 1;
    QVERIFY(server_->overrideReply("/app/signin", reply));
    const HttpReply refused =
        http_->postForm("app/signin", {{"email", "demo@varnel.test"}, {"password", "varnel-demo"}});
    QCOMPARE(refused.status, 500);
    QVERIFY(!refused.json.contains("data"));
    QVERIFY(!signInDemo().isEmpty());  // the override is used up
  }

  void clearingAnOverrideRestoresTheRealReply() {
    devserver::ReplyOverride reply;
    reply.status = 500;
    QVERIFY(server_->overrideReply("/ip", reply));
    QVERIFY(server_->overrideReply("/test/protected", reply));
    // Clears one path; the two requests after it show that /ip answers for real again while the
    // other override is still in force.
    server_->clearReplyOverride("/ip");
    QCOMPARE(http_->get(url("ip")).status, 200);
    QCOMPARE(http_->get(url("test/protected")).status, 500);
    server_->clearReplyOverrides();
    // The real endpoint refuses a request without a token with 401, so this status shows that the
    // handler is back.
    QCOMPARE(http_->get(url("test/protected")).status, 401);

    // A later override of the same path and method replaces the earlier one.
    QVERIFY(server_->overrideReply("/ip", reply));
    reply.status = 502;
    QVERIFY(server_->overrideReply("/ip", reply));
    // The later status has to win; if both overrides were kept, the first one could still answer
    // with 500.
    QCOMPARE(http_->get(url("ip")).status, 502);
  }

  void invalidOverridesAreRefused_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("times");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("relative path") << QByteArray("ip") << 500 << -1 << QByteArray("text/plain");
    // An override may use the statuses 200 to 599; this row and the next lie outside at either
    // end.
    QTest::newRow("status below 200") << QByteArray("/ip") << 101 << -1 << QByteArray("text/plain");
    QTest::newRow("status above 599") << QByteArray("/ip") << 600 << -1 << QByteArray("text/plain");
    QTest::newRow("no calls") << QByteArray("/ip") << 500 << 0 << QByteArray("text/plain");
    // The line break in the type would end the header line and add a second header to the reply,
    // so the value has to be refused as a whole.
    QTest::newRow("header injection") << QByteArray("/ip") << 500 << -1 << QByteArray("text/plain\r\nX-Evil: 1");
    // An override of this path would answer in place of the endpoint that sets and clears
    // overrides over HTTP.
    QTest::newRow("the override endpoint") << QByteArray("/test/override") << 500 << -1 << QByteArray("text/plain");
  }

  void invalidOverridesAreRefused() {
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(int, times);
    QFETCH(QByteArray, type);
    devserver::ReplyOverride reply;
    reply.status = status;
    reply.times = times;
    reply.contentType = type.toStdString();
    // The same bad values are tried in both ways, through the C++ call here and as JSON below,
    // because both have to refuse them.
    QVERIFY(!server_->overrideReply(path.toStdString(), reply));
    // A refusal must also leave nothing behind: /ip still gives its real reply.
    QCOMPARE(http_->get(url("ip")).status, 200);

    const QJsonObject asked{
        {"path", QString::fromLatin1(path)}, {"status", status}, {"times", times}, {"type", QString::fromLatin1(type)}};
    const HttpReply r =
        http_->post(url("test/override"), QJsonDocument(asked).toJson(QJsonDocument::Compact), "application/json");
    QCOMPARE(r.status, 400);
    QCOMPARE(r.json.value("success").toBool(), false);
    QCOMPARE(http_->get(url("ip")).status, 200);
  }

  // The running program has no C++ handle: the same overrides are set and cleared over HTTP.
  void overridesOverHttp() {
    // Good for two calls, of which the test uses one before it deletes the override.
    const QJsonObject asked{{"path", "/app/signin"}, {"method", "POST"},  {"status", 503},
                            {"type", "text/plain"},  {"body", "offline"}, {"times", 2}};
    const HttpReply set =
        http_->post(url("test/override"), QJsonDocument(asked).toJson(QJsonDocument::Compact), "application/json");
    QCOMPARE(set.status, 200);
    const HttpReply overridden = http_->postForm("app/signin", {{"email", "a@b.test"}, {"password", "x"}});
    QCOMPARE(overridden.status, 503);
    QCOMPARE(overridden.body, QByteArray("offline"));
    QCOMPARE(overridden.contentType, QByteArray("text/plain"));

    // One overridden call is still left at this point, so the sign-in below succeeds just if the
    // deletion worked. The path is percent-encoded because it travels as a query value.
    QCOMPARE(http_
                 ->finish(http_->manager().deleteResource(
                     testing::HttpClient::request(url("test/override?path=%2Fapp%2Fsignin"))))
                 .status,
             200);
    QVERIFY(!signInDemo().isEmpty());

    // A body that is not JSON gets 400 and is not taken as an empty override.
    QCOMPARE(http_->post(url("test/override"), "not json", "application/json").status, 400);
  }

  void unknownPathGetsJson404() {
    const HttpReply r = http_->post(url("app/no-such-endpoint"), "a=1", "application/x-www-form-urlencoded");
    QCOMPARE(r.status, 404);
    QCOMPARE(r.json.value("success").toBool(), false);
    QVERIFY(r.json.value("message").toString().contains("/app/no-such-endpoint"));
    // Paths without a handler are logged too, so a test can see a request that went to the wrong
    // place.
    QCOMPARE(server_->requestsTo("/app/no-such-endpoint").size(), std::size_t(1));
  }

  void stallRepliesAfterItsWait() {
    const HttpReply r = http_->get(url("test/stall?ms=150"));
    QCOMPARE(r.status, 200);
    // The reply names the wait it was asked for; this test does not measure the time itself.
    QCOMPARE(r.json.value("data").toObject().value("waited_ms").toInt(), 150);
  }

  // --- scenario format ---

  void scenarioFormat_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("chunks");
    // One value per chunk: the milliseconds that come before it, so a pause in the text belongs to
    // the chunk after it.
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("status");
    // The enum is passed through the table as an int, which QtTest can store and print without
    // further registration.
    const int complete = int(devserver::StreamPlan::Ending::complete);

    // A chunk includes the blank line that closes its event. The last event has none in the text,
    // and none is added.
    QTest::newRow("one chunk per event") << QByteArray("event: a\ndata: 1\n\nevent: b\ndata: 2\n")
                                         << QList<QByteArray>{"event: a\ndata: 1\n\n", "event: b\ndata: 2\n"}
                                         << QList<int>{0, 0} << complete << 200;
    QTest::newRow("comments, directives and leading blank lines are not sent")
        << QByteArray("# note\n\n\n@pace 0\n\ndata: x\n") << QList<QByteArray>{"data: x\n"} << QList<int>{0} << complete
        << 200;
    // The first chunk waits 0, the second the pace of 10, and the third the pace plus the delay,
    // 10 + 50 = 60.
    QTest::newRow("pace between chunks, delay added")
        << QByteArray("@pace 10\na\n\nb\n\n@delay 50\nc\n") << QList<QByteArray>{"a\n\n", "b\n\n", "c\n"}
        << QList<int>{0, 10, 60} << complete << 200;
    // The marker itself is not sent. It cuts the line in two, and the parts joined again give the
    // original data.
    QTest::newRow("break inside a line") << QByteArray("data: ab{{break}}cd\n") << QList<QByteArray>{"data: ab", "cd\n"}
                                         << QList<int>{0, 0} << complete << 200;
    QTest::newRow("pause inside a line") << QByteArray("ab{{pause:25}}cd\n") << QList<QByteArray>{"ab", "cd\n"}
                                         << QList<int>{0, 25} << complete << 200;
    // The character is the two bytes C3 A9. The number says after how many of its bytes to cut, so
    // the first chunk ends in C3 and the second begins with A9.
    QTest::newRow("split inside a two-byte character")
        << QByteArray("caf{{break:1}}\xC3\xA9!\n") << QList<QByteArray>{"caf\xC3", "\xA9!\n"} << QList<int>{0, 0}
        << complete << 200;
    // The emoji has four bytes, F0 9F 9A 80; three go into the first chunk and the last one opens
    // the second.
    QTest::newRow("split inside an emoji after three bytes")
        << QByteArray("{{break:3}}\xF0\x9F\x9A\x80\n") << QList<QByteArray>{"\xF0\x9F\x9A", "\x80\n"}
        << QList<int>{0, 0} << complete << 200;
    // Seven letters and the line end make 8 bytes, cut into 3, 3 and 2.
    QTest::newRow("fixed-size chunks") << QByteArray("@chunks bytes 3\nabcdefg\n")
                                       << QList<QByteArray>{"abc", "def", "g\n"} << QList<int>{0, 0, 0} << complete
                                       << 200;
    // In line mode each line is a chunk without waiting for a blank line, and the line ends are
    // written as asked for.
    QTest::newRow("line chunks with CRLF")
        << QByteArray("@chunks line\n@eol crlf\na\nb\n") << QList<QByteArray>{"a\r\n", "b\r\n"} << QList<int>{0, 0}
        << complete << 200;
    // The text's own CR LF counts as one line end and is then written as CR. Without a blank line
    // between them, both lines stay in one chunk.
    QTest::newRow("CR alone, file CRLF ignored")
        << QByteArray("@eol cr\r\na\r\nb\r\n") << QList<QByteArray>{"a\rb\r"} << QList<int>{0} << complete << 200;
    // In explicit mode a blank line does not split, so everything stays in one chunk. The marker
    // takes away the first line end, which joins a and b to ab.
    QTest::newRow("explicit chunks, no line end") << QByteArray("@chunks explicit\na{{noeol}}\nb\n\nc\n")
                                                  << QList<QByteArray>{"ab\n\nc\n"} << QList<int>{0} << complete << 200;
    // Lines after the drop are not part of the plan, so b does not appear among the chunks.
    QTest::newRow("drop") << QByteArray("a\n\n@drop\nb\n") << QList<QByteArray>{"a\n\n"} << QList<int>{0}
                          << int(devserver::StreamPlan::Ending::drop) << 200;
    QTest::newRow("stall") << QByteArray("a\n@stall\n") << QList<QByteArray>{"a\n"} << QList<int>{0}
                           << int(devserver::StreamPlan::Ending::stall) << 200;
    QTest::newRow("status") << QByteArray("@status 503\nx\n") << QList<QByteArray>{"x\n"} << QList<int>{0} << complete
                            << 503;
  }

  void scenarioFormat() {
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, chunks);
    QFETCH(QList<int>, delays);
    QFETCH(int, ending);
    QFETCH(int, status);
    std::string error;
    // The request values are left empty, since none of these texts uses a marker that needs them.
    const auto plan = devserver::buildStreamPlan(text.toStdString(), {}, &error);
    QVERIFY2(plan.has_value(), error.c_str());
    QList<QByteArray> gotChunks;
    QList<int> gotDelays;
    for (const auto& c : plan->chunks) {
      gotChunks << QByteArray::fromStdString(c.bytes);
      gotDelays << c.delayMs;
    }
    QCOMPARE(gotChunks, chunks);
    QCOMPARE(gotDelays, delays);
    QCOMPARE(int(plan->ending), ending);
    QCOMPARE(plan->status, status);
  }

  void scenarioMarkersTakeRequestValues() {
    devserver::ScenarioValues values;
    values.prompt = "<b>\"Tom\" & Jerry</b>\nnext";
    values.threadId = "T1";
    values.nt = "3";
    std::string error;
    // The prompt lands inside a JSON string that holds HTML, so both kinds of escaping apply.
    // Angle brackets, quotes and the ampersand become entities, and the line break becomes a
    // backslash and an n, which keeps the event's data on one line.
    const auto plan = devserver::buildStreamPlan("data: \"{{prompt}}|{{thread_id}}|{{nt}}\"\n", values, &error);
    QVERIFY2(plan.has_value(), error.c_str());
    QCOMPARE(QByteArray::fromStdString(plan->chunks.at(0).bytes),
             QByteArray("data: \"&lt;b&gt;&quot;Tom&quot; &amp; Jerry&lt;/b&gt;\\nnext|T1|3\"\n"));
  }

  void scenarioFaultsAreReported_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("lineTag");
    QTest::newRow("unknown directive") << QByteArray("a\n@wait 5\n") << "line 2:";
    QTest::newRow("unknown marker") << QByteArray("{{promt}}\n") << "line 1:";
    QTest::newRow("unclosed marker") << QByteArray("\n# c\nx {{break\n") << "line 3:";
    // An ASCII character is a single byte, so there is no place inside it to cut.
    QTest::newRow("split before an ASCII character") << QByteArray("{{break:1}}a\n") << "line 1:";
    // The character has two bytes, and a cut after both would be at its end and not inside it.
    QTest::newRow("split beyond the character") << QByteArray("{{break:2}}\xC3\xA9\n") << "line 1:";
    QTest::newRow("delay too long") << QByteArray("@delay 600000\n") << "line 1:";
    // The status goes out ahead of the body, so it has to be set before the first content line.
    QTest::newRow("status after content") << QByteArray("a\n@status 500\n") << "line 2:";
    QTest::newRow("zero-size chunks") << QByteArray("@chunks bytes 0\n") << "line 1:";
    QTest::newRow("noeol not at the end") << QByteArray("a{{noeol}}b\n") << "line 1:";
  }

  void scenarioFaultsAreReported() {
    QFETCH(QByteArray, text);
    QFETCH(QString, lineTag);
    std::string error;
    QVERIFY(!devserver::buildStreamPlan(text.toStdString(), {}, &error).has_value());
    QVERIFY2(QString::fromStdString(error).startsWith(lineTag), error.c_str());
  }

  // Every shipped scenario parses, is valid UTF-8 once reassembled, uses only the event names the
  // client knows, and carries data of the shape the client decodes.
  void shippedScenariosAreWellFormed_data() {
    QTest::addColumn<QString>("name");
    // The names come from the folder, so a new scenario is tested without a change here.
    const auto names = devserver::listScenarios(VARNEL_DEVSERVER_SCENARIOS);
    // An empty folder would leave the table without rows, so it has to fail here.
    QVERIFY(!names.empty());
    for (const auto& name : names) QTest::newRow(name.c_str()) << QString::fromStdString(name);
  }

  void shippedScenariosAreWellFormed() {
    QFETCH(QString, name);
    const auto text = devserver::readScenario(VARNEL_DEVSERVER_SCENARIOS, name.toStdString());
    QVERIFY(text.has_value());
    devserver::ScenarioValues values{"a prompt", "thread-1", "0"};
    std::string error;
    const auto plan = devserver::buildStreamPlan(*text, values, &error);
    QVERIFY2(plan.has_value(), error.c_str());
    // A chunk may end in the middle of a character, so UTF-8 can be judged only after all the
    // chunks are joined.
    QByteArray body;
    for (const auto& c : plan->chunks) body += QByteArray::fromStdString(c.bytes);
    QVERIFY(isValidUtf8(body));

    // The data of these events is a single JSON string. Events outside this set must carry a JSON
    // array with at least one element.
    static const QSet<QString> htmlEvents = {"message",  "sourceLinks",     "sourceLinksAll", "shoppingBannerHtml",
                                             "not_safe", "IPLimitExceeded", "ChatHistoryId",  "message_complete"};
    const QList<Event> events = parseEvents(body);
    // A scenario that answers with an error status may have no events at all.
    if (plan->status == 200) QVERIFY(!events.isEmpty());
    for (const Event& e : events) {
      // Names the event and the start of its data in a failure message, since one scenario can
      // hold many events of the same kind.
      const QByteArray where = (e.name + ": " + e.data.left(60)).toUtf8();
      if (htmlEvents.contains(e.name)) {
        bool ok = false;
        jsonStringValue(e.data, &ok);
        QVERIFY2(ok, where.constData());
        continue;
      }
      const QJsonDocument doc = QJsonDocument::fromJson(e.data.toUtf8());
      // An empty array fails too, because the loop below would then pass without having checked
      // anything.
      QVERIFY2(doc.isArray() && !doc.array().isEmpty(), where.constData());
      for (const QJsonValue& item : doc.array()) {
        const QJsonObject o = item.toObject();
        if (e.name == "followUpQuestions") {
          QVERIFY2(item.isString(), where.constData());
        } else if (e.name == "keywords") {
          QVERIFY2(o.value("keyword").isString() && o.value("url").isString(), where.constData());
        } else if (e.name == "images") {
          QVERIFY2(o.value("position").isDouble(), where.constData());
          for (const char* key : {"thumbnail", "sourceUrl", "title", "link", "source", "favicon"}) {
            QVERIFY2(o.value(key).isString(), where.constData());
          }
        } else if (e.name == "mapData") {
          const QJsonObject c = o.value("coordinates").toObject();
          QVERIFY2(c.value("latitude").isDouble() && c.value("longitude").isDouble(), where.constData());
          // The rating count may be missing, but if present it has to be a whole number. toInt
          // gives 0 for a fraction, so 12.5 is compared with 0 and fails, while 12 equals 12.
          QVERIFY2(!o.contains("userRatingCount") ||
                       o.value("userRatingCount").toDouble() == double(o.value("userRatingCount").toInt()),
                   where.constData());
        } else {
          // A new kind of event has to be added either to the set above or as a branch here;
          // otherwise its scenario fails.
          QFAIL(("event the client does not know: " + where).constData());
        }
      }
    }
  }

  // --- the streamed answer over the wire ---

  void streamsTheScenarioItIsAskedFor_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QStringList>("present");
    // The number of message events tells the answers apart: the short scenario has exactly 2, the
    // default answer at least 10.
    QTest::addColumn<int>("minMessages");
    QTest::addColumn<int>("maxMessages");
    QTest::addColumn<QString>("first");

    QTest::newRow("an ordinary prompt gets the default answer")
        << QByteArray(
               "prompt=What%20is%20Qt%3F&nt=0&key=k&auth=a&is_image=&image_url=File%3A%20%27%27&source_link_res=true&"
               "request_source=windows")
        << QStringList{"sourceLinks", "sourceLinksAll",    "message_complete",
                       "keywords",    "followUpQuestions", "ChatHistoryId"}
        << 10 << 1000 << "sourceLinks";
    QTest::newRow("the prompt names a scenario")
        << QByteArray("prompt=short&nt=0") << QStringList{"message_complete"} << 2 << 2 << "message";
    // A higher nt marks the repeated question here; without recover_at it must not change the
    // answer.
    QTest::newRow("a re-ask of the short answer is short again")
        << QByteArray("prompt=short&nt=4") << QStringList{} << 2 << 2 << "message";
    // The short answer gives way to the default one once nt reaches recover_at, here 2 and 2. In
    // the next row nt is 1 and the answer is still short. The equals sign is encoded because it
    // belongs to the prompt's value.
    QTest::newRow("recover_at in the prompt, reached")
        << QByteArray("prompt=short%20recover_at%3D2&nt=2") << QStringList{"keywords"} << 10 << 1000 << "sourceLinks";
    QTest::newRow("recover_at in the prompt, not yet reached")
        << QByteArray("prompt=short%20recover_at%3D2&nt=1") << QStringList{} << 2 << 2 << "message";
    QTest::newRow("recover_at as a query value") << QByteArray("prompt=x&scenario=short&recover_at=1&nt=1")
                                                 << QStringList{"keywords"} << 10 << 1000 << "sourceLinks";
    // The prompt alone would give two messages; a single message with IPLimitExceeded first shows
    // which of the two names was used.
    QTest::newRow("scenario value wins over the prompt")
        << QByteArray("prompt=short&scenario=ip_limit") << QStringList{} << 1 << 1 << "IPLimitExceeded";
    QTest::newRow("not safe") << QByteArray("prompt=not_safe") << QStringList{} << 1 << 1 << "not_safe";
    QTest::newRow("every event kind") << QByteArray("scenario=rich")
                                      << QStringList{"mapData",           "shoppingBannerHtml", "images",
                                                     "sourceLinks",       "sourceLinksAll",     "keywords",
                                                     "followUpQuestions", "ChatHistoryId",      "message_complete"}
                                      << 3 << 1000 << "sourceLinks";
    QTest::newRow("the research tool") << QByteArray("prompt=roasting&is_deep_research=1")
                                       << QStringList{"ChatHistoryId"} << 3 << 10 << "message";
    // Both tool keys are present and one is 0, so the value has to decide and not the mere
    // presence of a key.
    QTest::newRow("the canvas tool") << QByteArray("prompt=a%20letter&is_canvas=1&is_deep_research=0")
                                     << QStringList{"ChatHistoryId"} << 2 << 10 << "message";
    QTest::newRow("a scenario name wins over a tool")
        << QByteArray("prompt=short&is_canvas=1") << QStringList{} << 2 << 2 << "message";
    // The prompt begins with the word short but goes on, so it must count as an ordinary question
    // and get the default answer.
    QTest::newRow("a prompt that only starts with a name")
        << QByteArray("prompt=short%20answers%20please") << QStringList{"keywords"} << 10 << 1000 << "sourceLinks";
  }

  void streamsTheScenarioItIsAskedFor() {
    QFETCH(QByteArray, query);
    QFETCH(QStringList, present);
    QFETCH(int, minMessages);
    QFETCH(int, maxMessages);
    QFETCH(QString, first);

    RawHttp raw;
    // Compression is offered as a client would do, and the reply must still come without it.
    QVERIFY(raw.get(server_->port(), "/search?" + clientQuery(query),
                    "Accept-Encoding: gzip, deflate\r\nAccept: text/event-stream\r\nCache-Control: no-cache\r\n"));
    raw.readToEnd();
    QCOMPARE(raw.status, 200);
    QCOMPARE(raw.header("content-type"), QByteArray("text/event-stream"));
    QVERIFY(!raw.hasHeader("content-encoding"));
    // True once the closing chunk has arrived, which tells a finished answer from one that broke
    // off.
    QVERIFY(raw.complete);

    const QList<Event> events = parseEvents(raw.body);
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.first().name, first);
    const QStringList names = eventNames(events);
    for (const QString& name : present) QVERIFY2(names.contains(name), qPrintable(name));
    const int messages = int(names.count("message"));
    QVERIFY2(messages >= minMessages && messages <= maxMessages, qPrintable(QString::number(messages)));
    // Applies just to answers with pictures, where the images event has to come exactly twice.
    if (names.contains("images")) QCOMPARE(names.count("images"), 2);
  }

  void servesItsOwnPictures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QSize>("size");
    // Both indexes are below 32768, the number of tiles along each side at zoom 15.
    QTest::newRow("tile") << "tiles/15/16599/11272.png" << 200 << QSize(256, 256);
    QTest::newRow("tile at zoom 0") << "tiles/0/0/0.png" << 200 << QSize(256, 256);
    // At zoom 2 there are 4 tiles along each side, numbered 0 to 3, so index 4 is the first one
    // outside.
    QTest::newRow("tile outside its zoom") << "tiles/2/4/0.png" << 404 << QSize();
    QTest::newRow("tile beyond zoom 19") << "tiles/20/0/0.png" << 404 << QSize();
    QTest::newRow("picture") << "pictures/shop-kettle.png?w=40&h=30" << 200 << QSize(40, 30);
    QTest::newRow("picture, default size") << "pictures/a.png" << 200 << QSize(480, 360);
    // Each side is limited by itself: 99999 is cut to 2048 and 1 is raised to 8, without keeping
    // the proportions.
    QTest::newRow("picture, size clamped") << "pictures/a.png?w=99999&h=1" << 200 << QSize(2048, 8);
    // %2F decodes to a slash, so the name would point out of the pictures path and has to be
    // refused.
    QTest::newRow("picture, bad name") << "pictures/..%2Fx.png" << 404 << QSize();
    QTest::newRow("JPEG picture") << "pictures/overview.jpg?w=64&h=48" << 200 << QSize(64, 48);
    QTest::newRow("picture of another kind") << "pictures/a.gif" << 404 << QSize();
  }
  void servesItsOwnPictures() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QSize, size);
    const HttpReply r = http_->get(url(path));
    QCOMPARE(r.status, status);
    // The rows with 404 have no picture to decode, so the comparison of type and size ends here
    // for them.
    if (status != 200) return;
    // Searched anywhere in the path, because a size query may follow the extension.
    QCOMPARE(r.contentType, path.contains(".jpg") ? QByteArray("image/jpeg") : QByteArray("image/png"));
    QCOMPARE(QImage::fromData(r.body).size(), size);
  }

  void scenarioPicturesPointAtTheServer() {
    // The address is the one the client used (its Host header).
    const QString body = QString::fromUtf8(http_->get(url("search?scenario=rich")).body);
    // A marker left in the text would mean that the server's address was not filled in.
    QVERIFY(!body.contains("{{base}}"));
    QVERIFY(body.contains(QString::fromStdString(server_->baseUrl()) + "pictures/place-cafe-lumiere.png"));
  }

  void defaultAnswerComesInManyChunks() {
    const auto raw = stream("/search?prompt=hello");
    QVERIFY(raw->complete);
    QVERIFY(raw->chunks.size() > 10);
    QString answer;
    for (const Event& e : parseEvents(raw->body)) {
      if (e.name != "message") continue;
      bool ok = false;
      // The pieces are decoded one by one and joined, because a tag may begin in one message and
      // end in the next.
      answer += jsonStringValue(e.data, &ok);
      QVERIFY(ok);
    }
    for (const char* tag : {"<h2>", "<ul>", "<ol>", "<strong>", "<a href=", "<code", "<table>", "<img "}) {
      QVERIFY2(answer.contains(tag), tag);
    }
  }

  void promptIsEscapedInTheAnswer() {
    // Encoded so that the ampersand and the quotes stay inside the prompt and do not split the
    // query.
    const auto raw = stream("/search?prompt=" + QUrl::toPercentEncoding("<b>Tom & \"Jerry\"</b>"));
    QString answer;
    for (const Event& e : parseEvents(raw->body)) {
      bool ok = false;
      if (e.name == "message") answer += jsonStringValue(e.data, &ok);
    }
    QVERIFY(answer.contains("&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;"));
    // The raw tag must be missing as well, since an answer that holds both forms would pass the
    // check before.
    QVERIFY(!answer.contains("<b>Tom"));
  }

  void threadIdFollowsTheCurrentChat() {
    // Gives the data of the first ChatHistoryId event as sent, with its JSON quotes, or an empty
    // string if there is none.
    auto threadId = [this](const QByteArray& query) {
      for (const Event& e : parseEvents(stream("/search?prompt=short&" + query)->body)) {
        if (e.name == "ChatHistoryId") return e.data;
      }
      return QString();
    };
    QCOMPARE(threadId("currentChatId=abc-123"), QString("\"abc-123\""));
    const QString fresh = threadId("currentChatId=");
    // The two quotes alone make 2 characters, so a longer value means that the id is not empty.
    QVERIFY(fresh.size() > 2);
    // Without a current chat, each request has to start a thread of its own, so a second call
    // gives another id.
    QVERIFY(fresh != threadId("currentChatId="));
    // The id sent holds a quote and an angle bracket, and the bracket must not come back as it is
    // in the event.
    QVERIFY(!threadId("currentChatId=a%22b%3C").contains('<'));
  }

  void unicodeAnswerIsSplitInsideCharacters() {
    const auto raw = stream("/search?scenario=unicode");
    QVERIFY(raw->complete);
    QVERIFY(isValidUtf8(raw->body));
    int splitChunks = 0;
    // A chunk counts if it is not valid UTF-8 by itself. One cut leaves a broken end in one chunk
    // and a broken start in the next, so it can count twice.
    for (const QByteArray& chunk : raw->chunks) splitChunks += isValidUtf8(chunk) ? 0 : 1;
    QVERIFY(splitChunks >= 3);
    const QString text = QString::fromUtf8(raw->body);
    for (const QString& word : {QString("café"), QString("東京"), QString("🚀🚀"), QString("Größe")}) {
      QVERIFY2(text.contains(word), qPrintable(word));
    }
  }

  void lineEndsOtherThanLf() {
    const auto raw = stream("/search?scenario=crlf");
    QVERIFY(raw->complete);
    QVERIFY(raw->body.contains("\r\n"));
    bool crEndsAChunk = false;
    // Looks for a CR LF pair divided between two chunks, where a reader must see one line end and
    // not two. Testing i + 1 against the size keeps the access to the next chunk in range.
    for (int i = 0; i + 1 < raw->chunks.size(); ++i) {
      crEndsAChunk |= raw->chunks[i].endsWith('\r') && raw->chunks[i + 1].startsWith('\n');
    }
    QVERIFY(crEndsAChunk);
    // The parsed events must be the same as with plain line ends, so the three messages are
    // neither merged nor split.
    QCOMPARE(eventNames(parseEvents(raw->body)).count("message"), 3);
  }

  void streamReachesAnHttpClientBeforeItEnds() {
    QNetworkRequest req = testing::HttpClient::request(
        url("search?scenario=stalled"),
        {{"Accept", "text/event-stream"}, {"Cache-Control", "no-cache"}, {"Connection", "keep-alive"}});
    QNetworkReply* reply = http_->manager().get(req);
    QByteArray received;
    // Collects the bytes as they arrive; the condition below parses all of them again on each try,
    // since an event may be complete only after the next piece.
    connect(reply, &QNetworkReply::readyRead, this, [&received, reply] { received += reply->readAll(); });
    QTRY_VERIFY_WITH_TIMEOUT(eventNames(parseEvents(received)).count("message") == 2, kWaitMs);
    // The two messages were readable while the reply was still open, so the server sends its
    // chunks on and does not hold them back until the end.
    QVERIFY(!reply->isFinished());
    reply->abort();  // the client gives up
    // The handler above refers to a local variable, so the reply has to be gone before this
    // function returns.
    delete reply;
  }

  void errorStatusCarriesNoEvents() {
    const auto raw = stream("/search?scenario=server_error");
    QCOMPARE(raw->status, 500);
    // The error reply itself is whole; it is the status, and not a broken connection, that tells
    // the client of the failure.
    QVERIFY(raw->complete);
    QVERIFY(parseEvents(raw->body).isEmpty());
  }

  void droppedStreamEndsWithoutItsClosingChunk() {
    const auto raw = stream("/search?scenario=dropped");
    QVERIFY(raw->closed);
    // The connection is closed but the empty chunk that ends a chunked body never came. That is
    // how a broken answer differs from a finished one.
    QVERIFY(!raw->complete);
    // What was sent before the break still reaches the client.
    QCOMPARE(eventNames(parseEvents(raw->body)).count("message"), 3);

    // An HTTP client sees a failed transfer, not a complete answer.
    const HttpReply r = http_->get(url("search?scenario=dropped"), {{"Accept", "text/event-stream"}});
    QVERIFY(r.error != QNetworkReply::NoError);
  }

  void unknownScenarioIsRefused_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("not present") << QByteArray("nope");
    // The encoded slash reaches the server inside the name, so ../default must be refused even
    // though a scenario called default exists.
    QTest::newRow("path outside the folder") << QByteArray("..%2Fdefault");
    // A scenario is asked for by its bare name; the name of its file must not work as well.
    QTest::newRow("file name with extension") << QByteArray("default.scenario");
    QTest::newRow("the folder's readme") << QByteArray("README");
    QTest::newRow("absolute path") << QByteArray("%2Fetc%2Fpasswd");
  }

  void unknownScenarioIsRefused() {
    QFETCH(QByteArray, name);
    const HttpReply r = http_->get(url("search?scenario=" + QString::fromLatin1(name)));
    QCOMPARE(r.status, 404);
    QCOMPARE(r.json.value("success").toBool(), false);
    QVERIFY(r.json.value("message").toString().startsWith("Unknown scenario"));
  }

  // --- stopping with work in flight ---

  void stopEndsStalledRequestsPromptly() {
    RawHttp stalled;
    QVERIFY(stalled.get(server_->port(), "/search?scenario=stalled"));
    // Waits for both messages, so the stream has reached its stall before the server is told to
    // stop.
    stalled.readUntil([&] { return eventNames(parseEvents(stalled.body)).count("message") == 2; });
    QCOMPARE(eventNames(parseEvents(stalled.body)).count("message"), 2);
    QVERIFY(!stalled.closed);

    QNetworkReply* waiting = http_->manager().get(testing::HttpClient::request(url("test/stall?ms=60000")));
    // The log shows that the second request has arrived; without this wait stop could come before
    // the server has it in hand.
    QTRY_COMPARE_WITH_TIMEOUT(server_->requestsTo("/test/stall").size(), std::size_t(1), kWaitMs);

    QElapsedTimer timer;
    timer.start();
    server_->stop();
    // Well before the stalled reply's 60 s.
    QVERIFY2(timer.elapsed() < testing::scaledMs(5000, 30000), qPrintable(QString::number(timer.elapsed())));

    QVERIFY(stalled.waitClosed(kWaitMs));
    // The stalled stream is cut off without its closing chunk, so the client cannot take it for a
    // finished answer.
    QVERIFY(!stalled.complete);
    const HttpReply r = http_->finish(waiting);
    // The waiting request must end with an error too and not hang until its own time is over.
    QVERIFY(r.error != QNetworkReply::NoError);
  }

  void stopDoesNotWaitForIdleConnections() {
    // The client keeps its connection open after a reply, as the app's transport does.
    QCOMPARE(http_->get(url("ip?format=json")).status, 200);
    // Started after the reply is in, so that just the stop with its idle connection is measured.
    QElapsedTimer timer;
    timer.start();
    server_->stop();
    // Waiting for the idle connection would take its keep-alive time, 5 s.
    QVERIFY2(timer.elapsed() < testing::scaledMs(3000, 4500), qPrintable(QString::number(timer.elapsed())));
  }

  // --- the program ---

  void programPrintsListeningLineAndStopsOnSignal_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("fixedPort");
    QTest::newRow("SIGTERM, free port") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, free port") << int(SIGINT) << false;
    QTest::newRow("SIGTERM, given port") << int(SIGTERM) << true;
  }

  void programPrintsListeningLineAndStopsOnSignal() {
    QFETCH(int, signal);
    QFETCH(bool, fixedPort);
    const QString program = devserverProgram();
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));

    int port = 0;
    if (fixedPort) {
      // Lets the system choose a free port and reads its number. The probe closes at the end of
      // this block, before the program starts and needs the port itself.
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
      port = probe.serverPort();
    }
    QProcess process;
    // Port 0 asks for a free port; the real one is then read from the line the program prints.
    process.start(program, {"--port", QString::number(port)});
    QVERIFY(process.waitForStarted(kWaitMs));
    QElapsedTimer timer;
    timer.start();
    while (!process.canReadLine() && timer.elapsed() < kWaitMs) process.waitForReadyRead(200);
    // After a timeout this is an empty line, which fails the match below and is shown in its
    // message.
    const QString line = QString::fromUtf8(process.readLine());
    // The line must match from start to end, its line end included, since a script that starts the
    // program reads the port from it.
    const QRegularExpression pattern("^listening on http://127\\.0\\.0\\.1:(\\d+)/\\n$");
    const auto match = pattern.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    const int listening = match.captured(1).toInt();
    if (fixedPort) QCOMPARE(listening, port);

    // The client was made for the server from init, but a full address takes it to the program.
    // The answer is the default public address.
    const HttpReply r = http_->get(QString("http://127.0.0.1:%1/ip?format=json").arg(listening));
    QCOMPARE(r.json.value("ip").toString(), QString("203.0.113.7"));

    ::kill(static_cast<pid_t>(process.processId()), signal);
    QVERIFY(process.waitForFinished(kWaitMs));
    // A process that a signal kills is reported as a crash, so a normal exit with code 0 shows
    // that the program caught the signal and ended by itself.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
  }

  void programRefusesBadArguments_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("port not a number") << QStringList{"--port", "abc"};
    // Port numbers end at 65535.
    QTest::newRow("port out of range") << QStringList{"--port", "70000"};
    QTest::newRow("port without value") << QStringList{"--port"};
    QTest::newRow("missing scenarios folder") << QStringList{"--scenarios", "/nonexistent/scenarios"};
    QTest::newRow("unknown option") << QStringList{"--verbose"};
  }

  void programRefusesBadArguments() {
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(devserverProgram(), arguments);
    // With arguments it accepts, the program would keep running, so reaching the time limit here
    // counts as a failure too.
    QVERIFY(process.waitForFinished(kWaitMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY(process.exitCode() != 0);
    // Standard output must stay empty, because a caller waits there for the listening line; the
    // reason goes to standard error.
    QVERIFY(process.readAllStandardOutput().isEmpty());
    QVERIFY(process.readAllStandardError().startsWith("devserver: "));
  }
};

// Runs with a QCoreApplication, so no display is needed. QImage just decodes pictures here, which
// works without a GUI application.
QTEST_GUILESS_MAIN(TstDevserver)
#include "tst_devserver.moc"
