// Accounts: sign-in, sign-up, password reset, the account record, sign-out and social sign-in.
// The accounts and tokens themselves are the shared Sessions of the context.
#pragma once

#include "devserver/src/area.h"

namespace devserver {

class IdentityProvidersArea;

class AccountsArea : public Area {
 public:
  AccountsArea(Context& context, IdentityProvidersArea& providers) : Area(context), providers_(providers) {}
  void routes(Router& api) override;

 private:
  QJsonObject accountReply(const std::string& message, const UserRecord& user);
  void signIn(const Incoming& in, httplib::Response& res);
  void signUp(const Incoming& in, httplib::Response& res);
  void forgotPassword(const Incoming& in, httplib::Response& res);
  void userInfo(const Incoming& in, httplib::Response& res);
  void signOut(const Incoming& in, httplib::Response& res);
  void socialRegister(const Incoming& in, httplib::Response& res);

  IdentityProvidersArea& providers_;
};

}  // namespace devserver
