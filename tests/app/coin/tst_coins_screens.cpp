// The coins screens: the dashboard's counters, tabs, lists and tables at each width, its buttons
// (redeem, invite, copy, the e-mail check with its code), the pinned tab header and the theme;
// and the shell's referral dialog.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>
#include <QWheelEvent>
#include <memory>

#include "app/data/models/coin_data_model.h"
#include "app/modules/coin/coins_history/coins_dialogs.h"
#include "app/modules/coin/coins_history/coins_history_view.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/modules/coin/widgets/coin_widgets.h"
#include "app/modules/coin/widgets/referral_dialog.h"
#include "app/ui/components/theme_follow.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/load_failed_view.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/app_window.h"
#include "tests/support/test_support.h"
#include "tests/support/theme_check.h"

using reactive::Deps;
using testing::runTask;

namespace {
QStringList texts(QWidget* w, const QString& name) {
  QStringList out;
  for (auto* l : w->findChildren<QLabel*>(name)) out << l->text();
  return out;
}
QStringList tileTexts(CoinsHistoryView* v, const char* part) {
  QStringList out;
  for (QWidget* tile : v->findChildren<QWidget*>("coinTile")) out << tile->findChild<QLabel*>(part)->text();
  return out;
}
ReferralHistory friendRow(const QString& email, std::optional<QString> status) {
  ReferralHistory r;
  r.email = email;
  r.referredUserId = "id-" + email;
  r.coins = 100;
  r.status = std::move(status);
  r.date = QDateTime::fromString("2026-01-03T09:00:00Z", Qt::ISODate);
  return r;
}
CoinsHistory coinRow(const QString& store, const QString& url, std::optional<qint64> coins,
                     std::optional<QDateTime> date = std::nullopt) {
  CoinsHistory r;
  r.store = store;
  r.url = url;
  r.coins = coins;
  r.status = QStringLiteral("1");
  r.date = date;
  return r;
}
QWidget* page(CoinsHistoryView* v, const char* name) { return v->findChild<QWidget*>(name); }
}  // namespace

class TestCoinsScreens : public testing::AppTest {
  Q_OBJECT
  QList<QUrl> opened;
  std::unique_ptr<CoinsHistoryController> own_;
  QPointer<CoinsHistoryView> view_;

  widgets::ModalOverlay* topDialog() const {
    auto* top = widgets::ModalOverlay::topmost(window);
    return top && !top->isClosing() ? top : nullptr;
  }
  // A controller holding `record`, without requests of its own.
  CoinsHistoryController* holding(const CoinDataModel& record) {
    own_ = std::make_unique<CoinsHistoryController>();
    own_->coinData.set(record);
    return own_.get();
  }
  // The dashboard in the test window at a window width of `width`.
  CoinsHistoryView* show(CoinsHistoryController* c, int width) {
    setAppWindowWidthOverride(width);
    delete view_.data();
    view_ = new CoinsHistoryView(c, window);
    view_->setGeometry(0, 0, window->width(), window->height());
    view_->show();
    QTest::qWait(20);
    return view_;
  }
  void openReferralTab(CoinsHistoryView* v) {
    v->tabBar()->setCurrentIndex(1);
    QCOMPARE(page(v, "referralTab")->isVisible(), true);
  }

 private slots:
  void initTestCase() {
    QVERIFY(app.start());
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& u) {
      opened << u;
      return true;
    });
  }
  void init() {
    app.reset();
    opened.clear();
  }
  void cleanup() {
    delete view_.data();
    app.clear();
    own_.reset();
  }

  // The route opens the dashboard over the controller that loads it; the page follows the theme.
  void routeOpensTheDashboard() {
    QVERIFY(app.signInDemo());
    setAppWindowWidthOverride(1280);
    reactive::PageHandle* handle = app.root()->push(AppRoutes::coins);
    QVERIFY(handle);
    auto* v = qobject_cast<CoinsHistoryView*>(handle->widget.data());
    QVERIFY(v);
    QTRY_COMPARE(tileTexts(v, "tileCount").value(0), QString("1,500"));
    QCOMPARE(tileTexts(v, "tileLabel"), (QStringList{"Balance", "Redeemable", "Approved", "Redeemed"}));
    QCOMPARE(v->tabBar()->tabText(0), QString("Transactions"));
    QCOMPARE(v->tabBar()->tabText(1), QString("Referral"));
    auto* table = v->findChild<coin_widgets::GridTable*>("transactionsTable");
    QVERIFY(table && table->rowCount() > 0);
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      v = qobject_cast<CoinsHistoryView*>(handle->widget.data());
      QTest::qWait(10);
      QCOMPARE(testing::pixelOf(v, {5, 200}), t.pageBackground.rgb());
      auto* count = v->findChild<QLabel*>("tileCount");
      QCOMPARE(count->palette().color(QPalette::WindowText), t.textColor);
      QCOMPARE(v->findChild<QLabel*>("welcomeHeading")->palette().color(QPalette::WindowText), t.textColor);
    }
  }

  void layoutFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<int>("columns");
    QTest::newRow("299: a watch takes the wide layout") << 299 << false << 4;
    QTest::newRow("340: a phone") << 340 << true << 2;
    QTest::newRow("599") << 599 << true << 2;
    QTest::newRow("600") << 600 << false << 3;
    QTest::newRow("1199") << 1199 << false << 3;
    QTest::newRow("1200") << 1200 << false << 4;
  }
  void layoutFollowsTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(bool, narrow);
    QFETCH(int, columns);
    CoinDataModel record;
    record.coinsHistory = {coinRow("Shop", "", 10)};
    record.referralHistory = {friendRow("f@example.com", "0")};
    const QSize before = window->size();
    const auto restore = qScopeGuard([&] { window->resize(before); });
    window->resize(width, before.height());
    CoinsHistoryView* v = show(holding(record), width);
    QCOMPARE(v->showsNarrowLayout(), narrow);
    QCOMPARE(v->tileColumns(), columns);
    // The tiles of one row share a top edge.
    const auto tiles = v->findChildren<QWidget*>("coinTile");
    QCOMPARE(tiles.size(), 4);
    int firstRow = 0;
    for (QWidget* t : tiles) firstRow += t->y() == tiles[0]->y();
    QCOMPARE(firstRow, columns);
    // Every text of a tile shows whole, inside its tile (from a phone's width on: below it four
    // tiles share a row, as the layout rule says, and cannot hold their texts).
    for (QWidget* t : width >= 320 ? tiles : QList<QWidget*>{})
      for (QLabel* l : t->findChildren<QLabel*>())
        QVERIFY2(t->rect().contains(l->geometry()) && l->width() >= l->sizeHint().width(), qPrintable(l->text()));
    QCOMPARE(v->findChild<QWidget*>("transactionsTable") != nullptr, !narrow);
    QCOMPARE(v->findChildren<QWidget*>("transactionRow").size(), narrow ? 1 : 0);
    QCOMPARE(v->findChild<QWidget*>("referralsTable") != nullptr, !narrow);
    QCOMPARE(v->findChild<QLabel*>("inviteHeading") != nullptr, narrow);
    QCOMPARE(v->findChild<QLabel*>("linkHeading") != nullptr, narrow);
    QVERIFY(v->findChild<QLabel*>("referHeading"));
  }

  // Nothing loaded: four zero tiles, no rows, the referral tools and an empty table.
  void anEmptyRecord() {
    CoinsHistoryView* v = show(holding(CoinDataModel()), 1280);
    QCOMPARE(tileTexts(v, "tileCount"), (QStringList{"0", "0", "0", "0"}));
    QCOMPARE(tileTexts(v, "tileDollars"), (QStringList{"$0", "$0", "$0", "$0"}));
    QCOMPARE(v->findChild<coin_widgets::GridTable*>("transactionsTable")->rowCount(), 0);
    openReferralTab(v);
    QVERIFY(v->findChild<QLineEdit*>("inviteEmailField")->isVisible());
    QVERIFY(v->findChild<QLineEdit*>("referralLinkField")->isReadOnly());
    QCOMPARE(v->findChild<coin_widgets::GridTable*>("referralsTable")->rowCount(), 0);
    show(holding(CoinDataModel()), 500);
    QCOMPARE(view_->findChildren<QWidget*>("referralRow").size(), 0);
  }

  void countersShowCoinsAndDollars_data() {
    QTest::addColumn<qint64>("coins");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("dollars");
    QTest::newRow("1500") << qint64(1500) << "1,500"
                          << "$1.50";
    QTest::newRow("2000") << qint64(2000) << "2,000"
                          << "$2";
    QTest::newRow("1234567") << qint64(1234567) << "1,234,567"
                             << "$1234.57";
  }
  void countersShowCoinsAndDollars() {
    QFETCH(qint64, coins);
    QFETCH(QString, count);
    QFETCH(QString, dollars);
    CoinDataModel record;
    record.availableCoins = coins;
    record.redeemed = coins;
    CoinsHistoryView* v = show(holding(record), 800);
    QCOMPARE(tileTexts(v, "tileCount"), (QStringList{count, "0", "0", count}));
    QCOMPARE(tileTexts(v, "tileDollars").value(0), dollars);
  }

  // Which friends offer "Verify Email": status "0" in both layouts; any other status but "1" only
  // in the wide table.
  void verifyButtons_data() {
    QTest::addColumn<QString>("status");  // "none": no status
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("narrowButton");
    QTest::addColumn<bool>("wideButton");
    QTest::newRow("0") << "0"
                       << "Pending" << true << true;
    QTest::newRow("2") << "2"
                       << "Pending" << false << true;
    QTest::newRow("none") << "none"
                          << "Pending" << false << true;
    QTest::newRow("1") << "1"
                       << "Approved" << false << false;
  }
  void verifyButtons() {
    QFETCH(QString, status);
    QFETCH(QString, label);
    QFETCH(bool, narrowButton);
    QFETCH(bool, wideButton);
    CoinDataModel record;
    record.referralHistory = {friendRow("f@example.com", status == "none" ? std::nullopt : std::optional(status))};
    for (const int width : {500, 1280}) {
      CoinsHistoryView* v = show(holding(record), width);
      QWidget* rows = page(v, width < 600 ? "referralList" : "referralsTable");
      QVERIFY(rows);
      QCOMPARE(texts(rows, "statusLabel").value(0), label);
      QCOMPARE(rows->findChildren<CommonButton*>("verifyEmailButton").size(),
               (width < 600 ? narrowButton : wideButton) ? 1 : 0);
      QCOMPARE(texts(rows, "dateText").value(0), QString("03/01/2026"));
    }
  }

  // A row without a date shows today; one whose coins were not a number shows dashes. Only a row
  // with an address opens it, and only an http or https one.
  void transactionRows() {
    CoinDataModel record;
    record.coinsHistory = {coinRow("Plain", "", std::nullopt), coinRow("Linked", "https://shop.example/a", 1500),
                           coinRow("Script", "javascript:alert(1)", 5)};
    for (const int width : {500, 1280}) {
      opened.clear();
      CoinsHistoryView* v = show(holding(record), width);
      QWidget* tab = page(v, "transactionsTab");
      QCOMPARE(texts(tab, "dateText").value(0), QDate::currentDate().toString("dd/MM/yyyy"));
      const QStringList coins = texts(tab, "coinsText");
      QVERIFY(coins.value(0).startsWith("-<span"));
      QVERIFY(coins.value(0).contains("( -)"));
      QVERIFY(coins.value(1).startsWith("1500<span"));
      QVERIFY(coins.value(1).contains("($1.50)"));
      const auto names = tab->findChildren<QLabel*>("storeName");
      QCOMPARE(names.size(), 3);
      QCOMPARE(names[0]->palette().color(QPalette::WindowText), appTheme().textColor);
      QCOMPARE(names[0]->textFormat(), Qt::PlainText);  // a store's text is never markup
      QCOMPARE(names[1]->palette().color(QPalette::WindowText), appTheme().link);
      // A click on the row (narrow) or on the store's cell (wide).
      for (QLabel* name : names) QTest::mouseClick(name->parentWidget(), Qt::LeftButton, {}, QPoint(3, 3));
      QCOMPARE(opened, (QList<QUrl>{QUrl("https://shop.example/a")}));
    }
  }

  // The whole road of a referred friend against the backend: invite, ask for the code (the dialog
  // opens once it was sent), a wrong code keeps the dialog open with the server's message, the
  // right one closes it; the friend shows as approved and the bonus is in the tiles and in the
  // drawer's badge.
  void verifyingAFriend() {
    QVERIFY(app.signInFresh("screens"));
    auto* c = Deps::put(new CoinsHistoryController);
    auto* badge = Deps::put(new CoinsRepository);
    runTask(c->sendMail("pal@example.com"));
    runTask(c->fetchCoinData());
    CoinsHistoryView* v = show(c, 1280);
    openReferralTab(v);
    auto* button = v->findChild<CommonButton*>("verifyEmailButton");
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(topDialog());
    QCOMPARE(sent("/app/verify_referral_email"), std::size_t(1));
    auto* dialog = topDialog()->findChild<OtpDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>("dialogTitle")->text(), QString("OTP sent to pal@example.com"));
    QCOMPARE(toasts.value(toasts.size() - 1).first, QString("OTP sent to pal@example.com"));

    QTest::keyClicks(dialog->otpField(), "000000");
    QTest::mouseClick(dialog->submitButton(), Qt::LeftButton);
    QTRY_COMPARE(dialog->errorText(), QString("Invalid OTP"));
    QVERIFY(topDialog());
    QVERIFY(dialog->submitButton()->isEnabled());
    dialog->otpField()->clear();
    QTest::keyClicks(dialog->otpField(), "123456");
    QCOMPARE(dialog->errorText(), QString());
    QTest::keyClick(dialog->otpField(), Qt::Key_Return);
    QTRY_VERIFY(!topDialog());
    QCOMPARE(sent("/app/verify_referral_otp"), std::size_t(2));
    QCOMPARE(toasts.last().first, QString("OTP verified Successfully"));
    QTRY_COMPARE(texts(page(view_, "referralsTable"), "statusLabel").value(0), QString("Approved"));
    QCOMPARE(view_->findChildren<CommonButton*>("verifyEmailButton").size(), 0);
    QTRY_COMPARE(tileTexts(view_, "tileCount").value(0), QString("1,600"));
    QTRY_COMPARE(badge->coins(), qint64(1600));
  }

  // No code went out (the friend has not joined, or is unknown): no dialog asks for one, the toast
  // tells why. A tap outside an open dialog closes it without checking anything.
  void theCodeDialogOnlyWhenACodeWasSent() {
    QVERIFY(app.signInFresh("screens"));
    auto* c = Deps::put(new CoinsHistoryController);
    runTask(c->sendMail("pal@example.com"));
    runTask(c->fetchCoinData());
    devserver::ReplyOverride notJoined;
    notJoined.body = R"({"status": false, "message": "Your friend has not signed up yet"})";
    QVERIFY(server->overrideReply("/app/verify_referral_email", notJoined));
    CoinsHistoryView* v = show(c, 500);
    openReferralTab(v);
    QTest::mouseClick(v->findChild<CommonButton*>("verifyEmailButton"), Qt::LeftButton);
    QTRY_COMPARE(toasts.value(toasts.size() - 1).first, QString("Your friend has not signed up yet"));
    QTest::qWait(50);
    QVERIFY(!topDialog());

    server->clearReplyOverride("/app/verify_referral_email");
    QTest::mouseClick(view_->findChild<CommonButton*>("verifyEmailButton"), Qt::LeftButton);
    QTRY_VERIFY(topDialog());
    QTest::mouseClick(topDialog(), Qt::LeftButton, {}, QPoint(3, 3));
    QTRY_VERIFY(!topDialog());
    QCOMPARE(sent("/app/verify_referral_otp"), std::size_t(0));
  }

  // A dashboard that could not be loaded says so with a retry instead of showing zero coins;
  // Retry loads it.
  void aFailedLoadIsToldWithARetry() {
    QVERIFY(app.signInFresh("screens"));
    devserver::ReplyOverride down;
    down.status = 503;
    down.contentType = "text/html";
    down.body = "<html>down</html>";
    down.times = 1;
    QVERIFY(server->overrideReply("/app/get_coins_data", down));
    CoinsHistoryController* c = holding(CoinDataModel());
    runTask(c->fetchCoinData());
    QVERIFY(c->loadFailed());
    CoinsHistoryView* v = show(c, 1280);
    auto* failed = v->findChild<LoadFailedView*>();
    QVERIFY(failed && failed->isVisible());
    QCOMPARE(failed->message(), QString("Something went wrong"));
    QVERIFY(v->findChildren<QWidget*>("coinTile").isEmpty());
    QTest::mouseClick(failed->retryButton(), Qt::LeftButton);
    QTRY_COMPARE(tileTexts(view_, "tileCount").value(0), QString("1,500"));
    QVERIFY(!c->loadFailed());
  }

  // Two quick taps redeem once; a tap after the answer redeems again.
  void redeemNowIgnoresTapsWhileItRuns() {
    QVERIFY(app.signInFresh("screens"));
    devserver::ReplyOverride slow;
    slow.body = R"({"status": true, "message": "Redeemed"})";
    slow.delayMs = 300;
    QVERIFY(server->overrideReply("/app/redeem_coins", slow));
    CoinsHistoryController* c = holding(CoinDataModel());
    CoinsHistoryView* v = show(c, 1280);
    QTest::mouseClick(v->redeemButton(), Qt::LeftButton);
    QTest::mouseClick(v->redeemButton(), Qt::LeftButton);
    QTRY_COMPARE(c->isRedeeming(), false);
    QCOMPARE(sent("/app/redeem_coins"), std::size_t(1));
    QCOMPARE(toasts.last(), qMakePair(QString("Redeemed"), 3));
    QTest::mouseClick(v->redeemButton(), Qt::LeftButton);
    QTRY_COMPARE(sent("/app/redeem_coins"), std::size_t(2));
  }

  // Send: nothing for an empty field; "Sending..." until the answer; the text stays. Copy puts
  // the link on the clipboard and reads "Copied!".
  void inviteAndCopy() {
    QVERIFY(app.signInFresh("screens"));
    CoinsHistoryController* c = holding(CoinDataModel());
    runTask(c->fetchReferralLink());
    CoinsHistoryView* v = show(c, 500);
    openReferralTab(v);
    auto* send = v->findChild<CommonButton*>("sendButton");
    QTest::mouseClick(send, Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(sent("/app/send_invite_email"), std::size_t(0));

    devserver::ReplyOverride slow;
    slow.body = R"({"status": true})";
    slow.delayMs = 300;
    QVERIFY(server->overrideReply("/app/send_invite_email", slow));
    QTest::keyClicks(v->findChild<QLineEdit*>("inviteEmailField"), "pal@example.com");
    QTest::mouseClick(send, Qt::LeftButton);
    QCOMPARE(v->findChild<CommonButton*>("sendButton")->text(), QString("Sending..."));
    QTRY_COMPARE(v->findChild<CommonButton*>("sendButton")->text(), QString("Send Email"));
    QCOMPARE(toasts.last().first, QString("Invitation Email Sent Successfully"));
    QCOMPARE(v->findChild<QLineEdit*>("inviteEmailField")->text(), QString("pal@example.com"));
    QCOMPARE(server->requestsTo("/app/send_invite_email").front().form.at("email_id"), std::string("pal@example.com"));

    QApplication::clipboard()->clear();
    QTest::mouseClick(v->findChild<CommonButton*>("copyButton"), Qt::LeftButton);
    QVERIFY(QApplication::clipboard()->text().startsWith("https://varnel.test/ref/"));
    QCOMPARE(v->findChild<CommonButton*>("copyButton")->text(), QString("Copied!"));
  }

  // Both information icons open the earn-coins dialog.
  void earnCoinsDialog() {
    CoinsHistoryView* v = show(holding(CoinDataModel()), 1280);
    QTest::mouseClick(v->findChild<QAbstractButton*>("earnInfoButton"), Qt::LeftButton);
    QTRY_VERIFY(topDialog());
    auto* dialog = topDialog()->findChild<EarnCoinsDialog*>();
    QVERIFY(dialog);
    QVERIFY(dialog->width() <= 500 && dialog->height() <= 500);
    QCOMPARE(texts(dialog, "earnLine"), EarnCoinsDialog::lines());
    QVERIFY(EarnCoinsDialog::lines()[2].contains("VarnelGPT Shopping AI Extension or Varnel App"));
    QTest::mouseClick(dialog->findChild<QAbstractButton*>("dialogClose"), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());

    auto* intro = v->findChild<QTextBrowser*>("introText");
    QVERIFY(intro->toPlainText().startsWith("You can earn Varnel coins by going to All Deals tab"));
    emit intro->anchorClicked(QUrl("earn-coins"));
    QTRY_VERIFY(topDialog() && topDialog()->findChild<EarnCoinsDialog*>());
  }

  // The tab header stays at the top of the view once the part above it has scrolled away; it shows
  // its tab bar whole.
  void theTabHeaderIsPinned() {
    CoinDataModel record;
    for (int i = 0; i < 60; ++i) record.coinsHistory.append(coinRow(QString("Store %1").arg(i), "", i));
    CoinsHistoryView* v = show(holding(record), 1280);
    QScrollBar* bar = v->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 500);
    const int natural = v->tabHeader()->y();
    QVERIFY(natural > 0);
    // The header holds the whole tab bar, the indicator under the current tab included.
    QCOMPARE(v->tabBar()->height(), v->tabBar()->sizeHint().height());
    QVERIFY(v->tabHeader()->rect().contains(v->tabBar()->geometry()));
    bar->setValue(bar->maximum());
    QTRY_COMPARE(v->tabHeader()->y(), bar->maximum());
    const QPoint onScreen = v->tabHeader()->mapTo(v->scrollArea()->viewport(), QPoint(0, 0));
    QCOMPARE(onScreen.y(), 0);
    // The wheel over the pinned header is left to the page and does not switch the tab.
    QWheelEvent wheel(QPointF(20, 10), v->tabHeader()->mapToGlobal(QPointF(20, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v->tabBar(), &wheel);
    QCOMPARE(v->tabBar()->currentIndex(), 0);
    QVERIFY(!wheel.isAccepted());
    bar->setValue(0);
    QTRY_COMPARE(v->tabHeader()->y(), natural);
  }

  // ---- the referral dialog -------------------------------------------------------------------------

  // Each opening starts with an empty invite field and the link loaded; an empty link is copied
  // as it is; an empty field sends nothing; "Go to referral dashboard" shows the dashboard in the
  // shell's content area.
  void referralDialog() {
    QVERIFY(app.signInFresh("screens"));
    auto* c = Deps::put(new CoinsHistoryController);
    runTask(c->fetchReferralLink());
    for (int i = 0; i < 2; ++i) {
      ReferralDialog::open();
      QTRY_VERIFY(topDialog());
      auto* d = topDialog()->findChild<ReferralDialog*>();
      QCOMPARE(d->emailField()->text(), QString());
      QCOMPARE(d->linkField()->text(), c->referralLink());
      QVERIFY(d->width() <= 500 && d->height() <= 350);
      QTest::keyClicks(d->emailField(), "pal@example.com");
      QTest::mouseClick(topDialog(), Qt::LeftButton, {}, QPoint(3, 3));
      QTRY_VERIFY(!topDialog());
    }
    QCOMPARE(sent("/app/send_invite_email"), std::size_t(0));

    c->referralLinkController.set(QString());
    ReferralDialog::open();
    QTRY_VERIFY(topDialog());
    auto* d = topDialog()->findChild<ReferralDialog*>();
    QApplication::clipboard()->setText("something else");
    QTest::mouseClick(d->copyButton(), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QString());
    QCOMPARE(d->copyButton()->text(), QString("Copied!"));
    QTest::mouseClick(d->sendButton(), Qt::LeftButton);
    QTest::qWait(50);
    QCOMPARE(sent("/app/send_invite_email"), std::size_t(0));
    QTest::keyClicks(d->emailField(), "pal@example.com");
    QTest::mouseClick(d->sendButton(), Qt::LeftButton);
    QTRY_COMPARE(sent("/app/send_invite_email"), std::size_t(1));
    QCOMPARE(d->emailField()->text(), QString("pal@example.com"));

    // The shell's content area, showing another page.
    auto* content = new reactive::Navigator(1, window, false);
    content->setGeometry(window->rect());
    content->show();
    QVERIFY(content->push(AppRoutes::faq));
    QTest::mouseClick(d->dashboardLink(), Qt::LeftButton);
    QTRY_VERIFY(!topDialog());
    QCOMPARE(content->currentRoute(), AppRoutes::coins);
    QCOMPARE(content->depth(), 1);
    QVERIFY(qobject_cast<CoinsHistoryView*>(content->currentWidget()));
    delete content;
  }
};

QTEST_MAIN(TestCoinsScreens)
#include "tst_coins_screens.moc"
