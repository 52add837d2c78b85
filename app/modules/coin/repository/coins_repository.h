// The signed-in user's coin balance, shown by the drawer and the phone bar.
#pragma once

#include <QCoroTask>
#include <QObject>

#include "app/utils/latest_request.h"
#include "platform/reactive/rx.h"

class CoinsRepository : public QObject {
  Q_OBJECT
 public:
  reactive::Rx<qint64> coins{0};
  reactive::Rx<bool> isLoading{false};

  // Refreshes `coins`. A request failure passes to the caller once the loading flag is cleared.
  // Of refreshes that overlap, the one asked last stands: an earlier one answered late (a balance
  // from before a visit to a store or a redeem) changes nothing.
  QCoro::Task<> getCoins();

 private:
  LatestRequest loads_;
};
