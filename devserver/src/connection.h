// Connection handling of the devserver on top of httplib: one thread per connection, keep-alive
// waits that end at once when the server stops, and a way for handlers to notice that their client
// has gone.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

namespace devserver {

// Raised when the server stops; wakes every wait of the handlers and connections.
class StopSignal {
 public:
  void reset();
  void trigger();
  bool stopping() const;
  // Waits up to `ms`. Returns true when the whole time has passed, false as soon as the server stops
  // or `gone` (checked every few milliseconds) returns true.
  bool sleepFor(long long ms, const std::function<bool()>& gone = {});

 private:
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
};

class ConnectionServer : public httplib::Server {
 public:
  explicit ConnectionServer(StopSignal& stop);
  // Shuts down every open connection (the handlers' writes fail, idle keep-alive waits end).
  void closeConnections();
  // Whether the client of the connection served by the calling thread has closed it.
  static bool clientGone();

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool waitForRequest(socket_t sock, bool buffered) const;

  StopSignal& stop_;
  std::mutex mutex_;
  std::set<socket_t> open_;
};

}  // namespace devserver
