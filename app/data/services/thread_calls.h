// The calls on one saved thread that the chat and the history both make: the queries the thread
// calls begin with, the thread's share record and the document of its answers. Failures are told
// as toasts; none throws.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace thread_calls {

// "?&key=…&auth=…&share=&uid=…&chatId=…", values percent-encoded.
QString threadQuery(const QString& chatId);
// The query of the thread's deletion: "?uid=…&chatid=…", values percent-encoded.
QString deleteQuery(const QString& chatId);

// The thread's share record ("setSharedContent"), or nothing once the reason has been shown: the
// backend's message when it refused, "Something went wrong" without a reply, "Can't load this
// conversation" when the call failed.
QCoro::Task<std::optional<QJsonObject>> shareRecord(QString chatId);

// Asks the backend for the document of `answer` and `prompt` in `format` and offers it in the
// save-as dialog under the last part of the backend's name; says "Cannot download the chat at the
// moment" when the backend made none.
QCoro::Task<> downloadDocument(QString answer, QString prompt, QString format);

}  // namespace thread_calls
