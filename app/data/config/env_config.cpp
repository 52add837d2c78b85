/*
 * Answers the web domain and API address from the application settings.
 */
#include "app/data/config/env_config.h"

#include "app/data/config/app_settings.h"

QString EnvConfig::extension() { return AppSettings::webDomain(); }
QString EnvConfig::baseUrl() { return AppSettings::apiBaseUrl(); }
