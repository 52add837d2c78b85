// Saving a file from the web into a folder: names from outside made safe on every platform, a
// taken name never replaced, a reply that ends short or says no leaving nothing behind, and the
// file written as it arrives. The replies come from a small server that writes them byte for byte.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/services/file_download.h"
#include "tests/support/test_support.h"

using file_download::Outcome;
using file_download::Result;
using testing::runTaskValue;

namespace {

// Answers every request with `reply` as written, then closes the connection (a reply that
// announces more than it holds therefore ends short). Keeps the request it last read.
class RawServer : public QTcpServer {
 public:
  // Sent unchanged to every connection until answer() builds the next one.
  QByteArray reply;
  QByteArray lastRequest;
  RawServer() {
    connect(this, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the loop runs until none is left.
      while (QTcpSocket* socket = nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          // A request can come in pieces, so they are collected and nothing is sent until the
          // blank line that ends the headers.
          lastRequest += socket->readAll();
          if (!lastRequest.contains("\r\n\r\n")) return;
          socket->write(reply);
          // Closes only after the queued bytes are written, so the client gets the whole reply
          // before the connection ends.
          socket->disconnectFromHost();
        });
        // The server owns its sockets and would otherwise keep each one until it is destroyed
        // itself.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    // With no port given the system picks a free one, which url() then reads from serverPort().
    listen(QHostAddress::LocalHost);
  }
  QUrl url(const QString& path = QStringLiteral("/file")) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
  }
  // Must be called before the fetch it is meant for. A negative announced stands for the body's
  // real length; a larger one, such as 200000 for 100000 bytes, makes a reply that ends short.
  void answer(int status, const QByteArray& type, const QByteArray& body, qint64 announced = -1) {
    // The request handler looks for the blank line in everything collected, so text left from an
    // earlier request would trigger the reply too soon.
    lastRequest.clear();
    reply = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n";
    // An empty type leaves the header out altogether, which is how a reply without a content type
    // is made.
    if (!type.isEmpty()) reply += "Content-Type: " + type + "\r\n";
    reply += "Content-Length: " + QByteArray::number(announced < 0 ? body.size() : announced) + "\r\n";
    reply += "Connection: close\r\n\r\n" + body;
  }
};

// Gives the same name whatever content type it is asked about, for tests where the type plays no
// part.
file_download::NameFor named(const QString& name) {
  return [name](const QString&) { return name; };
}

}  // namespace

// All tests share one RawServer, and those that fetch call answer() first when they expect a
// reply. Each uses its own temporary folder, so the exact list of entries shows what a download
// left there.
class TestFileDownload : public QObject {
  Q_OBJECT
  RawServer server;

  // Hidden files are listed too, so a partial file under a dot name would not go unnoticed.
  static QStringList entries(const QTemporaryDir& dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }

 private slots:
  void initTestCase() { QVERIFY(server.isListening()); }

  void namesFromOutsideAreMadeSafe_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("safe");
    QTest::newRow("a path that climbs out") << "../../x"
                                            << "x";
    // A backslash separates folders on every platform, not just on Windows, so only the last part
    // remains.
    QTest::newRow("a Windows path") << "C:\\Users\\a\\evil.txt"
                                    << "evil.txt";
    QTest::newRow("a device name") << "CON"
                                   << "_CON";
    QTest::newRow("a device name with an extension") << "nul.txt"
                                                     << "_nul.txt";
    // The device name is looked for before the first dot, not the last: COM1 counts although the
    // name goes on with ".tar.gz".
    QTest::newRow("a numbered port") << "COM1.tar.gz"
                                     << "_COM1.tar.gz";
    // Blanks before the dot do not hide a device name, yet they are kept in the result.
    QTest::newRow("a device name padded") << "LPT9 .log"
                                          << "_LPT9 .log";
    QTest::newRow("a longer word is no device") << "CONSOLE.txt"
                                                << "CONSOLE.txt";
    QTest::newRow("a leading dot") << ".bashrc"
                                   << "bashrc";
    // Dots and blanks are taken off the end in any mix, not just one run of either.
    QTest::newRow("trailing dots and blanks") << "report. . "
                                              << "report";
    // Each refused character becomes its own underscore, so ">:" turns into two.
    QTest::newRow("characters Windows refuses") << "a<b>:c\"d|e?f*g.txt"
                                                << "a_b__c_d_e_f_g.txt";
    QTest::newRow("control characters") << "tab\there\n.txt"
                                        << "tab_here_.txt";
    // An empty result is possible, so a caller has to be ready for a name with nothing in it.
    QTest::newRow("nothing left") << " ... "
                                  << "";
    QTest::newRow("letters of any script") << "Frühling 春.pdf"
                                           << "Frühling 春.pdf";
  }
  void namesFromOutsideAreMadeSafe() {
    QFETCH(QString, given);
    QFETCH(QString, safe);
    QCOMPARE(file_download::safeFileName(given), safe);
  }

  void aLongNameKeepsItsExtension() {
    // é takes two bytes in UTF-8, so this name is 604 bytes long. The limit of 200 is in bytes,
    // not characters, and the cut has to come out of the stem, before the extension.
    const QString safe = file_download::safeFileName(QString(300, u'é') + QStringLiteral(".pdf"));
    QVERIFY(safe.toUtf8().size() <= 200);
    QVERIFY(safe.endsWith(".pdf"));
    QVERIFY(safe.startsWith(u'é'));
  }

  // A second and third download of the same name keep the first: "name (1).ext", "name (2).ext".
  void aTakenNameGetsTheNextFreeOne() {
    QTemporaryDir folder;
    // The user's own file holds the plain name from the start, so the first download already
    // becomes "notes (1).txt".
    QFile own(folder.filePath("notes.txt"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write("my own notes");
    own.close();
    QStringList saved;
    for (const QByteArray& body : {QByteArray("first"), QByteArray("second")}) {
      server.answer(200, "text/plain", body);
      const Outcome o = runTaskValue(file_download::fetchInto(server.url(), folder.path(), named("notes.txt")));
      QCOMPARE(int(o.result), int(Result::saved));
      saved << QFileInfo(o.path).fileName();
    }
    QCOMPARE(saved, (QStringList{"notes (1).txt", "notes (2).txt"}));
    // Names alone would not show an overwrite, so the contents are read back as well.
    QVERIFY(own.open(QIODevice::ReadOnly));
    QCOMPARE(own.readAll(), QByteArray("my own notes"));
    QFile second(folder.filePath("notes (2).txt"));
    QVERIFY(second.open(QIODevice::ReadOnly));
    QCOMPARE(second.readAll(), QByteArray("second"));
    // A blank sorts before a dot, which puts the numbered names ahead of "notes.txt".
    QCOMPARE(entries(folder), (QStringList{"notes (1).txt", "notes (2).txt", "notes.txt"}));
  }

  // Whatever ends a download early leaves the folder as it was: no file, no partial file.
  void aFailedDownloadLeavesNothing_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<qint64>("announced");  // -1: the body's own length
    QTest::addColumn<bool>("refuseType");   // the namer gives no name for this type
    QTest::addColumn<int>("result");
    // The test body has 100000 bytes, half of the 200000 announced, so the close comes too early
    // even though the status is 200.
    QTest::newRow("half the announced length, then closed")
        << 200 << QByteArray("application/octet-stream") << qint64(200000) << false << int(Result::incomplete);
    QTest::newRow("not found") << 404 << QByteArray("text/html") << qint64(-1) << false << int(Result::notOk);
    QTest::newRow("a server error") << 500 << QByteArray("application/json") << qint64(-1) << false
                                    << int(Result::notOk);
    // With no type the server sends no Content-Type, the namer is asked about an empty one and
    // answers with an empty name, which means refusal.
    QTest::newRow("a type the caller refuses") << 200 << QByteArray() << qint64(-1) << true << int(Result::refused);
  }
  void aFailedDownloadLeavesNothing() {
    QFETCH(int, status);
    QFETCH(QByteArray, type);
    QFETCH(qint64, announced);
    QFETCH(bool, refuseType);
    QFETCH(int, result);
    QTemporaryDir folder;
    server.answer(status, type, QByteArray(100000, 'x'), announced);
    file_download::NameFor nameFor = [refuseType](const QString& t) {
      return refuseType && t.isEmpty() ? QString() : QStringLiteral("data.bin");
    };
    const Outcome o = runTaskValue(file_download::fetchInto(server.url(), folder.path(), nameFor));
    QCOMPARE(int(o.result), result);
    // The status is reported for failures too: 200 for the short and the refused reply, 404 or 500
    // for the others.
    QCOMPARE(o.status, status);
    QVERIFY(o.path.isEmpty());
    QCOMPARE(entries(folder), QStringList());
  }

  void onlyAWebAddressIsFetched_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("a local file") << "file:///etc/passwd";
    QTest::newRow("no host") << "http:///x";
    QTest::newRow("another scheme") << "ftp://127.0.0.1/x";
  }
  // No reply is prepared, since each address has to end as failed without a file being made.
  void onlyAWebAddressIsFetched() {
    QFETCH(QString, address);
    QTemporaryDir folder;
    const Outcome o = runTaskValue(file_download::fetchInto(QUrl(address), folder.path(), named("x")));
    QCOMPARE(int(o.result), int(Result::failed));
    QCOMPARE(entries(folder), QStringList());
  }

  // A file larger than what the reply holds in memory arrives whole, the progress reaching its
  // length; the request is a plain one (no session, no JSON asked for), under a safe name.
  void aLargeFileArrivesWholeWithProgress() {
    QTemporaryDir folder;
    // 5242887 bytes; the extra 7 leave a last piece that fills no round block. The loop below
    // writes every byte, so the buffer can start uninitialized.
    QByteArray body(5 * 1024 * 1024 + 7, Qt::Uninitialized);
    // The pattern repeats every 251 bytes, which fits no power-of-two block. A lost block of 4096
    // would shift it by 80 places and show in the comparison.
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char(i * 31 % 251);
    server.answer(200, "application/octet-stream", body);
    // Starting at -1 makes the checks fail if progress is never reported.
    qint64 last = -1, total = -1;
    file_download::OnProgress progress = [&](qint64 got, qint64 all) {
      last = got;
      total = all;
    };
    const Outcome o =
        runTaskValue(file_download::fetchInto(server.url(), folder.path(), named("../CON.bin"), progress));
    QCOMPARE(int(o.result), int(Result::saved));
    // fetchInto cleans the namer's answer itself: "../" is dropped, then CON is recognised as a
    // device name and gets its underscore.
    QCOMPARE(QFileInfo(o.path).fileName(), QStringLiteral("_CON.bin"));
    QCOMPARE(QFileInfo(o.path).absolutePath(), QDir(folder.path()).absolutePath());
    QFile saved(o.path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll() == body);
    QCOMPARE(last, body.size());
    QCOMPARE(total, body.size());
    // Header names may come in any case, so the request is lowered before searching. answer()
    // emptied it earlier, so it holds this download's request only.
    const QByteArray request = server.lastRequest.toLower();
    QVERIFY(!request.contains("authorization"));
    QVERIFY(!request.contains("application/json"));
  }
};

QTEST_MAIN(TestFileDownload)
#include "tst_file_download.moc"
