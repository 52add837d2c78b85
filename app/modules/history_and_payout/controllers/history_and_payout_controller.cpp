/*
 * Loads the cashback history and holds it in observables that the pages listen to. A load empties
 * the lists, posts the request with token renewal, and parses the whole reply before it fills
 * anything, so a malformed reply leaves the lists empty. Failures end as an optional text instead
 * of an exception. Paging is done locally: the rows of the current page are cut from the loaded
 * list without a new request.
 */
#include "app/modules/history_and_payout/controllers/history_and_payout_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_read.h"
#include "app/modules/history_and_payout/models/history_payout_res.h"
#include "app/utils/error_text.h"
#include "platform/reactive/spawn.h"

namespace {
// QJsonValue::toString gives "" for anything but a string, so objects and lists are written as
// compact JSON and the number 404 becomes "404".
QString textOf(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  if (v.isObject()) return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
  if (v.isArray()) return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
  return v.toVariant().toString();
}
}  // namespace

void HistoryAndPayoutController::onInit() {
  reactive::spawn(callUserHistoryApi(), "HistoryAndPayoutController.callUserHistoryApi");
}

void HistoryAndPayoutController::clearLists() {
  allCashback.set({});
  withdrawals.set({});
}

// Reads the user id and refresh token on each call, so a repeated send carries the token held at
// that moment. Without a user or token an empty text is sent.
QCoro::Task<QJsonValue> HistoryAndPayoutController::postHistoryRequest() {
  FormMap form;
  const auto& user = UserProvider::user();
  form.append({QStringLiteral("user_id"), user ? user->userId.value_or(QString()) : QString()});
  HeaderMap headers;
  headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
  const ApiBody body = form;
  return ApiClient::instance().post(QStringLiteral("app/historyPayout"), body, headers);
}

QCoro::Task<> HistoryAndPayoutController::callUserHistoryApi() {
  // The route that owns the controller may close while the request runs, and a later load may
  // start meanwhile: then this one's reply is not taken.
  const LatestRequest::Ticket ticket = loads_.start();
  isLoaded.set(false);
  clearLists();
  std::optional<QString> failure;
  try {
    auto send = [this] { return postHistoryRequest(); };
    const TokenRenewal renewal = TokenRenewal(kMaxTokenRenewals)
                                     .logging(QStringLiteral("Token expired, retrying API with new token..."))
                                     .whileAlive(this);
    const QJsonValue raw = co_await withTokenRenewal(send, renewal);
    // Checked before any member is touched, since the controller may be gone after the wait.
    if (!ticket.current()) co_return;
    if (raw.isUndefined() || raw.isNull()) {
      logD(QStringLiteral("Something went wrong"));
      failure = QString();
    } else {
      if (!raw.isObject()) throw JsonFormatError("the reply is not a JSON object");
      const QJsonObject reply = raw.toObject();
      const QJsonValue response = reply.value(QStringLiteral("response"));
      // A response of another type, such as a list, passes this test and fails in fromJson, which
      // ends in the catch below.
      if (json_read::absent(response) ||
          (response.isObject() && json_read::absent(response.toObject().value(QStringLiteral("all_cashback"))))) {
        const QJsonValue message = reply.value(QStringLiteral("message"));
        logD(json_read::absent(message) ? QStringLiteral("Something went wrong!!") : textOf(message));
        failure = message.isString() ? message.toString() : QString();
      } else {
        const HistoryPayoutRes res = HistoryPayoutRes::fromJson(reply);
        allCashback.set(res.response->allCashback);
        // Appending does not double the payouts: each load empties the list at its start, and an
        // overtaken load returns before this point.
        withdrawals.mutate(
            [&](QList<AppCashbackWithdrawal>& list) { list.append(res.response->appCashbackWithdrawal); });
        totalWithdrawal.set(res.response->totalWithdrawal);
      }
    }
  } catch (...) {
    logE(QStringLiteral("error caught ") + errorText(std::current_exception()));
    failure = QString();
  }
  // The catch block falls through to here, so an overtaken load that failed must be stopped as
  // well.
  if (!ticket.current()) co_return;
  loadFailure.set(failure);
  isLoaded.set(true);
}

// With 23 rows of 10 per page, page 2 gives {20, 23} and page 3 gives the empty range {23, 23}. A
// negative page counts as 0 and a size below 1 as 1; the 64-bit product cannot overflow.
QPair<int, int> HistoryAndPayoutController::pageRange(int page, int size, int count) {
  const qint64 from = qint64(std::max(page, 0)) * std::max(size, 1);
  const qint64 to = std::min<qint64>(from + std::max(size, 1), count);
  if (from >= count) return {count, count};
  return {int(from), int(to)};
}

QList<AllCashback> HistoryAndPayoutController::pageRows() const {
  const auto [from, to] = pageRange(currentPage(), pageSize(), int(allCashback().size()));
  return allCashback().mid(from, to - from);
}
