// varnelapp: the Windows program that starts the UI engine with the application library and hosts
// it in the main window.
#include <windows.h>
#include <objbase.h>

#include "engine_host_window.h"
#include "platform/engine/windows/engine_project.h"
#include "utils.h"

int APIENTRY wWinMain(_In_ HINSTANCE instance, _In_opt_ HINSTANCE previous_instance, _In_ wchar_t* command_line,
                      _In_ int show_command) {
  // Started from a console, write to it; under a debugger without one, open one of our own.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) {
    OpenDebugConsole();
  }

  // COM for this thread, as a single-threaded apartment (plugins rely on it).
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

  // The engine's files lie in "data" beside the executable. The paths stay relative; the engine
  // resolves them against the executable's folder, never the working directory, so that a start
  // from another folder can't pick up an application library from there.
  EngineProject project(L"data");
  project.set_resolution_folder(GetExecutableFolder());
  project.set_entrypoint_arguments(ReadCommandLineArguments());

  EngineHostWindow window(project);
  if (!window.CreateTopLevelWindow(L"varnelapp", Win32Window::Point(10, 10), Win32Window::Size(1280, 720))) {
    return EXIT_FAILURE;
  }
  window.SetQuitWhenClosed(true);

  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }

  ::CoUninitialize();
  return EXIT_SUCCESS;
}
