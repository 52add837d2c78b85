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
  const int run = ++coinDataRun_;
  isLoading.set(true);
  try {
    auto record = co_await CoinProvider::getCoinData();
    // A newer load is on its way (the refresh after a checked code): this reply is older than it.
    if (!self || run != coinDataRun_) co_return;
    // Observers hear of it even when the record is the same as before.
    CoinDataModel next = record ? std::move(*record) : CoinDataModel();
    coinData.mutate([&next](CoinDataModel& held) { held = std::move(next); });
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error fetching coin data" << e.what();
  } catch (...) {
    qDebug().noquote() << "Error fetching coin data";
  }
  if (self && run == coinDataRun_) isLoading.set(false);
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
  } catch (...) {
    qDebug().noquote() << "Error fetching coin data";
  }
  if (self) isLoading.set(false);
}

QCoro::Task<> CoinsHistoryController::sendMail(QString email) {
  QPointer<CoinsHistoryController> self(this);
  sendLabel.set(QStringLiteral("Sending..."));
  try {
    co_await CoinProvider::sendMail(email);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error sending mails" << e.what();
  }
  if (self) sendLabel.set(QStringLiteral("Send Email"));
}

QCoro::Task<> CoinsHistoryController::sendVerificationMail(QString referredUserId) {
  try {
    co_await CoinProvider::sendVerificationMail(referredUserId);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error sending mails" << e.what();
  }
}

QCoro::Task<> CoinsHistoryController::sendOtp(QString referredUserId, QString otp) {
  QPointer<CoinsHistoryController> self(this);
  try {
    co_await CoinProvider::sendOtp(referredUserId, otp);
    // A friend whose code passed is approved now: the dashboard shows it.
    if (self) reactive::spawn(fetchCoinData(), "CoinsHistoryController.fetchCoinData");
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error Otp verification" << e.what();
  }
}

QCoro::Task<> CoinsHistoryController::redeemNow() {
  QPointer<CoinsHistoryController> self(this);
  isRedeeming.set(true);
  try {
    co_await CoinProvider::redeemCoins();
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error redeeming coins" << e.what();
  }
  if (self) isRedeeming.set(false);
}

void CoinsHistoryController::copyToClipboard() {
  copyLabel.set(QStringLiteral("Copied!"));
  QTimer::singleShot(2000, this, [this] { copyLabel.set(QStringLiteral("Copy")); });
}
