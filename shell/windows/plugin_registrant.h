// Registration of the native plugins that the application's platform channels need.
#ifndef SHELL_WINDOWS_PLUGIN_REGISTRANT_H_
#define SHELL_WINDOWS_PLUGIN_REGISTRANT_H_

#include "platform/engine/windows/engine_embedding.h"

// Registers every native plugin with `engine`, in the ASCII order of the plugins' registration names.
void RegisterAllPlugins(UiEngineRef engine);

#endif  // SHELL_WINDOWS_PLUGIN_REGISTRANT_H_
