// The local backend emulator: the backend's JSON API with session emulation, the streamed-answer
// endpoint replaying scenario files, the IP-echo service and test endpoints for the HTTP client.
// Tests start it in-process; the devserver program wraps it for the offline run.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#ifndef VARNEL_DEVSERVER_SCENARIOS
#define VARNEL_DEVSERVER_SCENARIOS "scenarios"
#endif

namespace devserver {

struct Request {             // one request as the server received it
  std::string method, path;  // path without the query, e.g. "/app/signin"
  std::string rawQuery;      // the query text as sent (still percent-encoded, no leading '?')
  std::vector<std::pair<std::string, std::string>> query;  // decoded items, in the order sent
  std::multimap<std::string, std::string> headers;         // keys lower-cased
  std::string body;                         // raw body bytes (empty for multipart requests: see form/files)
  std::map<std::string, std::string> form;  // decoded url-encoded or multipart text fields
  std::vector<std::pair<std::string, std::string>> files;  // multipart file parts: (field name, file name)

  // First decoded query value under `key`, or "" when absent.
  std::string queryValue(const std::string& key) const;
  // First header value under the lower-cased `key`, or "" when absent.
  std::string header(const std::string& key) const;
};

enum class TokenState { valid, renew, expired, unknown };

// Server::Options. Declared outside the class so that it can be the default argument of the
// constructor.
struct ServerOptions {
  int port = 0;  // 0 picks a free port
  std::string scenariosDir = VARNEL_DEVSERVER_SCENARIOS;
  std::function<void(const std::string&)> log;  // one line per request ("GET /path -> 200"); may be empty
  // The chat history's time, in seconds since the epoch: when the demo account's threads are dated
  // back from, when a question is filed, and the day the date buckets count from. Empty: the
  // system clock.
  std::function<long long()> clock;
};

// A reply that a test puts in place of the real one of a path (Server::overrideReply).
struct ReplyOverride {
  std::string method;  // "GET", "POST", ...; empty: any method
  int status = 200;    // 200 to 599
  std::string contentType = "application/json; charset=utf-8";
  std::string body;       // dropped for 204 and 304
  std::string location;   // sent as the Location header when not empty (a redirect: 307 with an absolute URL)
  int times = -1;         // answers only the next N calls, then the real reply returns; -1: until cleared
  long long delayMs = 0;  // waits this long first (at most 60,000; ends at once when the server stops)
  bool drop = false;      // the connection closes after the headers, before any of the body
};

class Server {
 public:
  using Options = ServerOptions;

  explicit Server(Options options = {});
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool start();  // binds 127.0.0.1; serves on its own threads; returns when listening
  void stop();   // ends every open connection, stalled ones included, then returns
  int port() const;
  std::string baseUrl() const;  // "http://127.0.0.1:PORT/"  — the backend API base (ends in "/")
  // The IP-echo service. It listens on a port of its own, so that its URL does not begin with baseUrl()
  // (the client sends session headers only to URLs under the backend base). GET /ip on the main port
  // answers the same.
  std::string ipEchoUrl() const;     // "http://127.0.0.1:ECHO_PORT/ip"
  void setPublicIp(std::string ip);  // default "203.0.113.7"
  // The identity-provider stand-ins, on the IP echo's port: "http://127.0.0.1:ECHO_PORT/" (see
  // README.md). Their mode: "ok" (the default), "refuse", "timeout", "wrong_state", "no_id_token",
  // "bad_signature", "wrong_audience", "wrong_issuer" or "expired"; false for another.
  std::string providersUrl() const;
  bool setProviderMode(const std::string& mode);

  std::vector<Request> requests() const;  // everything received, in order (the latest 10,000)
  std::vector<Request> requestsTo(const std::string& path) const;
  void clearRequests();

  // Session emulation: bearer tokens and their state; a user table seeded with the demo account
  // demo@varnel.test / "varnel-demo".
  void setTokenState(const std::string& token, TokenState state);
  void addUser(const std::string& email, const std::string& password, const std::string& uid,
               const std::string& userId);

  // Reply overrides: every request to `path` (the path without the query, e.g. "/search") that
  // matches the override's method gets `reply` instead of the real answer; it is still recorded.
  // A later override of the same path and method replaces the earlier one. Returns false, and
  // changes nothing, for a path not starting with '/', a status outside 200..599, times 0 or
  // below -1, or a line break in the type or location. Over HTTP: POST/DELETE test/override.
  bool overrideReply(const std::string& path, ReplyOverride reply);
  void clearReplyOverride(const std::string& path);  // every method of `path`
  void clearReplyOverrides();

  // The one-time code of the payout `email` (an account's e-mail) requested last and has not
  // used yet, as the backend would mail it; "" when none is waiting (areas/cashback.cpp).
  std::string payoutCode(const std::string& email);

  // Names of the scenario files present in the scenarios folder, sorted.
  std::vector<std::string> scenarioNames() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace devserver
