/*
 * Keeps the coin balance up to date from the available coins call. A reply that carries a
 * refreshed access token instead of a number has its token stored and the balance asked once more.
 */
#include "app/modules/coin/repository/coins_repository.h"

#include <QDebug>
#include <QJsonDocument>
#include <cmath>

#include "app/data/local/user_provider.h"
#include "app/data/models/json_number.h"
#include "app/modules/coin/network/coin_provider.h"

namespace {
std::optional<qint64> integer(const std::optional<QJsonObject>& reply) {
  if (!reply) return std::nullopt;
  return jsonWholeNumber(reply->value(QStringLiteral("data")));
}
}  // namespace

QCoro::Task<> CoinsRepository::getCoins() {
  // The shell that owns the repository may close while a request runs.
  const LatestRequest::Ticket ticket = loads_.start();
  isLoading.set(true);
  try {
    const auto reply = co_await CoinProvider::getAvailableCoins();
    if (!ticket.current()) co_return;
    qDebug().noquote() << "the response of coin is"
                       << (reply ? QString::fromUtf8(QJsonDocument(*reply).toJson(QJsonDocument::Compact))
                                 : QStringLiteral("null"));
    // Without a whole number in `data` the last known balance stays.
    if (auto n = integer(reply)) {
      coins.set(*n);
    } else if (reply && reply->value(QStringLiteral("message")) == QJsonValue("Access token refreshed.")) {
      // A reply without a token leaves the stored one as it is.
      const QJsonValue token = reply->value(QStringLiteral("access_token"));
      UserProvider::setAuthToken(token.isString() ? std::optional<QString>(token.toString()) : std::nullopt);
      // Asked after the token is stored, and only once: a second reply without a number ends the
      // load.
      const auto again = integer(co_await CoinProvider::getAvailableCoins());
      if (!ticket.current()) co_return;
      if (again) coins.set(*again);
    }
  } catch (...) {
    if (ticket.current()) isLoading.set(false);
    throw;
  }
  // Reached only while the ticket is current, so an older load can't end the newer one's loading
  // state.
  isLoading.set(false);
}
