/*
 * Connects the native plugins to the engine in one pass: for each plugin it asks the engine for a
 * registrar under the plugin's name and hands that to the plugin's registration function.
 * EngineHostWindow::OnCreate runs it once the engine and view exist, before the view is embedded
 * and the first frame is requested.
 */
#include "plugin_registrant.h"

#include "bridges/firebase_bridges.h"
#include "platform/engine/windows/plugin_libraries.h"

void RegisterAllPlugins(UiEngineRef engine) {
  DesktopWebViewWindowPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "DesktopWebViewWindowPlugin"));
  FileSaverPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "FileSaverPlugin"));
  FileSelectorPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "FileSelectorPlugin"));
  // The two Firebase bridges are part of this executable; their functions just store the registrar
  // for the bridges' handlers.
  FirebaseAuthBridgePluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "FirebaseAuthBridgePlugin"));
  FirebaseCoreBridgePluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "FirebaseCoreBridgePlugin"));
  InAppWebViewPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "InAppWebViewPlugin"));
  LocalTextToSpeechPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "LocalTextToSpeechPlugin"));
  LocationPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "LocationPlugin"));
  PdfRendererPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "PdfRendererPlugin"));
  PermissionsPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "PermissionsPlugin"));
  ScreenInfoPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "ScreenInfoPlugin"));
  SharePluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "SharePlugin"));
  SpeechRecognitionPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "SpeechRecognitionPlugin"));
  UrlLauncherPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "UrlLauncherPlugin"));
  WindowManagerPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "WindowManagerPlugin"));
  // ASCII order puts capitals before small letters, so "WindowT..." comes before "Windows...",
  // although a case-blind sort would swap the two.
  WindowToFrontPluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "WindowToFrontPlugin"));
  WindowsSingleInstancePluginRegisterWithRegistrar(UiEngineGetPluginRegistrar(engine, "WindowsSingleInstancePlugin"));
}
