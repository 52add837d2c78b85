// The space calls against the local backend: every operation's wire form as the backend received
// it and its reply, the backend's refusals, a space shared from one account to another, and the
// strict reading of the reply records (a mistyped member fails the whole reply).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_read.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/utils/json_key_order.h"
#include "devserver/src/server.h"
#include "tests/support/backend.h"

using testing::runTaskValue;

namespace {

const QString kDemo = QStringLiteral("demo@varnel.test");
const QString kFriend = QStringLiteral("friend@varnel.test");

QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

// What one operation gave: the reply written back as JSON, or why it failed.
struct Outcome {
  bool threw = false;
  QString error;
  bool empty = false;
  QJsonObject reply;
};

}  // namespace

class TestSpaceRepository : public testing::BackendTest {
  Q_OBJECT
  SpaceRepositoryImpl repo;

  void signIn(const QString& email, const QString& password) { QVERIFY(backend.signIn(email, password)); }
  void signInDemo() { signIn(kDemo, "varnel-demo"); }
  void signInFriend() { signIn(kFriend, "varnel-friend"); }

  template <typename Reply>
  static Outcome outcome(QCoro::Task<std::optional<Reply>> task) {
    Outcome out;
    try {
      const std::optional<Reply> reply = runTaskValue(std::move(task));
      if (reply) {
        out.reply = reply->toJson();
      } else {
        out.empty = true;
      }
    } catch (const std::exception& e) {
      out.threw = true;
      out.error = QString::fromUtf8(e.what());
    }
    return out;
  }

  // Runs the operation `op` with the request's values in the order of its fields.
  Outcome run(const QString& op, const QStringList& v) {
    auto at = [&](int i) { return i < v.size() ? v.at(i) : QString(); };
    if (op == "getSpaces") return outcome(repo.getSpaces({at(0), at(1)}));
    if (op == "createSpace") return outcome(repo.createSpace({at(0), at(1), at(2), at(3), at(4), at(5)}));
    if (op == "viewSpace") return outcome(repo.viewSpace({at(0), at(1), at(2), at(3)}));
    if (op == "editSpace") return outcome(repo.editSpace({at(0), at(1), at(2), at(3)}));
    if (op == "deleteSpaceDetails") return outcome(repo.deleteSpaceDetails({at(0)}));
    if (op == "shareSpace") return outcome(repo.shareSpace({at(0), at(1), at(2), at(3)}));
    if (op == "shareActionPerform") return outcome(repo.shareActionPerform({at(0), at(1), at(2), at(3)}));
    if (op == "shareSpaceChat") return outcome(repo.shareSpaceChat({at(0), at(1), at(2)}));
    if (op == "removeChatFromSpace") return outcome(repo.removeChatFromSpace({at(0), at(1), at(2)}));
    if (op == "makeChatPrivate") return outcome(repo.makeChatPrivate({at(0), at(1), at(2)}));
    qFatal("unknown operation");
  }
  // The demo account's seeded spaces by title, as the list gives them.
  QJsonObject listedSpace(const QString& title) {
    const Outcome list = run("getSpaces", {"demo-uid-0001", "1001"});
    for (const QJsonValue& s : list.reply.value("data").toArray()) {
      if (s.toObject().value("title") == title) return s.toObject();
    }
    return {};
  }

 private slots:
  void initTestCase() { QVERIFY(backend.start()); }
  void init() {
    backend.reset();
    signInDemo();
  }
  void cleanup() {
    UserProvider::onLogout();
    backend.clear(testing::Backend::Drop::none);
  }

  // ---- the wire form of each operation ---------------------------------------------------------

  void eachOperationSendsItsFieldsInItsEncoding_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("json");         // a JSON object, else a multipart form
    QTest::addColumn<QStringList>("keys");  // the request's keys, in wire order
    QTest::addColumn<QString>("message");   // the backend's reply

    // Seeded: "Trip to Lisbon" (id 101, key sp-demo-trip) with the thread space-thread-1001,
    // owned by the demo account; "Garden plans" (id 103) of the friend account invites the demo
    // account with the request 502.
    QTest::newRow("list") << "getSpaces" << QStringList{"demo-uid-0001", "1001"} << "/getSpaces" << false
                          << QStringList{"uid", "user_id"} << "Spaces fetched successfully";
    QTest::newRow("create, empty description and instructions")
        << "createSpace" << QStringList{"demo-uid-0001", "Recipes", "1001", "sp-new-1", "", ""} << "/createSpace"
        << false << QStringList{"uid", "spaceTitle", "user_id", "space_id", "spaceDesc", "spaceInstructions"}
        << "Space created successfully";
    QTest::newRow("view") << "viewSpace" << QStringList{"demo-uid-0001", "1001", "sp-demo-trip", "demo@varnel.test"}
                          << "/app/viewSpace" << false << QStringList{"uid", "user_id", "space_id", "email"}
                          << "Space fetched successfully";
    QTest::newRow("edit") << "editSpace" << QStringList{"101", "Lisbon & Porto", "Two cities", "Be brief"}
                          << "/editSpaceDetails" << true << QStringList{"id", "title", "description", "instructions"}
                          << "Space updated successfully";
    QTest::newRow("delete") << "deleteSpaceDetails" << QStringList{"101"} << "/deleteSpaceDetails" << true
                            << QStringList{"id"} << "Space deleted successfully";
    QTest::newRow("invite") << "shareSpace"
                            << QStringList{"1001", "sp-demo-trip", "friend@varnel.test", "demo@varnel.test"}
                            << "/shareSpace" << false
                            << QStringList{"user_id", "spaceid", "sharespaceemail", "requested_from"}
                            << "Invitation sent";
    QTest::newRow("answer an invitation")
        << "shareActionPerform" << QStringList{"502", "103", "demo@varnel.test", "accept"} << "/shareActionPerform"
        << false << QStringList{"share_id", "space_master_id", "email", "action"} << "Invitation accepted";
    QTest::newRow("share a thread") << "shareSpaceChat" << QStringList{"101", "space-thread-1001", "1001"}
                                    << "/shareSpaceChat" << false << QStringList{"space_id", "chat_id", "user_id"}
                                    << "Thread shared with the space";
    QTest::newRow("remove a thread") << "removeChatFromSpace" << QStringList{"101", "space-thread-1002", "1001"}
                                     << "/removeChatFromSpace" << false << QStringList{"space_id", "chat_id", "user_id"}
                                     << "Thread removed from the space";
    QTest::newRow("make a thread private")
        << "makeChatPrivate" << QStringList{"101", "space-thread-1001", "1001"} << "/makeChatPrivate" << false
        << QStringList{"space_id", "chat_id", "user_id"} << "Thread is now private";
  }
  void eachOperationSendsItsFieldsInItsEncoding() {
    QFETCH(QString, op);
    QFETCH(QStringList, values);
    QFETCH(QString, path);
    QFETCH(bool, json);
    QFETCH(QStringList, keys);
    QFETCH(QString, message);
    // A fresh backend for each row: the rows change its spaces.
    QVERIFY(backend.start());
    testing::Backend::startClient();
    signInDemo();

    const Outcome out = run(op, values);
    QVERIFY2(!out.threw, qPrintable(out.error));
    QVERIFY(!out.empty);
    QCOMPARE(out.reply.value("success"), QJsonValue(true));
    QCOMPARE(out.reply.value("message").toString(), message);

    const auto sent = server->requestsTo(path.toStdString());
    QCOMPARE(sent.size(), std::size_t(1));
    const devserver::Request& req = sent.front();
    QCOMPARE(req.method, std::string("POST"));
    QVERIFY(req.header("authorization").rfind("Bearer ", 0) == 0);
    QCOMPARE(req.header("accept"), std::string("application/json"));
    const QString type = QString::fromStdString(req.header("content-type"));
    if (json) {
      QVERIFY2(type.startsWith("application/json"), qPrintable(type));
      QJsonObject expected;
      for (int i = 0; i < keys.size(); ++i) expected.insert(keys.at(i), values.at(i));
      QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object(), expected);
      // The members go out in the record's order too.
      QCOMPARE(objectKeysInWrittenOrder(QByteArray::fromStdString(req.body), {}), keys);
    } else {
      QVERIFY2(type.startsWith("multipart/form-data; boundary="), qPrintable(type));
      QVERIFY(req.files.empty());
      QCOMPARE(req.form.size(), std::size_t(keys.size()));
      for (int i = 0; i < keys.size(); ++i) {
        QCOMPARE(QString::fromStdString(req.form.at(keys.at(i).toStdString())), values.at(i));
      }
    }
  }

  // The order on the wire is the order of toMap (the client keeps the order of a form map).
  void requestsListTheirFieldsInWireOrder() {
    auto keysOf = [](const FormMap& map) {
      QStringList keys;
      for (const auto& [k, v] : map) keys << k;
      return keys;
    };
    QCOMPARE(keysOf(CreateSpaceRequest{"u", "t", "1", "s", "", ""}.toMap()),
             (QStringList{"uid", "spaceTitle", "user_id", "space_id", "spaceDesc", "spaceInstructions"}));
    QCOMPARE(keysOf(ShareSpaceRequest{}.toMap()),
             (QStringList{"user_id", "spaceid", "sharespaceemail", "requested_from"}));
    QCOMPARE(keysOf(ShareActionPerformRequest{}.toMap()),
             (QStringList{"share_id", "space_master_id", "email", "action"}));
    QCOMPARE(keysOf(EditSpaceRequest{}.toMap()), (QStringList{"id", "title", "description", "instructions"}));
  }

  // ---- refusals: returned as they came, never raised -------------------------------------------

  void refusalsComeBackAsReplies_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("message");
    QTest::newRow("list without ids") << "getSpaces" << QStringList{"", ""} << "uid and user_id are required";
    QTest::newRow("create without a title")
        << "createSpace" << QStringList{"demo-uid-0001", " ", "1001", "sp-x", "", ""}
        << "uid, spaceTitle, user_id and space_id are required";
    QTest::newRow("create with a taken key")
        << "createSpace" << QStringList{"demo-uid-0001", "Again", "1001", "sp-demo-trip", "", ""}
        << "A space with this id already exists";
    QTest::newRow("view an unknown space")
        << "viewSpace" << QStringList{"demo-uid-0001", "1001", "sp-nowhere", "demo@varnel.test"} << "Space not found";
    QTest::newRow("edit without a title")
        << "editSpace" << QStringList{"101", "", "", ""} << "id and title are required";
    QTest::newRow("edit another's space")
        << "editSpace" << QStringList{"103", "Mine now", "", ""} << "Only the owner of the space can do that";
    QTest::newRow("delete an unknown space") << "deleteSpaceDetails" << QStringList{"999"} << "Space not found";
    QTest::newRow("delete another's space")
        << "deleteSpaceDetails" << QStringList{"103"} << "Only the owner of the space can do that";
    QTest::newRow("invite a malformed address")
        << "shareSpace" << QStringList{"1001", "sp-demo-trip", "friend", "demo@varnel.test"}
        << "Please enter a valid email address";
    QTest::newRow("invite oneself") << "shareSpace"
                                    << QStringList{"1001", "sp-demo-trip", " Demo@Varnel.test ", "demo@varnel.test"}
                                    << "You can't invite yourself";
    QTest::newRow("invite a member again, other case")
        << "shareSpace" << QStringList{"1001", "sp-demo-reading", "FRIEND@varnel.test", "demo@varnel.test"}
        << "This space is already shared with friend@varnel.test";
    QTest::newRow("answer with an unknown action")
        << "shareActionPerform" << QStringList{"502", "103", "demo@varnel.test", "maybe"}
        << "action must be accept or decline";
    QTest::newRow("answer another's invitation")
        << "shareActionPerform" << QStringList{"501", "102", "friend@varnel.test", "accept"} << "Invitation not found";
    QTest::newRow("share into a space one is only invited to")
        << "shareSpaceChat" << QStringList{"103", "space-thread-1001", "1001"} << "You are not a member of this space";
    QTest::newRow("share without a thread")
        << "shareSpaceChat" << QStringList{"101", "", "1001"} << "space_id and chat_id are required";
    QTest::newRow("share a thread already shared")
        << "shareSpaceChat" << QStringList{"102", "space-thread-1003", "1001"}
        << "This thread is already shared with the space";
    QTest::newRow("remove a thread not in the space")
        << "removeChatFromSpace" << QStringList{"101", "space-thread-1003", "1001"}
        << "This thread is not in the space";
    QTest::newRow("make another's thread private")
        << "makeChatPrivate" << QStringList{"102", "space-thread-1004", "1001"}
        << "This thread is not yours in the space";
  }
  void refusalsComeBackAsReplies() {
    QFETCH(QString, op);
    QFETCH(QStringList, values);
    QFETCH(QString, message);
    const Outcome out = run(op, values);
    QVERIFY2(!out.threw, qPrintable(out.error));
    QVERIFY(!out.empty);
    QCOMPARE(out.reply.value("success"), QJsonValue(false));
    QCOMPARE(out.reply.value("message").toString(), message);
  }

  // ---- a space from one account to another -----------------------------------------------------

  void aSpaceIsSharedAndItsThreadsSeenByBoth() {
    QVERIFY(succeeded(runTaskValue(repo.createSpace({"demo-uid-0001", "Book club", "1001", "sp-club", "", ""}))));
    const QJsonObject created = listedSpace("Book club");
    QCOMPARE(created.value("is_public").toString(), QStringLiteral("0"));
    const QString id = created.value("id").toString();
    QVERIFY(!id.isEmpty() && id != "sp-club");

    QVERIFY(succeeded(runTaskValue(repo.shareSpace({"1001", "sp-club", " Friend@Varnel.test ", kDemo}))));
    QVERIFY(succeeded(runTaskValue(repo.shareSpaceChat({id, "thread-91001", "1001"}))));
    QCOMPARE(listedSpace("Book club").value("is_public").toString(), QStringLiteral("1"));

    signInFriend();
    auto pending = runTaskValue(repo.viewSpace({"friend-uid-0002", "1002", "sp-club", kFriend}));
    QVERIFY(succeeded(pending));
    const ViewSpaceData& data = *pending->data;
    QCOMPARE(data.shareUserStatus, std::optional<QString>("pending"));
    QCOMPARE(data.isOwner, std::optional<qint64>(0));
    QCOMPARE(data.shareEmails, QStringList{kFriend});
    // The three ids stay apart: the record id, the public key and the key of questions asked in it.
    QCOMPARE(data.id, std::optional<QString>(id));
    QCOMPARE(data.spaceId, std::optional<QString>("sp-club"));
    QVERIFY(data.encryptedSpaceId && *data.encryptedSpaceId != id && *data.encryptedSpaceId != "sp-club");
    // Invited, not yet a member: no sharing into the space.
    QVERIFY(!succeeded(runTaskValue(repo.shareSpaceChat({id, "thread-91002", "1002"}))));

    const auto accepted = runTaskValue(repo.shareActionPerform({*data.shareReqId, id, kFriend, "accept"}));
    QVERIFY(succeeded(accepted));
    QCOMPARE(accepted->data->status, std::optional<bool>(true));
    QVERIFY(succeeded(runTaskValue(repo.shareSpaceChat({id, "thread-91002", "1002"}))));
    // Sharing opens a thread to every member: another user's saved thread can't be shared.
    QVERIFY(!succeeded(runTaskValue(repo.shareSpaceChat({id, "demo-thread-running", "1002"}))));

    auto asFriend = runTaskValue(repo.viewSpace({"friend-uid-0002", "1002", "sp-club", kFriend}));
    QCOMPARE(asFriend->data->threadData.size(), 1);
    QCOMPARE(asFriend->data->threadData.front().chatId, std::optional<QString>("thread-91002"));
    QCOMPARE(asFriend->data->shareUserStatus, std::optional<QString>("approved"));
    // Every shared thread is listed, the reader's own too.
    QCOMPARE(asFriend->data->sharedThreadData.size(), 2);
    QCOMPARE(asFriend->data->sharedThreadData.front().chatId, std::optional<QString>("thread-91001"));
    QCOMPARE(asFriend->data->sharedThreadData.front().spaceName, std::optional<QString>("Book club"));
    QCOMPARE(asFriend->data->sharedThreadData.back().chatId, std::optional<QString>("thread-91002"));
    QCOMPARE(asFriend->data->sharedChats, (QStringList{"thread-91001", "thread-91002"}));

    // The friend takes their thread back; the owner then sees only their own.
    QVERIFY(succeeded(runTaskValue(repo.makeChatPrivate({id, "thread-91002", "1002"}))));
    signInDemo();
    auto asOwner = runTaskValue(repo.viewSpace({"demo-uid-0001", "1001", "sp-club", kDemo}));
    QCOMPARE(asOwner->data->isOwner, std::optional<qint64>(1));
    QCOMPARE(asOwner->data->sharedThreadData.size(), 1);
    QCOMPARE(asOwner->data->sharedThreadData.front().chatId, std::optional<QString>("thread-91001"));
    QCOMPARE(asOwner->data->sharedChats, QStringList{"thread-91001"});

    QVERIFY(succeeded(runTaskValue(repo.deleteSpaceDetails({id}))));
    QVERIFY(listedSpace("Book club").isEmpty());
    signInFriend();
    const auto gone = runTaskValue(repo.viewSpace({"friend-uid-0002", "1002", "sp-club", kFriend}));
    QCOMPARE(gone->message, std::optional<QString>("Space not found"));
  }

  // ---- replies a backend should not send -------------------------------------------------------

  void malformedRepliesFailTheCall_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("outcome");  // "threw", "empty" or the reply written back
    const QString json = "application/json";
    QTest::newRow("list without data") << "getSpaces"
                                       << "/getSpaces" << 200 << json << QByteArray(R"({"success":true})")
                                       << R"({"data":[],"message":null,"success":true})";
    QTest::newRow("list with null data") << "getSpaces"
                                         << "/getSpaces" << 200 << json << QByteArray(R"({"success":true,"data":null})")
                                         << R"({"data":[],"message":null,"success":true})";
    QTest::newRow("a space id as a number")
        << "getSpaces"
        << "/getSpaces" << 200 << json << QByteArray(R"({"success":true,"data":[{"title":"a"},{"id":7}]})") << "threw";
    QTest::newRow("a list item not an object")
        << "getSpaces"
        << "/getSpaces" << 200 << json << QByteArray(R"({"data":["a"]})") << "threw";
    QTest::newRow("data an object in place of a list")
        << "getSpaces"
        << "/getSpaces" << 200 << json << QByteArray(R"({"data":{}})") << "threw";
    QTest::newRow("success as text") << "createSpace"
                                     << "/createSpace" << 200 << json << QByteArray(R"({"success":"true"})") << "threw";
    QTest::newRow("created data as a list")
        << "createSpace"
        << "/createSpace" << 200 << json << QByteArray(R"({"success":true,"data":[]})") << "threw";
    QTest::newRow("error status with a JSON object")
        << "editSpace"
        << "/editSpaceDetails" << 500 << json << QByteArray(R"({"success":false})")
        << R"({"data":null,"message":null,"success":false})";
    QTest::newRow("not an object") << "deleteSpaceDetails"
                                   << "/deleteSpaceDetails" << 200 << json << QByteArray("[1]") << "threw";
    QTest::newRow("not labelled JSON") << "shareSpace"
                                       << "/shareSpace" << 200 << "text/html" << QByteArray(R"({"success":true})")
                                       << "threw";
    QTest::newRow("empty body") << "shareSpaceChat"
                                << "/shareSpaceChat" << 200 << json << QByteArray() << "empty";
    QTest::newRow("share action message of any type")
        << "shareActionPerform"
        << "/shareActionPerform" << 200 << json
        << QByteArray(R"({"success":true,"message":{"n":1},"data":{"status":true}})")
        << R"({"data":{"message":null,"status":true},"message":{"n":1},"success":true})";
    QTest::newRow("share action status as text")
        << "shareActionPerform"
        << "/shareActionPerform" << 200 << json << QByteArray(R"({"data":{"status":"true"}})") << "threw";
    QTest::newRow("view with is_owner as text")
        << "viewSpace"
        << "/app/viewSpace" << 200 << json << QByteArray(R"({"success":true,"data":{"is_owner":"1"}})") << "threw";
    QTest::newRow("view with a number among the e-mails")
        << "viewSpace"
        << "/app/viewSpace" << 200 << json << QByteArray(R"({"data":{"share_emails":["a@b.c",3]}})") << "threw";
    QTest::newRow("view with a thread's timestamp as text")
        << "viewSpace"
        << "/app/viewSpace" << 200 << json << QByteArray(R"({"data":{"thread_data":[{"timestamp":"12"}]}})") << "threw";
    QTest::newRow("view with a shared thread's name as a number")
        << "viewSpace"
        << "/app/viewSpace" << 200 << json << QByteArray(R"({"data":{"shared_thread_data":[{"space_name":1}]}})")
        << "threw";
  }
  void malformedRepliesFailTheCall() {
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, type);
    QFETCH(QByteArray, body);
    QFETCH(QString, outcome);
    devserver::ReplyOverride reply;
    reply.status = status;
    reply.contentType = type.toStdString();
    reply.body = body.toStdString();
    QVERIFY(server->overrideReply(path.toStdString(), reply));
    const Outcome out = run(op, {});
    if (outcome == "threw") {
      QVERIFY(out.threw);
    } else if (outcome == "empty") {
      QVERIFY2(!out.threw, qPrintable(out.error));
      QVERIFY(out.empty);
    } else {
      QVERIFY2(!out.threw, qPrintable(out.error));
      QCOMPARE(out.reply, object(outcome.toUtf8()));
    }
  }

  // A view-space record without its lists has empty ones; members of any type stay as they came.
  void viewSpaceFillsAbsentListsAndKeepsAnyValue() {
    const ViewSpaceData empty = ViewSpaceData::fromJson(object(R"({"id":"5","share_emails":null})"));
    QVERIFY(empty.shareEmails.isEmpty() && empty.spaceData.isEmpty() && empty.threadData.isEmpty() &&
            empty.sharedThreadData.isEmpty() && empty.sharedChats.isEmpty() && empty.userSpaces.isEmpty());
    const ViewSpaceData kept = ViewSpaceData::fromJson(object(
        R"({"user_spaces":[{"deleted_at":null},{"deleted_at":"2026-01-01"},{"deleted_at":3},{"deleted_at":{"a":1}}]})"));
    QCOMPARE(kept.userSpaces.size(), 4);
    QVERIFY(kept.userSpaces.at(0).deletedAt.isNull());
    QCOMPARE(kept.userSpaces.at(1).deletedAt, QJsonValue("2026-01-01"));
    QCOMPARE(kept.userSpaces.at(2).deletedAt, QJsonValue(3));
    QCOMPARE(kept.userSpaces.at(3).deletedAt, QJsonValue(QJsonObject{{"a", 1}}));
  }

  void withoutTheClientNothingIsSent() {
    ApiClient::resetForTests();
    const Outcome out = run("getSpaces", {"demo-uid-0001", "1001"});
    QVERIFY(out.threw);
    QCOMPARE(out.error, QStringLiteral("HttpClient not initialized. Call HttpClient.initialize() first."));
    QVERIFY(server->requestsTo("/getSpaces").empty());
  }
};

QTEST_MAIN(TestSpaceRepository)
#include "tst_space_repository.moc"
