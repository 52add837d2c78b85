// Registration functions of the native plugin libraries that the Windows shell loads with the UI
// engine. Each library exports one function, named after the plugin's registration name followed by
// "RegisterWithRegistrar"; it takes the registrar that the engine gives out for that name
// (UiEngineGetPluginRegistrar) and registers the plugin's channels through it.
//
// The shell is linked against every library listed here at load time: the system loader refuses to
// start it when one of them is missing.
#ifndef PLATFORM_ENGINE_WINDOWS_PLUGIN_LIBRARIES_H_
#define PLATFORM_ENGINE_WINDOWS_PLUGIN_LIBRARIES_H_

#include "platform/engine/windows/engine_embedding.h"

#ifdef UIPLUGIN_BUILDING_LIBRARY
#define UIPLUGIN_API __declspec(dllexport)
#else
#define UIPLUGIN_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Separate web-view windows (desktop_webview_window_plugin.dll).
UIPLUGIN_API void DesktopWebViewWindowPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Saving files through a save dialog (file_saver_plugin.dll).
UIPLUGIN_API void FileSaverPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// File selection dialogs (file_selector_plugin.dll).
UIPLUGIN_API void FileSelectorPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// In-app web view (inapp_webview_plugin.dll).
UIPLUGIN_API void InAppWebViewPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Text to speech (local_text_to_speech_plugin.dll).
UIPLUGIN_API void LocalTextToSpeechPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Location (location_plugin.dll).
UIPLUGIN_API void LocationPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// PDF rendering (pdf_renderer_plugin.dll).
UIPLUGIN_API void PdfRendererPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Permissions (permissions_plugin.dll).
UIPLUGIN_API void PermissionsPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Screen and display information (screen_info_plugin.dll).
UIPLUGIN_API void ScreenInfoPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Sharing (share_plugin.dll).
UIPLUGIN_API void SharePluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Speech recognition (speech_recognition_plugin.dll).
UIPLUGIN_API void SpeechRecognitionPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Launching URLs (url_launcher_plugin.dll).
UIPLUGIN_API void UrlLauncherPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Window management (window_manager_plugin.dll).
UIPLUGIN_API void WindowManagerPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Bringing the window to the front (window_to_front_plugin.dll).
UIPLUGIN_API void WindowToFrontPluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
// Single instance (windows_single_instance_plugin.dll).
UIPLUGIN_API void WindowsSingleInstancePluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // PLATFORM_ENGINE_WINDOWS_PLUGIN_LIBRARIES_H_
