// The main window: a top-level window that hosts the UI engine's view.
#ifndef SHELL_WINDOWS_ENGINE_HOST_WINDOW_H_
#define SHELL_WINDOWS_ENGINE_HOST_WINDOW_H_

#include <memory>

#include "platform/engine/windows/engine_project.h"
#include "platform/engine/windows/engine_view_controller.h"
#include "win32_window.h"

class EngineHostWindow : public Win32Window {
 public:
  // The window runs its own copy of `project`.
  explicit EngineHostWindow(const EngineProject& project);
  ~EngineHostWindow() override;

 protected:
  LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
  bool OnCreate() override;
  void OnWindowDestroyed() override;

 private:
  // Runs after the engine's first frame: the window, created hidden, appears.
  static void OnFirstFrame(void* host_window);

  EngineProject project_;

  // Null until OnCreate; releasing it shuts the engine and its view down.
  std::unique_ptr<EngineViewController> view_controller_;
};

#endif  // SHELL_WINDOWS_ENGINE_HOST_WINDOW_H_
