// devserver's chat history and image library: the thread index that the questions fill, who may
// read a thread, the demo account's seeds and the library's images with their content types.
#include "devserver/src/server.h"
#include "tests/support/http_client.h"

#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QUrlQuery>

#include <atomic>
#include <memory>

// One server and one client serve the whole run, and QtTest calls the slots in the order they are
// declared, so what one slot changes is there for the next. A new slot that asks as new-uid, or
// adds to the library of user 2001, must come after the slots that expect these to be empty.
class TestHistoryLibrary : public QObject {
  Q_OBJECT
  std::unique_ptr<devserver::Server> server;
  // Declared after the server, so it is destroyed before it.
  std::unique_ptr<testing::HttpClient> http;

  // The thread calls' query as the client writes it.
  static QString threadQuery(const QString& id, const char* source = "web") {
    // The id is percent-encoded so that one with a space, such as "a b", still arrives as a single
    // value.
    return "?&key=k&auth=a&share=&uid=&chatId=" + QString::fromLatin1(QUrl::toPercentEncoding(id)) +
           "&request_source=" + source;
  }
  // The token alone says who is calling. A user_id in the path is a separate claim, which the
  // library calls check against it.
  testing::HttpReply getAs(const QByteArray& token, const QString& path) {
    return http->get(http->url(path), {{"Authorization", "Bearer " + token}});
  }
  // Sends no token: the uid in the query names the asker. An empty chatId still goes out as an
  // empty currentChatId.
  void ask(const QString& uid, const QString& prompt, const QString& chatId = {}) {
    QUrlQuery q;
    q.addQueryItem("prompt", prompt);
    q.addQueryItem("uid", uid);
    q.addQueryItem("currentChatId", chatId);
    q.addQueryItem("scenario", "short");
    // A failed QCOMPARE returns from this helper only. The calling slot is marked as failed but
    // runs on.
    QCOMPARE(http->get(http->url("search?" + q.toString(QUrl::FullyEncoded))).status, 200);
  }
  // The bucket keys of a history reply in the order of the reply's text.
  static QStringList bucketOrder(const QByteArray& body) {
    // Works on the raw text because QJsonObject keeps its keys sorted, so the order the server
    // wrote is lost once the reply is parsed. Starting at "response" skips any equal key before
    // it.
    const int at = body.indexOf("\"response\":{");
    QStringList keys;
    for (const char* key : {"today", "yesterday", "previous7days", "previous30days", "older"}) {
      // The pattern includes the colon and bracket, so a key counts only if its value is an array
      // and the JSON is written without spaces. A bucket that is absent is left out of the result.
      const int pos = body.indexOf("\"" + QByteArray(key) + "\":[", at);
      if (pos > 0) keys << QString::fromLatin1(key);
    }
    // The loop above collects the keys in its own fixed order. Without this sort by position the
    // result would look right whatever order the server used.
    std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
      return body.indexOf("\"" + a.toLatin1() + "\":[", at) < body.indexOf("\"" + b.toLatin1() + "\":[", at);
    });
    return keys;
  }

 private slots:
  void initTestCase() {
    // Fills both pointers. If it fails here, QtTest skips the test slots, so they may use the
    // pointers unchecked.
    QVERIFY(testing::startDevserver(server, http));
    // The third argument is the uid that questions carry, the fourth the user_id that the library
    // calls carry. Both lead to the same account.
    server->addUser("new@example.com", "password-1", "new-uid", "2001");
    server->addUser("other@example.com", "password-2", "other-uid", "2002");
  }

  void demoHistoryComesInBucketsNewestFirst() {
    const auto r = getAs(http->signIn("demo@varnel.test", "varnel-demo"), "app/get_user_history/1");
    QCOMPARE(r.json.value("status").toString(), QString("success"));
    QCOMPARE(bucketOrder(r.body), QStringList({"today", "yesterday", "previous7days", "previous30days", "older"}));
    const QJsonObject item = r.json.value("response").toObject().value("today").toArray().first().toObject();
    // A missing key reads as an undefined value, which is neither a string nor a number, so
    // absence fails just like a wrong type. The key is the failure message.
    for (const char* key : {"id", "name", "created_at", "updated_at", "first_message"})
      QVERIFY2(item.value(key).isString(), key);
    for (const char* key : {"message_count", "last_updated"}) QVERIFY2(item.value(key).isDouble(), key);
  }

  // The buckets count from the day of the server's clock at each request: the demo threads of
  // "today", dated when the server started late in a day, are "yesterday" just after midnight,
  // and a question asked then is "today".
  void theBucketsFollowTheServersClock() {
    const long long midnight = QDateTime(QDate(2026, 3, 10), QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
    // The clock starts at 23:59:30 UTC on 9 March. The lambda holds its own share of the value,
    // and the atomic lets the test move the time while the server may be reading it.
    auto now = std::make_shared<std::atomic<long long>>(midnight - 30);
    devserver::Server::Options options;
    options.clock = [now] { return now->load(); };
    // A server of its own, so the moved clock does not touch the shared one. The clock has to be
    // in the options before the server is built.
    devserver::Server late(options);
    QVERIFY(late.start());
    late.addUser("night@example.com", "password-3", "night-uid", "2003");
    testing::HttpClient client(QString::fromStdString(late.baseUrl()));
    const QByteArray demo = client.signIn("demo@varnel.test", "varnel-demo");
    auto history = [&](const QByteArray& token) {
      return client.get(client.url("app/get_user_history/1"), {{"Authorization", "Bearer " + token}})
          .json.value("response")
          .toObject();
    };
    auto prompts = [](const QJsonValue& bucket) {
      QStringList out;
      for (const QJsonValue& item : bucket.toArray()) out << item.toObject().value("first_message").toString();
      return out;
    };
    const QStringList today = prompts(history(demo).value("today"));
    // Makes sure the list is not empty, otherwise the comparison with "yesterday" below could pass
    // on two empty lists.
    QVERIFY(today.contains("How do I start running?"));
    // Moves the clock 60 seconds on, to 00:00:30 on 10 March, without a restart. Only the day has
    // changed, not the threads.
    now->store(midnight + 30);
    const QJsonObject after = history(demo);
    // A bucket with no threads is left out of the reply, not sent as an empty array.
    QVERIFY(!after.contains("today"));
    // Full equality also shows that the threads that were in "yesterday" before midnight have
    // moved on to an older bucket.
    QCOMPARE(prompts(after.value("yesterday")), today);
    QUrlQuery q;
    // Spelled out because ask() talks to the shared server, not to this one.
    q.addQueryItem("prompt", "Asked after midnight");
    q.addQueryItem("uid", "night-uid");
    q.addQueryItem("currentChatId", "thread-of-night");
    q.addQueryItem("scenario", "short");
    QCOMPARE(client.get(client.url("search?" + q.toString(QUrl::FullyEncoded))).status, 200);
    QCOMPARE(prompts(history(client.signIn("night@example.com", "password-3")).value("today")),
             QStringList{"Asked after midnight"});
  }

  void questionsFillTheAskersHistoryOnly() {
    const QByteArray mine = http->signIn("new@example.com", "password-1");
    const QByteArray theirs = http->signIn("other@example.com", "password-2");
    // Needs an account that has asked nothing yet. An empty history is told by this message.
    QCOMPARE(getAs(mine, "app/get_user_history/1").json.value("message").toString(), QString("No chat history found"));

    // The first question creates the thread under the given id and the second is added to it,
    // hence one history item with a message_count of 2 below.
    ask("new-uid", "How do I bake bread", "thread-of-new");
    ask("new-uid", "second question", "thread-of-new");
    // ask() still expects status 200: the question is answered, but the thread keeps its two
    // messages because it belongs to new-uid.
    ask("other-uid", "a question of someone else", "thread-of-new");  // not theirs: not filed
    const auto r = getAs(mine, "app/get_user_history/1");
    const QJsonArray today = r.json.value("response").toObject().value("today").toArray();
    QCOMPARE(today.size(), 1);
    // The title and the first prompt keep the user's own letter case.
    QCOMPARE(today.first().toObject().value("first_message").toString(), QString("How do I bake bread"));
    QCOMPARE(today.first().toObject().value("name").toString(), QString("How do I bake bread"));
    QCOMPARE(today.first().toObject().value("message_count").toInt(), 2);

    const auto content = getAs(mine, "app/getchatcontent" + threadQuery("thread-of-new"));
    const QJsonArray rows = content.json.value("datalist").toArray();
    QCOMPARE(rows.size(), 2);
    // Rows come in the order of asking, so index 1 is the second question.
    QCOMPARE(rows.at(1).toObject().value("search").toString(), QString("second question"));
    QVERIFY(rows.at(0).toObject().value("response").toString().contains("ai_response"));

    // Another account reads, shares and deletes none of it.
    QCOMPARE(getAs(theirs, "app/getchatcontent" + threadQuery("thread-of-new")).json.value("message").toString(),
             QString("Chat not found"));
    // The default of true makes a reply without the field fail, since only an explicit false
    // passes.
    QCOMPARE(
        getAs(theirs, "setSharedContent" + threadQuery("thread-of-new", "windows")).json.value("status").toBool(true),
        false);
    QCOMPARE(getAs(theirs, "app/delete_user_chatid?uid=&chatid=thread-of-new").json.value("success").toBool(true),
             false);

    // The owner's delete succeeds after the other account's attempt, so that attempt left the
    // thread in place. With its only thread gone, the account gets the same message as one that
    // never asked.
    QCOMPARE(getAs(mine, "app/delete_user_chatid?uid=&chatid=thread-of-new").json.value("status").toString(),
             QString("success"));
    QCOMPARE(getAs(mine, "app/get_user_history/1").json.value("message").toString(), QString("No chat history found"));
  }

  void unknownThreadIsNotFound_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("never asked") << "chat_nobody_asked_this";
    QTest::newRow("malformed") << "a b";
    // This thread exists, as the next test reads it with the demo's token. A guest gets the same
    // reply as for an id that was never used.
    QTest::newRow("the demo's, for a guest") << "demo-thread-running";
  }
  void unknownThreadIsNotFound() {
    QFETCH(QString, id);
    // Goes through get() and not getAs(), so no row sends a token.
    const auto r = http->get(http->url("app/getchatcontent" + threadQuery(id)));
    QCOMPARE(r.json.value("success").toBool(true), false);
    QCOMPARE(r.json.value("message").toString(), QString("Chat not found"));
  }

  void seededAnswersCarryTheBlocksTheClientCuts() {
    const auto r = getAs(http->signIn("demo@varnel.test", "varnel-demo"),
                         "app/getchatcontent" + threadQuery("demo-thread-running"));
    const QJsonArray rows = r.json.value("datalist").toArray();
    QCOMPARE(rows.size(), 2);
    const QString first = rows.at(0).toObject().value("response").toString();
    for (const char* marker :
         {"ai-source-link-block", "source-link-list", "source-link-end", "ai-ads-block", "related-section-area"})
      QVERIFY2(first.contains(marker), marker);
    // The second answer is kept as the JSON text of a string.
    const QString aiResponse = QJsonDocument::fromJson(rows.at(1).toObject().value("response").toString().toUtf8())
                                   .object()
                                   .value("ai_response")
                                   .toString();
    // The response field is JSON text of an object, and its ai_response is encoded as JSON once
    // more. After one parse the value therefore still begins with a quote mark before the first
    // tag.
    QVERIFY(aiResponse.startsWith("\"<p>"));
  }

  void libraryListsServesAndDeletes() {
    const QByteArray token = http->signIn("demo@varnel.test", "varnel-demo");
    // The token belongs to user 1001, so a request for another user's library is an error, not an
    // empty list.
    QCOMPARE(getAs(token, "library?user_id=1002").json.value("status").toString(), QString("error"));
    const QJsonArray images = getAs(token, "library?user_id=1001").json.value("images").toArray();
    // At least three, because the loop has to meet three different content types for the check
    // after it.
    QVERIFY(images.size() >= 3);
    // Each file is what its type says: PNG as image/png, WebP as image/webp (a RIFF "WEBP" file
    // that Qt's WebP plugin decodes), PNG without a type; each decodes to the full picture.
    QSet<QByteArray> types;
    for (const auto& v : images) {
      const QString url = v.toObject().value("s3_url").toString();
      // The s3_url is a complete address, so it is fetched as it stands, and without a token.
      const auto file = http->get(url);
      QCOMPARE(file.status, 200);
      types << file.contentType;
      if (url.endsWith(".webp")) {
        QCOMPARE(file.contentType, QByteArray("image/webp"));
        // A RIFF file has four bytes of tag and four of size before its format name, so "WEBP"
        // stands at offset 8.
        QVERIFY(file.body.startsWith("RIFF") && file.body.mid(8, 4) == "WEBP");
      } else {
        // A file whose name ends in neither .webp nor .png must come with an empty content type,
        // yet still hold PNG data.
        QCOMPARE(file.contentType, QByteArray(url.endsWith(".png") ? "image/png" : ""));
        QVERIFY(file.body.startsWith("\x89PNG"));
      }
      // No format is named, so Qt picks the decoder from the bytes and not from the file name or
      // content type.
      const QImage picture = QImage::fromData(file.body);
      QVERIFY2(!picture.isNull(), qPrintable(url));
      QCOMPARE(picture.size(), QSize(640, 480));
    }
    QVERIFY(types.contains("image/png") && types.contains("image/webp") && types.contains(""));

    const QString id = images.first().toObject().value("id").toString();
    // The refused delete comes first. The same id can then be deleted by its owner, which shows
    // that the refusal removed nothing.
    QCOMPARE(getAs(token, "delete_image?user_id=1002&image_id=" + id).json.value("status").toString(),
             QString("error"));
    QCOMPARE(getAs(token, "delete_image?user_id=1001&image_id=" + id).json.value("status").toString(),
             QString("success"));
    QCOMPARE(getAs(token, "library?user_id=1001").json.value("images").toArray().size(), images.size() - 1);
    // The encoded slash keeps the name in one path segment, so the client does not resolve the two
    // dots and the server has to answer for them.
    QCOMPARE(http->get(http->url("library_files/..%2Fsecret")).status, 404);
  }

  void aThreadDocumentShowsEveryTurn() {
    // The two separators differ: the prompt one has a single dash on each side, the response one
    // has two. Each text splits into two parts, and the parts pair up by position into two turns.
    const QJsonObject body{{"prompt", "First question?!!-|||PROMPT|||-!!Second question?"},
                           {"response",
                            "<html><head><style>p{}</style></head><body><p>An &amp; answer</p></body>"
                            "</html>!!--|||RESPONSE|||--!!<p>Another answer</p>"},
                           {"format", "pdf"}};
    const auto made = http->post(http->url("getDocument"), QJsonDocument(body).toJson(), "application/json");
    // Making and fetching are two calls, joined by the filename in the first reply.
    const auto pdf = http->get(http->url("document_download/" + made.json.value("filename").toString()));
    QVERIFY(pdf.body.startsWith("%PDF-"));
    // The parentheses are PDF's string syntax, so each line must be in the file as one
    // uncompressed string. The entity &amp; has become a plain ampersand.
    for (const char* line : {"(First question?)", "(An & answer)", "(Second question?)", "(Another answer)"})
      QVERIFY2(pdf.body.contains(line), line);
    // The content of the style element must go too, not just its tags.
    QVERIFY(!pdf.body.contains("p{}"));
  }

  void imageQuestionsAddToTheLibrary() {
    const QByteArray token = http->signIn("new@example.com", "password-1");
    // The earlier questions of this account were sent without is_image, so they have put nothing
    // in its library.
    QVERIFY(getAs(token, "library?user_id=2001").json.value("images").toArray().isEmpty());
    QUrlQuery q;
    q.addQueryItem("prompt", "a cat in a hat");
    q.addQueryItem("uid", "new-uid");
    q.addQueryItem("is_image", "1");
    q.addQueryItem("scenario", "short");
    http->get(http->url("search?" + q.toString(QUrl::FullyEncoded)));
    // The question named new-uid and the library is read as 2001. The image shows up because
    // addUser tied both to one account.
    const QJsonArray images = getAs(token, "library?user_id=2001").json.value("images").toArray();
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.first().toObject().value("prompt").toString(), QString("a cat in a hat"));
  }
};

// The moc file is included below because the Q_OBJECT class is defined in a .cpp file. QtTest
// finds the slots through the meta-object in it.
QTEST_MAIN(TestHistoryLibrary)
#include "tst_history_library.moc"
