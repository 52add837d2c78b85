// Endpoints for the tests of the HTTP client: the request echoed, a reply as asked, a protected
// endpoint, a stalled reply and the reply overrides over HTTP. The JSON 404 of unknown paths is
// the server's own last route.
#pragma once

#include "devserver/src/area.h"
#include "devserver/src/reply_overrides.h"

namespace devserver {

class TestEndpointsArea : public Area {
 public:
  TestEndpointsArea(Context& context, ReplyOverrides& overrides) : Area(context), overrides(overrides) {}
  void routes(Router& api) override;

 private:
  void echoRequest(const Incoming& in, httplib::Response& res);
  void replyAsAsked(const Incoming& in, httplib::Response& res);
  void protectedEndpoint(const Incoming& in, httplib::Response& res);
  void stall(const Incoming& in, httplib::Response& res);
  void setOverride(const Incoming& in, httplib::Response& res);
  void clearOverride(const Incoming& in, httplib::Response& res);

  ReplyOverrides& overrides;
};

}  // namespace devserver
