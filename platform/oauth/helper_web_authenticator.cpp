/*
 * Runs one browser sign-in in a child process and turns what that process prints and how it exits
 * into a URL or an exception. authenticate() starts the process, hands it to a HelperRun that
 * listens to its output, errors and exit, and suspends until ended(). The first result recorded by
 * end() stands, and is read only after that signal. running_ marks the sign-in under way: it makes
 * a second one fail and tells closeWindow() where to write.
 */
#include "platform/oauth/helper_web_authenticator.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QFileInfo>
#include <QTimer>

namespace oauth {
namespace {
constexpr qsizetype kMaxOutput = 64 * 1024;

// One run of the helper: its output read line by line until the callback, its end, or a failure.
class HelperRun : public QObject {
  Q_OBJECT
 public:
  HelperRun(QProcess* process, QString scheme) : process_(process), scheme_(std::move(scheme)) {
    connect(process_, &QProcess::readyReadStandardOutput, this, &HelperRun::readOutput);
    connect(process_, &QProcess::readyReadStandardError, this, [this] {
      const QByteArray chunk = process_->readAllStandardError();
      errors_ += chunk;
      // The tail is kept, not the head, because lastError() reports the last line.
      if (errors_.size() > kMaxOutput) errors_ = errors_.right(kMaxOutput);
      // A chunk can stop in the middle of a line, so the rest waits here for its newline.
      pendingErrors_ += chunk;
      qsizetype eol;
      while ((eol = pendingErrors_.indexOf('\n')) >= 0) {
        const QByteArray line = pendingErrors_.left(eol);
        pendingErrors_.remove(0, eol + 1);
        static const QByteArray kRefused = "varnel_sign_in: refused a navigation to ";
        if (line.startsWith(kRefused) && refused.size() < 100) refused << QString::fromUtf8(line.mid(kRefused.size()));
      }
      if (pendingErrors_.size() > kMaxOutput) pendingErrors_.clear();
    });
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
      if (error == QProcess::FailedToStart)
        end(Outcome::failed, QStringLiteral("the sign-in window cannot be started"));
    });
    connect(process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
      // The callback line may still be unread when the process exits; reading it first lets it win
      // over the exit code.
      readOutput();
      if (status == QProcess::NormalExit && code == 0)
        end(Outcome::cancelled, {});
      else
        end(Outcome::failed, lastError());
    });
  }
  enum class Outcome { pending, callback, cancelled, failed };
  Outcome outcome = Outcome::pending;
  QUrl url;
  QString message;
  QStringList refused;

 signals:
  void ended();

 private:
  void readOutput() {
    output_ += process_->readAllStandardOutput();
    qsizetype eol;
    // Stops at the first result, so lines after the callback are not parsed.
    while (outcome == Outcome::pending && (eol = output_.indexOf('\n')) >= 0) {
      const QByteArray line = output_.left(eol).trimmed();
      output_.remove(0, eol + 1);
      if (!line.startsWith("callback ")) continue;
      // The prefix is 9 characters long, so "callback app:/done" leaves "app:/done". Strict mode
      // rejects a malformed address instead of repairing it.
      const QUrl reached = QUrl::fromEncoded(line.mid(9), QUrl::StrictMode);
      if (!reached.isValid() || reached.scheme().compare(scheme_, Qt::CaseInsensitive) != 0) {
        end(Outcome::failed, QStringLiteral("the sign-in window handed back an address of another scheme"));
        return;
      }
      url = reached;
      end(Outcome::callback, {});
    }
    // While the result is pending, what is left here is one unfinished line; past 65536 bytes it
    // is dropped so that the buffer cannot grow without end.
    if (output_.size() > kMaxOutput) output_.clear();
  }
  QString lastError() const {
    const QList<QByteArray> lines = errors_.trimmed().split('\n');
    const QString last = QString::fromUtf8(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
    return last.isEmpty() ? QStringLiteral("the sign-in window ended unexpectedly") : last;
  }
  void end(Outcome o, const QString& why) {
    // The process still exits after a callback, and that later result must not overwrite the
    // first.
    if (outcome != Outcome::pending) return;
    outcome = o;
    message = why;
    // Told from the event loop, not from inside the process's own signal: the waiting caller
    // may let the process and this go as soon as it hears it.
    QMetaObject::invokeMethod(this, &HelperRun::ended, Qt::QueuedConnection);
  }
  QProcess* process_;
  QString scheme_;
  QByteArray output_;
  QByteArray errors_;
  QByteArray pendingErrors_;
};
}  // namespace

HelperWebAuthenticator::HelperWebAuthenticator(QString program, QString title)
    : program_(std::move(program)), title_(std::move(title)) {}

HelperWebAuthenticator::~HelperWebAuthenticator() { closeWindow(); }

void HelperWebAuthenticator::closeWindow() {
  if (running_ && running_->state() != QProcess::NotRunning) running_->write("close\n");
}

QCoro::Task<QUrl> HelperWebAuthenticator::authenticate(QUrl url, QString callbackScheme) {
  if (!QFileInfo(program_).isExecutable()) throw std::runtime_error("the sign-in window is not installed");
  if (running_) throw std::runtime_error("a sign-in window is already open");
  // Owned by the application until it ends: the window may still be closing after the callback,
  // and a client that quits takes it along.
  auto* process = new QProcess(QCoreApplication::instance());
  // Set before the first suspension, so a second call made meanwhile is refused.
  running_ = process;
  process->setProgram(program_);
  process->setArguments({QStringLiteral("--title"), title_, QStringLiteral("--callback-scheme"), callbackScheme,
                         QString::fromUtf8(url.toEncoded())});
  auto* run = new HelperRun(process, callbackScheme);
  process->start();
  // ended() is queued, so even a failure reported from inside start() arrives after this wait is
  // set up.
  co_await qCoro(run, &HelperRun::ended);
  const HelperRun::Outcome outcome = run->outcome;
  const QUrl reached = run->url;
  const QString message = run->message;
  refused_ = run->refused;
  run->deleteLater();
  if (process->state() == QProcess::NotRunning) {
    process->deleteLater();
  } else {
    // It closes its window by itself after the callback; a helper that does not is ended.
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Tied to the process: if it ends and is deleted within the 10 seconds, the timer does
    // nothing.
    QTimer::singleShot(10000, process, [process] { process->kill(); });
  }
  // Cleared even while the old helper is still closing, so a new sign-in can start at once.
  running_.clear();
  switch (outcome) {
    case HelperRun::Outcome::callback:
      co_return reached;
    case HelperRun::Outcome::cancelled:
      throw WebAuthCancelled("the sign-in window was closed");
    default:
      throw std::runtime_error(message.toStdString());
  }
}

}  // namespace oauth

#include "helper_web_authenticator.moc"
