/*
 * Keeps the registrar that each of the two built-in bridges is registered with in a global of its
 * own, for later lookup; registering a bridge again replaces the earlier registrar.
 */
#include "bridges/firebase_bridges.h"

namespace {

UiEnginePluginRegistrarRef g_auth_registrar = nullptr;
UiEnginePluginRegistrarRef g_core_registrar = nullptr;

}  // namespace

void FirebaseAuthBridgePluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar) {
  g_auth_registrar = registrar;
}

void FirebaseCoreBridgePluginRegisterWithRegistrar(UiEnginePluginRegistrarRef registrar) {
  g_core_registrar = registrar;
}

UiEnginePluginRegistrarRef FirebaseAuthBridgeRegistrar() { return g_auth_registrar; }

UiEnginePluginRegistrarRef FirebaseCoreBridgeRegistrar() { return g_core_registrar; }
