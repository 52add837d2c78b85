// The calls behind a turn's answer actions that reach the backend.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/modules/chat/models/message_model.h"

class ChatController;

namespace ChatAnswerActions {
// Like or dislike feedback; true when the backend took it. Never throws.
QCoro::Task<bool> callLikeDislikeApi(QString answer, QString threadId, QString feedbackType, int position,
                                     QString prompt);

// The public link of a thread: "https://" + the web site + "/share/" + the share id; for one
// answer followed by "?sprom=" and the Base64 of its question's UTF-8 bytes. Both values are
// percent-encoded.
QString shareLink(const QString& shareId, const std::optional<QString>& prompt = std::nullopt);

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
}  // namespace ChatAnswerActions
