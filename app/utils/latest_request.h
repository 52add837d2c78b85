// Loads that can overlap, of which only the one started last may set what they load: a reply to
// an earlier one that arrives late would bring back an older list (or that of another folder, tab
// or query). The owner keeps one LatestRequest per thing it loads; each load takes a ticket when
// it starts and applies its reply only while that ticket is current:
//
//     const LatestRequest::Ticket ticket = loads_.start();
//     const auto reply = co_await ...;
//     if (!ticket.current()) co_return;  // a later load is out, or the owner has gone
//
// A ticket may outlive its owner: once the owner is destroyed no ticket of it is current, so a
// reply that arrives after its page has closed touches nothing.
#pragma once

#include <QtGlobal>
#include <memory>

class LatestRequest {
 public:
  class Ticket {
   public:
    Ticket() = default;  // never current
    // No load of the same owner has started since this one (nor been superseded), and the owner
    // is still there.
    bool current() const {
      const std::shared_ptr<const quint64> latest = latest_.lock();
      return latest && *latest == number_;
    }

   private:
    friend class LatestRequest;
    Ticket(std::weak_ptr<const quint64> latest, quint64 number) : latest_(std::move(latest)), number_(number) {}
    std::weak_ptr<const quint64> latest_;
    quint64 number_ = 0;
  };

  LatestRequest() = default;
  LatestRequest(const LatestRequest&) = delete;
  LatestRequest& operator=(const LatestRequest&) = delete;

  // A load starts: every earlier ticket stops being current.
  Ticket start() { return Ticket(latest_, ++*latest_); }
  // No load started so far may apply its reply any more (what they would set was replaced or
  // dropped meanwhile).
  void supersede() { ++*latest_; }

 private:
  std::shared_ptr<quint64> latest_ = std::make_shared<quint64>(0);
};
