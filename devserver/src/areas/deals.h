// The deals of the rewards programme: partner stores by category with their cashback offers, the
// report of a store visit (which credits coins for the first visit of each store), and the
// harmless local page the affiliate links lead to.
#pragma once

#include "devserver/src/area.h"

#include <string>
#include <vector>

namespace devserver {

class CoinsArea;

class DealsArea : public Area {
 public:
  DealsArea(Context& context, CoinsArea& coins) : Area(context), coins_(coins) {}
  void routes(Router& api) override;

 private:
  void dealsData(const Incoming& in, httplib::Response& res);
  void storeExitClicks(const Incoming& in, httplib::Response& res);
  void shopVisit(const Incoming& in, httplib::Response& res);

  // The store visits a user reported, oldest first.
  struct StoreVisit {
    std::string merchant, redirectUrl, ip;
  };
  struct Mine {
    std::vector<StoreVisit> storeVisits;
  };
  PerUser<Mine> users;
  CoinsArea& coins_;
};

}  // namespace devserver
