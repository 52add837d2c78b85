// Pictures the devserver makes itself: map tiles and named picture files (namedPicturePng and
// namedPictureWebp in area.h serve the other areas).
#pragma once

#include "devserver/src/area.h"

namespace devserver {

class MediaArea : public Area {
 public:
  using Area::Area;
  void routes(Router& api) override;

 private:
  // GET tiles/Z/X/Y.png and GET pictures/NAME.png?w=&h=: generated PNG pictures.
  void mapTile(const Incoming& in, httplib::Response& res);
  void namedPicture(const Incoming& in, httplib::Response& res);
};

}  // namespace devserver
