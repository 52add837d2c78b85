// Stand-ins of the identity providers on the second port: Google's and Microsoft's authorization,
// token and key-set endpoints and the authentication back end's sign-in with a provider
// credential, with a test mode that makes them refuse, hang or hand out tokens that must fail.
#pragma once

#include "devserver/src/area.h"
#include "devserver/src/token_signer.h"

#include <map>
#include <mutex>
#include <string>

namespace devserver {

// The test mode, the codes handed out and not yet exchanged, and the access tokens issued, by the
// user they stand for.
struct ProviderGrant {
  std::string provider, clientId, redirectUri, challenge;
};
struct ProviderUser {
  std::string provider, sub, email;
};
struct ProviderStore {
  std::mutex mutex;
  std::string mode = "ok";
  std::map<std::string, ProviderGrant> codes;
  std::map<std::string, ProviderUser> accessTokens;
  TokenSigner signer{"devserver-key-1"};
  TokenSigner rogue{"devserver-key-1"};  // the same key id, a key nobody publishes
};

class IdentityProvidersArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;
  void echoRoutes(Router& echo) override;

  std::string providersBase() const;  // "http://127.0.0.1:PORT" of the providers' port
  static bool isProviderMode(const std::string& mode);
  bool setProviderMode(const std::string& mode);  // false for an unknown mode
  // Whether an ID token sent with a social registration is one the providers here signed, for `id`.
  bool idTokenNames(const std::string& idToken, const std::string& id);

 private:
  std::string providerMode();
  void authorize(const Incoming& in, httplib::Response& res, const std::string& provider);
  void exchangeCode(const Incoming& in, httplib::Response& res, const std::string& provider);
  void googleAuthorize(const Incoming& in, httplib::Response& res);
  void googleToken(const Incoming& in, httplib::Response& res);
  void microsoftAuthorize(const Incoming& in, httplib::Response& res);
  void microsoftToken(const Incoming& in, httplib::Response& res);
  void providerKeys(const Incoming& in, httplib::Response& res);
  void credentialSignIn(const Incoming& in, httplib::Response& res);
  void setProviderModeRoute(const Incoming& in, httplib::Response& res);

  ProviderStore providers;
};

}  // namespace devserver
