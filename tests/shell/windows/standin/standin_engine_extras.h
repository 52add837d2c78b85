// What the stand-in engine offers its stand-in plugins beyond the embedding interface.
#ifndef TESTS_SHELL_WINDOWS_STANDIN_STANDIN_ENGINE_EXTRAS_H_
#define TESTS_SHELL_WINDOWS_STANDIN_STANDIN_ENGINE_EXTRAS_H_

#include "platform/engine/windows/engine_embedding.h"

#ifdef __cplusplus
extern "C" {
#endif

// The plugin name under which `registrar` was given out.
UIENGINE_API const char* StandInRegistrarName(UiEnginePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

// A message that the stand-in's view controller claims when offered, answering kClaimedResult.
constexpr UINT kStandInClaimedMessage = WM_APP + 0x42;
constexpr LRESULT kStandInClaimedResult = 4242;
// A message that it leaves to the shell.
constexpr UINT kStandInUnclaimedMessage = WM_APP + 0x43;

#endif  // TESTS_SHELL_WINDOWS_STANDIN_STANDIN_ENGINE_EXTRAS_H_
