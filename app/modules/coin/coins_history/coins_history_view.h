// The "/coins" page, "Coins History": the four coin counters with their dollar values, how coins
// are earned, and two tabs: the coin transactions, and the referral tools (invite by e-mail, the
// referral link, the friends referred with the check of their e-mail). Below 600 px of window
// width lists and separate rows, from there on tables and one row of tools.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include "app/modules/coin/coins_history/sliver_tab_bar_delegate.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/ui/components/common_button.h"
#include "platform/reactive/rx.h"

class CoinsHistoryController;
class QScrollArea;
class QTabBar;
class QVBoxLayout;
struct ReferralHistory;

class CoinsHistoryView : public QWidget {
  Q_OBJECT
 public:
  // Uses the registered CoinsHistoryController, or `controller` when given.
  explicit CoinsHistoryView(CoinsHistoryController* controller = nullptr, QWidget* parent = nullptr);

  // The text of the invite field; it stays between invitations and rebuilds.
  reactive::Rx<QString> inviteEmailController;

  CoinsHistoryController* controller() const { return controller_; }
  bool showsNarrowLayout() const { return narrow_; }
  int tileColumns() const { return columns_; }
  QTabBar* tabBar() const;
  CommonButton* redeemButton() const { return redeem_; }
  QScrollArea* scrollArea() const { return scroll_; }
  SliverTabBarDelegate* tabHeader() const { return header_; }
  // Asks for a one-time code for `friendRow` and, once one was sent, opens the dialog to enter it.
  // A tap while the request runs does nothing.
  void verifyEmail(const ReferralHistory& friendRow);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  QWidget* introduction(QWidget* parent);
  QWidget* counterGrid(QWidget* parent);
  QWidget* transactionsTab();
  QWidget* referralTab();
  QWidget* narrowReferralList(QWidget* parent);
  QWidget* wideReferralTable(QWidget* parent);
  void sendInvite();
  static QCoro::Task<> askForCode(QPointer<CoinsHistoryView> view, QPointer<CoinsHistoryController> controller,
                                  QString referredUserId, QString email);
  static QCoro::Task<CoinProvider::Outcome> checkCode(QPointer<CoinsHistoryController> controller,
                                                      QString referredUserId, QString code);
  void copyLink();
  void pinHeader();
  void showTab(int index);
  void applyTheme();

  CoinsHistoryController* controller_;
  QVBoxLayout* root_;
  CommonButton* redeem_;
  QScrollArea* scroll_;
  QPointer<QWidget> body_;
  QPointer<QWidget> headerSlot_;
  QPointer<SliverTabBarDelegate> header_;
  QPointer<QStackedWidget> tabs_;
  QPointer<CommonButton> send_;
  bool narrow_ = false;
  int columns_ = 0;
  static constexpr int kBottomMargin = 24;
  int overlap_ = 0;  // kept free below the page's end (a control floating over it)
  int currentTab_ = 0;
  bool askingForCode_ = false;
};
