/*
 * Loads the cashback balances and carries a payout through two posts to one endpoint, the second
 * with the one-time code. Each request goes through withTokenRenewal, which may run its send
 * function again, so headers and form fields are read inside that function. A reply is turned into
 * an object and its flags are checked before a model reads it; what throws ends in the coroutine's
 * catch block. Texts, balances and the stage are reactive fields the view listens to. The
 * controller can go while a request runs, so a ticket or QPointer is checked before members are
 * touched again.
 */
#include "app/modules/withdraw/controllers/withdraw_controller.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_validator.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_read.h"
#include "app/modules/withdraw/models/request_payout_res.h"
#include "app/modules/withdraw/models/withdraw_money_res.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/error_text.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {

const QString kWithdrawMoney = QStringLiteral("app/withdrawMoney");
const QString kRequestPayout = QStringLiteral("app/request-payout");

// The token is read at each call, so a repeat after a renewal sends what UserProvider holds by
// then; without a stored token the header's value is empty.
HeaderMap headersFor(const QString& contentType) {
  HeaderMap headers;
  headers.set(QStringLiteral("Content-Type"), contentType);
  headers.set(QStringLiteral("X-Refresh-Token"), UserProvider::refreshToken().value_or(QString()));
  return headers;
}

// The reply as a JSON object; an empty body is no reply.
std::optional<QJsonObject> replyObject(const QJsonValue& reply) {
  // Null and undefined are kept apart from a wrong type: the caller decides what a missing reply
  // means, while an array or a bare text throws.
  if (reply.isUndefined() || reply.isNull()) return std::nullopt;
  if (!reply.isObject()) throw JsonFormatError("the reply is not a JSON object");
  return reply.toObject();
}

// The reply's `message`: none when it is absent or null; a message that is not a text fails.
std::optional<QString> messageOf(const QJsonObject& reply) {
  return json_read::optionalString(reply, "reply", "message");
}

// An empty message shows no toast.
void toast(const QString& message) {
  if (!message.isEmpty()) MyToast::myShowToast(message);
}

// The fields as the log shows them ("receiver=...&amount=...").
QString formText(const FormMap& form) {
  QStringList items;
  for (const auto& [k, v] : form) items << k + u'=' + v.toString();
  return items.join(u'&');
}

}  // namespace

// Moves no focus itself: the signal carries the field, and the view picks the matching widget. The
// node keeps a plain pointer to its owner, which holds it as a member.
void WithdrawController::FocusNode::requestFocus() const { emit owner_->focusRequested(field_); }

void WithdrawController::onInit() { reactive::spawn(_initApiCall(), "WithdrawController._initApiCall"); }

QCoro::Task<> WithdrawController::_initApiCall() {
  QPointer<WithdrawController> self(this);
  co_await clearValues();
  // Members may be used after the wait only if the controller still exists; the QPointer turns
  // null when it is destroyed.
  if (!self) co_return;
  co_await getWithdrawData();
}

QCoro::Task<> WithdrawController::clearValues() {
  amountController.set(QString());
  receiverController.set(QString());
  otpController.set(QString());
  isOtpSent.set(false);
  co_return;
}

// The ticket is a local, so it can be asked after the wait even if a later load has started. A
// load that is no longer current changes neither the balances nor isLoading, which leaves the
// loading state to the newest one.
QCoro::Task<> WithdrawController::getWithdrawData() {
  // The route that owns the controller may close while a request runs.
  const LatestRequest::Ticket ticket = balanceLoads_.start();
  isLoading.set(true);
  try {
    auto send = [] {
      return ApiClient::instance().get(kWithdrawMoney, headersFor(QStringLiteral("application/json")));
    };
    // Only a granted reply ("status" true) renews the token; a refusal's message is shown as it is.
    const TokenRenewal renewal = TokenRenewal(kMaxTokenRenewals)
                                     .honouring([](const QJsonValue& reply) {
                                       // Compared as a JSON boolean: the text "true" or the number
                                       // 1 does not count as granted.
                                       return reply.toObject().value(QStringLiteral("status")) == QJsonValue(true);
                                     })
                                     .logging(QStringLiteral("token expired calling with new token"))
                                     .whileAlive(this);
    const QJsonValue raw = co_await withTokenRenewal(send, renewal);
    if (!ticket.current()) co_return;
    const auto reply = replyObject(raw);
    if (!reply) throw std::runtime_error("no reply");
    const QJsonValue status = reply->value(QStringLiteral("status"));
    // A missing or non-boolean status throws and is only logged, so the user gets a toast for a
    // real refusal and the earlier balances stay.
    if (!status.isBool()) throw JsonFormatError("\"status\" is not a boolean");
    if (!status.toBool()) {
      toast(messageOf(*reply).value_or(QString()));
    } else {
      const WithdrawMoneyRes res = WithdrawMoneyRes::fromJson(*reply);
      if (res.status) {
        // The three values are set together after the whole record was read, so a reply that fails
        // to parse cannot renew just some of them.
        pendingCashback.set(QString::number(res.response.pendingCashbackValue));
        availableCashback.set(QString::number(res.response.availableCashbackValue));
        allTimeCashback.set(QString::number(res.response.allTimeCashbackValue));
        logD(QStringLiteral("pending amount is ") + pendingCashback());
        logD(QStringLiteral("available amount is ") + availableCashback());
      }
    }
  } catch (...) {
    logE(QStringLiteral("error while getting withdraw status"), errorText(std::current_exception()));
  }
  // Reached after success, refusal and failure alike; without the check an older load would end
  // the loading state of a newer one.
  if (ticket.current()) isLoading.set(false);
}

bool WithdrawController::isAcceptedAmount(const QString& amount) {
  // A whole number of at least the minimum; any other text (a fraction, letters) is refused.
  static const QRegularExpression wholeNumber(QRegularExpression::anchoredPattern(QStringLiteral("\\+?0*([0-9]+)")));
  // Leading zeros and one plus sign stay outside the captured digits: "+0010" gives "10", and
  // "000" gives "0" since one digit must remain. "10.5" does not match.
  const auto match = wholeNumber.match(amount.trimmed());
  if (!match.hasMatch()) return false;
  const QString digits = match.captured(1);
  // With the zeros stripped, ten digits mean at least 1,000,000,000, so the answer is known
  // without a conversion that could overflow on a long input.
  if (digits.size() > 9) return true;
  return digits.toLongLong() >= kMinimumWithdrawal;
}

bool WithdrawController::isAcceptedReceiver(const QString& receiver) {
  // A PayPal receiver is an e-mail address: what the client's address check accepts elsewhere (any
  // domain, any letter case), the whole text as typed (no blank before or after).
  return AppValidator::isEmailAddress(receiver);
}

// The order decides which problem is told first: the amount comes before the receiver, and an
// empty receiver before a malformed one, as each has its own message.
std::optional<WithdrawController::FormProblem> WithdrawController::checkForm() const {
  if (amountController().isEmpty() || !isAcceptedAmount(amountController()))
    return FormProblem{QStringLiteral("The minimum withdrawal amount is $10"), Field::amount};
  if (receiverController().isEmpty())
    return FormProblem{QStringLiteral("Please enter a valid paypal id"), Field::receiver};
  if (!isAcceptedReceiver(receiverController()))
    return FormProblem{QStringLiteral("Please Enter a Valid Email Address"), Field::receiver};
  return std::nullopt;
}

// Callers show the loading overlay before the check, so a failure has to hide it here; on success
// it stays up for the request that follows.
bool WithdrawController::validateForm() {
  const auto problem = checkForm();
  if (!problem) return true;
  toast(problem->message);
  BusyOverlay::dismiss();
  emit focusRequested(problem->focus);
  return false;
}

QCoro::Task<QJsonValue> WithdrawController::postPayout(std::optional<QString> otp) {
  FormMap form;
  form.append({QStringLiteral("receiver"), receiverController().trimmed()});
  form.append({QStringLiteral("amount"), amountController().trimmed()});
  // The code itself never goes to the log.
  logD(formText(form));
  // The code is added after the log line above, and this order keeps it out of the log. Without a
  // code neither of these two fields is sent, which makes it the first step's request.
  if (otp) {
    form.append({QStringLiteral("otp_code"), *otp});
    form.append({QStringLiteral("reset_otp"), QStringLiteral("0")});
  }
  const HeaderMap headers = headersFor(QStringLiteral("application/x-www-form-urlencoded"));
  const ApiBody body = form;
  return ApiClient::instance().post(kRequestPayout, body, headers);
}

QCoro::Task<> WithdrawController::withdrawRequest() {
  QPointer<WithdrawController> self(this);
  try {
    auto send = [this] { return postPayout(std::nullopt); };
    const TokenRenewal renewal = TokenRenewal(kMaxTokenRenewals)
                                     .logging(QStringLiteral("Token expired, retrying API with new token..."))
                                     .whileAlive(this);
    const QJsonValue raw = co_await withTokenRenewal(send, renewal);
    // The overlay does not belong to the controller, so it has to be hidden even when the page has
    // closed during the request.
    if (!self) {
      BusyOverlay::dismiss();
      co_return;
    }
    // A missing reply becomes an empty object, which has neither flag and so ends in the
    // "Something went wrong" toast.
    const QJsonObject map = replyObject(raw).value_or(QJsonObject());
    if (map.value(QStringLiteral("success")) != QJsonValue(true) &&
        map.value(QStringLiteral("status")) != QJsonValue(true)) {
      const QString message = messageOf(map).value_or(QStringLiteral("Something went wrong"));
      toast(message);
      logD(message);
    } else {
      const RequestPayoutRes res = RequestPayoutRes::fromJson(map);
      if (res.status) {
        const QString granted = QStringLiteral("Please Enter OTP received on");
        // Only this exact text is completed, to "Please Enter OTP received on your registered
        // email"; other messages are shown as received.
        toast(res.message == granted ? granted + QStringLiteral(" your registered email") : res.message);
        // The stage is set before the focus is asked for, so the view has shown the code field by
        // the time it gets the keyboard.
        isOtpSent.set(true);
        otpFocus.requestFocus();
      }
    }
  } catch (...) {
    logE(QStringLiteral("Error : ") + errorText(std::current_exception()));
  }
  BusyOverlay::dismiss();
}

QCoro::Task<> WithdrawController::withdrawOtpSubmit(QString otp) {
  QPointer<WithdrawController> self(this);
  try {
    // A repeat after a renewed token sends the code as the field holds it then.
    auto send = [this, otp, repeat = false]() mutable {
      const QString code = repeat ? otpController().trimmed() : otp;
      repeat = true;
      return postPayout(code);
    };
    const TokenRenewal renewal = TokenRenewal(kMaxTokenRenewals)
                                     .logging(QStringLiteral("Token refreshed. Retrying payout request..."))
                                     .whileAlive(this);
    const QJsonValue raw = co_await withTokenRenewal(send, renewal);
    if (!self) {
      BusyOverlay::dismiss();
      co_return;
    }
    const QJsonObject map = replyObject(raw).value_or(QJsonObject());
    const QJsonValue status = map.value(QStringLiteral("status"));
    // Here the status may also be the text "success", besides a true in either member.
    const bool success = map.value(QStringLiteral("success")) == QJsonValue(true) || status == QJsonValue(true) ||
                         status == QJsonValue(QStringLiteral("success"));
    const std::optional<QString> message = messageOf(map);
    if (success) {
      // An empty message is replaced as well, since toast would show nothing for it.
      toast(message && !message->isEmpty() ? *message : QStringLiteral("Successfully"));
      // Hidden before the navigation, which replaces the route the controller lives with; nothing
      // after it touches a member.
      BusyOverlay::dismiss();
      if (auto* root = reactive::Navigator::root()) root->offNamed(AppRoutes::responsiveNavBar);
    } else {
      toast(message.value_or(QStringLiteral("Something went wrong")));
      BusyOverlay::dismiss();
    }
  } catch (...) {
    logE(QStringLiteral("Error: ") + errorText(std::current_exception()) + QStringLiteral(" & Stack: "));
    // The catch block uses no member, so it also works when the controller is gone.
    toast(QStringLiteral("An error occurred. Please try again."));
    BusyOverlay::dismiss();
  }
}
