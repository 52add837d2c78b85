#include "app/ui/components/app_loader.h"

namespace {
LoaderStyle& styleSlot() {
  static LoaderStyle s;
  return s;
}
}  // namespace

void Loader::configure(const LoaderStyle& style) { styleSlot() = style; }
const LoaderStyle& Loader::style() { return styleSlot(); }
