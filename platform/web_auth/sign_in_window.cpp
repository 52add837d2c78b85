#include "platform/web_auth/sign_in_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHostAddress>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace web_auth {

bool navigationAllowed(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  // The blank document a page starts its frames with; it loads nothing.
  if (scheme == QLatin1String("about"))
    return url.path() == QLatin1String("blank") || url.path() == QLatin1String("srcdoc");
  if (scheme == QLatin1String("http")) {
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
  }
  return false;
}

namespace {

class CallbackPage : public QWebEnginePage {
  Q_OBJECT
 public:
  CallbackPage(QString scheme, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), scheme_(std::move(scheme)) {}

 signals:
  void callbackReached(const QUrl& url);
  void refused(const QUrl& url);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (url.scheme().compare(scheme_, Qt::CaseInsensitive) == 0) {
      if (isMainFrame && !done_) {
        done_ = true;
        emit callbackReached(url);
      }
      return false;  // caught: never loaded, never handed on
    }
    if (navigationAllowed(url)) return true;
    emit refused(url);
    return false;
  }
  // A page's window.open or a link to a new window: nothing opens.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

 private:
  QString scheme_;
  bool done_ = false;
};

}  // namespace

SignInWindow::SignInWindow(const QString& title, const QUrl& url, const QString& callbackScheme) {
  setWindowTitle(title);
  // The view (and its page) first: children go in the order they came, and the page must be
  // gone before its profile. Off the record: nothing of the sign-in is kept.
  auto* view = new QWebEngineView(this);
  profile_ = new QWebEngineProfile(this);
  connect(profile_, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest* download) {
    emit refused(download->url());
    download->cancel();
  });
  auto* page = new CallbackPage(callbackScheme, profile_, view);
  // The provider reaches the callback by a redirect, without a click: such a navigation to a
  // scheme the engine does not know must reach acceptNavigationRequest, which keeps it (and
  // refuses every other one, so that none is handed to the system).
  page->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::AllowAllUnknownUrlSchemes);
  view->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  resize(520, 680);
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  connect(page, &CallbackPage::refused, this, &SignInWindow::refused);
  connect(page, &CallbackPage::callbackReached, this, [this](const QUrl& reached) {
    result_ = reached;
    close();
  });
  // Escape closes the window like its close button: the sign-in is cancelled.
  auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(cancel, &QShortcut::activated, this, &QWidget::close);
  if (navigationAllowed(url))
    view->load(url);
  else
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

SignInWindow::~SignInWindow() = default;

void SignInWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (reported_) return;
  reported_ = true;
  emit finished(result_);
}

}  // namespace web_auth

#include "sign_in_window.moc"
