// Initialisation of the authentication back end's app: validates and keeps the options, as the
// native SDK's initialisation does. The sign-in bridge talks to the back end with these options.
#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace plugins {

struct FirebaseOptions {
  QString apiKey;
  QString appId;
  QString messagingSenderId;
  QString projectId;
  QString authDomain;
  QString storageBucket;
  QString measurementId;
};

class FirebaseCore {
 public:
  // Throws std::invalid_argument naming the first missing or malformed option.
  static QCoro::Task<> initializeApp(FirebaseOptions options);
  static std::optional<FirebaseOptions> app();
  static void reset();
};

}  // namespace plugins
