// The account-deletion page: its checks in order, the confirmation, and what "Yes" does: the
// page closes at once, the user learns that no deletion took place, and the sign-out follows.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/settings/account_deletion/bindings/delete_account_binding.h"
#include "app/modules/settings/account_deletion/controllers/delete_account_controller.h"
#include "app/modules/settings/account_deletion/views/delete_account_view.h"
#include "app/ui/components/app_button.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/app_window.h"
#include "tests/support/backend.h"
#include "tests/support/theme_check.h"

using Toast = QPair<QString, int>;

namespace {
constexpr int kSuccess = 1, kInfo = 3;
}

// Each test starts on a new Navigator with /settings below /account-deletion, so a page that
// closes shows up as a change of the current route. Qt Test runs init() and cleanup() around every
// test function and every data row, so nothing typed or chosen in one row reaches the next.
class TestAccountDeletion : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<reactive::Navigator> nav;
  // A reference to the list the base class owns, so clearing it here empties the fixture's own
  // list. The base is constructed first, which makes binding to its member valid at this point.
  QList<Toast>& toasts = backend.toasts();

  // The cast gives null as soon as another page is on top, so a test may use page() only while the
  // deletion page is current.
  DeleteAccountView* page() const { return qobject_cast<DeleteAccountView*>(nav->currentWidget()); }
  // A failed QVERIFY returns from this helper alone: the failure is recorded, but the calling test
  // runs on. The button is found by its label, so renaming "Yes" or "No" in the dialog means that
  // nothing is clicked here.
  void pressYesOrNo(bool yes) {
    QVERIFY(page()->confirmation());
    const auto buttons = page()->confirmation()->findChildren<AppButton*>();
    for (AppButton* b : buttons)
      if (b->label() == (yes ? "Yes" : "No")) b->click();
  }

 private slots:
  // When initTestCase() fails, Qt Test runs none of the test functions, so the rest can rely on a
  // started server.
  void initTestCase() { QVERIFY(backend.start()); }
  void init() {
    backend.reset();
    // The routes have to be in place before the pushes below, which refer to them by name.
    reactive::RouteTable::set({
        testing::labelPage("/chat", "chat"),
        testing::labelPage("/settings", "settings"),
        {"/account-deletion",
         [](const reactive::RouteSettings&) -> QWidget* {
           return new DeleteAccountView(reactive::Deps::find<DeleteAccountController>());
         },
         DeleteAccountBinding,
         {}},
    });
    nav = std::make_unique<reactive::Navigator>();
    nav->resize(1000, 800);
    nav->push("/settings");
    nav->push("/account-deletion");
    nav->show();
    nav->activateWindow();
    // A widget reports hasFocus() only in the active window, so the focus checks would fail if the
    // test went on before activation.
    QVERIFY(QTest::qWaitForWindowActive(nav.get()));
  }
  void cleanup() {
    // Dialogs left open are closed one by one until none remains, before the navigator under them
    // is destroyed.
    while (AppDialogs::closeTopDialog()) {
    }
    nav.reset();
    backend.clear();
  }

  void aThemeSwitchRecoloursThePage() {
    // Starting in light makes the first pass of the loop, which applies dark, a real change on a
    // page that already exists. The second pass checks the way back.
    testing::applyTheme(false);
    QWidget* body = page()->findChild<QWidget*>("deleteBody");
    QWidget* card = page()->findChild<QWidget*>("deleteCard");
    QLabel* heading = nullptr;
    for (auto* l : body->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("Want to Delete Account?")) heading = l;
    QVERIFY(body && card && heading);
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      // The sample points lie just inside the corner of each widget, 4 and 10 pixels in, and are
      // mapped to page coordinates because the pixel is read from the page.
      QCOMPARE(testing::pixelOf(page(), body->mapTo(page(), QPoint(4, 4))), t.pageBackground.rgb());
      QCOMPARE(testing::pixelOf(page(), card->mapTo(page(), QPoint(10, 10))), t.surface.rgb());
      QCOMPARE(heading->palette().color(QPalette::WindowText), t.textColor);
    }
  }

  void checksRunInOrder_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<int>("reason");  // -1: none chosen
    QTest::addColumn<QString>("reasonText");
    QTest::addColumn<QString>("message");  // empty: the confirmation opens
    QTest::addColumn<QString>("focus");    // "email", "reason" or ""
    QTest::newRow("nothing filled in") << "" << -1 << ""
                                       << "Please enter your email address"
                                       << "email";
    // The message expected here belongs to the next check, which shows that one space counts as a
    // filled-in address. No field is named for the focus.
    QTest::newRow("a single space passes the e-mail check") << " " << -1 << ""
                                                            << "Please select an option"
                                                            << "";
    QTest::newRow("other reason without text") << "a@b.c" << 3 << ""
                                               << "Please enter your reason"
                                               << "reason";
    QTest::newRow("other reason with text") << "a@b.c" << 3 << "moving on"
                                            << ""
                                            << "";
    // The address is free text and the row still expects the confirmation, so this page must not
    // start to check the form of the address without this row changing.
    QTest::newRow("a listed reason") << "not even an address" << 0 << ""
                                     << ""
                                     << "";
  }

  void checksRunInOrder() {
    QFETCH(QString, email);
    QFETCH(int, reason);
    QFETCH(QString, reasonText);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QTest::keyClicks(page()->emailField(), email);
    // The guard keeps -1 away from at(), which needs a valid index.
    if (reason >= 0) page()->reasonRadios().at(reason)->click();
    // Only the option at index 3 shows the text field. isVisibleTo() asks about the field relative
    // to the page, whatever the state of the window.
    QCOMPARE(page()->reasonField()->isVisibleTo(page()), reason == 3);
    if (!reasonText.isEmpty()) QTest::keyClicks(page()->reasonField(), reasonText);
    page()->deleteButton()->click();
    if (message.isEmpty()) {
      QVERIFY(toasts.isEmpty());
      QVERIFY(page()->confirmation());
      return;
    }
    // Comparing the whole list also proves that the later checks stayed silent: with nothing
    // filled in, only the e-mail message may appear.
    QCOMPARE(toasts, QList<Toast>{Toast(message, kInfo)});
    QVERIFY(!page()->confirmation());
    // The focus may arrive only after events have run, hence the waiting form. Rows with an empty
    // focus column check nothing about it.
    if (focus == "email") QTRY_VERIFY(page()->emailField()->hasFocus());
    if (focus == "reason") QTRY_VERIFY(page()->reasonField()->hasFocus());
  }

  void otherReasonKeepsItsTextWhileHidden() {
    page()->reasonRadios().at(3)->click();
    QTest::keyClicks(page()->reasonField(), "too many mails");
    // Choosing another reason hides the field; the text must survive this and be there again when
    // index 3 returns.
    page()->reasonRadios().at(1)->click();
    QVERIFY(!page()->reasonField()->isVisibleTo(page()));
    QVERIFY(page()->reasonRadios().at(1)->isChecked());
    QVERIFY(!page()->reasonRadios().at(3)->isChecked());
    page()->reasonRadios().at(3)->click();
    QCOMPARE(page()->reasonField()->toPlainText(), QString("too many mails"));
  }

  void noKeepsThePageAsItWas() {
    QTest::keyClicks(page()->emailField(), "ana@example.com");
    page()->reasonRadios().at(2)->click();
    page()->deleteButton()->click();
    pressYesOrNo(false);
    QTRY_VERIFY(!page()->confirmation());
    QCOMPARE(nav->currentRoute(), QString("/account-deletion"));
    QCOMPARE(page()->emailField()->text(), QString("ana@example.com"));
    QVERIFY(page()->reasonRadios().at(2)->isChecked());
    // "No" must not reach the backend at all, so the request log is checked as well as the page.
    QVERIFY(server->requestsTo("/app/signout").empty());
  }

  void yesSaysNothingWasDeletedAndSignsOut() {
    // The demo account, signed in through the backend.
    QVERIFY(backend.signInDemo());
    devserver::ReplyOverride slow;  // the real sign-out, a little late
    // The 300 ms delay opens a gap in which the test can look at the state between the press and
    // the reply. Without it the checks right after the press could race with the answer.
    slow.delayMs = 300;
    slow.body = R"({"success":true,"message":"Signed out"})";
    server->overrideReply("/app/signout", slow);
    // Drops whatever signing in may have shown, so the counts below start at zero.
    toasts.clear();
    QTest::keyClicks(page()->emailField(), "demo@varnel.test");
    page()->reasonRadios().at(0)->click();
    page()->deleteButton()->click();
    pressYesOrNo(true);
    // The page leaves at once, before the sign-out has answered, and claims no deletion.
    QCOMPARE(nav->currentRoute(), QString("/settings"));
    QCOMPARE(toasts, QList<Toast>{Toast(DeleteAccountController::notSentMessage(), kInfo)});
    // Still signed in here, because the local session must end only once the reply has come.
    QVERIFY(UserProvider::isLoggedIn());
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts.last(), Toast("Logged Out Successfully", kSuccess));
    QVERIFY(!UserProvider::isLoggedIn());
    // The whole stack is compared: after the sign-out only the chat is left, so going back cannot
    // lead to the settings of the former user.
    QCOMPARE(nav->stack(), QStringList{"/chat"});
    // The controller registered for the route must be gone together with the page.
    QVERIFY(!reactive::Deps::isRegistered<DeleteAccountController>());
  }

  void failedSignOutLeavesTheUserSignedIn() {
    UserEntity user;
    user.email = "ana@example.com";
    // The session is set locally, without a sign-in at the backend, since the reply to the
    // sign-out is fixed to a 503 anyway.
    UserProvider::onLogin(user, AuthToken("t"), RefreshToken("r"));
    devserver::ReplyOverride down;
    down.status = 503;
    down.body = R"({"success":false,"message":"down"})";
    server->overrideReply("/app/signout", down);
    toasts.clear();
    QTest::keyClicks(page()->emailField(), "ana@example.com");
    page()->reasonRadios().at(0)->click();
    page()->deleteButton()->click();
    pressYesOrNo(true);
    QTRY_COMPARE(toasts.size(), 2);
    QCOMPARE(toasts.last(), Toast("Unable to logout at the moment", kInfo));
    QVERIFY(UserProvider::isLoggedIn());
    // The page closes although the sign-out failed; only the session stays as it was.
    QCOMPARE(nav->currentRoute(), QString("/settings"));
  }
};

// Supplies main() with a QApplication, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestAccountDeletion)
#include "tst_account_deletion.moc"
