/*
 * Controls the application's main window: its state, size, position, title and colour. Each
 * operation asks window() anew, which gives the window set by setWindow() or else the current
 * engine host's. Without a window, setters do nothing and getters return false or an empty value,
 * so calls made before the window exists have no lasting effect.
 */
#include "platform/plugins/window_manager/window_manager.h"

#include <QCoroSignal>
#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "platform/engine/engine_host.h"

namespace plugins {

WindowManager& WindowManager::instance() {
  static WindowManager wm;
  return wm;
}

// Passing nullptr clears the explicit choice, and window() follows the engine host again.
void WindowManager::setWindow(QWidget* window) {
  window_ = window;
  explicitWindow_ = window != nullptr;
}

QWidget* WindowManager::window() const {
  if (explicitWindow_) return window_;
  auto* host = engine::currentHost();
  return host ? host->window() : nullptr;
}

QCoro::Task<> WindowManager::ensureInitialized() { co_return; }

QCoro::Task<> WindowManager::waitUntilReadyToShow() {
  auto* host = engine::currentHost();
  if (!host || host->isReadyToShow()) co_return;
  // The relay turns the host's callback into a signal that a coroutine can await.
  auto* relay = new detail::ReadyRelay;
  host->whenReadyToShow([relay] { emit relay->ready(); });
  co_await qCoro(relay, &detail::ReadyRelay::ready);
  // Deleted later because the coroutine may resume inside the relay's own signal, where a direct
  // delete would destroy the sender.
  relay->deleteLater();
}

void WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) {
  auto* w = window();
  if (!w) return;
  Qt::WindowFlags flags = w->windowFlags();
  flags.setFlag(Qt::FramelessWindowHint, style == TitleBarStyle::hidden);
  flags.setFlag(Qt::WindowMinMaxButtonsHint, windowButtonVisibility);
  flags.setFlag(Qt::WindowCloseButtonHint, windowButtonVisibility);
  // setWindowFlags() hides a widget, so a visible window has to be shown again; skipping equal
  // flags avoids needless flicker.
  if (flags != w->windowFlags()) {
    bool visible = w->isVisible();
    w->setWindowFlags(flags);
    if (visible) w->show();
  }
}

bool WindowManager::isFullScreen() const { return window() && window()->isFullScreen(); }
void WindowManager::setFullScreen(bool on) {
  // Only the full-screen bit changes, so a maximized window is still maximized after leaving full
  // screen.
  if (auto* w = window())
    w->setWindowState(on ? (w->windowState() | Qt::WindowFullScreen) : (w->windowState() & ~Qt::WindowFullScreen));
}
bool WindowManager::isMaximized() const { return window() && window()->isMaximized(); }
void WindowManager::unmaximize() {
  if (auto* w = window()) w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
}
bool WindowManager::isMinimized() const { return window() && window()->isMinimized(); }
void WindowManager::restore() {
  if (auto* w = window())
    w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}
void WindowManager::setSize(QSize logical) {
  if (auto* w = window()) w->resize(logical);
}
QSize WindowManager::size() const { return window() ? window()->size() : QSize(); }

void WindowManager::center() {
  auto* w = window();
  if (!w) return;
  // Picks the screen under the cursor, falling back to the primary one when the cursor is on none.
  QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect area = screen->availableGeometry();
  // The frame's extent is dependable only once the window is shown; before that the size without
  // the frame is used.
  QSize s = w->frameGeometry().size().isValid() && w->isVisible() ? w->frameGeometry().size() : w->size();
  // The area's origin is added because a screen need not start at 0,0. An 800x600 window in a
  // 1920x1040 area at 0,0 goes to 560,220.
  QPoint topLeft(area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2);
  w->move(topLeft);
}

void WindowManager::setMinimumSize(QSize logical) {
  if (auto* w = window()) w->setMinimumSize(logical);
}

void WindowManager::setBackgroundColor(const QColor& color) {
  auto* w = window();
  if (!w) return;
  // Starting from the current palette keeps its other colours.
  QPalette p = w->palette();
  p.setColor(QPalette::Window, color);
  w->setPalette(p);
}

void WindowManager::setTitle(const QString& title) {
  if (auto* w = window()) w->setWindowTitle(title);
}
QString WindowManager::title() const { return window() ? window()->windowTitle() : QString(); }

void WindowManager::show() {
  auto* w = window();
  if (!w) return;
  // show() alone leaves a minimized window minimized, so that bit is cleared first; a maximized
  // state survives.
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->show();
  w->raise();
  w->activateWindow();
}

// Unlike show(), this neither reveals a hidden window nor restores a minimized one.
void WindowManager::focus() {
  if (auto* w = window()) {
    w->raise();
    w->activateWindow();
    w->setFocus(Qt::ActiveWindowFocusReason);
  }
}

}  // namespace plugins
