#include "app/modules/coin/controllers/coins_controller.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <cmath>

#include "app/data/models/json_number.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

void CoinsHistoryController::onInit() {
  reactive::spawn(fetchCoinData(), "CoinsHistoryController.fetchCoinData");
  reactive::spawn(getCoins(), "CoinsHistoryController.getCoins");
}

// Each operation checks after its request that the controller is still there: the shell may have
// closed (sign-out, session expiry) while the request ran.
QCoro::Task<> CoinsHistoryController::fetchCoinData() {
  const LatestRequest::Ticket ticket = coinDataLoads_.start();
  isLoading.set(true);
  try {
    auto record = co_await CoinProvider::getCoinData();
    // A newer load is on its way (the refresh after a checked code): this reply is older than it.
    if (!ticket.current()) co_return;
    // Observers hear of it even when the record is the same as before.
    CoinDataModel next = record ? std::move(*record) : CoinDataModel();
    hasRecord_ = true;
    loadFailed.set(false);
    coinData.mutate([&next](CoinDataModel& held) { held = std::move(next); });
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error fetching coin data" << e.what();
    if (ticket.current() && !hasRecord_) loadFailed.set(true);
  } catch (...) {
    qDebug().noquote() << "Error fetching coin data";
    if (ticket.current() && !hasRecord_) loadFailed.set(true);
  }
  if (ticket.current()) isLoading.set(false);
}

QCoro::Task<> CoinsHistoryController::getCoins() {
  // A balance asked before a redeem may answer after the one asked after it.
  const LatestRequest::Ticket ticket = balanceLoads_.start();
  isLoading.set(true);
  try {
    const auto reply = co_await CoinProvider::getAvailableCoins();
    if (!ticket.current()) co_return;
    const QJsonValue d = reply ? reply->value(QStringLiteral("data")) : QJsonValue();
    if (const auto n = jsonWholeNumber(d)) availableCoins.set(*n);
  } catch (...) {
    if (ticket.current()) isLoading.set(false);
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
  // One tap, one invitation: the send buttons read "Sending..." until the answer.
  if (sending_) co_return;
  QPointer<CoinsHistoryController> self(this);
  sending_ = true;
  sendLabel.set(QStringLiteral("Sending..."));
  CoinProvider::Outcome outcome;
  try {
    outcome = co_await CoinProvider::sendMail(email);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error sending mails" << e.what();
  }
  if (!self) co_return;
  sending_ = false;
  sendLabel.set(QStringLiteral("Send Email"));
  if (outcome.granted) reactive::spawn(fetchCoinData(), "CoinsHistoryController.fetchCoinData");
}

QCoro::Task<bool> CoinsHistoryController::sendVerificationMail(QString referredUserId) {
  try {
    const CoinProvider::Outcome outcome = co_await CoinProvider::sendVerificationMail(referredUserId);
    co_return outcome.granted;
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error sending mails" << e.what();
  }
  co_return false;
}

QCoro::Task<CoinProvider::Outcome> CoinsHistoryController::sendOtp(QString referredUserId, QString otp) {
  QPointer<CoinsHistoryController> self(this);
  CoinProvider::Outcome outcome;
  try {
    outcome = co_await CoinProvider::sendOtp(referredUserId, otp);
    // A friend whose code passed is approved now: the dashboard shows it, and the bonus is in the
    // balances.
    if (self) {
      if (outcome.granted)
        reloadAfterChange();
      else
        reactive::spawn(fetchCoinData(), "CoinsHistoryController.fetchCoinData");
    }
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error Otp verification" << e.what();
  }
  co_return outcome;
}

QCoro::Task<> CoinsHistoryController::redeemNow() {
  QPointer<CoinsHistoryController> self(this);
  isRedeeming.set(true);
  CoinProvider::Outcome outcome;
  try {
    outcome = co_await CoinProvider::redeemCoins();
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error redeeming coins" << e.what();
  }
  if (!self) co_return;
  isRedeeming.set(false);
  if (outcome.granted) reloadAfterChange();
}

void CoinsHistoryController::reloadAfterChange() {
  reactive::spawn(fetchCoinData(), "CoinsHistoryController.fetchCoinData");
  reactive::spawn(getCoins(), "CoinsHistoryController.getCoins");
  if (auto* badge = reactive::Deps::tryFind<CoinsRepository>())
    reactive::spawn(badge->getCoins(), "CoinsRepository.getCoins");
}

void CoinsHistoryController::copyToClipboard() {
  copyLabel.set(QStringLiteral("Copied!"));
  QTimer::singleShot(2000, this, [this] { copyLabel.set(QStringLiteral("Copy")); });
}
