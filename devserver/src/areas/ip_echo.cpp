// The IP-echo service: the public address the client reports, on the echo port and as GET /ip.
#include "devserver/src/areas/ip_echo.h"

#include <QJsonObject>

namespace devserver {

// The design module's lookup names its source as well.
static const Expect kLookup =
    Expect::queryOf({"format", "request_source"}).inOrder().maybe({"format", "request_source"});

void IpEchoArea::routes(Router& api) { api.on({"GET"}, "/ip", kLookup, this, &IpEchoArea::ipEcho); }

void IpEchoArea::echoRoutes(Router& echo) {
  echo.on({"GET"}, "/ip", kLookup, this, &IpEchoArea::ipEcho);
  echo.on({"GET"}, "/", kLookup, this, &IpEchoArea::ipEcho);
}

void IpEchoArea::setPublicIp(std::string ip) {
  std::lock_guard lock(mutex_);
  publicIp_ = std::move(ip);
}

void IpEchoArea::ipEcho(const Incoming& in, httplib::Response& res) {
  std::string ip;
  {
    std::lock_guard lock(mutex_);
    ip = publicIp_;
  }
  if (in.request.queryValue("format") == "json") {
    sendJson(res, 200, QJsonObject{{"ip", qs(ip)}});
  } else {
    sendBody(res, 200, "text/plain; charset=utf-8", ip);
  }
}

}  // namespace devserver
