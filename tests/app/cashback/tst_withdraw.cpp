// The cashback withdrawal: the balances, the form checks, the two-step payout with its one-time
// code (against devserver, and the replies it does not give through overrides), and the withdraw
// page: its stages, the loading overlay, the focus and the paged payouts table.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "app/data/config/app_logger.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"
#include "app/modules/history_and_payout/widgets/cashback_widgets.h"
#include "app/modules/withdraw/bindings/withdraw_binding.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/modules/withdraw/views/withdraw_view.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/form/payment_textfield.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/app_window.h"
#include "tests/support/backend.h"
#include "tests/support/theme_check.h"

using Field = WithdrawController::Field;
Q_DECLARE_METATYPE(std::optional<WithdrawController::Field>)

namespace {
const QString kWithdrawPath = QStringLiteral("/app/withdrawMoney");
// Asking for the code and submitting it both go to this path, so an override queued here answers
// whichever of the two calls comes next.
const QString kPayoutPath = QStringLiteral("/app/request-payout");

// A record counts only if its level is the same and its message contains the text. Tests use the
// negative result too, to show that no error was logged.
bool logged(LogLevel level, const QString& text) {
  for (const LogRecord& r : AppLog::instance().records())
    if (r.level == level && r.message.contains(text)) return true;
  return false;
}

// payouts(3) gives the amounts 10, 11 and 12 and the ids T1 to T3, all with the same date and
// state. Tests overwrite single fields where they need other content.
QList<AppCashbackWithdrawal> payouts(int n) {
  QList<AppCashbackWithdrawal> out;
  for (int i = 0; i < n; ++i) {
    AppCashbackWithdrawal w;
    w.date = QStringLiteral("2025-03-05");
    w.amount = QString::number(10 + i);
    w.transactionId = QStringLiteral("T") + QString::number(i + 1);
    w.statusName = QStringLiteral("Completed");
    out << w;
  }
  return out;
}
}  // namespace

// Most tests open the real page through a navigator, so the page and its controllers come from the
// route's binding and tests reach the controllers through Deps. Toasts and focus requests are
// collected in lists that are compared as a whole, so an extra entry fails a test as well as a
// missing one.
class TestWithdraw : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<reactive::Navigator> nav;
  // This is a reference to the backend's own list, not a copy, so toasts shown while a test runs
  // turn up here.
  QStringList& toasts = backend.toastTexts();
  QList<Field> focus;

  // By default the override serves one request and later ones reach the devserver. The QVERIFY
  // leaves only this helper: on failure the test is marked as failed, but its body goes on.
  void serve(const QString& path, const QString& body, int times = 1) {
    QVERIFY(backend.answer(path.toStdString(), body.toUtf8(), 200, times));
  }
  // A controller of the page's binding, created (and loading) as the page's first look-up does.
  WithdrawController* openController() {
    nav->push(QStringLiteral("/withdraw"));
    auto* c = reactive::Deps::find<WithdrawController>();
    // The connection is made after the page was pushed, so the list holds the focus requests made
    // from here on.
    connect(c, &WithdrawController::focusRequested, this, [this](Field f) { focus << f; });
    // The first load of the demo account's balances has ended.
    if (!QTest::qWaitFor([c] { return !c->isLoading() && !c->pendingCashback().isEmpty(); }))
      qWarning("the balances did not load");
    return c;
  }
  // The cast gives null when another page is on top, for example after a finished payout has left
  // for the shell, so tests use page() only while the withdraw page is current.
  WithdrawView* page() const { return qobject_cast<WithdrawView*>(nav->currentWidget()); }
  // The texts are set on the controller directly. Tests that are about typing use the fields of
  // the page instead.
  void fill(WithdrawController* c, const QString& amount, const QString& receiver) {
    c->amountController.set(amount);
    c->receiverController.set(receiver);
  }

 private slots:
  void initTestCase() { QVERIFY(backend.start()); }
  void init() {
    backend.reset();
    focus.clear();
    AppLog::instance().clear();
    QVERIFY(backend.signInDemo());
    // The table has to be in place before the first push. The shell is a simple label page, there
    // so that a finished payout has a route to go to.
    reactive::RouteTable::set({
        testing::labelPage(AppRoutes::responsiveNavBar, "shell"),
        {"/withdraw",
         [](const reactive::RouteSettings&) -> QWidget* {
           // The page gets plain pointers to both controllers, and WithdrawBinding belongs to the
           // same route to provide them.
           return new WithdrawView(reactive::Deps::find<WithdrawController>(),
                                   reactive::Deps::find<HistoryAndPayoutController>());
         },
         WithdrawBinding,
         {}},
    });
    nav = std::make_unique<reactive::Navigator>();
    nav->resize(1000, 800);
    // The shell lies below the withdraw page in every test, which the depth check of the whole
    // payout depends on.
    nav->push(AppRoutes::responsiveNavBar);
    nav->show();
    QVERIFY(QTest::qWaitForWindowExposed(nav.get()));
  }
  void cleanup() {
    Loader::dismiss();
    // The pages hold plain pointers to controllers kept in Deps, so the navigator and its pages
    // are destroyed first and Deps is emptied afterwards.
    nav.reset();
    reactive::Deps::reset();
    UserProvider::onLogout();
    backend.clear();
  }

  // --- the form checks ---

  void formChecksRunInOrder_data() {
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("message");  // "" passes
    QTest::addColumn<int>("focusField");   // -1 none
    // The fields travel as ints so that -1 can stand for no focus request.
    const int amount = int(Field::amount), receiver = int(Field::receiver);
    const QString minimum = "The minimum withdrawal amount is $10", missing = "Please enter a valid paypal id",
                  invalid = "Please Enter a Valid Email Address";
    QTest::newRow("empty amount") << ""
                                  << "a@b.com" << minimum << amount;
    QTest::newRow("9") << "9"
                       << "a@b.com" << minimum << amount;
    // 12.5 is above the minimum and still gets the minimum message, because only whole amounts
    // pass.
    QTest::newRow("a fraction") << "12.5"
                                << "a@b.com" << minimum << amount;
    QTest::newRow("letters") << "ten"
                             << "a@b.com" << minimum << amount;
    QTest::newRow("10 and .com") << "10"
                                 << "john.doe@pay.com"
                                 << "" << -1;
    // With 21 digits the number is larger than the 64-bit maximum of about 1.8e19. It has to pass,
    // so the check must not depend on the amount fitting an integer type.
    QTest::newRow("a huge whole number") << "123456789012345678901"
                                         << "a@b.in"
                                         << "" << -1;
    // An empty receiver has a message of its own; a filled one that is no address gets the other
    // text.
    QTest::newRow("empty receiver") << "10"
                                    << "" << missing << receiver;
    QTest::newRow("no @") << "10"
                          << "paypal-id-123" << invalid << receiver;
    // Any address the client's e-mail check takes is a PayPal receiver, whatever its domain.
    QTest::newRow(".org") << "10"
                          << "pat@charity.org"
                          << "" << -1;
    QTest::newRow(".net") << "10"
                          << "pat@mail.net"
                          << "" << -1;
    QTest::newRow(".de") << "10"
                         << "pat@post.de"
                         << "" << -1;
    QTest::newRow("capitals") << "10"
                              << "Pat.Doe@Pay.COM"
                              << "" << -1;
    QTest::newRow("the demo account") << "10"
                                      << "demo@varnel.test"
                                      << "" << -1;
    QTest::newRow(".co.uk") << "10"
                            << "pat@shop.co.uk"
                            << "" << -1;
    QTest::newRow("no domain ending") << "10"
                                      << "pat@localhost" << invalid << receiver;
    QTest::newRow("two @") << "10"
                           << "a@b@c.com" << invalid << receiver;
    QTest::newRow("two dots") << "10"
                              << "a..b@c.com" << invalid << receiver;
    QTest::newRow("a blank inside") << "10"
                                    << "pat doe@pay.com" << invalid << receiver;
    // Blanks at either end of the address are refused and not trimmed, unlike those around the
    // one-time code, which are removed before it is sent.
    QTest::newRow("a leading blank") << "10"
                                     << " a@b.com" << invalid << receiver;
    QTest::newRow("a trailing blank") << "10"
                                      << "a@b.com " << invalid << receiver;
    // In many regular expression dialects $ also matches before a final line break, so a pattern
    // ending in $ could let this address through. The row pins that it is refused.
    QTest::newRow("a line break at the end") << "10"
                                             << "a@b.com\n"
                                             << invalid << receiver;
  }
  void formChecksRunInOrder() {
    QFETCH(QString, amount);
    QFETCH(QString, receiver);
    QFETCH(QString, message);
    QFETCH(int, focusField);
    // This controller stands alone, without page or binding, so only the checks themselves can
    // produce the toast and the focus request.
    WithdrawController c;
    connect(&c, &WithdrawController::focusRequested, this, [this](Field f) { focus << f; });
    fill(&c, amount, receiver);
    // The loader is put up first so that a failed check has something to take down. When the form
    // passes, cleanup() dismisses it.
    Loader::show();
    QCOMPARE(c.validateForm(), message.isEmpty());
    QCOMPARE(toasts, message.isEmpty() ? QList<QString>() : QList<QString>{message});
    if (focusField >= 0) {
      // Exactly one request is expected: the first check that fails ends the validation.
      QCOMPARE(focus, QList<Field>{Field(focusField)});
      QVERIFY(!Loader::isShowing());
    } else {
      QVERIFY(focus.isEmpty());
    }
  }

  // --- the balances ---

  void theBalancesLoadWhenThePageOpens() {
    auto* c = openController();
    QCOMPARE(c->pendingCashback(), QString("47"));
    QCOMPARE(c->availableCashback(), QString("99"));
    QCOMPARE(c->allTimeCashback(), QString("304"));
    // The page shows the pending and the available balance, in this order. The all-time balance is
    // held by the controller but is not among these texts.
    QCOMPARE(page()->balanceTexts(), QStringList({"$47", "$99"}));
    QVERIFY(page()->isShowingContent());
    QVERIFY(!page()->showsOtpSection());
  }

  void balanceReplies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("balances");  // pending, available, all time
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("error");
    // These are the demo balances that opening the page has loaded. Refused or unreadable replies
    // must leave them untouched.
    const QStringList before = {"47", "99", "304"};
    // An accepted reply without values is different from a failed one: it overwrites the balances
    // with "0".
    QTest::newRow("an empty response") << R"({"status": true, "response": {}})" << QStringList{"0", "0", "0"} << ""
                                       << false;
    QTest::newRow("a fraction fails the reply")
        << R"({"status": true, "response": {"pending_cashback_value": 1.5}})" << before << "" << true;
    // A refusal is an ordinary answer. It shows its message and logs no error, whereas the
    // undecodable replies log an error and show no toast.
    QTest::newRow("a refusal shows its message")
        << R"({"status": false, "message": "Not now"})" << before << "Not now" << false;
    QTest::newRow("a status that is no boolean") << R"({"status": "true"})" << before << "" << true;
    QTest::newRow("no JSON") << "down" << before << "" << true;
  }
  void balanceReplies() {
    QFETCH(QString, body);
    QFETCH(QStringList, balances);
    QFETCH(QString, toast);
    QFETCH(bool, error);
    auto* c = openController();
    // The override is queued after the page has opened. Queued earlier, it would be used up by the
    // page's own first load.
    serve(kWithdrawPath, body);
    testing::runTask(c->getWithdrawData());
    QCOMPARE(QStringList({c->pendingCashback(), c->availableCashback(), c->allTimeCashback()}), balances);
    QCOMPARE(toasts, toast.isEmpty() ? QList<QString>() : QList<QString>{toast});
    QCOMPARE(logged(LogLevel::error, "error while getting withdraw status"), error);
    QVERIFY(!c->isLoading());
  }

  void aRenewedTokenIsStoredAndTheLoadRepeated() {
    auto* c = openController();
    // The pending value 1 differs from the demo account's 47 and from the fresh account's 0, so
    // the final balance tells which reply was used.
    serve(kWithdrawPath,
          R"({"status": true, "access_token": "renewed-token", "response": {"pending_cashback_value": 1}})");
    // The renewed token is a session of its own at devserver: a fresh account's balances.
    server->setTokenState("renewed-token", devserver::TokenState::valid);
    server->clearRequests();
    testing::runTask(c->getWithdrawData());
    // One request brought the new token and the second repeated the load with it.
    QCOMPARE(server->requestsTo(kWithdrawPath.toStdString()).size(), size_t(2));
    QCOMPARE(LocalStore::authToken()().value_or(QString()), QString("renewed-token"));
    // The repeated load sets the balances, not the first reply.
    QCOMPARE(c->pendingCashback(), QString("0"));
    QCOMPARE(c->availableCashback(), QString("10"));
  }

  void endlessRenewalsStop() {
    auto* c = openController();
    // With -1 the override stays in place, so each repeated request is answered with yet another
    // renewal and only the controller's limit ends the load.
    serve(kWithdrawPath, R"({"status": true, "access_token": "again", "response": {}})", -1);
    server->clearRequests();
    testing::runTask(c->getWithdrawData());
    // The first request comes on top of the renewals: a limit of 3 would give 4 requests.
    QCOMPARE(server->requestsTo(kWithdrawPath.toStdString()).size(), size_t(WithdrawController::kMaxTokenRenewals + 1));
    QVERIFY(!c->isLoading());
  }

  // --- the payout ---

  void aWholePayoutThroughThePage() {
    openController();
    auto* c = reactive::Deps::find<WithdrawController>();
    // The keys go into the fields of the page, so this also covers the way from the typed text to
    // the controller.
    QTest::keyClicks(page()->amountField()->edit(), "12");
    QTest::keyClicks(page()->receiverField()->edit(), "me@pay.com");
    page()->submitButton()->click();
    QTRY_VERIFY(c->isOtpSent());
    QCOMPARE(toasts.last(), QString("Please Enter OTP received on your registered email"));
    QVERIFY(page()->showsOtpSection());
    QCOMPARE(focus.last(), Field::otp);
    // The first request has to be over, loader included, before the next submit begins.
    QTRY_VERIFY(!Loader::isShowing());

    // A wrong code keeps the code stage and the amount, so the user can try again without filling
    // in the form a second time.
    QTest::keyClicks(page()->otpField()->edit(), "000000");
    page()->submitButton()->click();
    QTRY_COMPARE(toasts.last(), QString("Invalid OTP"));
    QVERIFY(c->isOtpSent());
    QCOMPARE(page()->amountField()->text(), QString("12"));
    QTRY_VERIFY(!Loader::isShowing());

    const QString code = QString::fromStdString(server->payoutCode("demo@varnel.test"));
    // The blanks around the code must not make it invalid.
    page()->otpField()->edit()->setText(" " + code + " ");
    page()->submitButton()->click();
    QTRY_COMPARE(nav->currentRoute(), AppRoutes::responsiveNavBar);
    // The depth was 2 with the shell and the withdraw page and is still 2 with the shell on top:
    // the withdraw page was replaced. Going back would give 1, a further push 3.
    QCOMPARE(nav->depth(), 2);
    QCOMPARE(toasts.last(), QString("Your payout request has been submitted"));
    QVERIFY(!Loader::isShowing());
    // The one-time code must not appear in a log record of any level.
    for (const LogRecord& r : AppLog::instance().records()) QVERIFY2(!r.message.contains(code), qPrintable(r.message));
    // The payout is listed from then on.
    HistoryAndPayoutController history;
    // A new controller loads the list from the server, so the entry proves that the payout was
    // recorded there. The newest payout comes first.
    testing::runTask(history.callUserHistoryApi());
    QCOMPARE(history.withdrawals().first().amount, QString("12"));
    QCOMPARE(history.withdrawals().first().receiverId, QString("me@pay.com"));
  }

  void payoutReplies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("toast");  // "" none
    QTest::addColumn<bool>("codeStage");
    // The text differs from the usual grant after "received on", and the code stage still opens.
    QTest::newRow("a message that only begins like the grant")
        << R"({"status": true, "message": "Please Enter OTP received on me@x.com"})"
        << "Please Enter OTP received on me@x.com" << true;
    // A success key does not replace status: nothing is shown and the form stays in its first
    // stage.
    QTest::newRow("success without status shows nothing") << R"({"success": true, "message": "ok"})"
                                                          << "" << false;
    QTest::newRow("a refusal") << R"({"status": false, "message": "Not enough cashback"})"
                               << "Not enough cashback" << false;
    QTest::newRow("no JSON") << "oops"
                             << "" << false;
  }
  void payoutReplies() {
    QFETCH(QString, body);
    QFETCH(QString, toast);
    QFETCH(bool, codeStage);
    auto* c = openController();
    // Amount and receiver are valid, so the outcome depends on the served reply alone.
    fill(c, "10", "a@b.com");
    serve(kPayoutPath, body);
    // The call is made without the page's submit, so the test puts the loader up itself to see
    // that every kind of reply takes it down.
    Loader::show();
    testing::runTask(c->withdrawRequest());
    QCOMPARE(toasts, toast.isEmpty() ? QList<QString>() : QList<QString>{toast});
    QCOMPARE(c->isOtpSent(), codeStage);
    QVERIFY(!Loader::isShowing());
  }

  void codeReplies_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("toast");
    QTest::addColumn<bool>("leaves");
    // The text "success" is accepted as a status here, although the balance reply fails on the
    // text "true". The empty message is replaced by a default one.
    QTest::newRow("status success with an empty message") << R"({"status": "success", "message": ""})"
                                                          << "Successfully" << true;
    QTest::newRow("a refusal without message") << R"({"status": false})"
                                               << "Something went wrong" << false;
    // An unreadable reply to the code shows a toast, while the same kind of reply to the first
    // payout request stays silent.
    QTest::newRow("no JSON") << "<html>"
                             << "An error occurred. Please try again." << false;
  }
  void codeReplies() {
    QFETCH(QString, body);
    QFETCH(QString, toast);
    QFETCH(bool, leaves);
    auto* c = openController();
    fill(c, "10", "a@b.com");
    // The stage is set by hand, so no code is requested and the served reply goes to the submitted
    // code.
    c->isOtpSent.set(true);
    serve(kPayoutPath, body);
    Loader::show();
    testing::runTask(c->withdrawOtpSubmit("123456"));
    QCOMPARE(toasts, QList<QString>{toast});
    QCOMPARE(nav->currentRoute() == AppRoutes::responsiveNavBar, leaves);
    // After leaving, the controller may be gone together with the page's route, so it is read only
    // when the page has stayed.
    if (!leaves) QVERIFY(c->isOtpSent());
    QVERIFY(!Loader::isShowing());
  }

  void aRenewedTokenRepeatsTheCodeWithTheFieldsText() {
    auto* c = openController();
    fill(c, "10", "a@b.com");
    // The field and the argument differ on purpose. The repeated request has to carry the field's
    // text without its blanks, 654321, and not the 111111 handed to the call.
    c->otpController.set(" 654321 ");
    serve(kPayoutPath, R"({"access_token": "fresh"})");
    // The new token has to be known to the server before the call, because the repeated request is
    // made with it.
    server->setTokenState("fresh", devserver::TokenState::valid);
    server->clearRequests();
    // The second call gets the real reply: no payout was requested, so it is refused.
    testing::runTask(c->withdrawOtpSubmit("111111"));
    const auto sent = server->requestsTo(kPayoutPath.toStdString());
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(QString::fromStdString(sent[1].form.at("otp_code")), QString("654321"));
    QCOMPARE(LocalStore::authToken()().value_or(QString()), QString("fresh"));
    QVERIFY(!Loader::isShowing());
  }

  // --- the page ---

  void submitInTheCodeStageWithABlankCode() {
    auto* c = openController();
    c->isOtpSent.set(true);
    QVERIFY(page()->showsOtpSection());
    // Three blanks count as no code, so the check fails before anything is sent, as the empty
    // request list at the end confirms.
    QTest::keyClicks(page()->otpField()->edit(), "   ");
    server->clearRequests();
    page()->submit();
    QCOMPARE(toasts, QList<QString>{"please enter the otp"});
    QVERIFY(!Loader::isShowing());
    QCOMPARE(focus, QList<Field>{Field::otp});
    QTRY_VERIFY(page()->otpField()->edit()->hasFocus());
    QVERIFY(server->requestsTo(kPayoutPath.toStdString()).empty());
  }

  void submitWithTooSmallAnAmount() {
    openController();
    QTest::keyClicks(page()->amountField()->edit(), "5");
    QTest::keyClicks(page()->receiverField()->edit(), "a@b.com");
    page()->submitButton()->click();
    QCOMPARE(toasts, QList<QString>{"The minimum withdrawal amount is $10"});
    QVERIFY(!Loader::isShowing());
    // The focus request is recorded at once, but the widget's own focus is polled for, since it
    // may arrive with a later event.
    QTRY_VERIFY(page()->amountField()->edit()->hasFocus());
    QVERIFY(!page()->showsOtpSection());
  }

  // Every press in a field's box focuses it, the half where the floated label sits included; what
  // is typed right after a Submit that failed a check all arrives in the field it focused.
  void fieldsTakeEveryPressAndEveryKey() {
    openController();
    PaymentTextField* receiver = page()->receiverField();
    // The receiver gets a text first, because the test needs its label in the floated position
    // when the field has no focus.
    QTest::keyClicks(receiver->edit(), "a@b.com");
    page()->amountField()->edit()->setFocus();
    QVERIFY(receiver->labelFloats());
    // The three points are the middle of the top edge, where the label floats, the left edge and
    // the bottom right corner.
    for (const QPoint at : {QPoint(receiver->width() / 2, 5), QPoint(3, receiver->height() / 2),
                            QPoint(receiver->width() - 4, receiver->height() - 4)}) {
      // The focus is moved away before each press, so it cannot be left over from the one before.
      page()->amountField()->edit()->setFocus();
      QWidget* hit = receiver->childAt(at);
      // The press goes to the child under the point, as a real mouse press would, with the
      // position converted to that child. Where no child lies, the box itself is pressed.
      QTest::mouseClick(hit ? hit : receiver, Qt::LeftButton, {}, hit ? hit->mapFrom(receiver, at) : at);
      QVERIFY2(receiver->edit()->hasFocus(), qPrintable(QString("pressed at %1,%2").arg(at.x()).arg(at.y())));
    }
    QTest::keyClicks(page()->amountField()->edit(), "5");
    QTest::mouseClick(page()->submitButton(), Qt::LeftButton);
    QCOMPARE(toasts, QList<QString>{"The minimum withdrawal amount is $10"});
    // The key goes to whatever has the focus right after the click, with no wait. "50" shows that
    // the 0 arrived behind the 5: it was neither lost nor typed over a selection.
    QTest::keyClicks(QApplication::focusWidget(), "0");
    QCOMPARE(page()->amountField()->text(), QString("50"));
  }

  void resendWithTheReceiverEmptied() {
    auto* c = openController();
    fill(c, "10", "");
    // Resend runs the form checks again. The emptied receiver stops it with a message, but the
    // page does not fall back to the first stage.
    c->isOtpSent.set(true);
    page()->resendButton()->click();
    QCOMPARE(toasts, QList<QString>{"Please enter a valid paypal id"});
    QVERIFY(c->isOtpSent());
    QVERIFY(!Loader::isShowing());
    QTRY_VERIFY(page()->receiverField()->edit()->hasFocus());
  }

  // At the phone width every cell of the payouts table is read whole: a date, a state and the
  // header's words stay on one line, the columns line up, the transaction id wraps rather than
  // being cut.
  void payoutCellsAreReadWholeOnThePhone() {
    openController();
    auto* history = reactive::Deps::find<HistoryAndPayoutController>();
    // The history loads by a request of its own. Without this wait its reply could arrive later
    // and overwrite the rows set below.
    QTRY_VERIFY(history->isLoaded());
    QList<AppCashbackWithdrawal> rows = payouts(3);
    rows[0].date = QStringLiteral("2026-12-17");
    rows[0].transactionId = QStringLiteral("PAYID-DEMO-4012");
    history->withdrawals.set(rows);
    nav->resize(400, 800);
    // The event loop gets a moment to lay the table out at the new width; the cell widths read
    // below depend on it.
    QTest::qWait(50);
    QWidget* table = page()->findChild<QWidget*>("payoutsTable");
    const auto tableRows = table->findChildren<QWidget*>("payoutRow");
    // Three payouts and the header, which uses the same object name.
    QCOMPARE(tableRows.size(), 4);
    QList<int> lefts;
    for (QWidget* row : tableRows) {
      const auto cells = row->findChildren<ElidedText*>(QString(), Qt::FindDirectChildrenOnly);
      for (ElidedText* cell : cells) {
        const QStringList lines = cell->linesAt(cell->width());
        // The transaction cell is recognised by how its text begins. It is the one kind of cell
        // that may take several lines.
        const bool id = cell->text().startsWith(QLatin1String("Paypal"));
        for (const QString& line : lines)
          QVERIFY2(!line.endsWith(QStringLiteral("...")) && !line.endsWith(QChar(0x2026)), qPrintable(line));
        // For the transaction cell the joined lines, without blanks, have to equal the text
        // without its line breaks, so wrapping may move characters but not drop them.
        if (!id)
          QVERIFY2(lines.size() == 1, qPrintable(cell->text() + " in " + lines.join(" / ")));
        else
          QCOMPARE(lines.join(QString()).remove(' '), cell->text().remove('\n'));
      }
      // The last cell of each row, header included, has to start at the same x position for the
      // column to line up.
      lefts << cells.last()->x();
    }
    for (int x : lefts) QCOMPARE(x, lefts.first());  // the amounts line up
  }

  void payoutPages_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QStringList>>("pages");  // the numbers shown on each page
    // Both ends are included: range(21, 25) gives five numbers. The numbering runs on from page to
    // page and does not restart at 1.
    auto range = [](int from, int to) {
      QStringList out;
      for (int i = from; i <= to; ++i) out << QString::number(i);
      return out;
    };
    QTest::newRow("25 payouts") << 25 << QList<QStringList>{range(1, 10), range(11, 20), range(21, 25)};
    QTest::newRow("exactly 10") << 10 << QList<QStringList>{range(1, 10)};
  }
  void payoutPages() {
    QFETCH(int, count);
    QFETCH(QList<QStringList>, pages);
    auto* c = openController();
    auto* history = reactive::Deps::find<HistoryAndPayoutController>();
    QTRY_VERIFY(history->isLoaded());
    history->withdrawals.set(payouts(count));
    CashbackPager* pager = page()->pager();
    for (int p = 0; p < pages.size(); ++p) {
      QCOMPARE(c->currentPage(), p);
      QCOMPARE(page()->shownRowNumbers(), pages[p]);
      QCOMPARE(pager->pageLabel()->text(), QString("Page %1").arg(p + 1));
      QCOMPARE(pager->backButton()->isEnabled(), p > 0);
      QCOMPARE(pager->forwardButton()->isEnabled(), p < pages.size() - 1);
      pager->forwardButton()->click();
    }
    QCOMPARE(c->currentPage(), int(pages.size()) - 1);  // the last page does not go on
    pager->backButton()->click();
    // From the last of three pages, index 2, one step back gives 1. With a single page the
    // disabled back button leaves the index at 0, hence the lower bound.
    QCOMPARE(c->currentPage(), std::max(0, int(pages.size()) - 2));
  }

  void noPayoutsShowTheEmptyState() {
    openController();
    auto* history = reactive::Deps::find<HistoryAndPayoutController>();
    QTRY_VERIFY(history->isLoaded());
    // The demo account has payouts, so the page starts without the empty state and the change
    // below is what brings it up.
    QVERIFY(!page()->showsEmptyState());
    history->withdrawals.set({});
    QVERIFY(page()->showsEmptyState());
    QVERIFY(page()->shownRowNumbers().isEmpty());
  }

  void payoutDates_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a date") << "2025-03-05"
                            << "05-Mar-2025";
    QTest::newRow("a date and time") << "2026-11-28 09:15:00"
                                     << "28-Nov-2026";
    // The day is taken as written. Converted to local time, 23:30 UTC would already be 1 January
    // in zones further east.
    QTest::newRow("ISO with zone") << "2025-12-31T23:30:00Z"
                                   << "31-Dec-2025";
    // Text that does not begin with a valid year-month-day date is returned unchanged, which also
    // covers the impossible month 13 below.
    QTest::newRow("day first") << "05/03/2025"
                               << "05/03/2025";
    QTest::newRow("no date") << "soon"
                             << "soon";
    QTest::newRow("month 13") << "2025-13-01"
                              << "2025-13-01";
  }
  void payoutDates() {
    QFETCH(QString, date);
    QFETCH(QString, shown);
    QCOMPARE(WithdrawView::formatDate(date, "1"), shown);
  }

  void aThemeSwitchRecoloursThePage() {
    openController();
    QWidget* body = page()->findChild<QWidget*>("withdrawBody");
    QWidget* card = page()->findChild<QWidget*>("withdrawBalanceCard");
    QVERIFY(body && card);
    // The payouts table fills from a request of its own, after the balances.
    const AppTheme& light = testing::applyTheme(false);
    // The row colour appears only once the table has rows. Waiting for it here lets the checks in
    // the loop compare at once.
    QTRY_VERIFY(testing::styleSheetsUnder(page()).contains(AppTheme::css(light.cashbackRowEven)));
    // One page instance is switched to dark and back, so each colour has to follow the theme in
    // both directions.
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(page(), body->mapTo(page(), QPoint(4, 4))), t.pageBackground.rgb());
      QCOMPARE(testing::pixelOf(page(), card->mapTo(page(), QPoint(card->width() / 2, 4))), t.cashbackCard.rgb());
      QVERIFY(testing::styleSheetsUnder(page()).contains(AppTheme::css(t.cashbackRowEven)));
    }
  }
};

// As the class with Q_OBJECT is defined in this .cpp file, its generated .moc is included below
// the definition it refers to.
QTEST_MAIN(TestWithdraw)
#include "tst_withdraw.moc"
