// The flows behind the chat's thread and answer actions that talk to the user around a call of
// the controller: the loading overlay while it waits, the confirmation before a delete, and the
// share dialog with the public link.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/modules/chat/models/message_model.h"

namespace ChatThreadActions {
// The actions below look the chat's controller up under `tag` and do nothing when it is gone.
// Each shows the loading overlay while it waits and opens the share dialog on `context`'s window.

// The turn at `position` of the thread: its share record, then the share dialog with its link.
QCoro::Task<> shareTurn(QString tag, int position, QPointer<QWidget> context);
// The whole thread: the same without the question.
QCoro::Task<> shareThread(QString tag, QPointer<QWidget> context);
// Asks "Are you sure you want to delete chat?", deletes the thread and starts a new chat.
QCoro::Task<> deleteThread(QString tag, QPointer<QWidget> context);
// The download menu's entry `value` ("pdf", "doc" or "text") for `turn`.
QCoro::Task<> downloadTurn(QString tag, MessageModelPtr turn, QString value);
}  // namespace ChatThreadActions
