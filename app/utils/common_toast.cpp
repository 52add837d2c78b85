#include "app/utils/common_toast.h"

#include "app/data/config/app_logger.h"

namespace {
MyToast::Sink& sink() {
  static MyToast::Sink s;
  return s;
}
}  // namespace

void MyToast::setSink(Sink s) { sink() = std::move(s); }

void MyToast::myShowToast(const QString& message, int kind) {
  if (sink()) {
    sink()(message, kind);
    return;
  }
  // Nothing shows toasts yet (start-up has not wired the widgets): the message is not lost.
  logI(QStringLiteral("Toast: ") + message);
}

QColor MyToast::colorForKind(int kind) {
  if (kind == 1) return QColor::fromRgba(0xFF32BC32u);
  if (kind == 2) return QColor::fromRgba(0xFFFF3A30u);
  return QColor::fromRgba(0xFF47AFFFu);
}

QString MyToast::iconForKind(int kind) {
  if (kind == 1) return QStringLiteral("assets/svg/toast_success.svg");
  if (kind == 2) return QStringLiteral("assets/svg/toast_error.svg");
  return QStringLiteral("assets/svg/toast_info.svg");
}
