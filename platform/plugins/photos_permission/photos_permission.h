// The permission to read the user's photos. A desktop grants it always: a file the user chooses
// in the open-file dialog may be read. Tests put a fake in its place to reach the other answers.
#pragma once

#include <QCoroTask>
#include <memory>

namespace plugins {

enum class PermissionStatus { granted, denied, permanentlyDenied, restricted, limited };

class PhotosPermission {
 public:
  virtual ~PhotosPermission() = default;
  virtual QCoro::Task<PermissionStatus> status() = 0;
  // Asks the user; the answer they gave.
  virtual QCoro::Task<PermissionStatus> request() = 0;
  // Opens the system's settings page of the application; whether it opened.
  virtual QCoro::Task<bool> openAppSettings() = 0;

  static PhotosPermission& instance();
  // nullptr puts the desktop's answer back.
  static void setInstance(std::shared_ptr<PhotosPermission> permission);
};

// The desktop: granted, nothing to ask, no settings page of its own.
class DesktopPhotosPermission : public PhotosPermission {
 public:
  QCoro::Task<PermissionStatus> status() override { co_return PermissionStatus::granted; }
  QCoro::Task<PermissionStatus> request() override { co_return PermissionStatus::granted; }
  QCoro::Task<bool> openAppSettings() override { co_return false; }
};

}  // namespace plugins
