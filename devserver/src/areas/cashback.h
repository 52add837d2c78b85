// The cashback side of the rewards: the user's balances, the payout to a PayPal receiver in two
// steps (the request mails a one-time code, the same request with the code pays out), and the
// history of cashback purchases and payouts. What one user has: the purchases that earn cashback,
// the payouts made, and the payout waiting for its one-time code. The balances follow from the
// rows: pending = the pending purchases, available = the approved ones less the payouts.
#pragma once

#include "devserver/src/area.h"

#include <string>
#include <vector>

namespace devserver {

struct CashbackPurchase {
  std::string id, commissionId, advertiserName;  // an empty name is the sign-up bonus
  long long amount = 0;                          // whole dollars
  std::string status;                            // "0" declined, "1" pending, "2" approved
  std::string cashbackType, purchaseDate, updatedOn;
};

struct CashbackPayout {
  std::string date;  // "yyyy-MM-dd HH:mm:ss", UTC
  long long amount = 0;
  std::string transactionId, receiverId, status, statusName;
};

// A payout request waiting for its code: the code stands for this receiver and amount only.
struct PendingPayout {
  std::string receiver;
  long long amount = 0;
  std::string code;
  long long issuedAt = 0;  // seconds since the epoch
  int wrongCodes = 0;
};

struct CashbackState {
  bool seeded = false;
  std::vector<CashbackPurchase> purchases;  // newest first
  std::vector<CashbackPayout> payouts;      // newest first
  bool hasPending = false;
  PendingPayout pending;
  long long nextTransaction = 1;
};

class CashbackArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

  // The one-time code of the payout `email` requested last and has not used yet; "" when none
  // is waiting (Server::payoutCode).
  std::string payoutCode(const std::string& email);

 private:
  void withdrawMoney(const Incoming& in, httplib::Response& res);
  void requestPayout(const Incoming& in, httplib::Response& res);
  void historyPayout(const Incoming& in, httplib::Response& res);

  PerUser<CashbackState> users;
};

}  // namespace devserver
