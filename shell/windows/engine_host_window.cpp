#include "engine_host_window.h"

#include <utility>

#include "plugin_registrant.h"

EngineHostWindow::EngineHostWindow(const EngineProject& project) : project_(project) {}

EngineHostWindow::~EngineHostWindow() { view_controller_.reset(); }

bool EngineHostWindow::OnCreate() {
  if (!Win32Window::OnCreate()) {
    return false;
  }

  const RECT frame = ClientRectangle();
  view_controller_ =
      std::make_unique<EngineViewController>(frame.right - frame.left, frame.bottom - frame.top, project_);
  // The engine layer reports its own failure on the error stream.
  if (!view_controller_->engine() || !view_controller_->view()) {
    return false;
  }
  RegisterAllPlugins(view_controller_->engine());
  EmbedChildWindow(UiEngineViewGetHWND(view_controller_->view()));

  UiEngineSetNextFrameCallback(view_controller_->engine(), &EngineHostWindow::OnFirstFrame, this);
  // A frame follows now that the callback is in place.
  view_controller_->ForceRedraw();

  return true;
}

void EngineHostWindow::OnFirstFrame(void* host_window) {
  static_cast<EngineHostWindow*>(host_window)->ShowTopLevelWindow();
}

void EngineHostWindow::OnWindowDestroyed() {
  if (view_controller_) {
    // Cleared before the release, so that messages sent while the engine shuts down no longer
    // reach it.
    std::unique_ptr<EngineViewController> released = std::move(view_controller_);
    released.reset();
  }

  Win32Window::OnWindowDestroyed();
}

LRESULT EngineHostWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  // The engine's view controller sees the top-level window's messages first.
  if (view_controller_) {
    std::optional<LRESULT> result = view_controller_->HandleTopLevelWindowProc(window, message, wparam, lparam);
    if (result) {
      return *result;
    }
  }

  switch (message) {
    case WM_FONTCHANGE:
      if (view_controller_) {
        UiEngineReloadSystemFonts(view_controller_->engine());
      }
      break;
  }

  return Win32Window::HandleWindowMessage(window, message, wparam, lparam);
}
