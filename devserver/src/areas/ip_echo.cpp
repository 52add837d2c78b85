// The IP-echo service: the public address the client reports, on the echo port and as GET /ip.
#include "devserver/src/server_impl.h"

#include <QJsonObject>

namespace devserver {

void Server::Impl::ipEcho(const Incoming& in, httplib::Response& res) {
  std::string ip;
  {
    std::lock_guard lock(ipMutex);
    ip = publicIp;
  }
  if (in.request.queryValue("format") == "json") {
    sendJson(res, 200, QJsonObject{{"ip", qs(ip)}});
  } else {
    sendBody(res, 200, "text/plain; charset=utf-8", ip);
  }
}

}  // namespace devserver
