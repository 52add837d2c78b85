// The shell's top-level windows in process: the window class lives as long as any window object.
#include <windows.h>

#include <memory>
#include <string>

#include "win32_window.h"
#include "wtest.h"

namespace {

// The buffer starts zeroed, so a failed call gives an empty name, which the first test rules out
// before relying on it.
std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

// Looks the class up under this executable's module handle; cbSize must be filled in before the
// call.
bool ClassRegistered(const std::wstring& name) {
  WNDCLASSEXW info = {};
  info.cbSize = sizeof(info);
  return ::GetClassInfoExW(::GetModuleHandleW(nullptr), name.c_str(), &info) != FALSE;
}

}  // namespace

WTEST(window_class_is_unregistered_when_the_last_window_object_goes) {
  auto first = std::make_unique<Win32Window>();
  auto second = std::make_unique<Win32Window>();
  WREQUIRE(first->CreateTopLevelWindow(L"first", Win32Window::Point(10, 10), Win32Window::Size(300, 200)));
  WREQUIRE(second->CreateTopLevelWindow(L"second", Win32Window::Point(20, 20), Win32Window::Size(300, 200)));
  // The name can only be asked of a living window, so it is kept here for the checks made after
  // both objects are gone.
  const std::wstring name = ClassOf(first->window_handle());
  WREQUIRE(!name.empty());
  WCHECK(ClassOf(second->window_handle()) == name);
  WCHECK(ClassRegistered(name));

  // One window object left: the class stays.
  HWND first_window = first->window_handle();
  // The handle was copied first because the object can no longer be asked for it after the reset.
  first.reset();
  WCHECK(!::IsWindow(first_window));
  WCHECK(ClassRegistered(name));
  WCHECK(::IsWindow(second->window_handle()));

  // The last one: the class goes.
  HWND second_window = second->window_handle();
  second.reset();
  WCHECK(!::IsWindow(second_window));
  WCHECK(!ClassRegistered(name));

  // A later window registers it again.
  Win32Window third;
  // Shows that registration is not a one-time step: it works again after the class was removed.
  WCHECK(third.CreateTopLevelWindow(L"third", Win32Window::Point(10, 10), Win32Window::Size(300, 200)));
  WCHECK(ClassRegistered(name));
}

// The class follows the life of the C++ object, not of its window: here the window is gone but the
// object is still in scope.
WTEST(destroying_the_window_keeps_the_class_while_its_object_lives) {
  Win32Window window;
  WREQUIRE(window.CreateTopLevelWindow(L"window", Win32Window::Point(10, 10), Win32Window::Size(300, 200)));
  const std::wstring name = ClassOf(window.window_handle());
  HWND handle = window.window_handle();
  ::DestroyWindow(handle);
  WCHECK(!::IsWindow(handle));
  // DestroyWindow was called on the raw handle, not through the object, yet the object must notice
  // and give up its handle.
  WCHECK(window.window_handle() == nullptr);
  WCHECK(ClassRegistered(name));
}

// One object owns at most one window: a second CreateTopLevelWindow succeeds and destroys the
// first window instead of leaving it behind.
WTEST(creating_again_replaces_the_earlier_window) {
  Win32Window window;
  WREQUIRE(window.CreateTopLevelWindow(L"one", Win32Window::Point(10, 10), Win32Window::Size(300, 200)));
  HWND earlier = window.window_handle();
  WREQUIRE(window.CreateTopLevelWindow(L"two", Win32Window::Point(10, 10), Win32Window::Size(300, 200)));
  WCHECK(!::IsWindow(earlier));
  WCHECK(::IsWindow(window.window_handle()));
  WCHECK(window.window_handle() != earlier);
}

WTEST(window_is_created_hidden_and_shown_normally) {
  Win32Window window;
  WREQUIRE(window.CreateTopLevelWindow(L"shown", Win32Window::Point(10, 10), Win32Window::Size(300, 200)));
  WCHECK(!::IsWindowVisible(window.window_handle()));
  // The result is the earlier visibility, not success: false on the first call, true on the
  // second.
  WCHECK(!window.ShowTopLevelWindow());  // was hidden
  WCHECK(::IsWindowVisible(window.window_handle()));
  WCHECK(window.ShowTopLevelWindow());  // was visible
  // Shown normally means neither maximized nor minimized.
  WCHECK(!::IsZoomed(window.window_handle()));
  WCHECK(!::IsIconic(window.window_handle()));
}

WTEST_MAIN()
