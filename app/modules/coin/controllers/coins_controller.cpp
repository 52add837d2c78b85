#include "app/modules/coin/controllers/coins_controller.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "app/modules/coin/network/coin_provider.h"
#include "platform/reactive/spawn.h"

void CoinsHistoryController::onInit() {
  reactive::spawn(fetchCoinData(), "CoinsHistoryController.fetchCoinData");
  reactive::spawn(getCoins(), "CoinsHistoryController.getCoins");
}

// Each operation checks after its request that the controller is still there: the shell may have
// closed (sign-out, session expiry) while the request ran.
QCoro::Task<> CoinsHistoryController::fetchCoinData() {
  QPointer<CoinsHistoryController> self(this);
  isLoading.set(true);
  try {
    auto record = co_await CoinProvider::getCoinData();
    if (!self) co_return;
    coinData.set(record.value_or(CoinDataModel{}));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error fetching coin data" << e.what();
  }
  if (self) isLoading.set(false);
}

QCoro::Task<> CoinsHistoryController::getCoins() {
  QPointer<CoinsHistoryController> self(this);
  isLoading.set(true);
  try {
    const auto reply = co_await CoinProvider::getAvailableCoins();
    if (!self) co_return;
    const QJsonValue d = reply ? reply->value(QStringLiteral("data")) : QJsonValue();
    if (d.isDouble() && std::floor(d.toDouble()) == d.toDouble()) availableCoins.set(qint64(d.toDouble()));
  } catch (...) {
    if (self) isLoading.set(false);
    throw;
  }
  isLoading.set(false);
}

QCoro::Task<> CoinsHistoryController::fetchReferralLink() {
  QPointer<CoinsHistoryController> self(this);
  isLoading.set(true);
  try {
    auto link = co_await CoinProvider::getReferralLink();
    if (!self) co_return;
    if (link) {
      referralLink.set(*link);
      referralLinkController.set(*link);
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error fetching coin data" << e.what();
  }
  if (self) isLoading.set(false);
}

QCoro::Task<> CoinsHistoryController::sendMail(QString email) {
  QPointer<CoinsHistoryController> self(this);
  sendLabel.set(QStringLiteral("Sending..."));
  co_await CoinProvider::sendMail(email);
  if (self) sendLabel.set(QStringLiteral("Send Email"));
}

void CoinsHistoryController::copyToClipboard() {
  copyLabel.set(QStringLiteral("Copied!"));
  QTimer::singleShot(2000, this, [this] { copyLabel.set(QStringLiteral("Copy")); });
}
