// Where toasts, the loading overlay and dialogs are placed: the application window.
#pragma once

class QWidget;

// The window of `context` when given; else the host's main window; else the active window; else
// the largest visible top-level window. nullptr when there is no window at all.
QWidget* overlayHostWindow(QWidget* context = nullptr);
