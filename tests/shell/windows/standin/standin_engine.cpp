// Stand-in for the UI engine's Windows library (uiengine.dll): implements the embedding interface,
// records every call in the stand-in log and behaves as the environment tells it:
//   STANDIN_LOG             file that receives the record (see standin_log.h)
//   STANDIN_DPI             DPI answered for every monitor (default 96)
//   STANDIN_FAIL            "engine": the controller comes without an engine; "view": without a
//                           view; "window": the creation of the shell's top-level window is refused
//   STANDIN_FRAME_DELAY_MS  time between a forced redraw and the frame (default 30)
//   STANDIN_SCRIPT          comma-separated steps run after the first frame (default "close"):
//                           size, dpichanged, activate, fontchange, claimed, theme=0|1|2|none, close
//
// It also replaces the host executable's import of DwmSetWindowAttribute, so that the window
// attributes the shell sets are recorded (wine can't show them).
#define UIENGINE_BUILDING_LIBRARY
#include "platform/engine/windows/engine_embedding.h"

#include <windows.h>
#include <dwmapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "standin/standin_engine_extras.h"
#include "standin/standin_log.h"

// The state structs are what the handles of the embedding interface point to. A controller owns
// its engine and its view, and the engine owns its registrars, so deleting the controller frees
// them together. Handles given to the host are plain pointers into this tree and end with it.
struct UiEnginePluginRegistrarState {
  std::string name;
};

struct UiEngineState {
  UiEngineCallback next_frame_callback = nullptr;
  void* next_frame_user_data = nullptr;
  // Held by pointer so that a registrar's address, which the host keeps, stays the same when the
  // vector grows.
  std::vector<std::unique_ptr<UiEnginePluginRegistrarState>> registrars;
};

struct UiEngineViewState {
  HWND window = nullptr;
};

// Either part may be null, which is how STANDIN_FAIL shows the host a controller that came up
// incomplete.
struct UiEngineViewControllerState {
  std::unique_ptr<UiEngineState> engine;
  std::unique_ptr<UiEngineViewState> view;
  // Counts the frames produced; the first one alone runs the callback and the script.
  int frames = 0;
};

namespace {

using standin::Encode;
using standin::Env;
using standin::Log;
using standin::RectText;
using standin::Utf8;

constexpr wchar_t kViewClassName[] = L"STANDIN_ENGINE_VIEW";
constexpr UINT_PTR kFrameTimer = 1;

// Set in DllMain; the view's window class is registered under this module rather than under the
// executable.
HMODULE g_module = nullptr;
// Filled in by whichever call sees a shell window first, and read at unload to ask whether the
// class is still registered.
std::wstring g_shell_class_name;
// Non-null while a refusal is pending; the hook clears it after refusing one window.
HHOOK g_refuse_window_hook = nullptr;

using DwmSetWindowAttributeFunction = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
// The address found in the import slot before it was replaced. Null when the executable has no
// such import by name.
DwmSetWindowAttributeFunction g_real_dwm_set_window_attribute = nullptr;

std::string Bool(bool value) { return value ? "1" : "0"; }

// Keeps the first name it learns, so calls for later windows change nothing. It is called from
// several places because it isn't known which of them sees a window first.
void LearnShellClass(HWND window) {
  if (!g_shell_class_name.empty() || window == nullptr) {
    return;
  }
  wchar_t name[256];
  if (::GetClassNameW(window, name, 256) > 0) {
    g_shell_class_name = name;
  }
}

// Leaves paths with a drive letter or a leading slash alone and joins others to the folder:
// "data\app.so" with "C:\shell" gives "C:\shell\data\app.so".
std::wstring Resolve(const wchar_t* path, const wchar_t* folder) {
  std::wstring text = path ? path : L"";
  const bool absolute =
      (text.size() >= 2 && text[1] == L':') || (!text.empty() && (text[0] == L'\\' || text[0] == L'/'));
  if (absolute) {
    return text;
  }
  if (folder != nullptr && folder[0] != L'\0') {
    return std::wstring(folder) + L"\\" + text;
  }
  // Without a folder the working directory decides, as a careless engine would do.
  wchar_t full[MAX_PATH * 4];
  // On success the length excludes the terminator; a result at or above the buffer size means that
  // it did not fit, and then the text stays as given.
  const DWORD length = ::GetFullPathNameW(text.c_str(), MAX_PATH * 4, full, nullptr);
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : text;
}

// The first line of a file, or false when it can't be read.
bool ReadFirstLine(const std::wstring& path, std::string* line) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  // One read of at most 512 bytes, so a longer first line is cut there. An empty file succeeds
  // with an empty line; false is kept for a file that can't be opened or read.
  char buffer[512];
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file, buffer, sizeof(buffer), &read, nullptr);
  ::CloseHandle(file);
  if (!ok) {
    return false;
  }
  std::string text(buffer, read);
  *line = text.substr(0, text.find_first_of("\r\n"));
  return true;
}

// Climbs from the view to its outermost parent, so the answer follows where the host has placed
// the view. Null without a view.
HWND TopLevelOf(UiEngineViewControllerState* controller) {
  if (!controller->view || !controller->view->window) {
    return nullptr;
  }
  return ::GetAncestor(controller->view->window, GA_ROOT);
}

// The view's rectangle in its parent's client coordinates.
RECT ViewRect(HWND view) {
  // Mapping two points converts both corners at once. With the parent's client area starting at
  // (100, 130) on the screen, a view at (100, 130, 1100, 770) becomes (0, 0, 1000, 640).
  RECT rect = {};
  ::GetWindowRect(view, &rect);
  ::MapWindowPoints(HWND_DESKTOP, ::GetParent(view), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The window rectangle is in screen coordinates, the client rectangle starts at (0, 0). A view
// that fills its parent therefore has equal "client" and "view" texts.
std::string WindowState(HWND top, HWND view) {
  RECT window_rect = {};
  RECT client_rect = {};
  ::GetWindowRect(top, &window_rect);
  ::GetClientRect(top, &client_rect);
  std::string text = "window=" + RectText(window_rect) + " client=" + RectText(client_rect);
  if (view) {
    text += " view=" + RectText(ViewRect(view)) + " view_parent_is_window=" + Bool(::GetParent(view) == top);
  }
  return text;
}

void SetLightThemeValue(const std::string& value) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  if (value == "none") {
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme");
    return;
  }
  // Text that is no number is stored as 0, as strtoul gives; "2" is stored as 2, which allows
  // values other than the usual pair.
  const DWORD data = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
  ::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"AppsUseLightTheme", REG_DWORD, &data, sizeof(data));
}

// Steps act on the real window, and sent messages are handled before the call returns, so a record
// written afterwards shows the state the shell left behind.
void RunStep(const std::string& step, HWND top, HWND view) {
  if (step == "size") {
    ::SetWindowPos(top, nullptr, 0, 0, 1000, 640, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Log("size " + WindowState(top, view));
  } else if (step == "dpichanged") {
    // The message carries the new DPI in both halves of wParam, here 144, or 150 percent of 96.
    // The suggested rectangle is 1200 by 800, so the log shows whether the window took it over.
    RECT suggested = {40, 50, 1240, 850};
    ::SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    Log("dpichanged suggested=" + RectText(suggested) + " " + WindowState(top, view));
  } else if (step == "activate") {
    ::SetFocus(top);
    // Focus is first moved to the top-level window and noted. Otherwise a view that already had
    // the focus would look as if activation had put it there.
    const bool focus_before_is_view = ::GetFocus() == view;
    ::SendMessageW(top, WM_ACTIVATE, WA_ACTIVE, 0);
    Log("activate focus_before_is_view=" + Bool(focus_before_is_view) + " focus_is_view=" + Bool(::GetFocus() == view));
  } else if (step == "fontchange") {
    // Logged before sending, so that a font reload caused by the message appears after this
    // record.
    Log("fontchange_sent");
    ::SendMessageW(top, WM_FONTCHANGE, 0, 0);
  } else if (step == "claimed") {
    // Two messages probe the hand-over: the engine claims the first with a fixed result and leaves
    // the second alone, so the two results show whether the shell returns the engine's answer.
    const LRESULT claimed = ::SendMessageW(top, kStandInClaimedMessage, 0, 0);
    const LRESULT unclaimed = ::SendMessageW(top, kStandInUnclaimedMessage, 0, 0);
    Log("claimed result=" + std::to_string(claimed) + " unclaimed_result=" + std::to_string(unclaimed));
  } else if (step.rfind("theme=", 0) == 0) {
    // Drops the six characters of "theme=", so "theme=none" gives "none". The registry value is
    // written before the message, so a shell that reads it on the message finds the new one.
    const std::string value = step.substr(6);
    SetLightThemeValue(value);
    Log("theme_changed value=" + Encode(value));
    ::SendMessageW(top, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  } else if (step == "close") {
    // Posted rather than sent: the window handles it after the rest of the script and ProduceFrame
    // have returned, not in the middle of them.
    Log("close_posted");
    ::PostMessageW(top, WM_CLOSE, 0, 0);
  } else if (!step.empty()) {
    // A misspelt step leaves a trace in the log instead of being dropped silently; an empty one,
    // as between two commas, is ignored.
    Log("unknown_step step=" + Encode(step));
  }
}

// Called when the frame timer fires. The first frame runs the host's callback, records the
// window's state and then plays the script; later frames, and frames without an engine, just leave
// a numbered record.
void ProduceFrame(UiEngineViewControllerState* controller) {
  HWND view = controller->view ? controller->view->window : nullptr;
  HWND top = TopLevelOf(controller);
  controller->frames++;
  if (controller->frames > 1 || !controller->engine) {
    Log("frame number=" + std::to_string(controller->frames));
    return;
  }
  LearnShellClass(top);
  // Visibility is sampled on both sides of the callback, so the log tells whether the callback is
  // what showed the window.
  const bool visible_before = ::IsWindowVisible(top);
  // One-shot: the callback is cleared before it runs.
  UiEngineCallback callback = controller->engine->next_frame_callback;
  void* user_data = controller->engine->next_frame_user_data;
  // Clearing first also means that a callback which registers another one is not wiped out by this
  // code.
  controller->engine->next_frame_callback = nullptr;
  controller->engine->next_frame_user_data = nullptr;
  if (callback) {
    callback(user_data);
  }
  const bool visible_after = ::IsWindowVisible(top);

  wchar_t title[256] = {};
  ::GetWindowTextW(top, title, 256);
  const LONG style = ::GetWindowLongW(top, GWL_STYLE);
  const bool class_icon = ::GetClassLongPtrW(top, GCLP_HICON) != 0;
  // Written before the script starts, because its steps change the size, the focus and the theme
  // reported here.
  Log("first_frame had_callback=" + Bool(callback != nullptr) + " visible_before=" + Bool(visible_before) +
      " visible_after=" + Bool(visible_after) + " " + WindowState(top, view) + " title=" + Encode(Utf8(title)) +
      " class=" + Encode(Utf8(g_shell_class_name)) +
      " overlapped_window=" + Bool((style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW) +
      " class_icon=" + Bool(class_icon) + " focus_is_view=" + Bool(::GetFocus() == view) +
      " zoomed=" + Bool(::IsZoomed(top)) + " iconic=" + Bool(::IsIconic(top)));

  std::string script = Env("STANDIN_SCRIPT");
  if (script.empty()) {
    script = "close";
  }
  std::stringstream steps(script);
  std::string step;
  // Steps run in the order written: "size,activate,close" gives three calls. A script that leaves
  // out "close" doesn't end the shell by itself.
  while (std::getline(steps, step, ',')) {
    RunStep(step, top, view);
  }
}

// Keeps the controller pointer in the window's user data, stored at creation, so that the timer
// message can find its controller.
LRESULT CALLBACK ViewWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto create_struct = reinterpret_cast<CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create_struct->lpCreateParams));
  } else if (message == WM_TIMER && wparam == kFrameTimer) {
    ::KillTimer(window, kFrameTimer);
    auto controller = reinterpret_cast<UiEngineViewControllerState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (controller) {
      ProduceFrame(controller);
    }
    return 0;
  }
  // WM_NCCREATE also ends up here, since creation goes on only if the default handling answers
  // TRUE.
  return ::DefWindowProcW(window, message, wparam, lparam);
}

HWND CreateViewWindow(int width, int height, UiEngineViewControllerState* controller) {
  WNDCLASSW view_class = {};
  // Registers the class at the first view and finds it already present for later ones.
  if (!::GetClassInfoW(g_module, kViewClassName, &view_class)) {
    view_class.lpfnWndProc = ViewWindowProc;
    view_class.hInstance = g_module;
    view_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    view_class.lpszClassName = kViewClassName;
    ::RegisterClassW(&view_class);
  }
  // Starts under the message-only parent, so the view isn't on screen until the host moves it into
  // its own window.
  return ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE, nullptr,
                           g_module, controller);
}

// Refuses the creation of the shell's top-level window (any window that is not a child).
LRESULT CALLBACK RefuseWindowHook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) {
    auto create = reinterpret_cast<CBT_CREATEWNDW*>(lparam);
    if ((create->lpcs->style & WS_CHILD) == 0) {
      // lpszClass may hold a class atom instead of a pointer. An atom has a zero high word and
      // must not be read as text.
      if (HIWORD(reinterpret_cast<ULONG_PTR>(create->lpcs->lpszClass)) != 0) {
        // The refused window won't be there to ask later, so its class is noted now for the check
        // at unload.
        g_shell_class_name = create->lpcs->lpszClass;
      }
      Log("window_refused");
      ::UnhookWindowsHookEx(g_refuse_window_hook);
      // The hook removes itself first, so a single window is refused and later ones are created
      // normally.
      g_refuse_window_hook = nullptr;
      // A non-zero answer to HCBT_CREATEWND makes the window's creation fail, and CreateWindowEx
      // returns null to the host.
      return 1;
    }
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// Stands in the host's import slot with the same signature. It records the call and passes it on
// with the same arguments, so the host gets the real result when there is a real function.
HRESULT WINAPI RecordingDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
  std::string text = "dwm attribute=" + std::to_string(attribute) + " size=" + std::to_string(size);
  // Values of four bytes are logged as eight hex digits, a BOOL of TRUE as 00000001; for other
  // sizes the record has no "value" field. The copy avoids assuming that the pointer is aligned.
  if (size == sizeof(DWORD) && value != nullptr) {
    DWORD data;
    std::memcpy(&data, value, sizeof(data));
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08lX", static_cast<unsigned long>(data));
    text += " value=" + std::string(hex);
  }
  LearnShellClass(window);
  Log(text);
  return g_real_dwm_set_window_attribute ? g_real_dwm_set_window_attribute(window, attribute, value, size) : S_OK;
}

// Points the host executable's import of DwmSetWindowAttribute at the recording version.
void TrapDwmSetWindowAttribute() {
  // Walks the headers of the executable as it lies in memory; the offsets in them are relative to
  // this base address.
  auto base = reinterpret_cast<BYTE*>(::GetModuleHandleW(nullptr));
  auto dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) {
    return;
  }
  for (auto descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       descriptor->Name != 0; ++descriptor) {
    // The table of original names is needed because loading replaces the entries of the other
    // table with addresses. A library entry without it is skipped.
    if (_stricmp(reinterpret_cast<const char*>(base + descriptor->Name), "dwmapi.dll") != 0 ||
        descriptor->OriginalFirstThunk == 0) {
      continue;
    }
    auto names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
    auto slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
    // The two tables run in parallel: the entry that names a function has the same index as the
    // slot holding its address.
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by number has no name to compare.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        continue;
      }
      auto by_name = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), "DwmSetWindowAttribute") != 0) {
        continue;
      }
      DWORD old_protection = 0;
      ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), PAGE_READWRITE, &old_protection);
      // The import table may be write-protected, so it is opened for the swap and its protection
      // restored afterwards. The real address must be saved before the slot is overwritten, or the
      // recorder would have nothing to forward to.
      g_real_dwm_set_window_attribute = reinterpret_cast<DwmSetWindowAttributeFunction>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&RecordingDwmSetWindowAttribute);
      ::VirtualProtect(&slots->u1.Function, sizeof(slots->u1.Function), old_protection, &old_protection);
    }
  }
}

}  // namespace

extern "C" {

UIENGINE_API UiEngineViewControllerRef UiEngineViewControllerCreate(int width, int height,
                                                                    const UiEngineProjectDescription* project) {
  // The host owns the result and gives it back through UiEngineViewControllerDestroy. A controller
  // is returned even when engine or view could not be made, so the host has to check both parts.
  auto controller = new UiEngineViewControllerState();

  std::string line = "create width=" + std::to_string(width) + " height=" + std::to_string(height);
  // Texts are encoded because the log is split at spaces, and a null path is recorded as an empty
  // one.
  line += " assets=" + Encode(Utf8(project->assets_path ? project->assets_path : L""));
  line += " icu=" + Encode(Utf8(project->icu_data_path ? project->icu_data_path : L""));
  line += " app_library=" + Encode(Utf8(project->app_library_path ? project->app_library_path : L""));
  line += " resolution_folder=" + Encode(Utf8(project->resolution_folder ? project->resolution_folder : L""));
  line += " entrypoint=" + Encode(project->entrypoint ? project->entrypoint : "");
  line += " argc=" + std::to_string(project->entrypoint_argc);
  for (int i = 0; i < project->entrypoint_argc; i++) {
    line += " arg" + std::to_string(i) + "=" + Encode(project->entrypoint_argv[i]);
  }
  Log(line);

  // The host's window exists by now: learn its class, to check at the end that it went.
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND window, LPARAM) -> BOOL {
        wchar_t name[256];
        if (::GetClassNameW(window, name, 256) > 0 && std::wstring(name) != kViewClassName) {
          LearnShellClass(window);
          return FALSE;
        }
        return TRUE;
      },
      0);

  const std::string fail = Env("STANDIN_FAIL");

  // The engine starts only with its application library.
  const std::wstring library = Resolve(project->app_library_path, project->resolution_folder);
  std::string library_text;
  // The first line of the library goes into the log, so a test can tell which copy was picked up.
  const bool library_found = ReadFirstLine(library, &library_text);
  if (library_found) {
    Log("app_library path=" + Encode(Utf8(library)) + " content=" + Encode(library_text));
  } else {
    Log("app_library_missing path=" + Encode(Utf8(library)));
    std::fprintf(stderr, "stand-in engine: application library not found\n");
  }

  // The "engine" failure and a library that can't be read look the same to the host: a controller
  // whose engine is null.
  if (library_found && fail != "engine") {
    controller->engine = std::make_unique<UiEngineState>();
  }
  if (fail != "view") {
    controller->view = std::make_unique<UiEngineViewState>();
    // The window gets the controller's address as its creation parameter, which ties the two
    // together for the timer.
    controller->view->window = CreateViewWindow(width, height, controller);
  }
  return controller;
}

UIENGINE_API void UiEngineViewControllerDestroy(UiEngineViewControllerRef controller) {
  // Recorded while both parts still exist, so the flags tell what the controller had.
  Log("destroy_controller had_engine=" + Bool(controller->engine != nullptr) +
      " had_view=" + Bool(controller->view != nullptr));
  // The host's window may already have taken the view, its child, down with it; hence the check.
  // Destroying the window also ends a pending frame timer, so no frame can reach the controller
  // after it is deleted.
  if (controller->view && ::IsWindow(controller->view->window)) {
    ::DestroyWindow(controller->view->window);
  }
  delete controller;
}

UIENGINE_API UiEngineRef UiEngineViewControllerGetEngine(UiEngineViewControllerRef controller) {
  // Lent to the host; the controller keeps ownership.
  return controller->engine.get();
}

UIENGINE_API UiEngineViewRef UiEngineViewControllerGetView(UiEngineViewControllerRef controller) {
  return controller->view.get();
}

UIENGINE_API bool UiEngineViewControllerHandleTopLevelWindowProc(UiEngineViewControllerRef controller, HWND window,
                                                                 UINT message, WPARAM wparam, LPARAM lparam,
                                                                 LRESULT* result) {
  // Sees the messages the shell passes on, which gives one more chance to learn the class.
  LearnShellClass(window);
  if (message == kStandInClaimedMessage) {
    *result = kStandInClaimedResult;
    return true;
  }
  // False leaves *result untouched and the message to the shell.
  return false;
}

UIENGINE_API void UiEngineViewControllerForceRedraw(UiEngineViewControllerRef controller) {
  Log("force_redraw");
  if (controller->view && controller->view->window) {
    // The frame comes later, through the message loop, not inside this call. Asking again before
    // the timer fires restarts the same timer, so several requests can end in one frame.
    const std::string delay = Env("STANDIN_FRAME_DELAY_MS");
    ::SetTimer(controller->view->window, kFrameTimer,
               delay.empty() ? 30 : static_cast<UINT>(std::strtoul(delay.c_str(), nullptr, 10)), nullptr);
  }
}

UIENGINE_API HWND UiEngineViewGetHWND(UiEngineViewRef view) { return view->window; }

UIENGINE_API void UiEngineSetNextFrameCallback(UiEngineRef engine, UiEngineCallback callback, void* user_data) {
  Log("set_next_frame_callback");
  // There is one place for a callback; setting another before the frame replaces the first.
  engine->next_frame_callback = callback;
  engine->next_frame_user_data = user_data;
}

UIENGINE_API void UiEngineReloadSystemFonts(UiEngineRef engine) { Log("reload_fonts"); }

UIENGINE_API UiEnginePluginRegistrarRef UiEngineGetPluginRegistrar(UiEngineRef engine, const char* plugin_name) {
  Log("registrar name=" + Encode(plugin_name ? plugin_name : ""));
  auto registrar = std::make_unique<UiEnginePluginRegistrarState>();
  registrar->name = plugin_name ? plugin_name : "";
  engine->registrars.push_back(std::move(registrar));
  // The registrar stays with the engine, and asking twice for the same name makes two of them.
  return engine->registrars.back().get();
}

UIENGINE_API UINT UiEngineGetDpiForMonitor(HMONITOR monitor) {
  const POINT origin = {10, 10};
  // Compares the monitor asked about with the one nearest to (10, 10), so the log shows whether
  // the shell chose its monitor by such a point.
  const bool nearest_origin = monitor == ::MonitorFromPoint(origin, MONITOR_DEFAULTTONEAREST);
  const std::string configured = Env("STANDIN_DPI");
  const UINT dpi = configured.empty() ? 96 : static_cast<UINT>(std::strtoul(configured.c_str(), nullptr, 10));
  Log("dpi_query monitor_is_nearest_origin=" + Bool(nearest_origin) + " dpi=" + std::to_string(dpi));
  // The refusal is armed by the DPI query, so it affects windows this thread creates after asking.
  // The null check keeps a second query from installing a second hook.
  if (Env("STANDIN_FAIL") == "window" && g_refuse_window_hook == nullptr) {
    g_refuse_window_hook = ::SetWindowsHookExW(WH_CBT, RefuseWindowHook, nullptr, ::GetCurrentThreadId());
  }
  return dpi;
}

UIENGINE_API void UiEngineResyncOutputStreams(void) { Log("resync_streams"); }

UIENGINE_API const char* StandInRegistrarName(UiEnginePluginRegistrarRef registrar) {
  return registrar ? registrar->name.c_str() : "";
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    // Done while the library is being attached, so calls the host makes through its import
    // afterwards reach the recorder.
    TrapDwmSetWindowAttribute();
  } else if (reason == DLL_PROCESS_DETACH) {
    // Whether the shell's window class outlived the shell's last window.
    WNDCLASSEXW info = {};
    info.cbSize = sizeof(info);
    const bool known = !g_shell_class_name.empty();
    // The class is looked up under the executable's module, where the shell registers it. With no
    // name learned the lookup is skipped, and "class_known=0" tells that case from a class that is
    // gone.
    const bool registered = known && ::GetClassInfoExW(::GetModuleHandleW(nullptr), g_shell_class_name.c_str(), &info);
    Log("detach class_known=" + Bool(known) + " class_registered=" + Bool(registered));
  }
  return TRUE;
}

}  // extern "C"
