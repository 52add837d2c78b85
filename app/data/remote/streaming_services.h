// The streamed answer: one long GET of "search?" + query whose body is read as it arrives and cut
// into lines, plus the guest session id that guest requests carry.
//
// The body is plain lines ("event: NAME", "data: DATA", anything else ignored by the chat); it is
// not dispatched as standard server-sent events. The chat controller gives the lines meaning.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <stdexcept>

#include "app/data/remote/event_stream_line_decoder.h"

// The GET could not be sent (no connection, bad address, nothing answered in time, or it was
// cancelled before an answer started).
class StreamSendError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One streamed reply. The status code and headers are not looked at: whatever body arrives is
// read as lines, at most kBatchBytes per turn of the event loop, and lines are handed over for at
// most kBatchBudgetMs per turn (the rest waits for the next), so that a burst of buffered bytes
// never holds the UI thread: what the lines lead to (a published answer, a frame) happens
// between batches. A line longer than the setting's bound ends the stream as failed (the lines
// before it were handed over). Reading stops when the body ends, the connection fails, nothing arrives for the
// idle timeout, or `cancel` is called. The end is announced once, after the last line was
// handed over.
class StreamedResponse : public QObject {
  Q_OBJECT
 public:
  enum class End { none, finished, failed, timedOut, cancelled };

  // Bytes read and cut into lines per turn of the event loop.
  static constexpr qint64 kBatchBytes = 16 * 1024;
  // Time spent handing lines over per turn of the event loop; the line that passes it is the
  // last of the turn.
  static constexpr int kBatchBudgetMs = 4;

  StreamedResponse(QNetworkReply* reply, int idleTimeoutMs);
  ~StreamedResponse() override;

  // The answer has begun (headers or body bytes arrived).
  bool hasStarted() const { return started_; }
  bool isEnded() const { return end_ != End::none; }
  End endReason() const { return end_; }
  // Why a failed, timed-out or cancelled stream ended; empty after a complete body.
  QString errorString() const { return error_; }
  int statusCode() const;

  // Hands every line to `onLine` in arrival order, starting with what has already arrived. A
  // line handler may call `cancel`; no line follows then.
  void listen(std::function<void(QString)> onLine);
  // Closes the connection; no further line is handed over.
  void cancel();

  // Completes when the answer has begun or the stream has ended, whichever comes first.
  QCoro::Task<> waitForStart();
  // Completes when the stream has ended (at once when it has).
  QCoro::Task<> waitForEnd();

 signals:
  // Emitted once when the answer begins, and once when the stream ends.
  void stateChanged();

 private:
  void onMetaData();
  void onReadyRead();
  void onFinished();
  void onIdleTimeout();
  // Hands over queued lines until the queue is empty or the turn's budget is spent; false
  // when lines are left (or the stream ended meanwhile).
  bool deliver(const QElapsedTimer& turn);
  // Hands over every queued line now (before the stream ends on a fault).
  void deliverAll();
  void readAvailable();
  void scheduleNext();
  void finish(End reason, const QString& error);
  void markStarted();
  void completeTransport();

  QPointer<QNetworkReply> reply_;
  EventStreamLineDecoder decoder_;
  std::function<void(QString)> onLine_;
  QStringList queued_;        // lines cut but not handed over yet
  qsizetype nextQueued_ = 0;  // the first of them still to go
  QTimer idleTimer_;
  QTimer nextBatch_;  // the rest of what has arrived, on the next turn of the event loop
  int idleTimeoutMs_;
  qint64 lineBytes_ = 0;  // bytes of the line not yet ended
  bool started_ = false;
  bool transportDone_ = false;  // the reply finished; the rest is delivered once someone listens
  QString transportError_;
  End end_ = End::none;
  QString error_;
};

// Opens the streamed answer and holds the stream that is currently open, so that it can be
// closed on demand. Each chat controller owns one: stopping one chat never closes another's.
class StreamingServices {
 public:
  StreamingServices() = default;
  ~StreamingServices();
  StreamingServices(const StreamingServices&) = delete;
  StreamingServices& operator=(const StreamingServices&) = delete;

  // GET ApiUrl::baseUrl() + "search?" + query (the query already percent-encoded), with the
  // headers "Accept: text/event-stream", "Cache-Control: no-cache", "Connection: keep-alive",
  // no authorisation and none of the API client's interceptors. The stream is put into the slot
  // before it is sent. Completes once the answer has begun; throws StreamSendError when it
  // could not be sent. Reading uses the idle timeout of the settings.
  QCoro::Task<std::shared_ptr<StreamedResponse>> searchPromptStreamedGet(QString query);
  // Closes the stream in the slot, if any, and empties the slot.
  void cancelStream();
  // The same without the diagnostic line (the owner is going away).
  void closeSlot();
  // The stream in the slot: the most recent one until cancelStream or the next request.
  std::shared_ptr<StreamedResponse> current() const { return slot_; }

  // The HTTP client to use (nullptr: the API client's transport, or one of its own).
  void setNetworkAccessManager(QNetworkAccessManager* manager) { manager_ = manager; }

 private:
  QNetworkAccessManager* manager();

  std::shared_ptr<StreamedResponse> slot_;
  QPointer<QNetworkAccessManager> manager_;
  std::unique_ptr<QNetworkAccessManager> own_;
};

class ChatProvider {
 public:
  // A new guest session id on every call: 12 characters, each drawn uniformly from a-z, A-Z and
  // 0-9 with the system's cryptographically secure generator.
  static QString generateTempSessionId();
};
