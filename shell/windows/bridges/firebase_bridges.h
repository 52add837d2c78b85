// The two plugins built into the executable: the authentication bridge and the core services
// bridge. The executable exports their registration functions, like a plugin library would.
#ifndef SHELL_WINDOWS_BRIDGES_FIREBASE_BRIDGES_H_
#define SHELL_WINDOWS_BRIDGES_FIREBASE_BRIDGES_H_

#include "platform/engine/windows/engine_embedding.h"

#ifdef __cplusplus
extern "C" {
#endif

__declspec(dllexport) void FirebaseAuthBridgePluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);
__declspec(dllexport) void FirebaseCoreBridgePluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar);

#ifdef __cplusplus
}  // extern "C"
#endif

// The registrar each bridge was registered with, or null before its registration. The bridges'
// channel handlers attach through it.
UiEnginePluginRegistrarRef FirebaseAuthBridgeRegistrar();
UiEnginePluginRegistrarRef FirebaseCoreBridgeRegistrar();

#endif  // SHELL_WINDOWS_BRIDGES_FIREBASE_BRIDGES_H_
