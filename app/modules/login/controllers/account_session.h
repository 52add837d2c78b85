// What the sign-in and the sign-up do with an accepted reply: read the user and the two tokens
// from its `data`, hold and store the session, and hand the thread the guest started to the account.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "app/data/models/user_entity.h"

class AppForm;

struct AccountSession {
  UserEntity user;
  QString authToken;
  QString refreshToken;  // "" when the reply has none

  // The session of a reply, or nothing (with the reason in `why`) when its `data` is not an
  // object, holds a user key of the wrong type, or has no non-empty `access_token`.
  static std::optional<AccountSession> fromReply(const QJsonObject& reply, QString* why = nullptr);
  // UserProvider::onLogin with this session.
  void store() const;
};

// The first steps of a password form's submission: saves and validates the form (failing fields
// show their messages) and, when it passes, puts up the loader and gives the form's "email" and
// "password". Nothing, and no loader, when a field fails or a value is missing.
std::optional<std::pair<QString, QString>> submittedCredentials(AppForm& form);

// Waits for the chat of the main screen (tag "default"), when there is one, to hand the guest's
// thread to the account. A failure there is logged and never stops a sign-in.
QCoro::Task<> handGuestThreadToAccount();

// The arguments the shell opens with after a sign-in: the main chat's thread id and turns
// ({"global_chat_id", "chat_list"}), or none without a main chat.
QVariant shellArgumentsAfterSignIn();
