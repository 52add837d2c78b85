#include "platform/web_auth/web_engine_authenticator.h"

#include <QCloseEvent>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

namespace web_auth {

namespace {

class CallbackPage : public QWebEnginePage {
  Q_OBJECT
 public:
  CallbackPage(QString scheme, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), scheme_(std::move(scheme)) {}

 signals:
  void callbackReached(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (url.scheme().compare(scheme_, Qt::CaseInsensitive) != 0) return true;
    if (isMainFrame && !done_) {
      done_ = true;
      emit callbackReached(url);
    }
    return false;
  }

 private:
  QString scheme_;
  bool done_ = false;
};

class AuthWindow : public QWidget {
  Q_OBJECT
 public:
  AuthWindow(const QString& title, const QUrl& url, const QString& scheme) {
    setWindowTitle(title);
    // The view (and its page) first: children go in the order they came, and the page must be
    // gone before its profile. Off the record: nothing of the sign-in is kept.
    auto* view = new QWebEngineView(this);
    profile_ = new QWebEngineProfile(this);
    page_ = new CallbackPage(scheme, profile_, view);
    // The provider reaches the callback by a redirect, without a click: let such a navigation to
    // a scheme the engine does not know reach acceptNavigationRequest, which keeps it.
    page_->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
    view->setPage(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    resize(520, 680);
    if (QScreen* screen = QGuiApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    connect(page_, &CallbackPage::callbackReached, this, [this](const QUrl& reached) {
      result_ = reached;
      close();
    });
    // Escape closes the window like its close button: the sign-in is cancelled.
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(cancel, &QShortcut::activated, this, &QWidget::close);
    view->load(url);
  }

 signals:
  // Once, when the window closes: the callback reached, or an empty URL.
  void finished(const QUrl& result);

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (reported_) return;
    reported_ = true;
    emit finished(result_);
  }

 private:
  bool reported_ = false;
  QWebEngineProfile* profile_;
  CallbackPage* page_;
  QUrl result_;
};

}  // namespace

WebEngineAuthenticator::WebEngineAuthenticator(QString title) : title_(std::move(title)) {}

QCoro::Task<QUrl> WebEngineAuthenticator::authenticate(QUrl url, QString callbackScheme) {
  auto* window = new AuthWindow(title_, url, callbackScheme);
  window->show();
  window->raise();
  window->activateWindow();
  const QUrl reached = co_await qCoro(window, &AuthWindow::finished);
  window->hide();
  window->deleteLater();
  if (reached.isEmpty()) throw oauth::WebAuthCancelled("the sign-in window was closed");
  co_return reached;
}

}  // namespace web_auth

#include "web_engine_authenticator.moc"
