// The user's cashback history: the purchases that earned cashback (paged on the history & payout
// page) and the payouts (the withdraw screen's table). It lives with the route that registered it.
#pragma once

#include <QCoroTask>
#include <QJsonValue>
#include <QList>
#include <optional>

#include "app/modules/history_and_payout/models/all_cashbacks.h"
#include "app/modules/history_and_payout/models/app_cashback_withdrawal.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class HistoryAndPayoutController : public reactive::Controller {
  Q_OBJECT
 public:
  reactive::RxList<AllCashback> allCashback;
  reactive::RxList<AppCashbackWithdrawal> withdrawals;
  // False while the history request runs, true once it has ended in any way.
  reactive::Rx<bool> isLoaded{false};
  reactive::Rx<qint64> totalWithdrawal{0};
  // Why the last load brought no history (the server's message, or "" when it gave none); none
  // when it was answered. The pages show it with a retry in place of an empty list.
  reactive::Rx<std::optional<QString>> loadFailure;
  // The page of the purchases table (0 = first) and its rows per page.
  reactive::Rx<int> currentPage{0};
  reactive::Rx<int> pageSize{10};

  // How many renewed tokens in a row one load follows before it takes the reply as it is.
  static constexpr int kMaxTokenRenewals = 5;

  // Loads the history without waiting.
  void onInit() override;
  // Loads the purchases and the payouts; failures go to the log and to `loadFailure`, the lists
  // stay empty. Of loads that overlap (the retry of each of the two pages), only the one started
  // last fills the lists.
  QCoro::Task<> callUserHistoryApi();
  void clearLists();

  // The rows [page * size, min((page + 1) * size, count)) of a list of `count` rows.
  static QPair<int, int> pageRange(int page, int size, int count);
  // The purchases of the current page.
  QList<AllCashback> pageRows() const;

 private:
  QCoro::Task<QJsonValue> postHistoryRequest();

  LatestRequest loads_;
};
