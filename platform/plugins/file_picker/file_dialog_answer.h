// Waiting for a file dialog's answer without a nested event loop.
#pragma once

#include <QCoroTask>
#include <QFileDialog>
#include <QStringList>
#include <memory>
#include <optional>

namespace plugins {

// Opens `dialog` (window-modal) and waits until it closes: the files chosen when it was accepted
// with at least one, nothing when it was cancelled or when its parent window took it along. The
// dialog lives until its answer has been read: deleted on close, it would be gone by the time the
// awaited signal resumes the task, and the choice with it.
QCoro::Task<std::optional<QStringList>> answerOf(std::unique_ptr<QFileDialog> dialog);

}  // namespace plugins
