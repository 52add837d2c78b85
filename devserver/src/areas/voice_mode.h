// The voice mode's endpoint: the words the client recognised answered with a short spoken reply.
// Each user's latest questions are kept.
#pragma once

#include "devserver/src/area.h"

#include <string>
#include <vector>

namespace devserver {

class VoiceModeArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

 private:
  void voicePrompt(const Incoming& in, httplib::Response& res);

  struct Mine {
    std::vector<std::string> prompts;  // the latest questions asked aloud
    int count = 0;                     // how many were asked
  };
  PerUser<Mine> users;
};

}  // namespace devserver
