// Top-level windows of the Windows shell: creation scaled for the monitor's DPI, the window class and
// its lifetime, the window procedure and the system theme.
#ifndef SHELL_WINDOWS_WIN32_WINDOW_H_
#define SHELL_WINDOWS_WIN32_WINDOW_H_

#include <windows.h>

#include <cstdint>
#include <string>

// One top-level window. The window's GWLP_USERDATA slot links it back to its object.
class Win32Window {
 public:
  struct Point {
    Point(int32_t x, int32_t y) : x(x), y(y) {}
    int32_t x;
    int32_t y;
  };

  struct Size {
    Size(int32_t width, int32_t height) : width(width), height(height) {}
    int32_t width;
    int32_t height;
  };

  Win32Window();
  virtual ~Win32Window();

  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  // Creates the window, hidden, with `title`. `origin` and `size` are logical pixels (96 DPI
  // units), scaled for the DPI of the monitor nearest to `origin`; `size` is the outer size, frame
  // included. An earlier window of this object is destroyed first. False when the window could not
  // be created or OnCreate failed.
  bool CreateTopLevelWindow(const std::wstring& title, const Point& origin, const Size& size);

  // Destroys the window, when there is one. Once no window object is left, the window class is
  // unregistered.
  void DestroyTopLevelWindow();

  // The client rectangle of the window.
  RECT ClientRectangle();

  // Makes `content` a child of the window, filling its client area, with the keyboard focus.
  void EmbedChildWindow(HWND content);

  // When set, the destruction of the window ends the message loop.
  void SetQuitWhenClosed(bool quit_when_closed);

  // Shows the window in its normal state; true when it was visible before.
  bool ShowTopLevelWindow();

  HWND window_handle() const { return window_handle_; }

 protected:
  // Handles the window's messages, except WM_NCCREATE.
  virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  // Runs once the window exists; false fails the creation.
  virtual bool OnCreate();

  // Runs whenever the window is being destroyed.
  virtual void OnWindowDestroyed();

 private:
  friend class WindowClassRegistrar;

  // The window procedure of the shell's window class.
  static LRESULT CALLBACK ShellWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

  static Win32Window* GetThisFromHandle(HWND window) noexcept;

  bool quit_when_closed_ = false;
  HWND window_handle_ = nullptr;
  HWND child_content_ = nullptr;
};

// Gives `window` the light or dark frame of the system's application theme ("AppsUseLightTheme");
// changes nothing when the theme can't be read.
void ApplySystemTheme(HWND window);

#endif  // SHELL_WINDOWS_WIN32_WINDOW_H_
