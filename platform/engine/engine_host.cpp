/*
 * Holds one host pointer, not owned and null until set, behind both functions.
 */
#include "platform/engine/engine_host.h"

namespace engine {
namespace {
EngineHost*& slot() {
  static EngineHost* host = nullptr;
  return host;
}
}  // namespace
EngineHost* currentHost() { return slot(); }
void setCurrentHost(EngineHost* host) { slot() = host; }
}  // namespace engine
