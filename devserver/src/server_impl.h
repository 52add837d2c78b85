// The server behind devserver::Server: the shared context, the list of areas (each registers its
// own routes, see area.h and README.md), the request capture and log, the reply overrides, and
// the two listening ports.
#pragma once

#include "devserver/src/area.h"
#include "devserver/src/connection.h"
#include "devserver/src/reply_overrides.h"
#include "devserver/src/server.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devserver {

class CashbackArea;
class IdentityProvidersArea;
class IpEchoArea;

struct Server::Impl {
  explicit Impl(Options o);
  ~Impl();

  Context context;
  std::mutex lifecycle;
  bool running = false;
  std::unique_ptr<ConnectionServer> api;
  std::unique_ptr<ConnectionServer> echo;
  std::thread apiThread;
  std::thread echoThread;
  std::atomic<int> apiPort{0};

  mutable std::mutex logMutex;
  std::deque<Request> log;
  ReplyOverrides overrides;

  // Every area, in the order of their routes (and of README.md's sections).
  std::vector<std::unique_ptr<Area>> areas;
  // The areas the public interface reaches.
  IpEchoArea* ipEcho = nullptr;
  IdentityProvidersArea* providers = nullptr;
  CashbackArea* cashback = nullptr;

  // --- the route table and the plumbing (server.cpp) ---
  // Asks every area for the routes of the backend port (`backend`) or of the second port; a JSON
  // 404 answers every other path.
  void configure(ConnectionServer& server, bool backend);
  void on(ConnectionServer& server, const std::vector<std::string>& methods, const std::string& pattern,
          Handler handler);
  void record(const Request& request);
  // Answers with the override of this request when a test set one; returns whether it did.
  bool answerOverride(const Request& request, httplib::Response& res);
  static bool run(ConnectionServer& server, std::thread& thread);
  void shutdown();
};

}  // namespace devserver
