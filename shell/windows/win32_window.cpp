/*
 * Creates a DPI-scaled top-level window and routes its messages to the object that owns it.
 * CreateTopLevelWindow passes `this` as the creation parameter; ShellWindowProc stores it in the
 * window's user data on WM_NCCREATE, and later messages find the object there and go to its
 * virtual HandleWindowMessage. Subclasses hook in through OnCreate, which runs after the window
 * exists, and OnWindowDestroyed, which can run more than once for one window. The objects share
 * one window class, registered on first use and dropped when the global object count reaches zero.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "platform/engine/windows/engine_embedding.h"
#include "resource.h"

namespace {

// Attributes and values of DwmSetWindowAttribute that older SDK headers lack.
constexpr DWORD kDwmUseImmersiveDarkMode = 20;
constexpr DWORD kDwmCaptionColor = 35;
constexpr COLORREF kDwmColorDefault = 0xFFFFFFFF;

constexpr const wchar_t kWindowClassName[] = L"VARNEL_SHELL_WINDOW";

constexpr const wchar_t kThemeKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr const wchar_t kLightThemeValueName[] = L"AppsUseLightTheme";

// Number of window objects alive; the window class goes when it drops to zero.
int32_t g_active_window_count = 0;

int Scale(int32_t source, double scale_factor) {
  // Truncated toward zero: 17.5 becomes 17.
  return static_cast<int>(source * scale_factor);
}

// Scales the non-client area (caption, frame) with the DPI where the system can.
void EnableNonClientDpiScalingIfAvailable(HWND window) {
  // Looked up at run time because older Windows lacks the function; a direct import would keep the
  // program from starting there.
  HMODULE user32_module = ::LoadLibraryA("User32.dll");
  if (!user32_module) {
    return;
  }
  using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
  auto enable_non_client_dpi_scaling = reinterpret_cast<EnableNonClientDpiScalingFunction>(
      reinterpret_cast<void*>(::GetProcAddress(user32_module, "EnableNonClientDpiScaling")));
  if (enable_non_client_dpi_scaling != nullptr) {
    enable_non_client_dpi_scaling(window);
  }
  ::FreeLibrary(user32_module);
}

}  // namespace

// Registers the shell's window class when it is first needed and unregisters it on request.
class WindowClassRegistrar {
 public:
  // The instance is made on the first call and stays until the process ends.
  static WindowClassRegistrar* GetInstance() {
    if (!instance_) {
      instance_ = new WindowClassRegistrar();
    }
    return instance_;
  }

  // The name of the window class, registered now when it is not yet.
  const wchar_t* GetWindowClass() {
    if (!class_registered_) {
      WNDCLASSW window_class = {};
      window_class.style = CS_HREDRAW | CS_VREDRAW;
      window_class.lpfnWndProc = Win32Window::ShellWindowProc;
      window_class.cbClsExtra = 0;
      window_class.cbWndExtra = 0;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      window_class.hIcon = ::LoadIconW(window_class.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
      window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      // With no background brush the system doesn't erase the client area before the embedded view
      // paints over it.
      window_class.hbrBackground = nullptr;
      window_class.lpszMenuName = nullptr;
      window_class.lpszClassName = kWindowClassName;
      ::RegisterClassW(&window_class);
      class_registered_ = true;
    }
    return kWindowClassName;
  }

  void UnregisterWindowClass() {
    ::UnregisterClassW(kWindowClassName, nullptr);
    class_registered_ = false;
  }

 private:
  WindowClassRegistrar() = default;

  static WindowClassRegistrar* instance_;

  bool class_registered_ = false;
};

WindowClassRegistrar* WindowClassRegistrar::instance_ = nullptr;

Win32Window::Win32Window() { ++g_active_window_count; }

Win32Window::~Win32Window() {
  // Counted down before the call below, so that the last object finds zero there and unregisters
  // the class. In this destructor the virtual OnWindowDestroyed resolves to the base version, so a
  // subclass must release its own resources in its own destructor.
  --g_active_window_count;
  DestroyTopLevelWindow();
}

bool Win32Window::CreateTopLevelWindow(const std::wstring& title, const Point& origin, const Size& size) {
  DestroyTopLevelWindow();

  const wchar_t* window_class = WindowClassRegistrar::GetInstance()->GetWindowClass();

  // The DPI of the monitor nearest to the logical origin, before any scaling.
  const POINT target_point = {static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
  HMONITOR monitor = ::MonitorFromPoint(target_point, MONITOR_DEFAULTTONEAREST);
  const UINT dpi = UiEngineGetDpiForMonitor(monitor);
  // At 144 DPI the factor is 1.5, so a 1280 x 720 window at (10, 10) is created as 1920 x 1080 at
  // (15, 15).
  const double scale_factor = dpi / 96.0;

  HWND window =
      ::CreateWindowExW(0, window_class, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale_factor),
                        Scale(origin.y, scale_factor), Scale(size.width, scale_factor),
                        Scale(size.height, scale_factor), nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
  if (!window) {
    return false;
  }

  ApplySystemTheme(window);

  // Called from here rather than from a creation message, so window_handle_ is set and the theme
  // applied by the time a subclass adds its content.
  return OnCreate();
}

// DestroyWindow sends WM_DESTROY before it returns, and that handler calls this method again.
// OnWindowDestroyed therefore runs twice on this path, and also when there is no window at all, so
// overrides must cope with having nothing left to release.
void Win32Window::DestroyTopLevelWindow() {
  OnWindowDestroyed();

  if (window_handle_) {
    ::DestroyWindow(window_handle_);
    window_handle_ = nullptr;
  }
  if (g_active_window_count == 0) {
    WindowClassRegistrar::GetInstance()->UnregisterWindowClass();
  }
}

RECT Win32Window::ClientRectangle() {
  RECT frame = {};
  ::GetClientRect(window_handle_, &frame);
  return frame;
}

void Win32Window::EmbedChildWindow(HWND content) {
  // Remembered so that WM_SIZE can keep the content filling the client area and WM_ACTIVATE can
  // give it the focus back.
  child_content_ = content;
  ::SetParent(content, window_handle_);
  const RECT frame = ClientRectangle();
  ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
  ::SetFocus(child_content_);
}

void Win32Window::SetQuitWhenClosed(bool quit_when_closed) { quit_when_closed_ = quit_when_closed; }

bool Win32Window::ShowTopLevelWindow() { return ::ShowWindow(window_handle_, SW_SHOWNORMAL); }

bool Win32Window::OnCreate() { return true; }

void Win32Window::OnWindowDestroyed() {}

// Messages that arrive before WM_NCCREATE find no object in the user data and get the default
// handling.
LRESULT CALLBACK Win32Window::ShellWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create_struct->lpCreateParams));

    EnableNonClientDpiScalingIfAvailable(window);

    auto that = static_cast<Win32Window*>(create_struct->lpCreateParams);
    // Set here, before CreateWindowExW returns, because messages sent during creation already use
    // the handle.
    that->window_handle_ = window;
  } else if (Win32Window* that = GetThisFromHandle(window)) {
    return that->HandleWindowMessage(window, message, wparam, lparam);
  }

  return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  switch (message) {
    case WM_DESTROY:
      // Cleared first, so that the nested DestroyTopLevelWindow doesn't call DestroyWindow on a
      // window that is already going away.
      window_handle_ = nullptr;
      DestroyTopLevelWindow();
      if (quit_when_closed_) {
        ::PostQuitMessage(0);
      }
      return 0;

    case WM_DPICHANGED: {
      // The system passes the rectangle it suggests for the new DPI. Applying it leads to WM_SIZE
      // when the size changes, which in turn refits the content.
      auto new_rect = reinterpret_cast<RECT*>(lparam);
      const LONG new_width = new_rect->right - new_rect->left;
      const LONG new_height = new_rect->bottom - new_rect->top;
      ::SetWindowPos(window, nullptr, new_rect->left, new_rect->top, new_width, new_height,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }

    case WM_SIZE: {
      const RECT rect = ClientRectangle();
      // Null until EmbedChildWindow has run; sizes reported before that have nothing to fit.
      if (child_content_ != nullptr) {
        ::MoveWindow(child_content_, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
      }
      return 0;
    }

    case WM_ACTIVATE:
      if (child_content_ != nullptr) {
        ::SetFocus(child_content_);
      }
      return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
      ApplySystemTheme(window);
      return 0;
  }

  return ::DefWindowProcW(window_handle_, message, wparam, lparam);
}

Win32Window* Win32Window::GetThisFromHandle(HWND window) noexcept {
  return reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

void ApplySystemTheme(HWND window) {
  DWORD light_mode = 0;
  DWORD light_mode_size = sizeof(light_mode);
  const LSTATUS result = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKeyPath, kLightThemeValueName, RRF_RT_REG_DWORD,
                                        nullptr, &light_mode, &light_mode_size);
  if (result != ERROR_SUCCESS) {
    return;
  }

  // A stored 1 means light; 0, or another number, gives the dark frame.
  const BOOL enable_dark_mode = light_mode != 1;
  ::DwmSetWindowAttribute(window, kDwmUseImmersiveDarkMode, &enable_dark_mode, sizeof(enable_dark_mode));
  // Light frames get a white caption. Dark ones go back to the system's caption colour, so that a
  // switch from light to dark does not leave the white caption behind.
  const COLORREF caption_color = enable_dark_mode ? kDwmColorDefault : RGB(0xFF, 0xFF, 0xFF);
  ::DwmSetWindowAttribute(window, kDwmCaptionColor, &caption_color, sizeof(caption_color));
}
