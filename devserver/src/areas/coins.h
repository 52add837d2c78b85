// The coins programme of a signed-in user: the balance and the dashboard (counters, coin
// transactions, referred friends), redeeming, the referral link, invitations, and the check of a
// referred friend's e-mail with a one-time code. Every account gets its rows on first use; the
// demo account gets demo rows.
#pragma once

#include "devserver/src/area.h"

#include <string>
#include <vector>

namespace devserver {

// One coin transaction, one referred friend.
struct CoinRow {
  std::string store;  // HTML: a link to the store, or plain text
  long long coins = 0;
  std::string status;  // "1" approved (earned), anything else redeemed
  std::string date;    // ISO 8601, UTC
};
struct ReferralRow {
  std::string email;
  std::string id;      // referred_user_id
  std::string status;  // "0" joined, e-mail not verified; "1" approved; "2" invited, not joined yet
  std::string date;
  bool otpSent = false;  // a code was mailed and not used up yet
  int otpAttempts = 0;   // wrong codes since it was mailed
};

// What one user has of the coins: the balance (a redeem takes from it, a verified referral and a
// first store visit add to it), the transactions and the friends invited, seeded once per account.
struct CoinsState {
  long long coins = 1500;
  bool seeded = false;
  std::vector<CoinRow> history;        // newest first
  std::vector<ReferralRow> referrals;  // newest first
  int nextReferral = 1;
};

class CoinsArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

  // Adds `coins` to the balance of the session's user with an approved transaction of `store`
  // (HTML: a link or plain text), so that the balance stays what was approved less what was
  // redeemed; returns the new balance. No row for 0 coins.
  long long credit(const SessionCheck& session, long long coins, const std::string& store);

 private:
  void availableCoins(const Incoming& in, httplib::Response& res);
  void coinsData(const Incoming& in, httplib::Response& res);
  void redeemCoins(const Incoming& in, httplib::Response& res);
  void referralLink(const Incoming& in, httplib::Response& res);
  void inviteFriend(const Incoming& in, httplib::Response& res);
  void verifyReferralEmail(const Incoming& in, httplib::Response& res);
  void verifyReferralOtp(const Incoming& in, httplib::Response& res);

  PerUser<CoinsState> users;
};

}  // namespace devserver
