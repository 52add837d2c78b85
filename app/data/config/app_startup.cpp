#include "app/data/config/app_startup.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/data/repository/auth_repo.h"
#include "app/data/services/html_editor_service.h"
#include "app/data/services/image_picker_service.h"
#include "app/data/services/share_service.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/flavors.h"
#include "app/generated/translations.h"
#include "app/routes/app_routes.h"
#include "app/start_the_app.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_snackbar.h"
#include "app/ui/components/toast_card.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/share_sheet.h"
#include "app/ui/dialogs/force_update.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/dialog_requests.h"
#include "app/utils/session_events.h"
#include "build_settings.h"
#include "fenmark/app/data/remote/api_service.h"
#include "fenmark/app/fenmark_module.h"
#include "platform/oauth/helper_web_authenticator.h"
#include "platform/oauth/web_authenticator.h"
#include "platform/engine/engine_host.h"
#include "platform/plugins/firebase_core/firebase_core.h"
#include "platform/plugins/single_instance/single_instance.h"
#include "platform/plugins/window_manager/window_manager.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {
using plugins::WindowManager;

QString describe(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

// What shows when start-up stopped before the root view: the window with the reason, so that a
// later start that finds this instance brings up something the user can close.
void showStartupFailure(engine::EngineHost* host, const QString& reason) {
  if (!host || host->isReadyToShow()) return;
  AppTextStyles::registerFonts();
  auto* view = new QWidget;
  auto* layout = new QVBoxLayout(view);
  auto* label = new QLabel(QStringLiteral("Varnel could not start.\n") + reason, view);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
  host->setRootView(view);
  WindowManager::instance().setTitle(QStringLiteral("Varnel"));
  WindowManager::instance().show();
}

// Calls `then` once, in the event loop right after `window` painted its first frame, or after
// kLatestMs (within the splash's three seconds) if it has not painted by then: a hidden window.
class AfterFirstFrame : public QObject {
 public:
  static constexpr int kLatestMs = 2000;
  AfterFirstFrame(QWidget* window, std::function<void()> then)
      : QObject(qApp), window_(window), then_(std::move(then)) {
    qApp->installEventFilter(this);
    QTimer::singleShot(kLatestMs, this, [this] { run(); });
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window_) {
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] { run(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void run() {
    if (!then_) return;
    qApp->removeEventFilter(this);
    std::function<void()> then = std::move(then_);
    then_ = nullptr;
    deleteLater();
    then();
  }
  QWidget* window_;
  std::function<void()> then_;
};

QCoro::Task<> discard(QCoro::Task<std::optional<QString>> task) { co_await task; }

// Set when the store file could not be read at start-up: the user is told once the window shows.
bool storeWasReset = false;
}  // namespace

QString singleInstancePipeName() {
  QString name = qEnvironmentVariable("VARNEL_INSTANCE_NAME");
  return name.isEmpty() ? QStringLiteral("varnel_desktop") : name;
}

void letMeHandleAllErrors(std::exception_ptr error, const std::string& stackTrace) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const fenmark::HttpClientError& e) {
    if (e.response) {
      qWarning().noquote()
          << QStringLiteral("Got error : %1 -> %2").arg(e.response->statusCode).arg(e.response->statusMessage);
    } else {
      qWarning().noquote() << QStringLiteral("Got error : ") + QString::fromUtf8(e.what());
    }
    return;
  } catch (const std::exception& e) {
    qWarning().noquote() << QString::fromUtf8(e.what()) << "\n" << QString::fromStdString(stackTrace);
    return;
  } catch (...) {
    qWarning().noquote() << "unknown error" << QString::fromStdString(stackTrace);
  }
}

void _wireOverlayFacades() {
  BusyOverlay::install({[] { Loader::show(); }, [] { Loader::dismiss(); }});
  DialogRequests::install({[](QString title, std::optional<QString> message, QString confirmText, QObject* context) {
                             return AppDialogs::showConfirmationDialog(std::move(title), std::move(message),
                                                                       std::move(confirmText),
                                                                       qobject_cast<QWidget*>(context));
                           },
                           [] { AppDialogs::closeTopDialog(); }});
}

void _wireFacades() {
  MyToast::setSink(&ToastCard::showToast);
  _wireOverlayFacades();
#ifdef VARNEL_HAVE_SIGN_IN_HELPER
  // The Microsoft sign-in's window of its own, in the helper program beside this one.
  if (!oauth::WebAuthentication::service())
    oauth::WebAuthentication::install(std::make_shared<oauth::HelperWebAuthenticator>(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnel_sign_in")),
        QStringLiteral("Sign in with Microsoft")));
#endif
  ShareService::setShareSheet(&ShareSheet::open);
  ShareService::setImageSheet(&ShareSheet::openImage);
  SessionEvents::setExpiredHandler([] {
    appSnackbar(QStringLiteral("Your session has been expired. Please login again."));
    if (auto* nav = reactive::Navigator::root()) nav->offAllNamed(AppRoutes::chat);
  });
}

QCoro::Task<> _initServices() {
  reactive::Deps::put(new ThemeService, {}, true);
  // Speech is made on first use: its engines, voices and model are not what the first frame needs.
  reactive::Deps::lazyPut<TextToSpeechService>([] { return new TextToSpeechService; }, {}, true);
  reactive::Deps::lazyPut<SpeechToTextService>([] { return new SpeechToTextService; }, {}, true);
  reactive::Deps::put(new ShareService, {}, true);
  reactive::Deps::put(new ImagePickerService, {}, true);
  reactive::Deps::put(new HtmlEditorService, {}, true);
  co_return;
}

QCoro::Task<> _setupDesktop() {
  auto& wm = WindowManager::instance();
  co_await wm.waitUntilReadyToShow();
  wm.setTitleBarStyle(plugins::TitleBarStyle::normal, true);
  if (wm.isFullScreen()) wm.setFullScreen(false);
  if (wm.isMaximized()) wm.unmaximize();
  if (wm.isMinimized()) wm.restore();
  wm.setSize(QSize(1000, 600));
  wm.center();
  wm.setMinimumSize(QSize(400, 600));
  wm.setBackgroundColor(Qt::transparent);
  wm.setTitle(QStringLiteral("Varnel"));
  wm.show();
  wm.focus();
  if (storeWasReset) {
    storeWasReset = false;
    _Store::tellUserAboutReset();
  }
}

QCoro::Task<> initializeCoreApp() {
  _wireFacades();
  initLogger();
  try {
    auto o = F::firebaseWindows();
    // A named value: g++ 12 destroys a braced temporary in a co_await expression twice, which
    // left the kept options pointing into freed memory.
    plugins::FirebaseOptions options{o.apiKey,     o.appId,         o.messagingSenderId, o.projectId,
                                     o.authDomain, o.storageBucket, o.measurementId};
    co_await plugins::FirebaseCore::initializeApp(std::move(options));
  } catch (const std::exception& e) {
    logE(QStringLiteral("Firebase Init Error: ") + QString::fromUtf8(e.what()) + QStringLiteral(",Stack trace: "));
  }
  reactive::spawn(fenmark::initializeModule(), "initializeModule");
  QString storeError = co_await _Store::init();
  if (!storeError.isEmpty()) {
    logE(storeError);
    storeWasReset = true;
  }
  Loader::configure(LoaderStyle{});
  registerForceUpdateOpener();
  UserProvider::loadUser();
  LocaleProvider::loadCurrentLocale();
  co_await _initServices();
  co_await reactive::Deps::find<ThemeService>()->init();
  ApiClient::initialize({{QStringLiteral("Accept"), QStringLiteral("application/json")}},
                        {std::make_shared<AuthInterceptor>(), std::make_shared<LoggingInterceptor>()});
  reactive::spawn(_setupDesktop(), "_setupDesktop");
  reactive::spawn(discard(AuthRepository::getPublicIpAddress()), "getPublicIpAddress");
}

QCoro::Task<> appMain(engine::EngineHost* host, QStringList arguments) {
  try {
    engine::setCurrentHost(host);
    F::setAppFlavor(flavorByName(QString::fromLatin1(build_settings::kFlavor)));
    auto& wm = WindowManager::instance();
    co_await wm.ensureInitialized();
    wm.setTitleBarStyle(plugins::TitleBarStyle::normal, true);

    auto* guard = new plugins::SingleInstance(singleInstancePipeName(), qApp);
    if (!guard->claim()) {
      guard->sendToRunning(arguments);
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
      co_return;
    }
    QObject::connect(guard, &plugins::SingleInstance::argumentsReceived, qApp, [](const QStringList&) {
      WindowManager::instance().show();
      WindowManager::instance().focus();
    });

    co_await initializeCoreApp();
    reactive::Deps::put(new AppTranslations, {}, true);
    TranslationApi::loadTranslations();
    host->setRootView(new StartTheApp);
    // The splash lays no text out: the bundled fonts (fontconfig's configuration and Qt's font
    // database, the longest step of start-up) are set up right after its first frame, long before
    // the page after it. Once Qt has filled its font database they would go to Qt file by file
    // (AppTextStyles::registerFonts): nothing before them may measure or draw text.
    new AfterFirstFrame(host->window(), [] { AppTextStyles::registerFonts(); });
  } catch (...) {
    auto error = std::current_exception();
    letMeHandleAllErrors(error, {});
    showStartupFailure(host, describe(error));
  }
}
