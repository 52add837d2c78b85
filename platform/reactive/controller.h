// Base of the controllers the dependency container creates: lifecycle hooks around registration.
#pragma once

#include <QObject>

namespace reactive {

class Controller : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~Controller() override = default;
  // Right after creation by the container.
  virtual void onInit() {}
  // After the first frame of the page that uses the controller (the navigator calls it).
  virtual void onReady() {}
  // Before the container drops the controller.
  virtual void onClose() {}
};

}  // namespace reactive
