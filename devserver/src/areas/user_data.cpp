// What the signed-in shell shows of the user's own data: the coin balance and the coins dashboard,
// the referral link and invitations, and the deletion of the whole chat history.
#include <QCryptographicHash>
#include <QJsonArray>

#include "devserver/src/http_util.h"
#include "devserver/src/server_impl.h"

namespace devserver {

namespace {
bool plausibleEmail(const std::string& email) {
  const auto at = email.find('@');
  return at != std::string::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string::npos &&
         email.find_first_of(" \t\r\n") == std::string::npos;
}

// A stable code per user, so that the link is the same on every call.
QString referralCode(const std::string& userKey) {
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(userKey), QCryptographicHash::Sha1).toHex().left(10));
}
}  // namespace

void Server::Impl::availableCoins(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const long long coins = users.with(session->userKey(), [](UserState& mine) { return mine.coins; });
  QJsonObject reply{{"success", true}, {"message", "Available coins"}, {"data", coins}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void Server::Impl::coinsData(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  QJsonObject data = users.with(session->userKey(), [](UserState& mine) {
    QJsonArray referrals;
    for (const auto& email : mine.invited)
      referrals.append(QJsonObject{{"email", qs(email)},
                                   {"referred_user_id", QString::number(qHash(qs(email)))},
                                   {"coins", "100"},
                                   {"status", "0"},
                                   {"date", "2026-01-03T09:00:00Z"}});
    return QJsonObject{{"available_coins", mine.coins},
                       {"approved", mine.coins},
                       {"redeemed", 0},
                       {"redeemable", mine.coins},
                       {"joining_bonus", 100},
                       {"coins_history", QJsonArray{QJsonObject{{"store", "<a href=\"/m/12\">Shop</a>"},
                                                                {"coins", QString::number(mine.coins)},
                                                                {"status", "1"},
                                                                {"date", "2026-01-02T10:00:00Z"}}}},
                       {"referral_history", referrals}};
  });
  QJsonObject reply{{"success", true}, {"message", "Coins data"}, {"data", data}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void Server::Impl::referralLink(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  QJsonObject reply{{"status", true},
                    {"message", "Referral link generated"},
                    {"response", "https://varnel.test/ref/" + referralCode(session->userKey())}};
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

void Server::Impl::inviteFriend(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const std::string email = util::toLower(util::trim(in.field("email_id")));
  QJsonObject reply;
  if (!plausibleEmail(email)) {
    reply = QJsonObject{{"status", false}, {"message", "Please enter a valid email address"}};
  } else {
    users.with(session->userKey(), [&](UserState& mine) { mine.invited.push_back(email); });
    reply = QJsonObject{{"status", true}, {"message", "Invitation Email Sent Successfully"}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// Only the account's own uid may be named; the count of deletions is the user's state.
void Server::Impl::deleteChatHistory(const Incoming& in, httplib::Response& res) {
  const auto session = requireSession(in, res);
  if (!session) return;
  const auto account = sessions.findByEmail(session->email);
  const std::string uid = in.request.queryValue("uid");
  QJsonObject reply;
  if (!account || uid.empty() || uid != account->uid) {
    reply = QJsonObject{{"success", false}, {"message", "You can only delete your own chat history"}};
  } else {
    users.with(session->userKey(), [](UserState& mine) { ++mine.historyDeletions; });
    forgetHistory(session->userKey());
    reply = QJsonObject{{"success", true}, {"status", "success"}, {"message", "Chat history deleted successfully"}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

}  // namespace devserver
