// The calls behind a turn's answer actions that reach the backend.
#pragma once

#include <QCoroTask>
#include <QString>

class ChatController;

namespace ChatAnswerActions {
// Like or dislike feedback; true when the backend took it. Never throws.
QCoro::Task<bool> callLikeDislikeApi(QString answer, QString threadId, QString feedbackType, int position,
                                     QString prompt);
}  // namespace ChatAnswerActions
