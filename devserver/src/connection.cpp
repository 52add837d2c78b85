/*
 * Runs the devserver's connections over poll and plain sockets in place of httplib's own loop. The
 * task queue gives each accepted socket a thread, which calls process_and_close_socket; that wraps
 * the socket in a SocketStream and lets httplib process one request after another on it. Waits for
 * the socket go through waitReady, which polls in short slices and looks at the shared StopSignal
 * between them, so that a stop is noticed quickly. To end the connections at once, trigger the
 * StopSignal and call closeConnections, which also breaks off reads and writes on sockets still
 * open.
 */
#include "devserver/src/connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>
#include <memory>
#include <thread>

namespace devserver {

namespace {

constexpr int kSliceMs = 20;                // how often waits look at the stop flag
constexpr int kReadTimeoutMs = 5'000;       // a request that stops arriving mid-way
constexpr int kWriteTimeoutMs = 5'000;      // a client that stops reading
constexpr int kKeepAliveTimeoutMs = 5'000;  // an idle connection between requests
constexpr int kKeepAliveMaxCount = 1000;

// Set while a thread serves a connection, so that clientGone can answer for the calling handler
// without being handed a socket; -1 means none.
thread_local socket_t currentConnection = -1;

using Clock = std::chrono::steady_clock;

// Looks without waiting and without consuming anything. Where POLLRDHUP exists, a peer that has
// shut down its sending side counts as closed even if unread bytes are still queued.
bool peerClosed(socket_t fd) {
  pollfd p{fd, POLLIN, 0};
#ifdef POLLRDHUP
  p.events |= POLLRDHUP;
#endif
  if (::poll(&p, 1, 0) <= 0) return false;
#ifdef POLLRDHUP
  if (p.revents & POLLRDHUP) return true;
#endif
  if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return true;
  if (p.revents & POLLIN) {
    char c;
    // Readable can mean data or end of stream. Peeking leaves the byte for the next read, so a
    // request that is already waiting is not damaged; a result of 0 is the end of the stream.
    const ssize_t n = ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
  }
  return false;
}

// Waits until `events` are ready on `fd`, the time is up, or the server stops.
bool waitReady(socket_t fd, short events, int timeoutMs, const StopSignal& stop) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!stop.stopping()) {
    pollfd p{fd, events, 0};
    // The result is examined before the deadline, so a socket that is already ready is seen even
    // with a timeout of 0. A wait can outlast its timeout by up to one slice.
    const int r = ::poll(&p, 1, kSliceMs);
    if (r > 0) return true;  // ready, or an error the next call reports
    if (r < 0 && errno != EINTR) return false;
    if (Clock::now() >= deadline) return false;
  }
  return false;
}

// For an address family other than IPv4 and IPv6, ip becomes empty and port keeps the caller's
// value.
void ipAndPort(const sockaddr_storage& addr, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
  }
  ip = text;
}

class SocketStream final : public httplib::Stream {
 public:
  SocketStream(socket_t fd, const StopSignal& stop) : fd_(fd), stop_(stop) {}

  // Bytes already taken into the buffer no longer show up in poll, so the keep-alive wait has to
  // ask here first; otherwise a pipelined request would sit unread until more data came.
  bool buffered() const { return position_ < length_; }

  bool is_readable() const override { return waitReady(fd_, POLLIN, kReadTimeoutMs, stop_); }

  bool is_writable() const override { return waitReady(fd_, POLLOUT, kWriteTimeoutMs, stop_) && !peerClosed(fd_); }

  // Small reads are served from the 4096-byte buffer to save a system call each. It is refilled
  // only once empty, so bytes keep their order. Returns 0 at the end of the stream and -1 on
  // error, timeout or stop.
  ssize_t read(char* ptr, size_t size) override {
    if (position_ < length_) {
      const size_t n = std::min(size, length_ - position_);
      std::memcpy(ptr, buffer_ + position_, n);
      position_ += n;
      return static_cast<ssize_t>(n);
    }
    if (!is_readable()) return -1;
    // The buffer is empty at this point, so a large read can go straight into the caller's memory.
    if (size >= sizeof buffer_) return receive(ptr, size);
    const ssize_t n = receive(buffer_, sizeof buffer_);
    if (n <= 0) return n;
    length_ = static_cast<size_t>(n);
    position_ = 0;
    return read(ptr, size);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    for (;;) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE,
      // which would by default end the process. Fewer bytes than asked may be sent; the count is
      // returned.
      const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, ip, port);
  }

  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) ipAndPort(addr, ip, port);
  }

  socket_t socket() const override { return fd_; }

 private:
  ssize_t receive(char* ptr, size_t size) {
    for (;;) {
      const ssize_t n = ::recv(fd_, ptr, size, 0);
      if (n < 0 && errno == EINTR) continue;
      return n;
    }
  }

  socket_t fd_;
  const StopSignal& stop_;
  char buffer_[4096];
  size_t position_ = 0;
  size_t length_ = 0;
};

// httplib's own pool has a fixed number of threads, and every idle keep-alive connection holds one:
// a few idle clients would leave new connections queued. Here every connection gets its own thread.
class ThreadPerConnection final : public httplib::TaskQueue {
 public:
  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Finished threads are collected whenever a new connection arrives. done is set as the
      // thread's last step, so this join hardly waits, and the list does not grow with every
      // connection ever served.
      if (*it->done) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([fn = std::move(fn), done] {
                                fn();
                                done->store(true);
                              }),
                              done});
  }

  void shutdown() override {
    // The workers are moved out first so that the joins, which last until the connections end, run
    // without holding the mutex.
    std::list<Worker> all;
    {
      std::lock_guard lock(mutex_);
      all.swap(workers_);
    }
    for (auto& worker : all) worker.thread.join();
  }

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex mutex_;
  std::list<Worker> workers_;
};

}  // namespace

// Needed before serving again after a stop: while the flag is set, waits end at once.
void StopSignal::reset() {
  std::lock_guard lock(mutex_);
  stopping_ = false;
}

void StopSignal::trigger() {
  {
    // Setting the flag under the mutex means a sleeper cannot miss the wake-up between its check
    // of the flag and its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
}

bool StopSignal::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

bool StopSignal::sleepFor(long long ms, const std::function<bool()>& gone) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stopping_) return false;
    const auto now = Clock::now();
    if (now >= deadline) return true;
    // The last slice is cut to the time left: 50 ms are waited as 20, 20 and 10, with gone asked
    // after each slice.
    const auto slice = std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(kSliceMs));
    if (wake_.wait_for(lock, slice, [this] { return stopping_; })) return false;
    if (gone) {
      // gone runs without the lock, so it does not hold up trigger() or other sleepers. A stop
      // raised meanwhile is seen at the top of the loop.
      lock.unlock();
      const bool left = gone();
      lock.lock();
      if (left) return false;
    }
  }
}

ConnectionServer::ConnectionServer(StopSignal& stop) : stop_(stop) {
  new_task_queue = [] { return new ThreadPerConnection; };
  // httplib's default also sets SO_REUSEPORT, which lets a second server bind a port that is in use
  // and share its connections. SO_REUSEADDR alone only allows a quick restart on the same port.
  set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // The request loop below counts and waits by the same constants itself; these calls keep
  // httplib's own settings in line. The timeout is given in seconds: 5000 / 1000 = 5.
  set_keep_alive_max_count(kKeepAliveMaxCount);
  set_keep_alive_timeout(kKeepAliveTimeoutMs / 1000);
}

void ConnectionServer::closeConnections() {
  std::lock_guard lock(mutex_);
  // Only shuts the sockets down. The thread that serves each one still closes it, so no descriptor
  // is closed twice.
  for (socket_t fd : open_) ::shutdown(fd, SHUT_RDWR);
}

bool ConnectionServer::clientGone() { return currentConnection >= 0 && peerClosed(currentConnection); }

bool ConnectionServer::waitForRequest(socket_t sock, bool buffered) const {
  if (stop_.stopping()) return false;
  return buffered || waitReady(sock, POLLIN, kKeepAliveTimeoutMs, stop_);
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
  {
    std::lock_guard lock(mutex_);
    open_.insert(sock);
  }
  currentConnection = sock;
  bool ok = false;
  {
    SocketStream stream(sock, stop_);
    for (int remaining = kKeepAliveMaxCount; remaining > 0; --remaining) {
      if (!waitForRequest(sock, stream.buffered())) break;
      bool closed = false;
      // The second argument tells httplib to close after this reply: on the last request allowed,
      // or when the server is stopping.
      ok = process_request(stream, remaining == 1 || stop_.stopping(), closed, [](httplib::Request&) {});
      if (!ok || closed) break;
    }
  }
  currentConnection = -1;
  // Erasing and closing happen under one lock. Otherwise closeConnections could shut down a
  // descriptor number that the system had already given to another connection.
  std::lock_guard lock(mutex_);
  open_.erase(sock);
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace devserver
