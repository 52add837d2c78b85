/*
 * Reads the dark flag from the theme service and runs callbacks on its themeApplied signal,
 * dropping the bool it carries.
 */
#include "app/ui/components/theme_follow.h"

#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"

bool isDarkTheme() { return themeService()->isDarkMode().value(); }

void followTheme(QObject* context, std::function<void()> apply) {
  QObject::connect(themeService(), &ThemeService::themeApplied, context, [apply = std::move(apply)](bool) { apply(); });
}
