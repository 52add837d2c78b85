/*
 * Runs the development server for the tests and points the client's settings at it through
 * environment variables. start() brings the server up and installs the toast recorder; reset()
 * then gives a test a new store, empty records and, if asked, a newly initialized API client, and
 * clear() takes the store and the chosen registrations away again. The settings, the toast sink,
 * the API client and the registrations are shared by the whole process, so two backends in use at
 * once would overwrite each other's.
 */
#include "tests/support/backend.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/app_startup.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/models/user_entity.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/ui/components/app_loader.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "app/utils/session_events.h"
#include "platform/reactive/deps.h"
#include "tests/support/http_client.h"

namespace testing {

// The shipped scenarios are copied, so that write() changes this folder's copy and not the
// originals.
ScenarioFolder::ScenarioFolder() {
  const QDir shipped(QStringLiteral(VARNEL_DEVSERVER_SCENARIOS));
  for (const QString& file : shipped.entryList({QStringLiteral("*.scenario")}))
    QFile::copy(shipped.filePath(file), filePath(file));
}

bool ScenarioFolder::write(const QString& name, const QByteArray& text) {
  QFile f(filePath(name + QStringLiteral(".scenario")));
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A file that cannot be opened and an empty one both give an empty array.
QByteArray ScenarioFolder::read(const QString& name) const {
  QFile f(filePath(name + QStringLiteral(".scenario")));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

namespace {
std::unique_ptr<devserver::Server> makeServer(const QString& scenariosDir) {
  devserver::Server::Options options;
  options.scenariosDir = scenariosDir.toStdString();
  options.clock = historyClock();
  return std::make_unique<devserver::Server>(options);
}
}  // namespace

// scenarios_ must be declared before server_ in the class, since members are initialized in
// declaration order and the server is built from the folder's path.
Backend::Backend() : server_(makeServer(scenarios_.path())), current_(server_.get()) {}

Backend::~Backend() {
  // The sink captures this, so it must not outlive the backend.
  if (started_) MyToast::setSink({});
  stop();
}

bool Backend::start(Look look) {
  initLogger();
  if (look == Look::app) {
    AppTextStyles::registerFonts();
    themeService();
  }
  // The first call uses the server made by the constructor. A later call replaces it with a new
  // one, so current_ has to be pointed at the new object.
  if (started_) {
    server_->stop();
    server_ = makeServer(scenarios_.path());
    current_ = server_.get();
  }
  // Set before the server starts, so a retry after a failed start also gets a new server.
  started_ = true;
  if (!server_->start()) return false;
  pointSettingsAtServer();
  recordToasts();
  // The loading overlay and the dialogs the controllers ask for, as start-up wires them.
  _wireOverlayFacades();
  return true;
}

// Both lists grow together and clearRecords() empties both, so an index means the same toast in
// either.
void Backend::recordToasts() {
  MyToast::setSink([this](const QString& message, int kind) {
    toasts_.append({message, kind});
    toastTexts_.append(message);
  });
}

void Backend::stop() { server_->stop(); }

QString Backend::baseUrl() const { return QString::fromStdString(server_->baseUrl()); }

void Backend::pointSettingsAtServer() {
  qputenv("VARNEL_API_BASE_URL", server_->baseUrl().c_str());
  qputenv("VARNEL_IP_ECHO_URL", server_->ipEchoUrl().c_str());
  // Comes last so that the reload happens with both variables already set.
  AppSettings::reload();
}

void Backend::reset(Client client, bool freshServer) {
  if (freshServer && !start()) qFatal("devserver did not start");
  pointSettingsAtServer();
  // The new store is in place before loadUser(), so the user is not loaded from the previous
  // test's store.
  store_ = std::make_unique<IsolatedStore>();
  UserProvider::loadUser();
  // As at the start of a run: no session has ended yet.
  SessionEvents::sessionStarted();
  // Comes after the steps above, so what they recorded is not counted in the test. It also drops
  // reply overrides left by an earlier answer().
  clearRecords();
  if (client != Client::none) startClient(client);
}

void Backend::clearRecords() {
  toasts_.clear();
  toastTexts_.clear();
  server_->clearRequests();
  server_->clearReplyOverrides();
}

// Client::bare gets no interceptors, Client::auth the authorization one, and Client::startUp that
// one followed by logging. The order in the list is kept as start-up has it.
void Backend::startClient(Client client) {
  ApiClient::resetForTests();
  QList<std::shared_ptr<HttpInterceptor>> interceptors;
  if (client != Client::bare) interceptors.append(std::make_shared<AuthInterceptor>());
  if (client == Client::startUp) interceptors.append(std::make_shared<LoggingInterceptor>());
  ApiClient::initialize({{"Accept", "application/json"}}, interceptors);
}

// Drop::chat removes just the two chat controllers and leaves the other registrations. The store
// goes last, so it still exists while registrations are removed.
void Backend::clear(Drop drop) {
  Loader::dismiss();
  if (drop == Drop::all) reactive::Deps::reset();
  if (drop == Drop::chat) {
    reactive::Deps::remove<ChatController>(QStringLiteral("default"), true);
    reactive::Deps::remove<ChatHistoryController>({}, true);
  }
  store_.reset();
}

// Counts from the last clearRecords(), or from the start of a server made since.
std::size_t Backend::sent(const std::string& path) const { return server_->requestsTo(path).size(); }

bool Backend::answer(const std::string& path, const QByteArray& body, int status, int times, long long delayMs) {
  devserver::ReplyOverride reply;
  reply.body = body.toStdString();
  reply.status = status;
  reply.times = times;
  reply.delayMs = delayMs;
  return server_->overrideReply(path, reply);
}

bool Backend::signIn(const QString& email, const QString& password) { return testing::signIn(email, password); }

// The counter is not reset between tests, so accounts stay distinct: prefix "chat" on the first
// call gives uid-chat-1 with user id 3001, and "demo" on the next gives uid-demo-2 with 3002. If
// the sign-in is refused, the result is an empty Account although the user was already added to
// the server.
Account Backend::signInFresh(const QString& prefix) {
  ++accounts_;
  Account a{QStringLiteral("%1%2@varnel.test").arg(prefix).arg(accounts_), QStringLiteral("%1-password").arg(prefix),
            QStringLiteral("uid-%1-%2").arg(prefix).arg(accounts_), QString::number(3000 + accounts_)};
  server_->addUser(a.email.toStdString(), a.password.toStdString(), a.uid.toStdString(), a.userId.toStdString());
  if (!signIn(a.email, a.password)) return {};
  return a;
}

// Hands the user and tokens straight to UserProvider without the login call that signIn() makes.
// The server learns of the token only when `accepted` is true.
void Backend::fakeSignIn(const QString& uid, const QString& email, const QString& token, const QString& refresh,
                         bool accepted) {
  UserEntity user;
  user.uid = uid;
  user.email = email;
  UserProvider::onLogin(user, AuthToken(token), RefreshToken(refresh));
  if (accepted) server_->setTokenState(token.toStdString(), devserver::TokenState::valid);
}

}  // namespace testing
