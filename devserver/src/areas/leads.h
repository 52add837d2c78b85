// The contact form's leads: advertisers and publishers who want to work with the service, kept by
// their lower-cased work e-mail for the life of the process.
#pragma once

#include "devserver/src/area.h"

#include <map>
#include <mutex>
#include <string>

namespace devserver {

class LeadsArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

 private:
  void generateLead(const Incoming& in, httplib::Response& res);

  struct LeadStore {
    std::mutex mutex;
    std::map<std::string, std::string> byEmail;  // the lead as JSON text
  };
  LeadStore leads;
};

}  // namespace devserver
