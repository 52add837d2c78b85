// The signed-in user's coin balance, shown by the drawer and the phone bar.
#pragma once

#include <QCoroTask>
#include <QObject>

#include "platform/reactive/rx.h"

class CoinsRepository : public QObject {
  Q_OBJECT
 public:
  reactive::Rx<qint64> coins{0};
  reactive::Rx<bool> isLoading{false};

  // Refreshes `coins`. A request failure passes to the caller once the loading flag is cleared.
  QCoro::Task<> getCoins();
};
