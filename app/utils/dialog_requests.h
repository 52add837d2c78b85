// The dialogs a controller asks for: a yes/no question, and the closing of the dialog on top once
// the call it was opened for has succeeded. Start-up installs the dialogs of ui/dialogs
// (AppDialogs); without them a question is answered "no" and nothing closes.
#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QObject;

class DialogRequests {
 public:
  struct Handlers {
    std::function<QCoro::Task<bool>(QString title, std::optional<QString> message, QString confirmText,
                                    QObject* context)>
        confirm;
    std::function<void()> closeTop;
  };
  static void install(Handlers handlers);

  // True only when the user pressed the confirm button; on the window of `context`, a widget
  // (none: the application window).
  static QCoro::Task<bool> confirm(QString title, std::optional<QString> message = std::nullopt,
                                   QString confirmText = QStringLiteral("Confirm"), QObject* context = nullptr);
  static void closeTop();
};
