// The coins programme of a signed-in user: the balance and the dashboard (counters, coin
// transactions, referred friends), redeeming, the referral link, invitations, and the check of a
// referred friend's e-mail with a one-time code. Every account gets its rows on first use; the
// demo account gets demo rows.
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QLocale>

#include "devserver/src/areas/coins.h"
#include "devserver/src/http_util.h"

namespace devserver {

namespace {
// The code every verification mail "sends" (no mail leaves the devserver); README.md tells it.
constexpr const char* kReferralOtp = "123456";
// The count is kept per friend, in that friend's row, and starts again whenever a new code is
// requested.
constexpr int kMaxOtpAttempts = 5;
constexpr long long kRedeemUnit = 1000;  // coins are redeemed in whole dollars
// Paid once for a verified friend, and also shown as the coins of every row in the referral list,
// whatever its status.
constexpr long long kReferralBonus = 100;

// A rough check: one @ with something on both sides, and no blanks, angle brackets or quotes.
// "a@b" passes, since no dot is required; "@b", "a@" and "a@b@c" fail.
bool plausibleEmail(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
         email.find_first_of(" \t\r\n<>\"'") == std::string::npos;
}

// A stable code per user, so that the link is the same on every call.
QString referralCode(const std::string& userKey) {
  // The first 10 of the 40 hex digits of the key's SHA-1. The code is computed from the key each
  // time, so nothing has to be stored for it.
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(userKey), QCryptographicHash::Sha1).toHex().left(10));
}

// A friend's id: unique among all accounts.
std::string referralId(const std::string& userKey, int n) {
  // The number tells the friends of one account apart; the six hex digits come from the account's
  // own referral code.
  return "ref-" + referralCode(userKey).left(6).toStdString() + "-" + std::to_string(n);
}

// UTC to the second with a trailing Z, the same form as the dates written out in the seed rows.
std::string nowIso() { return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString(); }

// The English locale is fixed so that 20000 reads "20,000" whatever the machine's own locale is.
std::string grouped(long long n) { return QLocale(QLocale::English).toString(n).toStdString(); }

// The transactions and friends an account starts with.
void seed(CoinsState& mine, const SessionCheck& session) {
  const std::string& email = session.email;
  // Callers run this first on every access, so it must do its work only once: a second pass would
  // add another signup row, or put the demo account's lists back to their starting state.
  if (mine.seeded) return;
  mine.seeded = true;
  if (email != Sessions::demoEmail) {
    // The row takes the balance as it stands, so the history adds up to it from the start. This
    // holds only if nothing has changed the coins before the seeding.
    mine.history.push_back({"Signup Bonus", mine.coins, "1", "2026-01-01T09:00:00Z"});
    return;
  }
  // Approved 21,500, redeemed 20,000: the balance of 1,500.
  mine.history = {
      {"Referral Bonus: maya.lopez@example.com", 100, "1", "2026-12-10T15:20:00Z"},
      {R"(<a href="https://northwind-outfitters.example/">Northwind Outfitters</a>)", 10, "1", "2026-12-08T11:05:00Z"},
      {R"(<a href="https://cedar-and-pine.example/home">Cedar &amp; Pine Home</a>)", 10, "1", "2026-12-06T18:40:00Z"},
      {R"(<a href="https://harbor-books.example/">Harbor Books</a>)", 10, "1", "2026-12-05T09:30:00Z"},
      {"Varnel Wallet", 20000, "2", "2026-11-28T10:00:00Z"},
      {R"(<a href="https://northwind-outfitters.example/">Northwind Outfitters</a>)", 10, "1", "2026-11-20T16:45:00Z"},
      {R"(<a href="https://lumen-electronics.example/deals">Lumen Electronics</a>)", 11360, "1",
       "2026-11-02T13:10:00Z"},
      {"Download Bonus", 5000, "1", "2026-10-15T08:00:00Z"},
      {"Signup Bonus", 5000, "1", "2026-10-14T08:00:00Z"},
  };
  // One friend in each state: "0" can be verified, "2" has not signed up yet, "1" is verified. The
  // verified one matches the 100-coin bonus at the top of the history.
  mine.referrals = {
      {"sam.okafor@example.com", referralId(session.userKey(), 3), "0", "2026-12-12T10:00:00Z"},
      {"lee.chen@example.com", referralId(session.userKey(), 2), "2", "2026-12-11T17:30:00Z"},
      {"maya.lopez@example.com", referralId(session.userKey(), 1), "1", "2026-12-09T12:15:00Z"},
  };
  // Numbers 1 to 3 are taken above. Reusing one would give two friends the same id, and the lookup
  // by id would only ever find the first.
  mine.nextReferral = 4;
}

// Looks only among the given account's friends, so another account's id comes back as nullptr. The
// pointer goes into the vector: use it before anything is added to or removed from the referrals.
ReferralRow* referralById(CoinsState& mine, const std::string& id) {
  for (auto& r : mine.referrals)
    if (r.id == id) return &r;
  return nullptr;
}

// A refusal travels in this body too: the handlers send it with HTTP 200 and "status" false.
QJsonObject statusReply(bool ok, const std::string& message) {
  return QJsonObject{{"status", ok}, {"message", qs(message)}};
}
}  // namespace

void CoinsArea::routes(Router& api) {
  const Expect none = Expect::queryOf({}).afterSession();
  api.on({"POST"}, "/app/get-available-coins", none, this, &CoinsArea::availableCoins);
  api.on({"POST"}, "/app/get_coins_data", none, this, &CoinsArea::coinsData);
  api.on({"GET"}, "/app/redeem_coins", none, this, &CoinsArea::redeemCoins);
  api.on({"POST"}, "/app/generate_referral_link", none, this, &CoinsArea::referralLink);
  api.on({"POST"}, "/app/send_invite_email", Expect::form({"email_id"}).afterSession(), this, &CoinsArea::inviteFriend);
  api.on({"POST"}, "/app/verify_referral_email", Expect::form({"referral_user_id"}).afterSession(), this,
         &CoinsArea::verifyReferralEmail);
  api.on({"POST"}, "/app/verify_referral_otp", Expect::form({"referral_user_id", "otp"}).inOrder().afterSession(), this,
         &CoinsArea::verifyReferralOtp);
}

// Adds earned coins under the label `store` and returns the new balance. The row and the balance
// change by the same amount in one callback, which keeps the history in step with the coins.
long long CoinsArea::credit(const SessionCheck& session, long long coins, const std::string& store) {
  return users.with(session.userKey(), [&](CoinsState& mine) {
    seed(mine, session);
    // Zero or a negative amount changes nothing and leaves no row; the call then just reads the
    // balance.
    if (coins <= 0) return mine.coins;
    mine.history.insert(mine.history.begin(), CoinRow{store, coins, "1", nowIso()});
    return mine.coins += coins;
  });
}

void CoinsArea::availableCoins(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const long long coins = users.with(session->userKey(), [&](CoinsState& mine) {
    // Seeding comes before the read, so an account whose first request is this one has its signup
    // row from then on.
    seed(mine, *session);
    return mine.coins;
  });
  QJsonObject reply{{"success", true}, {"message", "Available coins"}, {"data", coins}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// The counters: approved is what the approved transactions earned, redeemed what the others took,
// the balance the account's coins, and redeemable the whole thousands of that balance.
void CoinsArea::coinsData(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  // The whole answer is built inside the callback, so the totals and the lists describe the same
  // moment.
  QJsonObject data = users.with(session->userKey(), [&](CoinsState& mine) {
    seed(mine, *session);
    QJsonArray history;
    long long approved = 0, redeemed = 0, joining = 0;
    for (const auto& row : mine.history) {
      (row.status == "1" ? approved : redeemed) += row.coins;
      // Stays 0 when the history has no row with exactly this label.
      if (row.store == "Signup Bonus") joining = row.coins;
      // The amounts in the rows go out as strings, while the totals below are numbers.
      history.append(QJsonObject{{"store", qs(row.store)},
                                 {"coins", QString::number(row.coins)},
                                 {"status", qs(row.status)},
                                 {"date", qs(row.date)}});
    }
    QJsonArray referrals;
    for (const auto& r : mine.referrals)
      referrals.append(QJsonObject{{"email", qs(r.email)},
                                   {"referred_user_id", qs(r.id)},
                                   {"coins", QString::number(kReferralBonus)},
                                   {"status", qs(r.status)},
                                   {"date", qs(r.date)}});
    // Redeemable uses the same rounding as redeemCoins, so the dashboard shows exactly what a
    // redemption would take.
    return QJsonObject{{"available_coins", mine.coins}, {"approved", approved},
                       {"redeemed", redeemed},          {"redeemable", mine.coins / kRedeemUnit * kRedeemUnit},
                       {"joining_bonus", joining},      {"coins_history", history},
                       {"referral_history", referrals}};
  });
  QJsonObject reply{{"success", true}, {"message", "Coins data"}, {"data", data}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// The request names no amount: every whole thousand is redeemed at once and the remainder stays in
// the balance.
void CoinsArea::redeemCoins(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  QJsonObject reply = users.with(session->userKey(), [&](CoinsState& mine) {
    seed(mine, *session);
    // Integer division drops the remainder: 1500 / 1000 * 1000 is 1000, which leaves 500; 999
    // gives 0 and is refused.
    const long long amount = mine.coins / kRedeemUnit * kRedeemUnit;
    if (amount <= 0) return statusReply(false, "You need at least " + grouped(kRedeemUnit) + " coins to redeem");
    mine.coins -= amount;
    // Status "2" makes coinsData count the row as redeemed; the amount itself is stored positive.
    mine.history.insert(mine.history.begin(), CoinRow{"Varnel Wallet", amount, "2", nowIso()});
    return statusReply(true, grouped(amount) + " coins redeemed to your Varnel Wallet");
  });
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// Reads no coin state and so needs no seeding: the link depends on the user key alone.
void CoinsArea::referralLink(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  QJsonObject reply{{"status", true},
                    {"message", "Referral link generated"},
                    {"response", "https://varnel.test/ref/" + referralCode(session->userKey())}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// A friend invited joins the referral history at once, as having signed up with the e-mail still
// to verify.
void CoinsArea::inviteFriend(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string email = util::toLower(util::trim(in.field("email_id")));
  QJsonObject reply = users.with(session->userKey(), [&](CoinsState& mine) {
    seed(mine, *session);
    if (!plausibleEmail(email)) return statusReply(false, "Please enter a valid email address");
    if (email == util::toLower(session->email)) return statusReply(false, "You cannot invite yourself");
    // Only this account's list is searched; another account may have invited the same address.
    for (const auto& r : mine.referrals)
      if (r.email == email) return statusReply(false, "This friend has already been invited");
    // The number is taken only here, after all the checks, so a refused invitation uses none up.
    // New friends go to the front, as in the seeded list.
    mine.referrals.insert(mine.referrals.begin(),
                          ReferralRow{email, referralId(session->userKey(), mine.nextReferral++), "0", nowIso()});
    return statusReply(true, "Invitation Email Sent Successfully");
  });
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// The first of two steps: it opens the row for a code, and verifyReferralOtp refuses until that
// has happened.
void CoinsArea::verifyReferralEmail(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string id = in.field("referral_user_id");
  QJsonObject reply = users.with(session->userKey(), [&](CoinsState& mine) {
    seed(mine, *session);
    ReferralRow* r = referralById(mine, id);
    if (!r) return statusReply(false, "Referral not found");
    if (r->status == "1") return statusReply(false, "This referral is already verified");
    // Catches "2", a friend who was invited but has not joined, such as lee.chen in the demo rows.
    if (r->status != "0") return statusReply(false, "Your friend has not signed up yet");
    r->otpSent = true;
    // A new request gives the full number of tries again, even after some wrong codes.
    r->otpAttempts = 0;
    return statusReply(true, "OTP sent to " + r->email);
  });
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// The code must have been asked for; five wrong ones use it up. A right one approves the friend
// and adds the referral bonus.
void CoinsArea::verifyReferralOtp(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string id = in.field("referral_user_id");
  const std::string otp = util::trim(in.field("otp"));
  QJsonObject reply = users.with(session->userKey(), [&](CoinsState& mine) {
    seed(mine, *session);
    ReferralRow* r = referralById(mine, id);
    if (!r) return statusReply(false, "Referral not found");
    // Keeps the bonus from being paid twice: once a friend is approved, repeating the request ends
    // here.
    if (r->status == "1") return statusReply(false, "This referral is already verified");
    if (!r->otpSent) return statusReply(false, "Please request an OTP first");
    if (otp != kReferralOtp) {
      // Counts before comparing: wrong codes one to four answer "Invalid OTP", and the fifth
      // closes the row. After that even the right code is refused until a new one is requested.
      if (++r->otpAttempts >= kMaxOtpAttempts) {
        r->otpSent = false;
        return statusReply(false, "Too many wrong codes: please request a new OTP");
      }
      return statusReply(false, "Invalid OTP");
    }
    r->status = "1";
    r->otpSent = false;
    mine.coins += kReferralBonus;
    // Inserting into the history does not move the referrals, so `r` is still valid here. The row
    // matches the coins just added: a balance of 1500 becomes 1600, and approved grows by the same
    // 100.
    mine.history.insert(mine.history.begin(), CoinRow{"Referral Bonus: " + r->email, kReferralBonus, "1", nowIso()});
    return statusReply(true, "OTP verified Successfully");
  });
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
