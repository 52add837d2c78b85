// The streamed-answer client: line framing of the body over any chunk boundary, the request as
// the backend sees it, the ways a stream ends (complete, error status, dropped, stalled, never
// answered, not sent, cancelled), one stream slot per owner, and the guest session id.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/data/remote/streaming_services.h"
#include "devserver/src/server.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using testing::runTaskValue;

namespace {

// The limit for a wait that should succeed, 10 s before scaling; a passing test does not use it
// up.
const int kWaitMs = testing::scaledMs(10000);

// What a stream handed over, and how it ended.
struct Read {
  QStringList lines;
  StreamedResponse::End end = StreamedResponse::End::none;
  QString error;
  int status = 0;
};

// The response is taken by value so that the coroutine's frame shares its ownership while it is
// suspended in waitForEnd().
QCoro::Task<Read> readAll(std::shared_ptr<StreamedResponse> response) {
  Read out;
  // The handler writes through a pointer into the coroutine's frame, where out stays in place
  // across the suspension.
  QStringList* lines = &out.lines;
  response->listen([lines](const QString& line) { lines->append(line); });
  co_await response->waitForEnd();
  // Read after the end, when the reason, the error text and the status are settled.
  out.end = response->endReason();
  out.error = response->errorString();
  out.status = response->statusCode();
  co_return out;
}

// The query is a copy because the caller's string may be gone when the coroutine resumes; services
// is a bare pointer and must outlive the task. A StreamSendError passes through to whoever awaits
// this.
QCoro::Task<Read> openAndRead(StreamingServices* services, QString query) {
  auto response = co_await services->searchPromptStreamedGet(query);
  co_return co_await readAll(response);
}

// Feeds the bytes to a new decoder in pieces cut at ascending positions, then finishes it. Five
// bytes with cuts {2, 2} go in as bytes 0 to 1, an empty piece, and bytes 2 to 4. After a failure
// the && skips the remaining feeds and finish(), while the lines decoded so far stay in the
// result.
QStringList decodeInPieces(const QByteArray& bytes, const QList<qsizetype>& cuts, bool* ok) {
  EventStreamLineDecoder decoder;
  QStringList lines;
  qsizetype from = 0;
  *ok = true;
  for (qsizetype cut : cuts) {
    *ok = *ok && decoder.feed(bytes.mid(from, cut - from), &lines);
    from = cut;
  }
  *ok = *ok && decoder.feed(bytes.mid(from), &lines);
  *ok = *ok && decoder.finish(&lines);
  return lines;
}

}  // namespace

// The tests share one backend process state: the server, its reply overrides, the environment and
// AppSettings. A test that changes one of them puts it back or relies on init(), while each makes
// its own StreamingServices.
class TestStreamingServices : public testing::BackendTest {
  Q_OBJECT
  testing::ScenarioFolder& scenarios = backend.scenarios();

  void writeScenario(const QString& name, const QByteArray& text) { QVERIFY(scenarios.write(name, text)); }
  // AppSettings takes both values from the environment, so they are set first and then reloaded.
  // The default of 60 s keeps the idle timeout out of tests that do not ask for a short one.
  void pointAt(const QString& baseUrl, int idleTimeoutMs = 60000) {
    qputenv("VARNEL_API_BASE_URL", baseUrl.toUtf8());
    qputenv("VARNEL_STREAM_IDLE_TIMEOUT_MS", QByteArray::number(idleTimeoutMs));
    AppSettings::reload();
  }
  QString base() const { return QString::fromStdString(server->baseUrl()); }

 private slots:
  void initTestCase() {
    QVERIFY(scenarios.isValid());
    // The 600 ms between the two events leave time to cancel one stream after "one" and before
    // "two".
    writeScenario("slow", "event: message\ndata: \"one\"\n\n@delay 600\nevent: message\ndata: \"two\"\n\n");
    // C3 opens a two-byte character, but 28 is a plain "(" and cannot continue it. The fault is in
    // the second data line, so both "event: message" lines are still handed over.
    writeScenario("bad_utf8", "event: message\ndata: \"fine\"\n\nevent: message\ndata: \"caf\xC3\x28\"\n\n");
    QVERIFY(backend.start());
  }
  void init() {
    backend.reset(testing::Backend::Client::none);
    // Undoes the address and the short timeouts that an earlier test may have set.
    pointAt(base());
  }
  void cleanup() {
    ApiClient::resetForTests();
    backend.clear(testing::Backend::Drop::none);
  }

  // --- line framing ---

  void linesSurviveEveryChunkBoundary_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("LF") << QByteArray("event: a\ndata: 1\n\ndata: 2\n")
                        << QStringList{"event: a", "data: 1", "", "data: 2"};
    QTest::newRow("CR LF") << QByteArray("event: a\r\ndata: 1\r\n\r\n") << QStringList{"event: a", "data: 1", ""};
    // Each CR ends a line, so the two in a row give the blank line between b and c.
    QTest::newRow("CR alone") << QByteArray("a\rb\r\rc\r") << QStringList{"a", "b", "", "c"};
    // CR LF is one line end and the CR after it a second one, which gives a single blank line; b
    // has no end and comes out through finish().
    QTest::newRow("CR, then LF CR") << QByteArray("a\r\n\rb") << QStringList{"a", "", "b"};
    QTest::newRow("last line without end") << QByteArray("a\nlast") << QStringList{"a", "last"};
    // Characters of two, three and four bytes, so that some of the cuts fall inside a character.
    QTest::newRow("multibyte characters") << QByteArray("data: caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x9A\x80\n")
                                          << QStringList{QString::fromUtf8("data: café 東京 🚀")};
    // A byte order mark opens the stream, not its first event's name (an event stream drops it).
    QTest::newRow("byte order mark dropped") << QByteArray(
                                                    "\xEF\xBB\xBF"
                                                    "event: a\n")
                                             << QStringList{QStringLiteral("event: a")};
  }
  void linesSurviveEveryChunkBoundary() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    bool ok = false;
    QCOMPARE(decodeInPieces(bytes, {}, &ok), lines);
    QVERIFY(ok);
    // Every pair of cuts with a <= b is tried: (n + 1)(n + 2) / 2 pairs for n bytes, so 28 for the
    // six bytes of "a\nlast". Two cuts can put any single byte in a piece of its own, such as the
    // LF of a CR LF.
    for (qsizetype a = 0; a <= bytes.size(); ++a) {
      for (qsizetype b = a; b <= bytes.size(); ++b) {
        const QStringList got = decodeInPieces(bytes, {a, b}, &ok);
        QVERIFY2(ok && got == lines,
                 qPrintable(QStringLiteral("cut at %1 and %2: %3").arg(a).arg(b).arg(got.join('|'))));
      }
    }
  }

  void malformedUtf8IsAnError_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("before");  // the lines completed before the fault
    QTest::newRow("invalid byte") << QByteArray("ok\n\xFF\n") << QStringList{"ok"};
    // The b before the bad byte is not handed over, since its line was not complete.
    QTest::newRow("lone continuation") << QByteArray("a\nb\x80\n") << QStringList{"a"};
    // C0 AF would spell "/" in two bytes; UTF-8 allows only the shortest form.
    QTest::newRow("overlong form") << QByteArray("\xC0\xAF\n") << QStringList{};
    QTest::newRow("overlong three-byte form") << QByteArray("\xE0\x80\xAF\n") << QStringList{};
    // ED A0 80 would be U+D800, half of a UTF-16 pair and not a character.
    QTest::newRow("surrogate") << QByteArray("x\n\xED\xA0\x80\n") << QStringList{"x"};
    // The bytes spell U+110000, the first value past the end of Unicode.
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80\n") << QStringList{};
    // E6 promises three bytes and two come. More could still follow, so this fault shows in
    // finish() and not in feed().
    QTest::newRow("ends inside a character") << QByteArray("a\n\xE6\x9D") << QStringList{"a"};
  }
  void malformedUtf8IsAnError() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, before);
    // The outcome must not depend on the cut: lines completed before the fault are handed over
    // even when they arrive in the same piece as the bad byte.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
      bool ok = true;
      const QStringList lines = decodeInPieces(bytes, {cut}, &ok);
      QVERIFY(!ok);
      QCOMPARE(lines, before);
    }
  }

  // --- the request ---

  void requestIsAPlainGetWithTheQueryAsEncoded() {
    // A signed-in user and the API client with its interceptors: the stream still carries no
    // session headers.
    UserEntity user;
    user.uid = "u-1";
    UserProvider::onLogin(user, AuthToken("secret-token"), RefreshToken("secret-refresh"));
    ApiClient::initialize({{"Accept", "application/json"}},
                          {std::make_shared<AuthInterceptor>(), std::make_shared<LoggingInterceptor>()});
    StreamingServices services;
    // The query holds escaped &, +, # and =. If the client decoded it on the way, the & would end
    // the prompt early and the # would cut off the rest as a fragment.
    const QString query = "prompt=a%26b%2Bc%23d%3De%20f%C3%A9&nt=0&scenario=short";
    const Read read = runTaskValue(openAndRead(&services, query));
    QCOMPARE(read.end, StreamedResponse::End::finished);

    const auto seen = server->requestsTo("/search");
    QCOMPARE(int(seen.size()), 1);
    const devserver::Request& r = seen.front();
    QCOMPARE(r.method, std::string("GET"));
    // The raw query is compared as well as the decoded prompt, since a query encoded in another
    // way could decode to the same text.
    QCOMPARE(QString::fromStdString(r.rawQuery), query);
    QCOMPARE(QString::fromStdString(r.queryValue("prompt")), QString::fromUtf8("a&b+c#d=e fé"));
    QCOMPARE(r.header("accept"), std::string("text/event-stream"));
    QCOMPARE(r.header("cache-control"), std::string("no-cache"));
    QCOMPARE(QString::fromStdString(r.header("connection")).toLower(), QString("keep-alive"));
    QVERIFY(r.header("authorization").empty());
    QVERIFY(r.header("x-refresh-token").empty());
  }

  // --- how streams end ---

  void completeBodyIsReadLineByLine() {
    StreamingServices services;
    const Read read = runTaskValue(openAndRead(&services, "scenario=crlf"));
    QCOMPARE(read.end, StreamedResponse::End::finished);
    QVERIFY(read.error.isEmpty());
    QCOMPARE(read.lines.count("event: message"), 3);
    QVERIFY(read.lines.contains("data: \"and here the CR and the LF of one line end come in two chunks.<\\/p>\""));
    QCOMPARE(read.lines.last(), QString("data: \"done\""));
    // The stream stays in the slot until the next request or a cancel.
    QVERIFY(services.current());
  }

  // A 500 is an answer, not a failure to send: nothing is thrown, the stream ends as finished, and
  // the caller has to look at the status.
  void errorStatusIsReadLikeAnyBody() {
    StreamingServices services;
    const Read read = runTaskValue(openAndRead(&services, "scenario=server_error"));
    QCOMPARE(read.status, 500);
    QCOMPARE(read.end, StreamedResponse::End::finished);
    QCOMPARE(read.lines, QStringList{"{\"success\":false,\"message\":\"Internal server error\"}"});
  }

  void brokenStreamsEndWithAnError_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("idleTimeoutMs");
    // The end reason travels as an int, so the enum needs no metatype for QFETCH.
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("messages");  // "event: message" lines handed over before the end
    QTest::newRow("dropped") << "dropped" << 60000 << int(StreamedResponse::End::failed) << 3;
    // 400 ms of silence is enough to end this stream; the other rows keep 60 s, so their ends
    // cannot come from the timeout.
    QTest::newRow("stalled") << "stalled" << 400 << int(StreamedResponse::End::timedOut) << 2;
    QTest::newRow("malformed UTF-8") << "bad_utf8" << 60000 << int(StreamedResponse::End::failed) << 2;
  }
  void brokenStreamsEndWithAnError() {
    QFETCH(QString, scenario);
    QFETCH(int, idleTimeoutMs);
    QFETCH(int, end);
    QFETCH(int, messages);
    pointAt(base(), idleTimeoutMs);
    StreamingServices services;
    const Read read = runTaskValue(openAndRead(&services, "scenario=" + scenario));
    QCOMPARE(int(read.end), end);
    QVERIFY(!read.error.isEmpty());
    QCOMPARE(read.lines.count("event: message"), messages);
  }

  // A burst of buffered bytes is handed over a batch per turn of the event loop, in order and
  // complete, so that whatever the lines lead to can happen between batches.
  void aBurstIsHandedOverInBatches() {
    QByteArray body;
    QStringList sent;
    for (int i = 0; i < 4000; ++i) {
      // The lines run from 53 to 56 characters, all ASCII, so characters and bytes are the same
      // number; with the line ends the body is 226,890 bytes.
      sent << QString("data: line %1 ").arg(i) + QString(40, 'x');
      body += sent.last().toUtf8() + "\n";
    }
    devserver::ReplyOverride reply;
    reply.contentType = "text/event-stream";
    reply.body = body.toStdString();
    server->overrideReply("/search", reply);
    StreamingServices services;
    auto response = runTaskValue(services.searchPromptStreamedGet("prompt=burst"));
    QTest::qWait(300);  // the whole body has come in and waits in the reply
    int turn = 0;
    QTimer ticks;
    // A timer of 0 ms fires as the event loop comes round, so turn tells apart the turns in which
    // lines arrive.
    ticks.setInterval(0);
    connect(&ticks, &QTimer::timeout, [&] { ++turn; });
    ticks.start();
    QStringList got;
    QMap<int, qsizetype> bytesInTurn;
    response->listen([&](const QString& line) {
      got << line;
      // The 1 is for the line end, which the handler does not get to see.
      bytesInTurn[turn] += line.size() + 1;
    });
    QVERIFY(QTest::qWaitFor([&] { return response->isEnded(); }, kWaitMs));
    QCOMPARE(response->endReason(), StreamedResponse::End::finished);
    QCOMPARE(got, sent);
    QVERIFY2(bytesInTurn.size() > 5, qPrintable(QString::number(bytesInTurn.size())));
    // The 100 bytes leave room for the line that crosses the limit; the longest is 57 bytes with
    // its end.
    for (qsizetype b : std::as_const(bytesInTurn)) QVERIFY(b <= StreamedResponse::kBatchBytes + 100);
    // The override stays on the shared server until it is cleared, and later tests ask for the
    // same path.
    server->clearReplyOverrides();
  }

  // A listener that is slow with each line (the answer it builds has grown long) gets the lines
  // of a burst over many turns of the event loop, each turn within the time budget plus the one
  // line that passed it, in order and complete; the end comes after the last line.
  void aSlowListenerGetsItsLinesOverManyTurns() {
    QByteArray body;
    QStringList sent;
    for (int i = 0; i < 120; ++i) {
      sent << QString("data: slow %1").arg(i);
      body += sent.last().toUtf8() + "\n";
    }
    devserver::ReplyOverride reply;
    reply.contentType = "text/event-stream";
    reply.body = body.toStdString();
    server->overrideReply("/search", reply);
    StreamingServices services;
    auto response = runTaskValue(services.searchPromptStreamedGet("prompt=slow"));
    QTest::qWait(300);  // the whole body waits in the reply: one read would hold every line
    int turn = 0;
    QTimer ticks;
    ticks.setInterval(0);
    connect(&ticks, &QTimer::timeout, [&] { ++turn; });
    ticks.start();
    QStringList got;
    QMap<int, int> linesInTurn;
    bool endedBeforeLastLine = false;
    // When the state changes to ended, all 120 lines must already be in got; an end announced
    // ahead of the last batch would set the flag.
    connect(response.get(), &StreamedResponse::stateChanged, this,
            [&] { endedBeforeLastLine = response->isEnded() && got.size() < sent.size(); });
    response->listen([&](const QString& line) {
      got << line;
      ++linesInTurn[turn];
      QElapsedTimer busy;
      busy.start();
      // The handler spins for 1,000,000 ns without going back to the event loop, so the time
      // counts against the current turn and the tick timer cannot advance it.
      while (busy.nsecsElapsed() < 1'000'000) {
      }
    });
    QVERIFY(QTest::qWaitFor([&] { return response->isEnded(); }, kWaitMs));
    QCOMPARE(response->endReason(), StreamedResponse::End::finished);
    QCOMPARE(got, sent);
    QVERIFY(!endedBeforeLastLine);
    // 1 ms a line: at most the budget's worth and the line that passed it.
    for (int n : std::as_const(linesInTurn))
      QVERIFY2(n <= StreamedResponse::kBatchBudgetMs + 1, qPrintable(QString::number(n)));
    // The other side of the same bound: with at most budget + 1 lines a turn, 120 lines need at
    // least 120 / (budget + 1) turns. Were the budget 5 ms, that would be 20.
    QVERIFY(linesInTurn.size() >= sent.size() / (StreamedResponse::kBatchBudgetMs + 1));
    server->clearReplyOverrides();
  }

  // A line longer than the bound ends the stream as failed; the lines before it were handed over.
  void aLineLongerThanTheBoundEndsTheStream_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("in one batch") << 5000;
    QTest::newRow("over several batches") << 100000;
  }
  void aLineLongerThanTheBoundEndsTheStream() {
    QFETCH(int, length);
    // The bound is half the run of x, so 2,500 and 50,000 bytes: "data: first" fits well within it
    // and the second line is over twice as long.
    qputenv("VARNEL_STREAM_MAX_LINE_BYTES", QByteArray::number(length / 2));
    AppSettings::reload();
    devserver::ReplyOverride reply;
    reply.contentType = "text/event-stream";
    reply.body = "data: first\ndata: " + std::string(size_t(length), 'x') + "\ndata: after\n";
    server->overrideReply("/search", reply);
    StreamingServices services;
    const Read read = runTaskValue(openAndRead(&services, "prompt=long"));
    // Unset before the checks, because a failing QCOMPARE returns at once and would leave the
    // small bound to the tests after it.
    qunsetenv("VARNEL_STREAM_MAX_LINE_BYTES");
    AppSettings::reload();
    QCOMPARE(read.end, StreamedResponse::End::failed);
    QCOMPARE(read.lines, QStringList{"data: first"});
    QVERIFY2(read.error.contains(QString("longer than %1 bytes").arg(length / 2)), qPrintable(read.error));
    server->clearReplyOverrides();
  }

  void streamFollowsRedirectsOnlyWithinTheBackend() {
    devserver::Server other;  // another port: another origin
    QVERIFY(other.start());
    // Answers one request with a redirect to location and tells how the stream ended. A refusal
    // may show as a failed end or as a StreamSendError, and both count as failed.
    auto ends = [&](const std::string& location) {
      devserver::ReplyOverride r;
      r.status = 307;
      r.location = location;
      // The override serves a single request, so the redirected one, which goes to the same path,
      // gets the real scenario and not another redirect.
      r.times = 1;
      server->overrideReply("/search", r);
      StreamingServices services;
      try {
        return runTaskValue(openAndRead(&services, "scenario=default&key=secret-key&auth=1")).end;
      } catch (const StreamSendError&) {
        return StreamedResponse::End::failed;
      }
    };
    QCOMPARE(ends(server->baseUrl() + "search?scenario=default&key=secret-key&auth=1"),
             StreamedResponse::End::finished);
    QCOMPARE(ends(other.baseUrl() + "search?scenario=default&key=secret-key&auth=1"), StreamedResponse::End::failed);
    // A failed end alone could also follow a request that was made; this shows that the key in the
    // query did not reach the other origin.
    QVERIFY(other.requests().empty());
    server->clearReplyOverrides();
  }

  void sendFailuresAreThrown_data() {
    QTest::addColumn<bool>("silent");  // false: nothing listens; true: accepted, never answered
    QTest::newRow("connection refused") << false;
    QTest::newRow("no answer within the idle timeout") << true;
  }
  void sendFailuresAreThrown() {
    QFETCH(bool, silent);
    testing::SilentServer quiet;
    // The address is taken while the server listens; closing it afterwards leaves a port that
    // refuses connections.
    QString url = quiet.baseUrl();
    if (!silent) quiet.close();
    // In the silent row the connection is accepted, so it is the 300 ms timeout that ends the
    // wait.
    pointAt(url, 300);
    StreamingServices services;
    // The failure comes out of the request itself, before there is a response to listen to.
    QVERIFY_THROWS_EXCEPTION(StreamSendError, runTaskValue(services.searchPromptStreamedGet("prompt=x")));
  }

  void cancelClosesOnlyItsOwnStream() {
    StreamingServices first, second;
    auto a = runTaskValue(first.searchPromptStreamedGet("scenario=slow"));
    auto b = runTaskValue(second.searchPromptStreamedGet("scenario=slow"));
    QStringList linesA, linesB;
    a->listen([&linesA](const QString& l) { linesA << l; });
    b->listen([&linesB](const QString& l) { linesB << l; });
    QTRY_VERIFY_WITH_TIMEOUT(linesA.contains("data: \"one\"") && linesB.contains("data: \"one\""), kWaitMs);

    first.cancelStream();
    // Checked without a wait: cancelStream() ends the stream before it returns, and the slot is
    // empty by then too.
    QCOMPARE(a->endReason(), StreamedResponse::End::cancelled);
    QVERIFY(!first.current());
    QVERIFY(!b->isEnded());
    QTRY_VERIFY_WITH_TIMEOUT(b->isEnded(), kWaitMs);
    QCOMPARE(b->endReason(), StreamedResponse::End::finished);
    QVERIFY(linesB.contains("data: \"two\""));
    // Looked at after b has finished: both streams ran the same scenario, so by now a would have
    // had its "two" as well.
    QVERIFY(!linesA.contains("data: \"two\""));
  }

  void cancelWhileSendingEndsTheRequest() {
    testing::SilentServer quiet;
    // The idle timeout stays at 60 s here, so the exception is to come from the cancel and not
    // from the timeout.
    pointAt(quiet.baseUrl());
    StreamingServices services;
    bool threw = false;
    auto attempt = [](StreamingServices* s, bool* threw) -> QCoro::Task<> {
      try {
        co_await s->searchPromptStreamedGet("prompt=x");
      } catch (const StreamSendError&) {
        *threw = true;
      }
    };
    auto task = attempt(&services, &threw);
    // The slot is filled while the request is still being sent, before the awaited call has
    // returned; without that there would be nothing for cancelStream() to end.
    QTRY_VERIFY_WITH_TIMEOUT(services.current() != nullptr, kWaitMs);
    services.cancelStream();
    QTRY_VERIFY_WITH_TIMEOUT(threw, kWaitMs);
  }

  void lineHandlerMayCancel() {
    StreamingServices services;
    auto response = runTaskValue(services.searchPromptStreamedGet("scenario=default"));
    QStringList lines;
    StreamingServices* s = &services;
    response->listen([&lines, s](const QString& line) {
      lines << line;
      // Cancels from inside the handler, while the decoder may already hold the data line after
      // this one. That line must not be handed over, so this one stays the last.
      if (line == "event: message") s->cancelStream();
    });
    QTRY_VERIFY_WITH_TIMEOUT(response->isEnded(), kWaitMs);
    QCOMPARE(response->endReason(), StreamedResponse::End::cancelled);
    QCOMPARE(lines.last(), QString("event: message"));
  }

  // --- guest session id ---

  void guestSessionIdsAreFreshAndWellFormed() {
    static const QString alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QSet<QString> seen;
    // 500 ids of 12 characters draw each of the 62 characters about 97 times on average, so one
    // that is missing points to a range that stops short.
    QSet<QChar> used;
    for (int i = 0; i < 500; ++i) {
      const QString id = ChatProvider::generateTempSessionId();
      QCOMPARE(id.size(), 12);
      for (QChar c : id) {
        QVERIFY2(alphabet.contains(c), qPrintable(id));
        used.insert(c);
      }
      seen.insert(id);
    }
    // There are 62 to the power of 12 possible ids, about 3.2 × 10^21, so a repeat among 500 would
    // not be chance.
    QCOMPARE(seen.size(), 500);
    QCOMPARE(used.size(), 62);  // 6,000 draws reach every character
  }
};

QTEST_MAIN(TestStreamingServices)
#include "tst_streaming_services.moc"
