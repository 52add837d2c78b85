/*
 * Turns the backend's coin replies into what the controllers and the repository use. The calls
 * that load data hand back the parsed value, give nothing for a readable reply without a result,
 * and let errors through to the awaiting coroutine. The user's actions instead end in a toast and
 * an Outcome: three build a form and share postAndTell, while the redeem has no form and repeats
 * the same pattern around a GET. The exit click report runs in sequence: post, balance, then
 * dashboard.
 */
#include "app/modules/coin/network/coin_provider.h"

#include <QJsonDocument>
#include <QPointer>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/coin/controllers/coins_controller.h"
#include "app/modules/coin/repository/coins_repository.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

namespace {
// Text of a reply for the log. An object becomes one line of JSON; other values go through
// QVariant, so 5 gives "5", while null or an array gives an empty text.
QString compact(const QJsonValue& v) {
  if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  return v.toVariant().toString();
}

// The reply's `message` when it is a text, the fallback when it is missing; a `message` of
// another type counts as a failure of the call.
QString messageOr(const QJsonObject& reply, const QString& fallback) {
  // Only a missing or null `message` takes the fallback: an empty text is returned as it is.
  const QJsonValue m = reply.value(QStringLiteral("message"));
  if (m.isUndefined() || m.isNull()) return fallback;
  if (!m.isString()) throw std::invalid_argument("message is not a text");
  return m.toString();
}
}  // namespace

// The two ways of having no record differ for the caller: nothing makes CoinsHistoryController
// show an empty model and clear loadFailed, while an exception leaves the held record alone and
// sets loadFailed if none was loaded yet.
QCoro::Task<std::optional<CoinDataModel>> CoinProvider::getCoinData() {
  const QJsonValue reply = co_await ApiClient::instance().post(QStringLiteral("app/get_coins_data"));
  // toObject() gives an empty object for any other JSON type, so this lookup is harmless before
  // the check below.
  const QJsonValue data = reply.toObject().value(QStringLiteral("data"));
  // No answer the client can read (an empty or unreadable body, the backend gone) is a failure,
  // not a user without coins.
  if (!reply.isObject()) {
    logW(QStringLiteral("the latest response is ") + compact(reply));
    throw std::runtime_error("the dashboard reply is not a JSON object");
  }
  if (data.isUndefined() || data.isNull()) {
    logW(QStringLiteral("the latest response is ") + compact(reply));
    co_return std::nullopt;
  }
  if (!data.isObject()) throw std::invalid_argument("data is not an object");
  co_return CoinDataModel::fromJson(data.toObject());
}

QCoro::Task<std::optional<QJsonObject>> CoinProvider::getAvailableCoins() {
  const QJsonValue reply = co_await ApiClient::instance().post(QStringLiteral("app/get-available-coins"));
  // The comparison is strict on type: a `success` of 1 or "true" is not granted. The whole reply
  // is returned, not just `data`, because CoinsRepository also reads `message` and `access_token`
  // from it.
  if (reply.toObject().value(QStringLiteral("success")) == QJsonValue(true)) co_return reply.toObject();
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CoinProvider::getReferralLink() {
  const QJsonValue reply = co_await ApiClient::instance().post(QStringLiteral("app/generate_referral_link"));
  const QJsonObject map = reply.toObject();
  if (map.value(QStringLiteral("status")) != QJsonValue(true)) co_return std::nullopt;
  const QJsonValue link = map.value(QStringLiteral("response"));
  // With `status` true a link is required, so a missing `response` fails the call instead of
  // passing for "no link".
  if (!link.isString()) throw std::invalid_argument("response is not a text");
  co_return link.toString();
}

namespace {
// Toasts the outcome of a reply: its `message`, or `done` when its `status` is true and `failed`
// otherwise.
CoinProvider::Outcome tell(const QJsonValue& reply, const QString& done, const QString& failed) {
  // A reply that is no object becomes an empty map here and so ends as not granted, with the
  // `failed` text.
  const QJsonObject map = reply.toObject();
  CoinProvider::Outcome out;
  out.granted = map.value(QStringLiteral("status")) == QJsonValue(true);
  // This may throw, and does so before the toast: the caller's catch then shows `failed`, and the
  // user sees one toast, not two.
  out.message = messageOr(map, out.granted ? done : failed);
  MyToast::myShowToast(out.message);
  return out;
}

// POSTs `form` url-encoded to `path` and tells the outcome in an information toast. Any error of
// the call shows `failed`; nothing escapes.
QCoro::Task<CoinProvider::Outcome> postAndTell(QString path, FormMap form, QString done, QString failed) {
  // The parameters are taken by value because the coroutine outlives the caller's temporaries
  // while the request is suspended.
  try {
    HeaderMap headers;
    headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    const ApiBody body(form);
    const QJsonValue reply = co_await ApiClient::instance().post(path, body, headers);
    co_return tell(reply, done, failed);
  } catch (const std::exception&) {
  }
  MyToast::myShowToast(failed);
  // `granted` keeps its default of false, so the controller doesn't reload its data as it would
  // after a success.
  CoinProvider::Outcome out;
  out.message = failed;
  co_return out;
}
}  // namespace

QCoro::Task<CoinProvider::Outcome> CoinProvider::redeemCoins() {
  const QString failed = QStringLiteral("Unable to redeem coins");
  try {
    const QJsonValue reply = co_await ApiClient::instance().get(QStringLiteral("app/redeem_coins"));
    co_return tell(reply, QStringLiteral("Coins redeemed successfully"), failed);
  } catch (const std::exception&) {
  }
  MyToast::myShowToast(failed);
  Outcome out;
  out.message = failed;
  co_return out;
}

QCoro::Task<CoinProvider::Outcome> CoinProvider::sendMail(QString email) {
  FormMap form;
  form.append({QStringLiteral("email_id"), email});
  co_return co_await postAndTell(QStringLiteral("app/send_invite_email"), form,
                                 QStringLiteral("Invitation Email Sent Successfully"),
                                 QStringLiteral("Unable to sent email"));
}

QCoro::Task<CoinProvider::Outcome> CoinProvider::sendVerificationMail(QString referredUserId) {
  FormMap form;
  form.append({QStringLiteral("referral_user_id"), referredUserId});
  co_return co_await postAndTell(QStringLiteral("app/verify_referral_email"), form,
                                 QStringLiteral("OTP Sent Successfully"), QStringLiteral("Unable to sent OTP"));
}

QCoro::Task<CoinProvider::Outcome> CoinProvider::sendOtp(QString referredUserId, QString otp) {
  FormMap form;
  form.append({QStringLiteral("referral_user_id"), referredUserId});
  form.append({QStringLiteral("otp"), otp});
  co_return co_await postAndTell(QStringLiteral("app/verify_referral_otp"), form,
                                 QStringLiteral("OTP verified Successfully"), QStringLiteral("Unable to verify OTP"));
}

QCoro::Task<> CoinProvider::storeExitClicks(QString merchant, QString redirectUrl) {
  try {
    const auto& user = UserProvider::user();
    // `user` is tested before `email` is read below. Without a signed-in user or an email the form
    // carries the text "null", not an empty field.
    const bool signedIn = UserProvider::loggedInRx()() && user;
    const QString email = signedIn && user->email ? *user->email : QStringLiteral("null");
    FormMap form;
    form.append({QStringLiteral("email"), email});
    form.append({QStringLiteral("merchant"), merchant});
    form.append({QStringLiteral("redirect_url"), redirectUrl});
    form.append({QStringLiteral("ip"), LocalStore::ipAddress()().value_or(QString())});
    HeaderMap headers;
    headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
    headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
    const ApiBody body(form);
    // The reply's content is not looked at, but an exception here skips both refreshes below.
    co_await ApiClient::instance().post(QStringLiteral("app/store-exit-clicks"), body, headers);
    // The balance of the shell, then the dashboard in the background.
    QPointer<CoinsRepository> coins = reactive::Deps::find<CoinsRepository>();
    // Awaited, so the balance load has ended before the dashboard load starts; if it throws, the
    // dashboard is not reloaded.
    co_await coins->getCoins();
    reactive::spawn(reactive::Deps::find<CoinsHistoryController>()->fetchCoinData(), "fetchCoinData");
  } catch (const std::exception& e) {
    logE(QStringLiteral("Store exit error :") + QString::fromUtf8(e.what()));
  } catch (...) {
    logE(QStringLiteral("Store exit error :unknown error"));
  }
}
