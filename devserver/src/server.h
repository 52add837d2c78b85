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

  std::vector<Request> requests() const;  // everything received, in order (the latest 10,000)
  std::vector<Request> requestsTo(const std::string& path) const;
  void clearRequests();

  // Session emulation: bearer tokens and their state; a user table seeded with the demo account
  // demo@varnel.test / "varnel-demo".
  void setTokenState(const std::string& token, TokenState state);
  void addUser(const std::string& email, const std::string& password, const std::string& uid,
               const std::string& userId);

  // Names of the scenario files present in the scenarios folder, sorted.
  std::vector<std::string> scenarioNames() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> d;
};

}  // namespace devserver
