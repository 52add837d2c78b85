/*
 * Keeps the process-wide PhotosPermission in a slot that is filled on first use and never left
 * null, so instance() can dereference it unchecked.
 */
#include "platform/plugins/photos_permission/photos_permission.h"

namespace plugins {
namespace {
std::shared_ptr<PhotosPermission>& slot() {
  static std::shared_ptr<PhotosPermission> p = std::make_shared<DesktopPhotosPermission>();
  return p;
}
}  // namespace

PhotosPermission& PhotosPermission::instance() { return *slot(); }

void PhotosPermission::setInstance(std::shared_ptr<PhotosPermission> permission) {
  slot() = permission ? std::move(permission) : std::make_shared<DesktopPhotosPermission>();
}
}  // namespace plugins
