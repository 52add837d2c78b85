// Uploads into the drive against the local backend: which way a file goes by its size, what each
// request of the chunked exchange carries (folder, index, the chunk's bytes), that an uploaded
// file is listed and downloads with the same bytes, and how refusals, empty replies and a new
// user change the outcome.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/repository/auth_repo.h"
#include "app/modules/zur_uzire/repository/upload_to_drive.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "devserver/src/server.h"
#include "tests/support/backend.h"

using testing::runTask;
using testing::runTaskValue;

namespace {

constexpr qint64 MiB = 1024 * 1024;

// `size` bytes that differ from one offset to the next, so that a chunk in the wrong place shows.
QByteArray pattern(qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
  return bytes;
}

}  // namespace

class TestDriveUpload : public testing::BackendTest {
  Q_OBJECT
  QTemporaryDir home;
  QTemporaryDir files;
  QList<QPair<QString, int>>& toasts = backend.toasts();
  QStringList debugLog;

  QString makeFile(const QString& name, const QByteArray& bytes) {
    const QString path = files.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the test file");
    return path;
  }

  // The listed file of that name in the folder (the root without one), or an empty record.
  FileElement listed(const QString& name, std::optional<QString> folder = std::nullopt) {
    const auto listing = runTaskValue(ZURUzireProvider::fetchDriveData(std::move(folder)));
    for (const FileElement& f : listing ? listing->files.value_or(QList<FileElement>()) : QList<FileElement>())
      if (f.fileName == name) return f;
    return {};
  }

  QByteArray downloaded(const FileElement& file) {
    const auto response = runTaskValue(ApiClient::instance().getRaw(file.url.value_or(QString()), {}, false));
    return response.statusCode == 200 ? response.body : QByteArray("status " + QByteArray::number(response.statusCode));
  }

  int sent(const std::string& path) const { return int(backend.sent(path)); }

  static QJsonObject jsonOf(const devserver::Request& r) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
  }

 private slots:
  void initTestCase() {
    QVERIFY(home.isValid() && files.isValid());
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    connect(&AppLog::instance(), &AppLog::recordAdded, this, [this](const LogRecord& r) { debugLog << r.message; });
  }
  void init() {
    backend.reset(testing::Backend::Client::auth, /*freshServer=*/true);
    QVERIFY(backend.signInDemo());
    server->clearRequests();
    debugLog.clear();
  }
  void cleanup() {
    UserProvider::onLogout();
    backend.clear(testing::Backend::Drop::none);
  }

  // A file of up to 5 MiB goes in one request, a larger one in the server's chunks; either way it
  // is listed in its folder afterwards and downloads with the bytes it had.
  void theSizeChoosesTheWay_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("folder");  // "" for the root
    QTest::addColumn<QList<qint64>>("chunks");
    QTest::newRow("exactly 5 MiB into the root") << 5 * MiB << "" << QList<qint64>{};
    QTest::newRow("5 MiB and one byte into the root") << 5 * MiB + 1 << "" << QList<qint64>{2 * MiB, 2 * MiB, MiB + 1};
    QTest::newRow("5 MiB and one byte into a folder")
        << 5 * MiB + 1 << "fo-1" << QList<qint64>{2 * MiB, 2 * MiB, MiB + 1};
    QTest::newRow("a small file into a folder") << qint64(300) << "fo-1" << QList<qint64>{};
  }
  void theSizeChoosesTheWay() {
    QFETCH(qint64, size);
    QFETCH(QString, folder);
    QFETCH(QList<qint64>, chunks);
    const QByteArray bytes = pattern(size);
    const QString path = makeFile("upload.bin", bytes);
    const std::optional<QString> folderId = folder.isEmpty() ? std::nullopt : std::optional<QString>(folder);
    const QString folderField = folder.isEmpty() ? QStringLiteral("root_user_1001") : folder;
    runTask(UploadToDrive::instance().uploadFile(path, folderId));

    if (chunks.isEmpty()) {
      QCOMPARE(sent("/varnelbox/upload"), 1);
      QCOMPARE(sent("/varnelbox/upload/initiate"), 0);
      const devserver::Request r = server->requestsTo("/varnelbox/upload").front();
      QCOMPARE(QString::fromStdString(r.form.at("user_id")), QStringLiteral("1001"));
      QCOMPARE(QString::fromStdString(r.form.at("folder_id")), folderField);
      QCOMPARE(r.files.size(), size_t(1));
      QCOMPARE(QString::fromStdString(r.files.front().first), QStringLiteral("file"));
      QCOMPARE(QString::fromStdString(r.files.front().second), QStringLiteral("upload.bin"));
      QCOMPARE(toasts, (QList<QPair<QString, int>>{{"File uploaded successfully", 1}}));
    } else {
      QCOMPARE(sent("/varnelbox/upload"), 0);
      const QJsonObject init = jsonOf(server->requestsTo("/varnelbox/upload/initiate").front());
      QCOMPARE(init.value("fileName").toString(), QStringLiteral("upload.bin"));
      QCOMPARE(init.value("fileSize").toInteger(), size);
      QCOMPARE(init.value("user_id").toString(), QStringLiteral("1001"));
      // The root is null in the initiation only.
      QCOMPARE(init.value("folder_id"), folder.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(folder));
      const auto sentChunks = server->requestsTo("/varnelbox/upload/chunk");
      QCOMPARE(qsizetype(sentChunks.size()), chunks.size());
      QByteArray joined;
      for (int i = 0; i < chunks.size(); ++i) {
        const devserver::Request& c = sentChunks[i];
        QCOMPARE(QString::fromStdString(c.form.at("chunkIndex")), QString::number(i));
        QCOMPARE(QString::fromStdString(c.form.at("folder_id")), folderField);
        QCOMPARE(qint64(c.form.at("chunk").size()), chunks[i]);
        QCOMPARE(QString::fromStdString(c.header("accept")), QStringLiteral("*/*"));
        joined += QByteArray::fromStdString(c.form.at("chunk"));
      }
      QVERIFY(joined == bytes);
      const QJsonObject done = jsonOf(server->requestsTo("/varnelbox/upload/complete").front());
      QCOMPARE(done.value("folder_id").toString(), folderField);
      QCOMPARE(done.value("uploadId").toString(), QString::fromStdString(sentChunks[0].form.at("uploadId")));
      QVERIFY(debugLog.contains("Chunk 2/3 uploaded. Progress: 66.66666666666666%") ||
              debugLog.contains("Chunk 2/3 uploaded. Progress: 66.66666666666667%"));
      QVERIFY(debugLog.contains("Chunk 3/3 uploaded. Progress: 100.0%"));
      QVERIFY(debugLog.contains("File upload completed successfully! 🎉"));
      // Told as a small upload is.
      QCOMPARE(toasts, (QList<QPair<QString, int>>{{"File uploaded successfully", 1}}));
    }
    const FileElement file = listed("upload.bin", folderId);
    QVERIFY(file.id);
    QVERIFY(downloaded(file) == bytes);
  }

  void aRefusedInitiationSendsNoChunk() {
    devserver::ReplyOverride refused;
    refused.body = R"({"success": false})";
    server->overrideReply("/varnelbox/upload/initiate", refused);
    runTask(UploadToDrive::instance().uploadFile(makeFile("big.bin", pattern(5 * MiB + 10))));
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Failed to initiate upload", 2}}));
    QCOMPARE(sent("/varnelbox/upload/chunk"), 0);
    QCOMPARE(sent("/varnelbox/upload/complete"), 0);
    QVERIFY(debugLog.contains("Failed to initiate upload."));
  }

  // An empty reply to a chunk ends the upload there: no further chunk, no completion; the failure
  // is told.
  void anEmptyChunkReplyStopsTheUpload() {
    QMetaObject::Connection hook = connect(&AppLog::instance(), &AppLog::recordAdded, this, [this](const LogRecord& r) {
      if (!r.message.startsWith("Chunk 1/3 uploaded")) return;
      devserver::ReplyOverride empty;
      empty.contentType = "";
      server->overrideReply("/varnelbox/upload/chunk", empty);
    });
    runTask(UploadToDrive::instance().uploadFile(makeFile("big.bin", pattern(5 * MiB + 10))));
    disconnect(hook);
    QCOMPARE(sent("/varnelbox/upload/chunk"), 2);
    QCOMPARE(sent("/varnelbox/upload/complete"), 0);
    QVERIFY(debugLog.contains("Failed to upload chunk 1."));
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Failed to upload file", 2}}));
    QVERIFY(!listed("big.bin").id);
  }

  // Only an empty body fails a chunk: an error envelope counts as sent, and the completion follows.
  void aChunkReplyWithABodyCountsAsSent() {
    devserver::ReplyOverride refused;
    refused.body = R"({"success": false, "message": "disk full"})";
    server->overrideReply("/varnelbox/upload/chunk", refused);
    runTask(UploadToDrive::instance().uploadFile(makeFile("big.bin", pattern(5 * MiB + 10))));
    QCOMPARE(sent("/varnelbox/upload/chunk"), 3);
    QCOMPARE(sent("/varnelbox/upload/complete"), 1);
    // The server never got the chunks, so the file is not there, and its refused completion says
    // so.
    QVERIFY(!listed("big.bin").id);
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Chunk 0 is missing", 2}}));
    QVERIFY(debugLog.contains("Failed to complete file upload."));
  }

  // The initiation's keys go out in their order, byte for byte; the completion's too.
  void theJsonKeysKeepTheirOrder() {
    runTask(UploadToDrive::instance().uploadFile(makeFile("order.bin", pattern(5 * MiB + 1)), QStringLiteral("fo-1")));
    QCOMPARE(QByteArray::fromStdString(server->requestsTo("/varnelbox/upload/initiate").front().body),
             QByteArray(R"({"fileName":"order.bin","fileSize":5242881,"user_id":"1001","folder_id":"fo-1"})"));
    const std::string done = server->requestsTo("/varnelbox/upload/complete").front().body;
    QVERIFY2(QByteArray::fromStdString(done).startsWith(R"({"uploadId":")") &&
                 QByteArray::fromStdString(done).endsWith(R"(","user_id":"1001","folder_id":"fo-1"})"),
             done.c_str());
    runTask(UploadToDrive::instance().uploadFile(makeFile("root.bin", pattern(5 * MiB + 1))));
    QCOMPARE(QByteArray::fromStdString(server->requestsTo("/varnelbox/upload/initiate").back().body),
             QByteArray(R"({"fileName":"root.bin","fileSize":5242881,"user_id":"1001","folder_id":null})"));
  }

  // A cancel set while a chunk is on its way sends no further chunk and no completion, and tells
  // nothing itself (the batch does).
  void aCancelledUploadStopsBetweenChunks() {
    UploadControl control;
    control.cancelled = std::make_shared<bool>(false);
    QList<qint64> progress;
    auto cancelled = control.cancelled;
    control.onProgress = [&progress, cancelled](qint64 sent, qint64) {
      progress << sent;
      if (progress.size() == 2) *cancelled = true;  // after the first chunk
    };
    runTask(UploadToDrive::instance().uploadFile(makeFile("big.bin", pattern(5 * MiB + 10)), std::nullopt, control));
    QCOMPARE(progress, (QList<qint64>{0, 2 * MiB}));
    QCOMPARE(sent("/varnelbox/upload/chunk"), 1);
    QCOMPARE(sent("/varnelbox/upload/complete"), 0);
    QVERIFY(toasts.isEmpty());
    QVERIFY(!listed("big.bin").id);
  }

  // A chunk size of nothing cannot carry the file: the upload ends without sending a chunk.
  void aChunkSizeOfNothingEndsTheUpload() {
    devserver::ReplyOverride odd;
    odd.body = R"({"success": true, "uploadId": "u-1", "chunkSize": 0, "totalChunks": 3})";
    server->overrideReply("/varnelbox/upload/initiate", odd);
    runTask(UploadToDrive::instance().uploadFile(makeFile("big.bin", pattern(5 * MiB + 10))));
    QCOMPARE(sent("/varnelbox/upload/chunk"), 0);
    QCOMPARE(sent("/varnelbox/upload/complete"), 0);
    QVERIFY(std::any_of(debugLog.begin(), debugLog.end(),
                        [](const QString& l) { return l.startsWith("An error occurred during file upload: "); }));
  }

  // An initiation that agrees but gives no upload id is passed to the caller, which stops its batch.
  void anAgreedInitiationWithoutAnIdFailsTheCall() {
    devserver::ReplyOverride odd;
    odd.body = R"({"success": true, "uploadId": 12, "chunkSize": 1024, "totalChunks": 3})";
    server->overrideReply("/varnelbox/upload/initiate", odd);
    bool thrown = false;
    try {
      runTask(UploadToDrive::instance().uploadFile(makeFile("big.bin", pattern(5 * MiB + 10))));
    } catch (const std::exception&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(sent("/varnelbox/upload/chunk"), 0);
  }

  void aSmallUploadShowsOneToast_data() {
    QTest::addColumn<QString>("body");  // the backend's reply in place of its own ("" none)
    QTest::addColumn<bool>("down");     // the backend is not there
    QTest::addColumn<QString>("toast");
    QTest::addColumn<int>("kind");
    QTest::newRow("uploaded") << "" << false << "File uploaded successfully" << 1;
    QTest::newRow("refused with a message")
        << R"({"success": false, "message": "Quota reached"})" << false << "Quota reached" << 2;
    QTest::newRow("success as a number is no success") << R"({"success": 1})" << false << "Failed to upload file" << 2;
    QTest::newRow("empty reply") << "-" << false << "Failed to upload file" << 2;
    QTest::newRow("no backend") << "" << true << "Something went wrong while uploading file" << 2;
  }
  void aSmallUploadShowsOneToast() {
    QFETCH(QString, body);
    QFETCH(bool, down);
    QFETCH(QString, toast);
    QFETCH(int, kind);
    if (!body.isEmpty()) {
      devserver::ReplyOverride reply;
      reply.body = body == "-" ? std::string() : body.toStdString();
      if (body == "-") reply.contentType = "";
      server->overrideReply("/varnelbox/upload", reply);
    }
    if (down) server->stop();
    runTask(UploadToDrive::instance().uploadFile(makeFile("small.txt", "hello")));
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{toast, kind}}));
  }

  // The backend refuses a single request over 5 MiB and chunks sent out of order.
  void theBackendKeepsItsRules() {
    runTask(
        UploadToDrive::instance()._uploadSmallFile(makeFile("huge.bin", pattern(5 * MiB + 1)), std::nullopt, "1001"));
    QCOMPARE(toasts, (QList<QPair<QString, int>>{{"Files over 5 MB go through the chunked upload", 2}}));
    const auto details =
        runTaskValue(UploadToDrive::instance()._initiateUpload("order.bin", 3 * MiB, std::nullopt, "1001"));
    QVERIFY(details && details->uploadId);
    QCOMPARE(details->chunkSize.value_or(0), 2 * MiB);
    QCOMPARE(details->totalChunks.value_or(0), qint64(2));
    // Chunk 1 before chunk 0: refused, but a reply with a body, so the client goes on; the
    // completion then is refused (409 "Chunk 0 is missing") and does not count as done.
    QVERIFY(runTaskValue(
        UploadToDrive::instance()._uploadChunk(*details->uploadId, 1, pattern(MiB), "root_user_1001", "1001")));
    QString refusal;
    QVERIFY(!runTaskValue(
        UploadToDrive::instance()._completeUpload(*details->uploadId, "root_user_1001", "1001", &refusal)));
    QCOMPARE(refusal, QStringLiteral("Chunk 0 is missing"));
    QVERIFY(!listed("order.bin").id);
  }

  void aFileThatIsGoneFailsTheCall() {
    bool thrown = false;
    try {
      runTask(UploadToDrive::instance().uploadFile(files.filePath("missing.bin")));
    } catch (const UploadIoError&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(sent("/varnelbox/upload"), 0);
  }

  // Every request carries the user signed in when the upload starts.
  void theNextUserUploadsAsThemself() {
    UserProvider::onLogout();
    QVERIFY(backend.signIn("friend@varnel.test", "varnel-friend"));
    server->clearRequests();
    runTask(UploadToDrive::instance().uploadFile(makeFile("mine.txt", "friend's")));
    const devserver::Request r = server->requestsTo("/varnelbox/upload").front();
    QCOMPARE(QString::fromStdString(r.form.at("user_id")), QStringLiteral("1002"));
    QCOMPARE(QString::fromStdString(r.form.at("folder_id")), QStringLiteral("root_user_1002"));
    QVERIFY(listed("mine.txt").id);
  }
};

QTEST_MAIN(TestDriveUpload)
#include "tst_drive_upload.moc"
