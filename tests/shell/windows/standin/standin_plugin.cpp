// Stand-in for one native plugin library. Built once per plugin, with STANDIN_PLUGIN set to the
// plugin's registration name; its registration records the call and whether the registrar it got
// was given out for its own name.
#define UIPLUGIN_BUILDING_LIBRARY
#include "platform/engine/windows/plugin_libraries.h"

#include <string>

#include "standin/standin_engine_extras.h"
#include "standin/standin_log.h"

#define STANDIN_TEXT2(x) #x
#define STANDIN_TEXT(x) STANDIN_TEXT2(x)
#define STANDIN_JOIN2(a, b) a##b
#define STANDIN_JOIN(a, b) STANDIN_JOIN2(a, b)

extern "C" UIPLUGIN_API void STANDIN_JOIN(STANDIN_PLUGIN, RegisterWithRegistrar)(UiEnginePluginRegistrarRef registrar) {
  const std::string name = STANDIN_TEXT(STANDIN_PLUGIN);
  standin::Log("plugin name=" + standin::Encode(name) +
               " registrar_matches=" + (name == StandInRegistrarName(registrar) ? "1" : "0"));
}
