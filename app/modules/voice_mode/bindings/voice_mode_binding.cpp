/*
 * Hands the registry a factory, so the controller is made on lookup rather than on registration.
 */
#include "app/modules/voice_mode/bindings/voice_mode_binding.h"

#include "app/modules/voice_mode/controllers/voice_mode_controller.h"
#include "platform/reactive/deps.h"

void VoiceModeBinding(const reactive::RouteSettings&) {
  reactive::Deps::lazyPut<VoiceModeController>([] { return new VoiceModeController; });
}
