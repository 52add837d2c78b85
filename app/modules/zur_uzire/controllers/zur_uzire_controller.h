// The drive page's controller (folders, files and uploads come with the drive). The explore page
// opens the drive on a chosen tab through setInitialPage.
#pragma once

#include "app/data/config/app_enums.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class ZurUzireController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;

  // The selected tab: the position of a DriveType.
  reactive::Rx<int> currentTab{0};
  DriveType initialPage() const { return DriveType(currentTab()); }
  // Selects the tab of `type` (its listing comes with the drive).
  void setInitialPage(DriveType type) { currentTab.set(int(type)); }
};
