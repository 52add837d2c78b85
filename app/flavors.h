// The build flavour and the application title that goes with it.
#pragma once

#include <QString>
#include <optional>

enum class Flavor {
  varnelStaging,
  varnelProduction,
  cordimoStaging,
  cordimoProduction,
  briselStaging,
  briselProduction
};

QString enumText(Flavor f);
// The flavour of a build-time name; the first flavour when the name is empty or unknown.
Flavor flavorByName(const QString& name);

class F {
 public:
  // Set exactly once; a second assignment throws naming "appFlavor".
  static void setAppFlavor(Flavor flavor);
  // Throws when not yet set.
  static Flavor appFlavor();
  static QString title();
  struct FirebaseWindowsOptions {
    QString apiKey, appId, messagingSenderId, projectId, authDomain, storageBucket, measurementId;
  };
  static FirebaseWindowsOptions firebaseWindows();
  static void resetForTests();

 private:
  static std::optional<Flavor>& slot();
};
