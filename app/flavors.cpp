/*
 * Keeps the one flavour of the process and derives the window title and the Firebase options from
 * it. setAppFlavor() has to run before appFlavor(), title() or firebaseWindows(), since all three
 * throw while the slot is empty.
 */
#include "app/flavors.h"

#include <stdexcept>

#include "build_settings.h"

namespace {
// In the order of the Flavor enumerators, because enumText() and flavorByName() cast between index
// and enumerator: index 2 is cordimoStaging in both. A new flavour needs its name at the same
// position and a higher loop bound in flavorByName().
constexpr const char* kNames[] = {"varnelStaging",     "varnelProduction", "cordimoStaging",
                                  "cordimoProduction", "briselStaging",    "briselProduction"};
}

QString enumText(Flavor f) { return QStringLiteral("Flavor.") + kNames[int(f)]; }

Flavor flavorByName(const QString& name) {
  for (int i = 0; i < 6; ++i)
    if (name == QLatin1String(kNames[i])) return Flavor(i);
  return Flavor::varnelStaging;
}

std::optional<Flavor>& F::slot() {
  // Created at the first call, so it does not depend on the initialisation order of other statics.
  static std::optional<Flavor> flavor;
  return flavor;
}

void F::setAppFlavor(Flavor flavor) {
  if (slot()) throw std::logic_error("Field 'appFlavor' has already been initialized.");
  slot() = flavor;
}

Flavor F::appFlavor() {
  if (!slot()) throw std::logic_error("Field 'appFlavor' has not been initialized.");
  return *slot();
}

QString F::title() {
  switch (appFlavor()) {
    case Flavor::varnelStaging:
      return QStringLiteral("Varnel Stage");
    case Flavor::varnelProduction:
      return QStringLiteral("Varnel");
    case Flavor::cordimoStaging:
      return QStringLiteral("Cordimo Stage");
    case Flavor::cordimoProduction:
      return QStringLiteral("Cordimo");
    case Flavor::briselStaging:
      return QStringLiteral("Brisel Stage");
    case Flavor::briselProduction:
      return QStringLiteral("Brisel");
  }
  // Reached only by a value outside the enumerators.
  return {};
}

F::FirebaseWindowsOptions F::firebaseWindows() {
  appFlavor();  // the same options for every flavour, once one is set
  return {build_settings::kFirebaseApiKey,       build_settings::kFirebaseAppId,
          build_settings::kFirebaseSenderId,     build_settings::kFirebaseProjectId,
          build_settings::kFirebaseAuthDomain,   build_settings::kFirebaseStorageBucket,
          build_settings::kFirebaseMeasurementId};
}

void F::resetForTests() { slot().reset(); }
