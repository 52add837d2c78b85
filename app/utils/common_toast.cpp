#include "app/utils/common_toast.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/engine/engine_host.h"

namespace {
MyToast::Sink& sink() {
  static MyToast::Sink s;
  return s;
}

QColor kindColor(int kind) {
  if (kind == 1) return QColor::fromRgba(0xFF32BC32);
  if (kind == 2) return QColor::fromRgba(0xFFFF3A30);
  return QColor::fromRgba(0xFF47AFFF);
}

QString kindIcon(int kind) {
  if (kind == 1) return QStringLiteral("\u2714");
  if (kind == 2) return QStringLiteral("\u2716");
  return QStringLiteral("\u2139");
}

// The toasts on screen, newest last; they stack below each other at the top right.
QList<QPointer<QWidget>>& visible() {
  static QList<QPointer<QWidget>> list;
  return list;
}

void relayout(QWidget* host) {
  int y = 16;
  visible().removeIf([](const QPointer<QWidget>& p) { return p.isNull(); });
  for (auto& t : visible()) {
    t->adjustSize();
    t->move(host->width() - t->width() - 16, y);
    t->raise();
    y += t->height() + 8;
  }
}
}  // namespace

void MyToast::setSink(Sink s) { sink() = std::move(s); }

void MyToast::myShowToast(const QString& message, int kind) {
  if (sink()) {
    sink()(message, kind);
    return;
  }
  QWidget* host = engine::currentHost() ? engine::currentHost()->window() : QApplication::activeWindow();
  if (!host) return;
  auto* toast = new QFrame(host);
  toast->setObjectName("toast");
  toast->setAttribute(Qt::WA_StyledBackground);
  toast->setStyleSheet(QStringLiteral("#toast { background: white; border-left: 5px solid %1; border-radius: 8px; }"
                                      "QLabel { color: #1E1F2B; font-size: 14px; background: transparent; }"
                                      "QPushButton { border: none; color: #696D77; font-size: 14px; background: transparent; }")
                           .arg(kindColor(kind).name()));
  auto* layout = new QHBoxLayout(toast);
  layout->setContentsMargins(12, 10, 8, 10);
  auto* icon = new QLabel(kindIcon(kind), toast);
  icon->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(kindColor(kind).name()));
  auto* text = new QLabel(message, toast);
  text->setWordWrap(true);
  text->setMaximumWidth(320);
  text->setMinimumWidth(qMin(320, text->fontMetrics().horizontalAdvance(message) + 4));
  auto* close = new QPushButton(QStringLiteral("\u2715"), toast);
  close->setCursor(Qt::PointingHandCursor);
  close->setAccessibleName(QStringLiteral("Close"));
  layout->addWidget(icon, 0, Qt::AlignTop);
  layout->addWidget(text, 1);
  layout->addWidget(close, 0, Qt::AlignTop);
  QObject::connect(close, &QPushButton::clicked, toast, &QWidget::deleteLater);
  QTimer::singleShot(2000, toast, &QWidget::deleteLater);
  QObject::connect(toast, &QObject::destroyed, host, [host] { QTimer::singleShot(0, host, [host] { relayout(host); }); });
  visible().append(toast);
  toast->show();
  relayout(host);
}
