// Small painting helpers shared by the widgets: a Gaussian blur of a picture and a soft shadow
// under a rounded rectangle.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

class QWidget;

namespace widgets {

// The picture blurred with a Gaussian of standard deviation `sigma` device pixels (0: unchanged).
QImage gaussianBlur(const QImage& image, qreal sigma);

// Paints a soft shadow under `rect` (rounded by `radius`) as a card of that elevation would cast:
// the shadow reaches about `elevation` pixels beyond the rectangle, a little more below it.
void paintSoftShadow(QPainter& painter, const QRectF& rect, qreal radius, qreal elevation,
                     QColor color = QColor(0, 0, 0, 60));

// The space a soft shadow of `elevation` needs around its rectangle.
int shadowMargin(qreal elevation);

// Whether a window of its own (a popup) can have see-through parts: always on Windows, macOS and
// Wayland; on X11 only while a compositing manager runs (otherwise they show black).
bool translucentWindowsAvailable();

// Focus rings show only for focus that came from the keyboard (Tab, Backtab, a shortcut), not for
// the focus a window or a click hands out. A widget that draws its own ring calls the first once
// and asks the second when it paints.
void trackKeyboardFocus(QWidget* widget);
bool hasKeyboardFocus(const QWidget* widget);

}  // namespace widgets
