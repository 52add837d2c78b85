// Brand words, the backend API base URL, the web site domain and the brand's asset paths.
#pragma once

#include <QString>

struct EnvConfig {
  static QString name() { return QStringLiteral("Varnel"); }
  static QString appName() { return QStringLiteral("Varnel"); }
  static QString extension();  // the web site domain (a setting)
  static QString baseUrl();    // the backend API base URL (a setting), ending in "/"
  static QString coinAsset() { return QStringLiteral("assets/svg/varnel_coins.svg"); }
  static QString splashLogo() { return QStringLiteral("assets/images/varnel_splash_logo.png"); }
  static QString forceUpdateAsset() { return QStringLiteral("assets/icons/varnel_foreground.png"); }
};

struct ApiUrl {
  static QString baseUrl() { return EnvConfig::baseUrl(); }
};

struct SVGAssets {
  static QString varnelCoins() { return EnvConfig::coinAsset(); }
};

// An asset path of the application ("assets/...") as a Qt resource path.
inline QString assetPath(const QString& asset) { return QStringLiteral(":/") + asset; }
