// The translation maps by locale.
#pragma once

#include "platform/reactive/translations.h"

struct AppTranslation {
  static reactive::Translations::Map translations();
};

// Adds nothing to its base; the separate type is what loadTranslations() looks up in Deps.
class AppTranslations : public reactive::Translations {};

struct TranslationApi {
  static void loadTranslations();
};
