// Owner of one UI engine view controller: creating it starts the engine and its view, destroying it
// shuts both down.
#ifndef PLATFORM_ENGINE_WINDOWS_ENGINE_VIEW_CONTROLLER_H_
#define PLATFORM_ENGINE_WINDOWS_ENGINE_VIEW_CONTROLLER_H_

#include <optional>
#include <vector>

#include "platform/engine/windows/engine_embedding.h"
#include "platform/engine/windows/engine_project.h"

class EngineViewController {
 public:
  // Starts an engine running `project` with a view of width x height physical pixels. When the
  // engine fails to start, engine() or view() is null.
  EngineViewController(int width, int height, const EngineProject& project) {
    std::vector<const char*> arguments;
    arguments.reserve(project.entrypoint_arguments().size());
    for (const std::string& argument : project.entrypoint_arguments()) {
      arguments.push_back(argument.c_str());
    }
    UiEngineProjectDescription description = {};
    description.assets_path = project.assets_path().c_str();
    description.icu_data_path = project.icu_data_path().c_str();
    description.app_library_path = project.app_library_path().c_str();
    description.resolution_folder = project.resolution_folder().c_str();
    description.entrypoint = project.entrypoint().c_str();
    description.entrypoint_argc = static_cast<int>(arguments.size());
    description.entrypoint_argv = arguments.data();
    controller_ = UiEngineViewControllerCreate(width, height, &description);
  }

  ~EngineViewController() {
    if (controller_) {
      UiEngineViewControllerDestroy(controller_);
    }
  }

  EngineViewController(const EngineViewController&) = delete;
  EngineViewController& operator=(const EngineViewController&) = delete;

  UiEngineRef engine() const { return controller_ ? UiEngineViewControllerGetEngine(controller_) : nullptr; }

  UiEngineViewRef view() const { return controller_ ? UiEngineViewControllerGetView(controller_) : nullptr; }

  // Offers a top-level window message to the controller; a value when the controller handled it.
  std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    LRESULT result = 0;
    if (controller_ &&
        UiEngineViewControllerHandleTopLevelWindowProc(controller_, window, message, wparam, lparam, &result)) {
      return result;
    }
    return std::nullopt;
  }

  void ForceRedraw() {
    if (controller_) {
      UiEngineViewControllerForceRedraw(controller_);
    }
  }

 private:
  UiEngineViewControllerRef controller_ = nullptr;
};

#endif  // PLATFORM_ENGINE_WINDOWS_ENGINE_VIEW_CONTROLLER_H_
