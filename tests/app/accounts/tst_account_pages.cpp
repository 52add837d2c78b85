// The sign-in, sign-up and password-reset pages driven as a user would, against the local backend:
// what the fields say when they are empty or malformed (and that nothing is sent then), what a
// refusal shows, and where each success leads.
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/remote/api_service/interceptors.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/login/views/account_page.h"
#include "app/modules/login/views/login_view.h"
#include "app/modules/reset_password/views/reset_password_view.h"
#include "app/modules/sign_up/controllers/sign_up_controller.h"
#include "app/modules/sign_up/views/sign_up_view.h"
#include "app/routes/app_pages.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/social_view.h"
#include "app/utils/app_navigation.h"
#include "devserver/src/server.h"
#include "platform/engine/widget_host.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/app_window.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"

using Toast = QPair<QString, int>;

namespace {

// Records whether the loading overlay is up when each reply of `path` arrives.
class LoaderWitness : public HttpInterceptor {
 public:
  // The end of the request path to watch; while it is empty nothing is recorded. Static, so that a
  // test can set it without holding the instance given to ApiClient.
  static inline QString path;
  // One entry per matching reply, so comparing with a one-element list also checks that just one
  // reply came.
  static inline QList<bool> seen;
  QCoro::Task<HttpResponse> onResponse(HttpResponse r) override {
    if (!path.isEmpty() && r.request.url.path().endsWith(path)) seen.append(Loader::isShowing());
    co_return r;
  }
};

}  // namespace

// One window, navigator and backend serve the whole run. init() returns them to a known state
// before each test, with the chat as the sole page, so tests can compare the complete navigation
// stack. Tests type and click in the real pages, then wait with QTRY_ macros for whatever depends
// on a reply.
class TestAccountPages : public testing::BackendTest {
  Q_OBJECT
  QWidget* window = nullptr;
  // Owned here, while engine::setCurrentHost gets the bare pointer; cleanupTestCase takes that
  // pointer back.
  std::unique_ptr<engine::WidgetHost> host;
  reactive::Navigator* nav = nullptr;
  // A reference to the backend's own list, so it shows new toasts as they come. The number beside
  // the text is the toast's kind: the tests expect 2 for refusals and 1 for a reset mail that was
  // sent.
  QList<Toast>& toasts = backend.toasts();
  // What the shell page was opened with, filled through the address given to usePagesWithStandIns;
  // invalid when there were no arguments.
  QVariant shellArguments;

  // The backend answers `path` with `body` (status 200, JSON) from now on.
  void replyWith(const std::string& path, const QByteArray& body) { backend.answer(path, body); }
  // Null when the current page is of another type, so it doubles as a check of which page is open.
  template <typename View>
  View* top() const {
    return qobject_cast<View*>(nav->currentWidget());
  }
  // Replaces the field's content, then sends one key at a time, so handlers of text changes run
  // after each character as they would for a user.
  static void type(AppTextField* field, const QString& text) {
    field->lineEdit()->clear();
    QTest::keyClicks(field->lineEdit(), text);
  }
  // A hidden label counts as no message, even if it still holds text.
  static QString shownError(AppTextField* field) {
    return testing::visibleIn(field->errorLabel()) ? field->errorLabel()->text() : QString();
  }
  // Opens the chat with a guest's thread, as the main screen has it, then the sign-in page on it.
  ChatController* guestChatWithThread() {
    // linksMoveBetweenThePagesAndKeepTheWayBack looks the controller up under this same tag.
    auto* chat = reactive::Deps::put(new ChatController, QStringLiteral("default"));
    chat->globalChatId.set(QStringLiteral("thread-42"));
    chat->tempSessionId.set(QStringLiteral("guest-session-7"));
    // A single message, which the sign-in test expects to find again in the shell's "chat_list".
    chat->messages.set({std::make_shared<MessageModel>(QString("thread-42"), MessageModel::newContentKey(),
                                                       MessageModel::newHeaderKey(), 0, MessageModel::kNoFeedback,
                                                       QString("an answer"), QString("a question"), UserType::user)});
    return chat;
  }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    window = new QWidget;
    window->resize(1000, 700);
    nav = new reactive::Navigator(0, window);
    auto* layout = new QVBoxLayout(window);
    // Without margins the pages are as wide as the window, which pagesFollowTheWindowWidth relies
    // on.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(nav);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    host = std::make_unique<engine::WidgetHost>(window, QStringList());
    engine::setCurrentHost(host.get());
  }
  void init() {
    backend.reset(testing::Backend::Client::none);
    LoaderWitness::path.clear();
    LoaderWitness::seen.clear();
    // A new client for each test, with LoaderWitness as an interceptor so that it sees the
    // replies.
    ApiClient::resetForTests();
    ApiClient::initialize({{"Accept", "application/json"}},
                          {std::make_shared<AuthInterceptor>(), std::make_shared<LoaderWitness>()});
    // The real pages, with stand-ins for the chat and the shell.
    testing::usePagesWithStandIns(&shellArguments);
    nav->offAllNamed(AppRoutes::chat);
  }
  // QTest calls this after a failed test too, so pages and overrides left by an early return don't
  // reach the next one.
  void cleanup() {
    nav->offAllNamed(AppRoutes::chat);
    backend.clear();
  }
  // The host pointer is withdrawn before the window goes. Deleting the window also deletes the
  // navigator, which is its child.
  void cleanupTestCase() {
    engine::setCurrentHost(nullptr);
    delete window;
    server->stop();
  }

  void pagesRepaintInTheThemesColours_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("sign-in") << AppRoutes::login;
    QTest::newRow("sign-up") << AppRoutes::signUp;
    QTest::newRow("password reset") << AppRoutes::resetPassword;
  }
  // The page stays open across both modes, so the colours can change just by its reaction to the
  // theme, not by being built again. The last pass leaves the light theme set.
  void pagesRepaintInTheThemesColours() {
    QFETCH(QString, route);
    nav->push(route);
    QWidget* page = nav->currentWidget();
    for (const bool dark : {true, false}) {
      themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
      const AppTheme& theme = dark ? AppThemes::darkTheme() : AppThemes::lightTheme();
      const QImage shot = page->grab().toImage();
      // A point near the corner lies outside the form and shows the plain background. rgb() leaves
      // transparency out of the comparison.
      QCOMPARE(shot.pixelColor(2, 2).rgb(), theme.pageBackground.rgb());
      QCOMPARE(page->findChild<QWidget*>()->palette().color(QPalette::WindowText), theme.textColor);
      QCOMPARE(page->findChild<AppTextField*>()->borderColor(), theme.fieldBorder);
      // Pages without the social buttons skip these checks.
      if (auto* social = page->findChild<SocialView*>()) {
        QCOMPARE(social->googleButton()->currentBackground(), theme.socialButton);
        QCOMPARE(social->separatorLabel()->palette().color(QPalette::WindowText), theme.socialButtonText);
      }
    }
  }

  // ---- sign-in ---------------------------------------------------------------------------------

  void chatLoginOpensTheSignInPageOnTheChat() {
    AppNavigation::openLogin();
    // The stack is listed from the bottom up: the chat stays beneath the sign-in page.
    QCOMPARE(nav->stack(), (QStringList{"/chat", "/login"}));
    QVERIFY(top<LoginView>());
    QVERIFY(toasts.isEmpty());
  }

  // An empty expected error means that the field must show no message.
  void badFieldsShowTheValidatorsAndSendNothing_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");
    const QString login = AppRoutes::login, signUp = AppRoutes::signUp;
    const QString noEmail = "Please enter an email address", badEmail = "Please enter a valid email address";
    const QString noPassword = "Please enter a password";
    QTest::newRow("sign-in, both empty") << login << ""
                                         << "" << noEmail << noPassword;
    // Spaces alone count as a missing address, not as a malformed one.
    QTest::newRow("sign-in, blank e-mail") << login << "   "
                                           << "x" << noEmail << "";
    // A domain without a dot is expected to be malformed. The one-letter password passes, since
    // sign-in asks just for some password.
    QTest::newRow("sign-in, malformed e-mail") << login << "demo@varnel"
                                               << "x" << badEmail << "";
    QTest::newRow("sign-in, no password") << login << "demo@varnel.test"
                                          << ""
                                          << "" << noPassword;
    QTest::newRow("sign-up, both empty") << signUp << ""
                                         << "" << noEmail << noPassword;
    // Seven characters are one short of the minimum, which applies to sign-up; the next row's
    // eight are enough, leaving the address as its one error.
    QTest::newRow("sign-up, seven characters") << signUp << "new@varnel.test"
                                               << "1234567"
                                               << ""
                                               << "Password must be at least 8 characters long";
    QTest::newRow("sign-up, malformed e-mail") << signUp << "new@@varnel.test"
                                               << "12345678" << badEmail << "";
  }
  void badFieldsShowTheValidatorsAndSendNothing() {
    QFETCH(QString, route);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);
    nav->push(route);
    AppTextField *emailField = nullptr, *passwordField = nullptr;
    // Stays null if the route opened neither page, and the check below then stops the test before
    // the fields are used.
    QAbstractButton* submit = nullptr;
    if (auto* view = top<LoginView>()) {
      emailField = view->emailField(), passwordField = view->passwordField(), submit = view->signInButton();
    } else if (auto* view = top<SignUpView>()) {
      emailField = view->emailField(), passwordField = view->passwordField(), submit = view->signUpButton();
    }
    QVERIFY(submit);
    type(emailField, email);
    type(passwordField, password);
    // Nothing is checked while typing.
    QCOMPARE(shownError(emailField), QString());
    // The validators answer within the click, so plain comparisons follow without waiting.
    QTest::mouseClick(submit, Qt::LeftButton);
    QCOMPARE(shownError(emailField), emailError);
    QCOMPARE(shownError(passwordField), passwordError);
    QCOMPARE(emailField->borderColor(), emailError.isEmpty() ? appTheme().fieldBorder : appTheme().fieldErrorBorder);
    // Gives a request sent by mistake time to reach the server; without the pause the count below
    // could be zero merely because it was read too early.
    QTest::qWait(50);
    QCOMPARE(sent("/app/signin") + sent("/app/signup"), std::size_t(0));
    QVERIFY(!Loader::isShowing());
    QCOMPARE(nav->currentRoute(), route);
  }

  // A message stays only while the value earns it: a password made long enough loses "at least
  // 8 characters" as it is typed, while a still-short one keeps it.
  void aFieldsMessageGoesOnceItsValuePasses() {
    nav->push(AppRoutes::signUp);
    auto* view = top<SignUpView>();
    type(view->emailField(), "new@varnel.test");
    // Three characters, too short, so the click brings up the message that the rest of the test
    // follows.
    type(view->passwordField(), "abc");
    QTest::mouseClick(view->signUpButton(), Qt::LeftButton);
    const QString tooShort = "Password must be at least 8 characters long";
    QCOMPARE(shownError(view->passwordField()), tooShort);
    // Keys are sent directly because type() would clear the field first. The password is now
    // "abcdefg", seven characters, and the message has to stay.
    QTest::keyClicks(view->passwordField()->lineEdit(), "defg");
    QCOMPARE(shownError(view->passwordField()), tooShort);
    // The eighth character meets the minimum: message and error border go without another click.
    QTest::keyClicks(view->passwordField()->lineEdit(), "h");
    QCOMPARE(view->meter()->label(), QString("Strong"));
    QCOMPARE(shownError(view->passwordField()), QString());
    QCOMPARE(view->passwordField()->borderColor(), appTheme().fieldBorder);
  }

  void wrongPasswordShowsTheServersMessage() {
    AppNavigation::openLogin();
    auto* view = top<LoginView>();
    type(view->emailField(), "demo@varnel.test");
    type(view->passwordField(), "not-the-password");
    // Return in the password field submits the form, just as the button does.
    QTest::keyClick(view->passwordField()->lineEdit(), Qt::Key_Return);
    // Comparing the whole list also rules out a second toast.
    QTRY_COMPARE(toasts, QList<Toast>{Toast("Invalid email or password", 2)});
    // Waited for separately, as the overlay may close after the toast appears.
    QTRY_VERIFY(!Loader::isShowing());
    QCOMPARE(nav->currentRoute(), AppRoutes::login);
    QVERIFY(!UserProvider::isLoggedIn());
    // The server's refusal goes to the toast and is not shown as an error of the field.
    QCOMPARE(shownError(view->passwordField()), QString());
  }

  // Follows a guest's thread through sign-in: it is handed to the account on the server and also
  // passed to the shell, so that the conversation can go on there.
  void signInReachesTheShellWithTheGuestsThread() {
    guestChatWithThread();
    AppNavigation::openLogin();
    auto* view = top<LoginView>();
    // Watches the hand-over request, which comes after the sign-in reply; an overlay closed too
    // early would be recorded as false.
    LoaderWitness::path = "assignSessionChatToUser";
    type(view->emailField(), "demo@varnel.test");
    type(view->passwordField(), "varnel-demo");
    QTest::mouseClick(view->signInButton(), Qt::LeftButton);
    // The shell replaces the whole stack, so no way back to the guest chat or the sign-in page
    // remains.
    QTRY_COMPARE(nav->stack(), QStringList{"/responsive-nav-bar"});
    const QVariantMap args = shellArguments.toMap();
    QCOMPARE(args.value("global_chat_id").toString(), QString("thread-42"));
    // value() gives an empty list if the variant holds another type, so the size also checks the
    // type that was passed.
    QCOMPARE(args.value("chat_list").value<QList<MessageModelPtr>>().size(), 1);
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(UserProvider::user()->email.value_or(""), QString("demo@varnel.test"));
    // The tokens went to their own cells.
    const auto reply = server->requestsTo("/assignSessionChatToUser").back();
    // The hand-over request shows which tokens are in use: the access token as a bearer header,
    // the refresh token in a header of its own.
    QCOMPARE(QString::fromStdString(reply.header("authorization")), "Bearer " + LocalStore::authToken()().value_or(""));
    QCOMPARE(QString::fromStdString(reply.header("x-refresh-token")), LocalStore::refreshToken()().value_or(""));
    // If one token had been stored in both cells, the two checks above would pass all the same;
    // this one would not.
    QVERIFY(LocalStore::authToken()() != LocalStore::refreshToken()());
    QCOMPARE(reply.form.at("sessionChatId"), std::string("thread-42"));
    QCOMPARE(reply.form.at("temp_sess_id"), std::string("guest-session-7"));
    // The overlay covered the whole sequence, the hand-over of the thread included.
    QCOMPARE(LoaderWitness::seen, QList<bool>{true});
  }

  void signInWithoutAGuestChatOpensTheShellWithoutArguments() {
    AppNavigation::openLogin();
    auto* view = top<LoginView>();
    type(view->emailField(), "demo@varnel.test");
    type(view->passwordField(), "varnel-demo");
    QTest::mouseClick(view->signInButton(), Qt::LeftButton);
    QTRY_COMPARE(nav->stack(), QStringList{"/responsive-nav-bar"});
    // An invalid variant means no arguments at all, which differs from an empty map.
    QVERIFY(!shellArguments.isValid());
    QCOMPARE(sent("/assignSessionChatToUser"), std::size_t(0));
  }

  // Each reply claims success but lacks something a session needs: an object as data, a non-empty
  // access token, or a uid that is text.
  void acceptedReplyThatIsNoSessionSaysLoginFailed_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("data not an object") << QByteArray(R"({"success":true,"data":"user"})");
    QTest::newRow("no data") << QByteArray(R"({"success":true})");
    QTest::newRow("no access token") << QByteArray(R"({"success":true,"data":{"uid":"u","email":"a@b.co"}})");
    QTest::newRow("empty access token") << QByteArray(R"({"success":true,"data":{"uid":"u","access_token":""}})");
    QTest::newRow("uid of another type") << QByteArray(R"({"success":true,"data":{"uid":5,"access_token":"t"}})");
  }
  void acceptedReplyThatIsNoSessionSaysLoginFailed() {
    QFETCH(QByteArray, reply);
    // Overrides just the reply; the credentials typed below are right, so the failure can come
    // from nothing else.
    replyWith("/app/signin", reply);
    AppNavigation::openLogin();
    auto* view = top<LoginView>();
    type(view->emailField(), "demo@varnel.test");
    type(view->passwordField(), "varnel-demo");
    QTest::mouseClick(view->signInButton(), Qt::LeftButton);
    QTRY_COMPARE(toasts, QList<Toast>{Toast("Login failed", 2)});
    QTRY_VERIFY(!Loader::isShowing());
    QCOMPARE(nav->currentRoute(), AppRoutes::login);
    QVERIFY(!UserProvider::isLoggedIn());
    // Nothing may be stored by halves. The row with the numeric uid does carry a token, and it
    // must not be kept either.
    QVERIFY(!LocalStore::user()());
    QVERIFY(!LocalStore::authToken()());
  }

  void passwordEyeShowsAndHidesTheText() {
    AppNavigation::openLogin();
    auto* view = top<LoginView>();
    QVERIFY(view->passwordField()->obscureText());
    // Found by object name, which the field must therefore keep.
    auto* eye = view->passwordField()->findChild<QAbstractButton*>("passwordVisibility");
    QVERIFY(eye);
    QTest::mouseClick(eye, Qt::LeftButton);
    QVERIFY(!view->passwordField()->obscureText());
    QTest::mouseClick(eye, Qt::LeftButton);
    QVERIFY(view->passwordField()->obscureText());
  }

  // However the guest moves between the account pages, the chat stays under them with its
  // thread, and the back arrow leads to it.
  void linksMoveBetweenThePagesAndKeepTheWayBack() {
    ChatController* chat = guestChatWithThread();
    AppNavigation::openLogin();
    QVERIFY(top<LoginView>()->page()->appBar()->showsBack());
    // The signal is emitted directly, which spares the test from finding the link's position
    // within the label's text.
    emit top<LoginView>()->forgotPasswordLink()->linkActivated("forgot");
    // The reset page goes on top of the sign-in page, and its own link leads back to that page
    // instead of opening a second one.
    QCOMPARE(nav->stack(), (QStringList{"/chat", "/login", "/reset-password"}));
    emit top<ResetPasswordView>()->loginLink()->linkActivated("login");
    QCOMPARE(nav->stack(), (QStringList{"/chat", "/login"}));
    QVERIFY(top<LoginView>()->page()->appBar()->showsBack());
    emit top<LoginView>()->signUpLink()->linkActivated("sign-up");
    // Sign-up takes the place of sign-in, and the reverse below, so going to and fro doesn't make
    // the stack grow.
    QCOMPARE(nav->stack(), (QStringList{"/chat", "/sign-up"}));
    QVERIFY(top<SignUpView>()->page()->appBar()->showsBack());
    emit top<SignUpView>()->loginLink()->linkActivated("login");
    QCOMPARE(nav->stack(), (QStringList{"/chat", "/login"}));
    QTest::mouseClick(top<LoginView>()->page()->appBar()->backButton(), Qt::LeftButton);
    QCOMPARE(nav->stack(), QStringList{"/chat"});
    // The same pointer proves that the controller was kept and not rebuilt with equal content.
    QCOMPARE(reactive::Deps::find<ChatController>(QStringLiteral("default")), chat);
    QCOMPARE(chat->messages().size(), 1);
    QCOMPARE(chat->globalChatId(), QString("thread-42"));
  }

  // The form is 400 wide in all three rows: it fills the phone's width and is centred on the
  // others, at x = (800 - 400) / 2 = 200 for the tablet and 450 for the desktop.
  void pagesFollowTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("formWidth");
    QTest::newRow("phone") << 400 << 400;
    QTest::newRow("tablet") << 800 << 400;
    QTest::newRow("desktop") << 1300 << 400;
  }
  void pagesFollowTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(int, formWidth);
    window->resize(width, 700);
    AppNavigation::openLogin();
    auto* view = top<LoginView>();
    // The new size reaches the page through the layout, so it is waited for.
    QTRY_COMPARE(view->width(), width);
    auto* form = view->findChild<QWidget*>("accountForm");
    QTRY_COMPARE(form->width(), formWidth);
    // Centred from 600 up.
    if (width >= 600) QCOMPARE(form->mapTo(view, QPoint(0, 0)).x(), (width - formWidth) / 2);
    // Back to the size from initTestCase for the tests that follow.
    window->resize(1000, 700);
  }

  // ---- sign-up ---------------------------------------------------------------------------------

  void signUpWithANewAddressOpensTheShell() {
    guestChatWithThread();
    nav->push(AppRoutes::signUp);
    auto* view = top<SignUpView>();
    type(view->emailField(), "fresh.user@varnel.test");
    type(view->passwordField(), "fresh-password");
    QTest::mouseClick(view->signUpButton(), Qt::LeftButton);
    QTRY_COMPARE(nav->stack(), QStringList{"/responsive-nav-bar"});
    // Unlike sign-in, sign-up opens the shell without the guest's thread, although the thread is
    // still handed to the new account, as the request count below shows.
    QVERIFY(!shellArguments.isValid());
    QVERIFY(UserProvider::isLoggedIn());
    QCOMPARE(UserProvider::user()->isNewUser, std::optional<bool>(true));
    QCOMPARE(sent("/assignSessionChatToUser"), std::size_t(1));
  }

  void signUpWithATakenAddressShowsTheServersMessage() {
    nav->push(AppRoutes::signUp);
    auto* view = top<SignUpView>();
    type(view->emailField(), "demo@varnel.test");
    // Long enough for the validator, so the request is sent and the refusal comes from the server.
    type(view->passwordField(), "whatever-long");
    QTest::keyClick(view->passwordField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(toasts, QList<Toast>{Toast("An account with this email already exists", 2)});
    QTRY_VERIFY(!Loader::isShowing());
    QCOMPARE(nav->currentRoute(), AppRoutes::signUp);
    QVERIFY(!UserProvider::isLoggedIn());
  }

  // "lit" has one digit per bar, from the left, with 1 for a lit bar. Bars and label have
  // different steps: the second bar lights at four characters and the third at nine, while the
  // label turns to Medium at five and Strong at eight.
  void strengthMeterReadsThePassword_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("lit");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty") << ""
                           << "000"
                           << "Weak";
    QTest::newRow("only spaces") << "        "
                                 << "000"
                                 << "Weak";
    QTest::newRow("three letters") << "abc"
                                   << "100"
                                   << "Weak";
    // Seven characters as typed would read Medium; Weak shows that the leading spaces are not
    // counted and four remain.
    QTest::newRow("spaces then four letters") << "   abcd"
                                              << "110"
                                              << "Weak";
    QTest::newRow("five") << "abcde"
                          << "110"
                          << "Medium";
    QTest::newRow("seven") << "abcdefg"
                           << "110"
                           << "Medium";
    QTest::newRow("eight") << "abcdefgh"
                           << "110"
                           << "Strong";
    QTest::newRow("nine") << "abcdefghi"
                          << "111"
                          << "Strong";
    // Ten characters as typed but eight without the outer spaces, so the third bar stays dark.
    QTest::newRow("nine with outer spaces") << " abcdefgh "
                                            << "110"
                                            << "Strong";
  }
  void strengthMeterReadsThePassword() {
    QFETCH(QString, password);
    QFETCH(QString, lit);
    QFETCH(QString, label);
    nav->push(AppRoutes::signUp);
    auto* view = top<SignUpView>();
    type(view->passwordField(), password);
    QCOMPARE(view->meter()->label(), label);
    // The expected colours come from the same helper that is under test, so this loop checks which
    // bars are lit; the two fixed values below pin the colours themselves.
    for (int i = 0; i < 3; ++i) QCOMPARE(view->meter()->barColor(i), PasswordStrength::barColor(i, lit.at(i) == '1'));
    QCOMPARE(PasswordStrength::barColor(2, true), QColor::fromRgba(0xFF4CAF50u));
    QCOMPARE(PasswordStrength::barColor(0, false), QColor::fromRgba(0xFFF5F5F5u));
  }

  // ---- password reset --------------------------------------------------------------------------

  void resetAsksForAValidAddress() {
    nav->push(AppRoutes::resetPassword);
    auto* view = top<ResetPasswordView>();
    type(view->emailField(), "not an address");
    QTest::mouseClick(view->button(), Qt::LeftButton);
    QCOMPARE(shownError(view->emailField()), QString("Please enter a valid email address"));
    // Time for a stray request to arrive before the count is read.
    QTest::qWait(50);
    QCOMPARE(sent("/app/forgot-password"), std::size_t(0));
  }

  void resetSentShowsTheObscuredAddressAndSendsAgain() {
    nav->push(AppRoutes::resetPassword);
    auto* view = top<ResetPasswordView>();
    QCOMPARE(view->titleLabel()->text(), QString("Reset Your Password"));
    type(view->emailField(), "demo@varnel.test");
    QTest::keyClick(view->emailField()->lineEdit(), Qt::Key_Return);
    QTRY_COMPARE(view->titleLabel()->text(), QString("Check Your Email"));
    // The address is shown partly hidden: "demo" keeps its first two letters and becomes "dexx",
    // while the domain stays readable.
    QCOMPARE(view->textLabel()->text(), QString("Please check the email address\ndexx@varnel.test\nfor instructions "
                                                "to reset your password."));
    QCOMPARE(view->button()->label(), QString("Send Again"));
    // The field's accessor becomes null once the form has given way to the confirmation.
    QTRY_VERIFY(!view->emailField());
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().second, 1);
    // The second click waits until the first request's overlay is gone.
    QTRY_VERIFY(!Loader::isShowing());
    QTest::mouseClick(view->button(), Qt::LeftButton);
    // The count includes the first request, so two means that the button sent one more.
    QTRY_COMPARE(sent("/app/forgot-password"), std::size_t(2));
    // No field is left to read from, so the page must have remembered the address for the second
    // request.
    QCOMPARE(server->requestsTo("/app/forgot-password").back().form.at("email"),
             server->requestsTo("/app/forgot-password").front().form.at("email"));
  }

  // The text "true" is not the boolean true: its toast is still of kind 1, but the page must not
  // move on to the confirmation. A plain false gives kind 2.
  void resetWithAStatusThatIsNotTrueStaysOnTheForm_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::newRow("status as text") << QByteArray(R"({"status":"true","message":"Sent"})") << 1;
    QTest::newRow("refused") << QByteArray(R"({"status":false,"message":"No account found"})") << 2;
  }
  void resetWithAStatusThatIsNotTrueStaysOnTheForm() {
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    replyWith("/app/forgot-password", reply);
    nav->push(AppRoutes::resetPassword);
    auto* view = top<ResetPasswordView>();
    type(view->emailField(), "demo@varnel.test");
    QTest::mouseClick(view->button(), Qt::LeftButton);
    QTRY_COMPARE(toasts.size(), 1);
    QCOMPARE(toasts.first().second, kind);
    QTRY_VERIFY(!Loader::isShowing());
    // Title and field together show that the form is still there for another try.
    QCOMPARE(view->titleLabel()->text(), QString("Reset Your Password"));
    QVERIFY(view->emailField());
  }
};

// Creates the QApplication that widgets need and runs the private slots as tests. The moc output
// is included below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestAccountPages)
#include "tst_account_pages.moc"
