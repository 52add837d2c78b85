// The cashback side of the rewards: the user's balances, the payout to a PayPal receiver in two
// steps (the request mails a one-time code, the same request with the code pays out), and the
// history of cashback purchases and payouts. Every account starts with a $10 sign-up bonus; the
// demo account has a seeded history. The code is mailed nowhere: it goes to the log, tests read it
// with Server::payoutCode, and the demo account's is always kDemoPayoutCode.
#include <QDateTime>
#include <QTimeZone>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "devserver/src/areas/cashback.h"
#include "devserver/src/http_util.h"

namespace devserver {

namespace {

constexpr const char* kDemoPayoutCode = "246810";
// Whole dollars. withdrawMoney sends it to the client as text, while the refusal in requestPayout
// spells out "$10" itself, so the two have to change together.
constexpr long long kMinimumPayout = 10;
// The age is compared with ">", so a code is still accepted at exactly 600 seconds and expires at
// 601.
constexpr long long kCodeLifetimeSeconds = 10 * 60;
constexpr int kMaxWrongCodes = 5;

long long nowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

std::string nowText() {
  return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

// Fills a state once; the flag is set here and tested by cashbackOf. Rows are appended newest
// first, which is why the bonus of December 2025 goes in after the demo purchases. For the demo
// account the rows add up to 47 pending, 257 approved (bonus included) and 158 paid out, so 99 is
// available. Changing any formula below moves these totals.
void seed(CashbackState& state, const std::string& userKey) {
  state.seeded = true;
  if (userKey == Sessions::demoEmail) {
    static const char* const stores[] = {"Northwind Outfitters", "Bluebird Books", "Harbor Electronics", "Maple Home",
                                         "Summit Sports",        "Lumen Beauty",   "Crescent Travel",    "Pebble Toys"};
    // 22 purchases, newest first: four still pending, a few declined, the rest approved.
    const QDateTime newest(QDate(2026, 12, 10), QTime(15, 30), QTimeZone::utc());
    for (int i = 0; i < 22; ++i) {
      CashbackPurchase p;
      p.id = std::to_string(9000 - i);
      p.commissionId = "CM-" + std::to_string(70500 - i * 11);
      p.advertiserName = stores[i % 8];
      // Runs from 6 to 24 dollars: for i = 2, 14 % 19 is 14, which gives 20.
      p.amount = 6 + (i * 7) % 19;
      // The test for pending comes first, so row 3 is pending although 3 % 7 is 3; only rows 10
      // and 17 end up declined.
      p.status = i < 4 ? "1" : (i % 7 == 3 ? "0" : "2");
      p.cashbackType = i % 3 == 0 ? "percentage" : "fixed";
      // Each row lies nine days and one hour before the previous one: row 0 is 2026-12-10 15:30,
      // row 1 is 2026-12-01 14:30.
      const QDateTime at = newest.addDays(-i * 9).addSecs(-i * 3600);
      p.purchaseDate = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
      p.updatedOn = at.addDays(2).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
      state.purchases.push_back(p);
    }
    // Twelve payouts, one a month, newest first.
    for (int i = 0; i < 12; ++i) {
      CashbackPayout w;
      // The 28th exists in every month, so addMonths never has to shorten the date; the last row
      // falls on 2025-12-28.
      const QDateTime at(QDate(2026, 11, 28).addMonths(-i), QTime(9, 15), QTimeZone::utc());
      w.date = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
      // Between 10 and 17 dollars: for i = 3, 9 % 8 is 1, which gives 11. No payout is below the
      // minimum.
      w.amount = 10 + (i * 3) % 8;
      w.transactionId = "PAYID-DEMO-" + std::to_string(4012 - i);
      w.receiverId = Sessions::demoEmail;
      w.status = "2";
      w.statusName = "Completed";
      state.payouts.push_back(w);
    }
  }
  // Every account gets this row, already approved, so a new account has exactly the minimum payout
  // available.
  CashbackPurchase bonus;
  bonus.id = "1";
  bonus.commissionId = "SIGNUP";
  bonus.amount = 10;
  bonus.status = "2";
  bonus.cashbackType = "bonus";
  bonus.purchaseDate = "2025-12-01 08:00:00";
  bonus.updatedOn = "2025-12-01 08:00:00";
  state.purchases.push_back(bonus);
}

// Seeds on first use. Each reader of the state goes through here inside users.with, since a state
// that skipped it would lack the bonus and the demo rows.
CashbackState& cashbackOf(CashbackState& mine, const std::string& userKey) {
  if (!mine.seeded) seed(mine, userKey);
  return mine;
}

// Worked out from the rows on each request and stored nowhere, so it cannot drift from them.
// Declined purchases count in no figure, and allTime does not shrink when money is paid out.
struct Balances {
  long long pending = 0, approved = 0, paid = 0;
  long long available() const { return approved - paid; }
  long long allTime() const { return approved + pending; }
};

Balances balancesOf(const CashbackState& state) {
  Balances b;
  for (const auto& p : state.purchases) {
    if (p.status == "1") b.pending += p.amount;
    if (p.status == "2") b.approved += p.amount;
  }
  // Payouts count whatever their status, so a payout still marked "1" lowers the available balance
  // at once and the same dollars cannot be requested again.
  for (const auto& w : state.payouts) b.paid += w.amount;
  return b;
}

// Row amounts go out as decimal text, here and in payoutJson, while the totals in the replies are
// JSON numbers.
QJsonObject purchaseJson(const CashbackPurchase& p) {
  return {{"id", qs(p.id)},
          {"commission_id", qs(p.commissionId)},
          {"advertiser_name", qs(p.advertiserName)},
          {"amount", QString::number(p.amount)},
          {"status", qs(p.status)},
          {"cashback_type", qs(p.cashbackType)},
          {"purchase_date", qs(p.purchaseDate)},
          {"updated_on", qs(p.updatedOn)}};
}

QJsonObject payoutJson(const CashbackPayout& w) {
  return {{"date", qs(w.date)},
          {"amount", QString::number(w.amount)},
          {"transaction_id", qs(w.transactionId)},
          {"receiver_id", qs(w.receiverId)},
          {"status", qs(w.status)},
          {"status_name", qs(w.statusName)}};
}

// A whole number of dollars, or -1.
long long wholeAmount(const std::string& text) {
  // Nine digits at most keep std::stoll far from overflow. Signs, blanks and decimals are
  // rejected: "25" gives 25, "10.50" and "-5" give -1. Callers need no separate error check,
  // because -1 is below the minimum payout.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoll(text);
}

bool plausibleReceiver(const std::string& receiver) {
  // Anchored, so the whole text has to have the shape of an address and not just some part of it.
  static const QRegularExpression address(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}")));
  return address.match(qs(receiver)).hasMatch();
}

std::string newCode(const std::string& userKey) {
  if (userKey == Sessions::demoEmail) return kDemoPayoutCode;
  // bounded(900000) yields 0 to 899999, so the code runs from 100000 to 999999 and always has six
  // digits without a leading zero.
  return std::to_string(100000 + QRandomGenerator::system()->bounded(900000));
}

QJsonObject refusal(const std::string& message) { return {{"status", false}, {"message", qs(message)}}; }

}  // namespace

void CashbackArea::routes(Router& api) {
  api.on({"GET"}, "/app/withdrawMoney", Expect::queryOf({}).afterSession(), this, &CashbackArea::withdrawMoney);
  // The request for a code sends the receiver and the amount; the code's submission adds the code.
  api.on({"POST"}, "/app/request-payout",
         Expect::form({"receiver", "amount", "otp_code", "reset_otp"})
             .inOrder()
             .maybe({"otp_code", "reset_otp"})

             .afterSession(),
         this, &CashbackArea::requestPayout);
  api.on({"POST"}, "/app/historyPayout", Expect::form({"user_id"}).afterSession(), this, &CashbackArea::historyPayout);
}

void CashbackArea::withdrawMoney(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string key = session->userKey();
  // The rows and the balances are built from the same state within one call of users.with, so they
  // agree with each other.
  QJsonObject response = users.with(key, [&](CashbackState& mine) {
    const CashbackState& state = cashbackOf(mine, key);
    const Balances b = balancesOf(state);
    QJsonArray purchases;
    for (const auto& p : state.purchases) purchases.append(purchaseJson(p));
    return QJsonObject{{"minimum_eligibility_amount_to_withdraw", QString::number(kMinimumPayout)},
                       {"my_purchases", purchases},
                       {"pending_cashback_value", b.pending},
                       {"available_cashback_value", b.available()},
                       {"all_time_cashback_value", b.allTime()}};
  });
  QJsonObject reply{{"status", true}, {"message", "Withdraw data"}, {"response", response}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// Both steps run through the same checks of amount, receiver and balance, so a balance that shrank
// after the code was issued still refuses the payout. Refusals go out with HTTP 200 and status
// false, and they carry the session renewal too.
void CashbackArea::requestPayout(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string key = session->userKey();
  const std::string receiver = util::trim(in.field("receiver"));
  const long long amount = wholeAmount(util::trim(in.field("amount")));
  const std::string code = util::trim(in.field("otp_code"));
  // The presence of the field selects the step, not its content: an empty otp_code counts as a
  // wrong code and does not issue a new one.
  const bool withCode = in.request.form.count("otp_code") > 0;
  // Set inside the callback and logged after it, so that the log line is written outside
  // users.with. It stays empty on every other path.
  std::string mailed;  // the code to "mail", when one was issued
  QJsonObject reply = users.with(key, [&](CashbackState& mine) -> QJsonObject {
    CashbackState& state = cashbackOf(mine, key);
    if (amount < kMinimumPayout) return refusal("The minimum withdrawal amount is $10");
    if (!plausibleReceiver(receiver)) return refusal("Please Enter a Valid Email Address");
    if (amount > balancesOf(state).available()) return refusal("Your available cashback is less than this amount");
    if (!withCode) {
      state.hasPending = true;
      // An account has one waiting payout; a new request overwrites the earlier one with its
      // receiver, amount and time.
      state.pending = PendingPayout{receiver, amount, newCode(key), nowSeconds(), 0};
      mailed = state.pending.code;
      return {
          {"status", true}, {"message", "Please Enter OTP received on"}, {"response", QJsonObject{{"is_otp", true}}}};
    }
    if (!state.hasPending) return refusal("Please request a payout first");
    PendingPayout& pending = state.pending;
    if (nowSeconds() - pending.issuedAt > kCodeLifetimeSeconds) {
      // Expiry is noticed only when a code is submitted. Dropping the request here makes the next
      // submission fail with "Please request a payout first".
      state.hasPending = false;
      return refusal("The OTP has expired. Please request a new one");
    }
    // Changed details neither use up an attempt nor drop the request: the code still works with
    // the receiver and amount it was issued for.
    if (pending.receiver != receiver || pending.amount != amount)
      return refusal("The payout details changed. Please request a new OTP");
    if (code != pending.code) {
      // Counts before comparing: four wrong codes are answered with "Invalid OTP", the fifth drops
      // the request.
      if (++pending.wrongCodes >= kMaxWrongCodes) {
        state.hasPending = false;
        return refusal("Too many wrong OTPs. Please request a new one");
      }
      return refusal("Invalid OTP");
    }
    CashbackPayout payout;
    payout.date = nowText();
    payout.amount = amount;
    payout.transactionId = "PAYID-" + util::randomToken(10);
    payout.receiverId = receiver;
    payout.status = "1";
    payout.statusName = "Pending";
    // Goes to the front to keep the list newest first; historyPayout takes front() as the latest
    // payout.
    state.payouts.insert(state.payouts.begin(), payout);
    // Makes the code good for one payout only.
    state.hasPending = false;
    return {{"status", "success"}, {"message", "Your payout request has been submitted"}};
  });
  if (!mailed.empty()) logLine("mail to " + key + ": your payout code is " + mailed);
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void CashbackArea::historyPayout(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const auto account = sessions.findByEmail(session->email);
  // The user_id is only checked against the session's account; the rows below are selected by the
  // session's key.
  if (account && in.field("user_id") != account->userId)
    return sendJson(res, 403, refusal("You can only see your own cashback history"));
  const std::string key = session->userKey();
  QJsonObject response = users.with(key, [&](CashbackState& mine) {
    const CashbackState& state = cashbackOf(mine, key);
    // The approved and pending lists hold purchase ids only; a declined purchase shows up in
    // all_cashback alone.
    QJsonArray purchases, payouts, approved, pending;
    for (const auto& p : state.purchases) {
      purchases.append(purchaseJson(p));
      if (p.status == "2") approved.append(qs(p.id));
      if (p.status == "1") pending.append(qs(p.id));
    }
    long long total = 0;
    // Sums every payout regardless of status, the same figure that balancesOf subtracts as paid.
    for (const auto& w : state.payouts) {
      payouts.append(payoutJson(w));
      total += w.amount;
    }
    // The latest payout under "1"; an empty list when there is none, as the backend sends it.
    const QJsonValue latest = state.payouts.empty() ? QJsonValue(QJsonArray())
                                                    : QJsonValue(QJsonObject{{"1", payoutJson(state.payouts.front())}});
    return QJsonObject{{"user_withdrawal_history", latest},
                       {"total_withdrawal", total},
                       {"all_cashback", purchases},
                       {"user_cashback_details", QJsonObject{{"approved", approved}, {"pending", pending}}},
                       {"app_cashback_withdrawal", payouts}};
  });
  QJsonObject reply{{"status", true}, {"message", "History and payouts"}, {"response", response}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// Looks the state up by the lower-cased address. A code past its lifetime is still returned,
// because only requestPayout checks the age and clears the request.
std::string CashbackArea::payoutCode(const std::string& email) {
  const std::string key = util::toLower(email);
  return users.with(key, [&](CashbackState& mine) {
    const CashbackState& state = cashbackOf(mine, key);
    return state.hasPending ? state.pending.code : std::string();
  });
}

}  // namespace devserver
