// Decides the first real page: after the splash's three seconds, the shell for a signed-in user
// and the chat for a guest.
#pragma once

#include <QCoroTask>

#include "platform/reactive/controller.h"

class SplashController : public reactive::Controller {
  Q_OBJECT
 public:
  static constexpr int kDelayMs = 3000;
  void onReady() override;
  // The route opened after the splash.
  static QString firstRoute();

 signals:
  void finished(const QString& route);

 private:
  QCoro::Task<> _initApp();
};
