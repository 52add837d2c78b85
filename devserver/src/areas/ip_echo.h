// The IP-echo service: the public address the client reports, on the echo port and as GET /ip.
#pragma once

#include "devserver/src/area.h"

#include <mutex>
#include <string>

namespace devserver {

class IpEchoArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;
  void echoRoutes(Router& echo) override;
  void setPublicIp(std::string ip);

 private:
  void ipEcho(const Incoming& in, httplib::Response& res);

  std::mutex mutex_;
  std::string publicIp_ = "203.0.113.7";
};

}  // namespace devserver
