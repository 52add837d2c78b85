// The UI engine's embedding interface on Windows, as the window shell uses it.
//
// The engine lives in its own library (UIENGINE_LIBRARY_NAME), loaded by the system loader when the
// shell starts. This header is the whole contract between the two: a C interface, so that the shell
// and the engine may be built by different compilers.
//
// Ownership: a view controller is created by UiEngineViewControllerCreate and released by
// UiEngineViewControllerDestroy; releasing it shuts its engine and its view down. Engine, view and
// plugin registrar references belong to their controller and are valid until it is released.
//
// Threads: every function is called on the thread that created the controller, which runs the
// Windows message loop.
#ifndef PLATFORM_ENGINE_WINDOWS_ENGINE_EMBEDDING_H_
#define PLATFORM_ENGINE_WINDOWS_ENGINE_EMBEDDING_H_

#include <windows.h>

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef UIENGINE_BUILDING_LIBRARY
#define UIENGINE_API __declspec(dllexport)
#else
#define UIENGINE_API __declspec(dllimport)
#endif

// The engine's library file and the name of its assets folder inside the shell's "data" folder.
#define UIENGINE_LIBRARY_NAME L"uiengine.dll"
#define UIENGINE_ASSETS_FOLDER_NAME L"engine_assets"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct UiEngineViewControllerState* UiEngineViewControllerRef;
typedef struct UiEngineState* UiEngineRef;
typedef struct UiEngineViewState* UiEngineViewRef;
typedef struct UiEnginePluginRegistrarState* UiEnginePluginRegistrarRef;

// What the engine runs. The engine copies everything it needs during UiEngineViewControllerCreate;
// the pointers need to stay valid only for that call.
typedef struct {
  // Folder of the engine's assets, the ICU data file and the compiled application library. Each may
  // be relative; a relative path is resolved against `resolution_folder`.
  const wchar_t* assets_path;
  const wchar_t* icu_data_path;
  const wchar_t* app_library_path;
  // Absolute folder against which the relative paths above are resolved (the shell passes the
  // folder of its executable). Null or empty leaves the resolution to the process's working
  // directory, which a caller that can be started from anywhere must not rely on.
  const wchar_t* resolution_folder;
  // Name of the application's entry point; null or empty runs the default entry point `main`.
  const char* entrypoint;
  // Arguments handed to the entry point, UTF-8, in order.
  int entrypoint_argc;
  const char* const* entrypoint_argv;
} UiEngineProjectDescription;

typedef void (*UiEngineCallback)(void* user_data);

// Creates a view controller whose view has the given size in physical pixels and whose engine runs
// `project`. When the engine fails to start, the controller comes back without an engine or without
// a view (the engine reports why on the error stream); it must still be released. Null only when not
// even the controller could be made.
UIENGINE_API UiEngineViewControllerRef UiEngineViewControllerCreate(int width, int height,
                                                                    const UiEngineProjectDescription* project);

// Releases a controller, its engine and its view.
UIENGINE_API void UiEngineViewControllerDestroy(UiEngineViewControllerRef controller);

// The controller's engine, or null when the engine did not start.
UIENGINE_API UiEngineRef UiEngineViewControllerGetEngine(UiEngineViewControllerRef controller);

// The controller's view, or null when there is none.
UIENGINE_API UiEngineViewRef UiEngineViewControllerGetView(UiEngineViewControllerRef controller);

// Offers a message of the top-level window that hosts the view to the controller first. Returns true
// and sets *result when the controller handled the message; false leaves the message to the caller.
UIENGINE_API bool UiEngineViewControllerHandleTopLevelWindowProc(UiEngineViewControllerRef controller, HWND window,
                                                                 UINT message, WPARAM wparam, LPARAM lparam,
                                                                 LRESULT* result);

// Makes the view draw a new frame soon, even when nothing changed.
UIENGINE_API void UiEngineViewControllerForceRedraw(UiEngineViewControllerRef controller);

// The native window of a view (a child window, to be placed inside the host's window).
UIENGINE_API HWND UiEngineViewGetHWND(UiEngineViewRef view);

// Runs `callback` once, after the engine has produced its next frame.
UIENGINE_API void UiEngineSetNextFrameCallback(UiEngineRef engine, UiEngineCallback callback, void* user_data);

// Makes the engine read the system's font list again.
UIENGINE_API void UiEngineReloadSystemFonts(UiEngineRef engine);

// The registrar through which the plugin of the given name registers its channels with the engine.
UIENGINE_API UiEnginePluginRegistrarRef UiEngineGetPluginRegistrar(UiEngineRef engine, const char* plugin_name);

// The DPI of a monitor, as the engine scales for it.
UIENGINE_API UINT UiEngineGetDpiForMonitor(HMONITOR monitor);

// Makes the engine's own output streams follow the process's standard streams again, after the
// caller reopened them (for example on a new console).
UIENGINE_API void UiEngineResyncOutputStreams(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_WINDOWS_ENGINE_EMBEDDING_H_
