// The settings screen's backend call: deleting every saved chat of the signed-in user.
#pragma once

#include <QCoroTask>
#include <QVariantMap>

class SettingsRepository {
 public:
  virtual ~SettingsRepository() = default;
  // The decoded reply (empty for an empty body).
  virtual QCoro::Task<QVariantMap> deleteChats() = 0;
};

class SettingsRepositoryImpl : public SettingsRepository {
 public:
  // GET "app/delete_chat_history?uid=" + the user's uid, percent-encoded. Throws the client's
  // error when the shared client was never initialised.
  QCoro::Task<QVariantMap> deleteChats() override;
};
