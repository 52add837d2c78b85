#include "app/utils/common_toast.h"

#include "app/data/config/theme_service.h"
#include "app/data/config/app_logger.h"
#include "app/utils/session_events.h"

namespace {
MyToast::Sink& sink() {
  static MyToast::Sink s;
  return s;
}
}  // namespace

void MyToast::setSink(Sink s) { sink() = std::move(s); }

void MyToast::myShowToast(const QString& message, int kind) {
  // A request that met the gone token of a session that has ended says so in the backend's words;
  // the user has been told once, in the client's (or signed out on purpose).
  if (SessionEvents::sessionEnded() && SessionEvents::tellsSessionEnd(message)) {
    logI(QStringLiteral("Toast not shown, the session has ended: ") + message);
    return;
  }
  if (sink()) {
    sink()(message, kind);
    return;
  }
  // Nothing shows toasts yet (start-up has not wired the widgets): the message is not lost.
  logI(QStringLiteral("Toast: ") + message);
}

QColor MyToast::colorForKind(int kind) {
  const AppTheme& theme = appTheme();
  if (kind == 1) return theme.toastSuccess;
  if (kind == 2) return theme.toastError;
  return theme.toastInfo;
}

QString MyToast::iconForKind(int kind) {
  if (kind == 1) return QStringLiteral("assets/svg/toast_success.svg");
  if (kind == 2) return QStringLiteral("assets/svg/toast_error.svg");
  return QStringLiteral("assets/svg/toast_info.svg");
}
