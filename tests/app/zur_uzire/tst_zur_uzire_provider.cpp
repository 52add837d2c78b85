// The drive calls against the local backend: what each call sends (path, encoding, fields), the
// toast it shows and what it returns, on the demo account's seeded drive; what one call creates
// or changes is there on the next; replies put in place by the backend's override; values with
// reserved characters reach the backend as they were; downloads.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "devserver/src/server.h"
#include "tests/support/backend.h"

using testing::runTaskValue;

namespace {

// Seeded for the demo account (user id 1001), in this order: the folders Documents (fo-1) and
// Photos (fo-2) at the top, Receipts (fo-3) in Documents; the files Notes.txt (fi-4) at the top,
// Budget 2025.csv (fi-5) in Documents, Lighthouse.png (fi-6) at the top, Old draft.txt (fi-7) in
// the trash; the friend account's folder Garden plans (fo-8, shared with the demo account) with
// Planting calendar.txt (fi-9).
QString names(const ZurUzireModel& m) {
  // A missing name prints as "?", so an item without one still shows in the text. An absent list
  // counts as an empty one: a model with neither folders nor files gives "|", which stays distinct
  // from the "null" that run() writes when there is no model at all.
  QStringList folders, files;
  for (const Folder& f : m.folders.value_or(QList<Folder>())) folders << f.name.value_or("?");
  for (const FileElement& f : m.files.value_or(QList<FileElement>())) files << f.fileName.value_or("?");
  return folders.join(',') + u'|' + files.join(',');
}

}  // namespace

// The cases drive the provider through run(), which turns an operation's name and its arguments
// into a call and the outcome into text, so that one table can hold calls of different types. What
// went out is then read from the server's request log, and what the user was shown from the toast
// list. The temporary home lasts for the whole class, while init() renews the backend for each
// case and each data row.
class TestZurUzireProvider : public testing::BackendTest {
  Q_OBJECT
  QTemporaryDir home;
  // Bound to the backend's own list, not a copy: toasts shown during a call appear here at once,
  // and clear() empties the backend's list. The base class holds `backend` and is built before
  // this member, so the reference is valid from the start.
  QList<QPair<QString, int>>& toasts = backend.toasts();

  // Runs `op` with `args` and writes what it returned as a short text: the names of a listing
  // ("folders|files"), the storage limit, the reply's "success" or "status", or "null".
  QString run(const QString& op, const QStringList& args) {
    // Arguments a row leaves out read as empty strings, so a row lists just what its operation
    // needs.
    auto at = [&](int i) { return i < args.size() ? args.at(i) : QString(); };
    // No argument means no folder id, which is how the top level is asked for. An empty string in
    // the list would instead be passed on as an id.
    auto folderArg = [&]() { return args.isEmpty() ? std::nullopt : std::optional<QString>(args.at(0)); };
    auto listing = [](const std::optional<ZurUzireModel>& m) { return m ? names(*m) : QStringLiteral("null"); };
    auto reply = [](const std::optional<QJsonObject>& o) {
      if (!o) return QStringLiteral("null");
      // Sharing answers with "status" ("success" or "error"), the other calls with "success", so
      // "status" wins where the reply has it.
      const QJsonValue v = o->contains("status") ? o->value("status") : o->value("success");
      // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped in
      // an array and the brackets are cut off again: true becomes "[true]", then "true". The
      // number 1 comes out as "1" and so stays distinguishable from true.
      return v.isString()
                 ? v.toString()
                 : QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    };
    // Both records are filled for any operation and carry nothing but the id; the branches below
    // pick the one they need.
    FileElement file;
    file.id = at(0);
    Folder folder;
    folder.id = at(0);
    if (op == "drive") return listing(runTaskValue(ZURUzireProvider::fetchDriveData(folderArg())));
    if (op == "trash") return listing(runTaskValue(ZURUzireProvider::fetchTrashDriveData(folderArg())));
    if (op == "shared") return listing(runTaskValue(ZURUzireProvider::fetchShareDriveData(folderArg())));
    if (op == "storage") {
      const auto s = runTaskValue(ZURUzireProvider::fetchUsedStorage());
      // The limit is compared exactly, with -1 standing for a missing one. Of the used amount the
      // text tells just whether it is above zero, printed as 1 or 0, so the expected text does not
      // depend on the sizes of the seeded files.
      return s ? QStringLiteral("max=%1 used>0=%2").arg(s->maxStorage.value_or(-1)).arg(s->usedStorage.value_or(0) > 0)
               : QStringLiteral("null");
    }
    if (op == "createFolder") return reply(runTaskValue(ZURUzireProvider::createFolder(at(0), at(1))));
    // Without arguments the call gets no file at all, not a file with an empty id; the "delete
    // file, none" row relies on this.
    if (op == "deleteFile")
      return reply(runTaskValue(ZURUzireProvider::deleteFile(args.isEmpty() ? std::nullopt : std::optional(file))));
    if (op == "deleteFolder")
      return reply(runTaskValue(ZURUzireProvider::deleteFolder(args.isEmpty() ? std::nullopt : std::optional(folder))));
    if (op == "restoreFile") return reply(runTaskValue(ZURUzireProvider::restoreFile(file)));
    if (op == "restoreFolder") return reply(runTaskValue(ZURUzireProvider::restoreFolder(folder)));
    // The rows give the item's id first and the e-mail address second, while shareDoc takes the
    // address first. The flag decides between item_type=file and item_type=folder in the request.
    if (op == "shareFile") return reply(runTaskValue(ZURUzireProvider::shareDoc(at(1), true, at(0))));
    if (op == "shareFolder") return reply(runTaskValue(ZURUzireProvider::shareDoc(at(1), false, at(0))));
    // Ends the whole run, so a mistyped operation in a table cannot pass for a "null" result.
    qFatal("unknown operation");
  }

  // The fields of the one request the backend received, decoded, as "key=value" in wire order.
  static QStringList sentFields(const devserver::Request& r, bool json) {
    QStringList out;
    if (json) {
      // QJsonObject keeps its members sorted by key, so for a JSON body the list is alphabetical
      // whatever the order in the body; the rows with a JSON body must list their fields that way.
      // A value that is not a string turns into an empty one, so a user_id sent as a number would
      // show as "user_id=" and fail the comparison.
      const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
      for (auto it = o.begin(); it != o.end(); ++it) out << it.key() + u'=' + it.value().toString();
      return out;
    }
    // A form keeps its order here, and a key sent twice is listed twice. Percent escapes are
    // decoded, but QUrlQuery leaves a "+" as it is and does not read it as a blank.
    const QUrlQuery query(QString::fromStdString(r.body));
    for (const auto& [k, v] : query.queryItems(QUrl::FullyDecoded)) out << k + u'=' + v;
    return out;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid());
    // Set before the first case runs, so that settings and downloads land in the temporary
    // directory and not in the home of whoever runs the test. downloadSavesTheFileUnderItsBareName
    // checks that the download folder is indeed below it.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  }
  void init() {
    // A backend of its own for every case: the seeded drive as it starts.
    backend.reset(testing::Backend::Client::auth, /*freshServer=*/true);
    QVERIFY(backend.signInDemo());
    // Drops what signing in has sent, since eachCall() expects exactly one request in the log, or
    // none.
    server->clearRequests();
  }
  void cleanup() {
    // The signed-in user is held outside this object, so it has to be dropped here for the next
    // case to start without one.
    UserProvider::onLogout();
    backend.clear(testing::Backend::Drop::none);
  }

  void eachCall_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("overrideBody");  // a reply the backend gives in place of its own
    QTest::addColumn<QString>("path");          // "" when no request may go out
    QTest::addColumn<bool>("json");             // a JSON body, else a url-encoded form
    QTest::addColumn<QStringList>("sent");
    // In these rows type 1 goes with success and type 2 with a failure after a request. Type 4
    // marks input refused before anything is sent, so those rows have an empty path.
    QTest::addColumn<QString>("toast");  // "TYPE TEXT", or "" for none
    QTest::addColumn<QString>("result");

    // The top level has an id made from the user's: "root_user_" and 1001. Drive and trash
    // listings send it, but the shared listing and a new folder's parent_id send an empty field
    // for the top level.
    const QString root = "root_user_1001";
    QTest::newRow("drive, top level") << "drive" << QStringList{} << ""
                                      << "/varnelbox/drive/list" << false
                                      << QStringList{"user_id=1001", "folder_id=" + root} << ""
                                      << "Documents,Photos|Notes.txt,Lighthouse.png";
    QTest::newRow("drive, a folder") << "drive" << QStringList{"fo-1"} << ""
                                     << "/varnelbox/drive/list" << false
                                     << QStringList{"user_id=1001", "folder_id=fo-1"} << ""
                                     << "Receipts|Budget 2025.csv";
    QTest::newRow("drive, another user's folder")
        << "drive" << QStringList{"fo-8"} << ""
        << "/varnelbox/drive/list" << false << QStringList{"user_id=1001", "folder_id=fo-8"} << "2 Something went wrong"
        << "null";  // the backend's 404 is a failure, not an empty listing
    QTest::newRow("trash, top level") << "trash" << QStringList{} << ""
                                      << "/varnelbox/trash/list" << false
                                      << QStringList{"user_id=1001", "folder_id=" + root} << ""
                                      << "|Old draft.txt";
    QTest::newRow("shared with me") << "shared" << QStringList{} << ""
                                    << "/varnelbox/share/list" << false << QStringList{"user_id=1001", "folder_id="}
                                    << ""
                                    << "Garden plans|";
    QTest::newRow("shared folder") << "shared" << QStringList{"fo-8"} << ""
                                   << "/varnelbox/share/list" << false << QStringList{"user_id=1001", "folder_id=fo-8"}
                                   << ""
                                   << "|Planting calendar.txt";
    QTest::newRow("used storage") << "storage" << QStringList{} << ""
                                  << "/varnelbox/used-storage" << true << QStringList{"user_id=1001"} << ""
                                  << "max=1073741824 used>0=1";
    QTest::newRow("create folder") << "createFolder" << QStringList{"Travel", ""} << ""
                                   << "/varnelbox/create-folder" << false
                                   << QStringList{"folder_name=Travel", "parent_id=", "user_id=1001"}
                                   << "1 Folder created successfully"
                                   << "true";
    // A refusal is still a reply: the object comes back with success false, and the toast carries
    // the server's own message, unlike for the delete below.
    QTest::newRow("create folder, name taken")
        << "createFolder" << QStringList{"Photos", ""} << ""
        << "/varnelbox/create-folder" << false << QStringList{"folder_name=Photos", "parent_id=", "user_id=1001"}
        << "2 A folder of that name already exists here"
        << "false";
    QTest::newRow("create folder, no name") << "createFolder" << QStringList{"", "fo-1"} << ""
                                            << "" << false << QStringList{} << "4 Folder name cannot be empty"
                                            << "null";
    QTest::newRow("delete file") << "deleteFile" << QStringList{"fi-4"} << ""
                                 << "/varnelbox/remove-file" << false << QStringList{"file_id=fi-4", "user_id=1001"}
                                 << "1 File moved to the trash"
                                 << "true";
    // The fixed text is expected here, where createFolder shows what the server said.
    QTest::newRow("delete file, unknown: the server's message is not shown")
        << "deleteFile" << QStringList{"fi-999"} << ""
        << "/varnelbox/remove-file" << false << QStringList{"file_id=fi-999", "user_id=1001"}
        << "2 Failed to delete file"
        << "false";
    QTest::newRow("delete file, none") << "deleteFile" << QStringList{} << ""
                                       << "" << false << QStringList{} << "4 File not found"
                                       << "null";
    QTest::newRow("delete folder") << "deleteFolder" << QStringList{"fo-2"} << ""
                                   << "/varnelbox/remove-folder" << false
                                   << QStringList{"folder_id=fo-2", "user_id=1001"} << "1 Folder moved to the trash"
                                   << "true";
    QTest::newRow("delete folder, none") << "deleteFolder" << QStringList{} << ""
                                         << "" << false << QStringList{} << "4 Folder not found"
                                         << "null";
    QTest::newRow("restore file") << "restoreFile" << QStringList{"fi-7"} << ""
                                  << "/varnelbox/trash/restore-file" << false
                                  << QStringList{"file_id=fi-7", "user_id=1001"} << "1 File restored successfully"
                                  << "true";
    QTest::newRow("restore file not in the trash")
        << "restoreFile" << QStringList{"fi-4"} << ""
        << "/varnelbox/trash/restore-file" << false << QStringList{"file_id=fi-4", "user_id=1001"}
        << "2 Failed to restore file"
        << "false";
    QTest::newRow("restore folder not in the trash")
        << "restoreFolder" << QStringList{"fo-1"} << ""
        << "/varnelbox/trash/restore-folder" << false << QStringList{"folder_id=fo-1", "user_id=1001"}
        << "2 Failed to restore folder"
        << "false";
    QTest::newRow("share file") << "shareFile" << QStringList{"fi-4", "friend@varnel.test"} << ""
                                << "/varnelbox/shareFile" << true
                                << QStringList{"item_id=fi-4", "item_type=file", "owner_id=1001", "permission=view",
                                               "target_user=friend@varnel.test"}
                                << "1 File shared successfully"
                                << "success";
    QTest::newRow("share folder with nobody known: the server's error is shown")
        << "shareFolder" << QStringList{"fo-1", "nobody@varnel.test"} << ""
        << "/varnelbox/shareFile" << true
        << QStringList{"item_id=fo-1", "item_type=folder", "owner_id=1001", "permission=view",
                       "target_user=nobody@varnel.test"}
        << "2 No user with that email address"
        << "error";
    QTest::newRow("share, no e-mail") << "shareFile" << QStringList{"fi-4", ""} << ""
                                      << "" << false << QStringList{} << "4 Please enter a valid email address"
                                      << "null";

    // Replies the backend is made to give.
    QTest::newRow("listing whose filesize is a number fails")
        << "drive" << QStringList{} << R"({"folders":[],"files":[{"id":"fi-1","filesize":12}]})"
        << "/varnelbox/drive/list" << false << QStringList{"user_id=1001", "folder_id=" + root}
        << "2 Something went wrong"
        << "null";
    QTest::newRow("listing: null folders fall back to the shared ones")
        << "drive" << QStringList{} << R"({"folders":null,"shared_folders":[{"name":"A"}],"files":[]})"
        << "/varnelbox/drive/list" << false << QStringList{"user_id=1001", "folder_id=" + root} << ""
        << "A|";
    // One unreadable date fails the listing as a whole: folder A, whose date is fine, is not
    // returned either.
    QTest::newRow("listing: a date with a blank reads, 01/05/2024 fails")
        << "drive" << QStringList{}
        << R"({"folders":[{"name":"A","created_at":"2024-05-01 10:00:00"},{"name":"B","created_at":"01/05/2024"}]})"
        << "/varnelbox/drive/list" << false << QStringList{"user_id=1001", "folder_id=" + root}
        << "2 Something went wrong"
        << "null";
    // Success has to be the boolean true. The number 1 is taken as a failure, so the reply's
    // message shows as type 2, while the caller still gets the object and run() writes its "1".
    QTest::newRow("create answered with success 1 is an error, still returned")
        << "createFolder" << QStringList{"Travel", ""} << R"({"success":1,"message":"Maybe"})"
        << "/varnelbox/create-folder" << false << QStringList{"folder_name=Travel", "parent_id=", "user_id=1001"}
        << "2 Maybe"
        << "1";
    QTest::newRow("used storage answered with success true fails")
        << "storage" << QStringList{} << R"({"success":true,"used_storage":1,"max_storage":2})"
        << "/varnelbox/used-storage" << true << QStringList{"user_id=1001"} << "2 Failed to fetch used storage"
        << "null";
    // An empty string in this column means no override, so a reply with nothing in it is written
    // as the empty object.
    QTest::newRow("delete answered with nothing")
        << "deleteFile" << QStringList{"fi-4"} << "{}"
        << "/varnelbox/remove-file" << false << QStringList{"file_id=fi-4", "user_id=1001"} << "2 Failed to delete file"
        << "null";
  }
  void eachCall() {
    QFETCH(QString, op);
    QFETCH(QStringList, args);
    QFETCH(QString, overrideBody);
    QFETCH(QString, path);
    QFETCH(bool, json);
    QFETCH(QStringList, sent);
    QFETCH(QString, toast);
    QFETCH(QString, result);
    // The override is registered for the row's path, so a row that has one must name a path too.
    // It has to be in place before the call runs.
    if (!overrideBody.isEmpty()) {
      devserver::ReplyOverride reply;
      reply.body = overrideBody.toStdString();
      QVERIFY(server->overrideReply(path.toStdString(), reply));
    }

    // run() comes back once the call has finished, so the request log and the toasts read below
    // are complete.
    QCOMPARE(run(op, args), result);

    const std::vector<devserver::Request> requests = server->requests();
    if (path.isEmpty()) {
      QCOMPARE(requests.size(), std::size_t(0));
    } else {
      // Exactly one request: a retry or a refresh of the listing after a change would fail here.
      QCOMPARE(requests.size(), std::size_t(1));
      const devserver::Request& r = requests.front();
      QCOMPARE(QString::fromStdString(r.method), QStringLiteral("POST"));
      QCOMPARE(QString::fromStdString(r.path), path);
      QVERIFY(!r.header("authorization").empty());
      const QString type = QString::fromStdString(r.header("content-type"));
      // Compared by its start, since a charset or another parameter may follow the type.
      QVERIFY2(type.startsWith(json ? "application/json" : "application/x-www-form-urlencoded"), qPrintable(type));
      QCOMPARE(sentFields(r, json), sent);
    }
    QStringList shown;
    for (const auto& [text, type] : toasts) shown << QString::number(type) + u' ' + text;
    // The whole list is compared, so a second toast fails the row just as a missing one does.
    QCOMPARE(shown, toast.isEmpty() ? QStringList{} : QStringList{toast});
  }

  // What one call changes is what the next call lists.
  void changesShowInTheNextListing() {
    // The steps build on each other within one backend, so their order matters: Travel, made here,
    // is in the listings further down.
    QCOMPARE(run("createFolder", {"Travel", ""}), QStringLiteral("true"));
    QCOMPARE(run("drive", {}), QStringLiteral("Documents,Photos,Travel|Notes.txt,Lighthouse.png"));
    QCOMPARE(run("createFolder", {"Lisbon", "fo-1"}), QStringLiteral("true"));
    QCOMPARE(run("drive", {"fo-1"}), QStringLiteral("Receipts,Lisbon|Budget 2025.csv"));

    QCOMPARE(run("deleteFolder", {"fo-1"}), QStringLiteral("true"));
    QCOMPARE(run("drive", {}), QStringLiteral("Photos,Travel|Notes.txt,Lighthouse.png"));
    // A deleted folder takes its contents along. The top of the trash shows just Documents, and
    // what was inside is still listed under fo-1, including Lisbon made a moment ago.
    QCOMPARE(run("trash", {}), QStringLiteral("Documents|Old draft.txt"));
    QCOMPARE(run("trash", {"fo-1"}), QStringLiteral("Receipts,Lisbon|Budget 2025.csv"));
    QCOMPARE(run("restoreFolder", {"fo-1"}), QStringLiteral("true"));
    // Documents is back in its old place before Photos, not appended at the end.
    QCOMPARE(run("drive", {}), QStringLiteral("Documents,Photos,Travel|Notes.txt,Lighthouse.png"));
    QCOMPARE(run("trash", {}), QStringLiteral("|Old draft.txt"));

    // Removed from the trash, a file is gone for good.
    QCOMPARE(run("deleteFile", {"fi-7"}), QStringLiteral("true"));
    // An empty listing, not a failed call, which would read "null".
    QCOMPARE(run("trash", {}), QStringLiteral("|"));
    QCOMPARE(run("restoreFile", {"fi-7"}), QStringLiteral("false"));
  }

  // Names with the characters a form or a query gives a meaning to arrive as they were typed,
  // and come back the same in the listing.
  void reservedCharactersArriveAsTyped_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("ampersand and equals") << "Tax & fees = 100";
    // The name holds a literal "%25": decoding once too often would make it "%", and a "+" sent
    // unescaped could arrive as a blank.
    QTest::newRow("plus and percent") << "C++ 50%25 +1";
    QTest::newRow("hash, question mark, slash") << "#1? a/b";
    QTest::newRow("non-ASCII") << QString::fromUtf8("Réunion 東京 ✓");
    // Sent unescaped, this would split into three fields: a folder named "x", a second user_id and
    // a second folder_name. The check that user_id is still 1001 is there for this row.
    QTest::newRow("a field of its own") << "x&user_id=1002&folder_name=y";
  }
  void reservedCharactersArriveAsTyped() {
    QFETCH(QString, name);
    QCOMPARE(run("createFolder", {name, ""}), QStringLiteral("true"));
    const std::vector<devserver::Request> sent = server->requestsTo("/varnelbox/create-folder");
    QCOMPARE(sent.size(), std::size_t(1));
    // Taken from the fields as the backend parsed them, so the client's encoding is tested against
    // the server's decoding and not against this test's own.
    QCOMPARE(QString::fromStdString(sent.front().form.at("folder_name")), name);
    QCOMPARE(QString::fromStdString(sent.front().form.at("user_id")), QStringLiteral("1001"));
    QCOMPARE(run("drive", {}), "Documents,Photos," + name + "|Notes.txt,Lighthouse.png");
  }

  void nobodySignedInSendsAnEmptyUserId() {
    // init() has already signed in the demo user, so the case has to undo that, then empty the log
    // so that it holds just the listing's request.
    UserProvider::onLogout();
    server->clearRequests();
    QCOMPARE(run("drive", {}), QStringLiteral("null"));  // the backend's refusal (401) is no listing
    const auto sent = server->requestsTo("/varnelbox/drive/list");
    QCOMPARE(sent.size(), std::size_t(1));
    // The request goes out even without a user. The root id is still put together, with nothing
    // after "root_user_".
    QCOMPARE(sentFields(sent.front(), false), (QStringList{"user_id=", "folder_id=root_user_"}));
  }

  // An error status is a failure, never an empty listing; the answers the backend gives for a
  // folder it does not know too.
  void anErrorReplyIsNoListing_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::newRow("drive, 500") << "drive"
                                << "/varnelbox/drive/list" << 500;
    QTest::newRow("shared, 503") << "shared"
                                 << "/varnelbox/share/list" << 503;
    QTest::newRow("trash, 500") << "trash"
                                << "/varnelbox/trash/list" << 500;
  }
  void anErrorReplyIsNoListing() {
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(int, status);
    devserver::ReplyOverride over;
    over.status = status;
    over.body = R"({"success":false,"message":"Internal error"})";
    // The override serves one reply. The second call below then reaches the backend's own answer,
    // which matters in the drive row, where both calls use the same path.
    over.times = 1;
    QVERIFY(server->overrideReply(path.toStdString(), over));
    QCOMPARE(run(op, {}), QStringLiteral("null"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.front().first, QStringLiteral("Something went wrong"));
    toasts.clear();
    QCOMPARE(run("drive", {"fo-unknown"}), QStringLiteral("null"));  // 404 "Folder not found"
  }

  void downloadSavesTheFileUnderItsBareName() {
    const QString folder = ZURUzireProvider::downloadFolder();
    QVERIFY(folder.startsWith(home.path()));
    testing::runTask(ZURUzireProvider::downloadFile(QStringLiteral("fi-4")));
    QFile saved(QDir(folder).filePath("Notes.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().startsWith("Things to do:"));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.front().first, "File saved to " + QDir::toNativeSeparators(saved.fileName()));
    // The file itself is fetched with a plain request: no session, no JSON asked for.
    QVERIFY(QString::fromStdString(server->requests().back().path).startsWith("/varnelbox/files/fi-4/"));
    // Fetching a file takes two requests, first for its address and then for the file itself, so
    // the last one in the log is the file's.
    QVERIFY(server->requests().back().header("authorization").empty());
    QVERIFY(server->requests().back().header("accept").find("json") == std::string::npos);
    // A second download keeps the first: "Notes (1).txt", and the toast says where it went.
    toasts.clear();
    testing::runTask(ZURUzireProvider::downloadFile(QStringLiteral("fi-4")));
    const QString second = QDir(folder).filePath("Notes (1).txt");
    QVERIFY(QFile::exists(second));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.front().first, "File saved to " + QDir::toNativeSeparators(second));
    // Notes.txt itself stays in the folder, which lasts as long as the class.
    QFile::remove(second);
  }

  // With the backend gone the user is told, not only the debug output.
  void aDownloadWithoutABackendIsTold() {
    // init() asks for a fresh server each time, so stopping this one does not affect the cases
    // after it.
    server->stop();
    testing::runTask(ZURUzireProvider::downloadFile(QStringLiteral("fi-4")));
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.front().first, QStringLiteral("Failed to download file"));
    QCOMPARE(toasts.front().second, 2);
  }

  // BASE and KEY in the replies are placeholders that downloadRefusals() fills in, because the
  // server's address and the file's key are known only while it runs. The toast column holds the
  // start of the expected text, as the rest of "File saved to " depends on the temporary folder.
  void downloadRefusals_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("toast");
    QTest::newRow("no address: the reply's message") << R"({"success":false,"message":"Gone"})"
                                                     << "Gone";
    QTest::newRow("empty address") << R"({"download_url":""})"
                                   << "Something went wrong";
    QTest::newRow("an address that answers 404")
        << R"({"download_url":"BASEvarnelbox/files/fi-4/00000000000000000000000000000000","file_name":"x.txt"})"
        << "Download failed.";
    // The address must not be opened as a local file, even though the reply names one.
    QTest::newRow("not a web address") << R"({"download_url":"file:///etc/passwd","file_name":"x.txt"})"
                                       << "Download failed.";
    QTest::newRow("a folder part in the name is dropped")
        << R"({"download_url":"BASEvarnelbox/files/fi-4/KEY","file_name":"../../evil.txt"})"
        << "File saved to ";
    QTest::newRow("a device name of Windows") << R"({"download_url":"BASEvarnelbox/files/fi-4/KEY","file_name":"CON"})"
                                              << "File saved to ";
  }
  void downloadRefusals() {
    QFETCH(QString, reply);
    QFETCH(QString, toast);
    // The real download address of fi-4, for the rows that use its key.
    const auto url = runTaskValue(ApiClient::instance().post(
        "varnelbox/file/download", ApiBody(FormMap{{"file_id", "fi-4"}, {"user_id", "1001"}}),
        HeaderMap{{"Content-Type", "application/x-www-form-urlencoded"}}));
    // The key is the last part of the address: from ".../varnelbox/files/fi-4/KEY" it takes what
    // follows the final slash.
    const QString key = url.toObject().value("download_url").toString().section('/', -1);
    // No slash stands between BASE and "varnelbox" in the rows, so baseUrl() has to end in one. A
    // row without the placeholders stays as it is.
    reply.replace("BASE", QString::fromStdString(server->baseUrl())).replace("KEY", key);
    devserver::ReplyOverride over;
    over.body = reply.toStdString();
    QVERIFY(server->overrideReply("/varnelbox/file/download", over));
    // The count below is meant for the download alone.
    toasts.clear();
    testing::runTask(ZURUzireProvider::downloadFile(QStringLiteral("fi-4")));
    QCOMPARE(toasts.size(), 1);
    QVERIFY2(toasts.front().first.startsWith(toast), qPrintable(toasts.front().first));
    const QDir downloads(ZURUzireProvider::downloadFolder());
    // "../../evil.txt" must not climb out of the download folder, so one and two levels above it
    // are checked, in every row.
    QVERIFY(!QFile::exists(downloads.filePath("../evil.txt")));
    QVERIFY(!QFile::exists(downloads.filePath("../../evil.txt")));
    if (toast.startsWith("File saved")) {
      // "CON" is reserved on Windows and cannot be used as a file name there, so it is saved as
      // "_CON"; "../../evil.txt" keeps just its last part.
      const QString expected = reply.contains("CON") ? "_CON" : "evil.txt";
      QCOMPARE(toasts.front().first, "File saved to " + QDir::toNativeSeparators(downloads.filePath(expected)));
      // The folder outlives the row, and a file left there would make a later download of the same
      // name get a number, as "Notes (1).txt" does.
      QFile::remove(downloads.filePath(expected));
    }
  }

  void defaultSaveName() {
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7));
    // Without a name the file is called after the moment of the download. The time is written with
    // dashes, as Windows does not allow a colon in a file name.
    QCOMPARE(ZURUzireProvider::saveName(std::nullopt, at), QStringLiteral("Varnel_2025-03-04T05-06-07"));
    // Both kinds of slash separate folders, whatever the platform, so "a\b/c.txt" comes down to
    // "c.txt".
    QCOMPARE(ZURUzireProvider::saveName(QStringLiteral("a\\b/c.txt"), at), QStringLiteral("c.txt"));
    // The last part here is "..", which names a folder and not a file, so the default name is used
    // as if none had been given.
    QCOMPARE(ZURUzireProvider::saveName(QStringLiteral("dir/.."), at), QStringLiteral("Varnel_2025-03-04T05-06-07"));
  }
};

// Supplies main(), which creates the application object and runs the private slots. The .moc file
// has to be included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestZurUzireProvider)
#include "tst_zur_uzire_provider.moc"
