/*
 * Draws the blur and shadow effects shared by the widgets, finds out whether popups may be
 * see-through, and remembers how a widget got its focus. The drawing helpers keep no state. The
 * focus pair works through a dynamic property on the widget itself: an event filter writes it as
 * focus comes and goes, and the query reads it back.
 */
#include "platform/widgets/painting.h"

#include <QFocusEvent>
#include <QGuiApplication>
#include <QPainterPath>
#include <QWidget>
#include <QVector>
#include <cmath>

#if defined(VARNEL_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace widgets {

// Blurs along rows and then along columns, which equals one square kernel at far less cost. The
// kernel ends at three standard deviations, so a sigma of 2 gives radius 6 and 13 weights.
// Premultiplied pixels keep the colour of transparent ones from bleeding into their neighbours.
QImage gaussianBlur(const QImage& source, qreal sigma) {
  if (sigma <= 0 || source.isNull()) return source;
  QImage img = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const int radius = int(std::ceil(sigma * 3));
  QVector<double> kernel(2 * radius + 1);
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) {
    kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
    sum += kernel[i + radius];
  }
  for (double& k : kernel) k /= sum;

  const int w = img.width(), h = img.height();
  QImage tmp(img.size(), img.format());
  auto pass = [&](const QImage& in, QImage& out, bool horizontal) {
    for (int y = 0; y < h; ++y) {
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < w; ++x) {
        double a = 0, r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
          // Past the border the outermost pixel is repeated, so the weights still add up to one
          // and the edges do not fade.
          const int sx = horizontal ? qBound(0, x + k, w - 1) : x;
          const int sy = horizontal ? y : qBound(0, y + k, h - 1);
          const QRgb px = reinterpret_cast<const QRgb*>(in.constScanLine(sy))[sx];
          const double f = kernel[k + radius];
          a += qAlpha(px) * f;
          r += qRed(px) * f;
          g += qGreen(px) * f;
          b += qBlue(px) * f;
        }
        dst[x] = qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a + 0.5));
      }
    }
  };
  pass(img, tmp, true);
  pass(tmp, img, false);
  img.setDevicePixelRatio(source.devicePixelRatio());
  return img;
}

bool translucentWindowsAvailable() {
#if defined(VARNEL_HAVE_XCB)
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c) return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen> (EWMH).
    const QByteArray name = "_NET_WM_CM_S0";
    // The 1 asks for an existing atom only: if no client has created the name, nobody can own the
    // selection. The caller owns xcb replies, hence the free calls.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, name.size(), name.constData()), nullptr);
    if (!atom) return false;
    const xcb_atom_t selection = atom->atom;
    free(atom);
    if (selection == XCB_ATOM_NONE) return false;
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const bool composited = owner && owner->owner != XCB_WINDOW_NONE;
    free(owner);
    return composited;
  }
#endif
  return true;
}

// An elevation of 4 gives 10, while its shadow reaches 4 pixels sideways and 6 downwards.
int shadowMargin(qreal elevation) { return elevation <= 0 ? 0 : int(std::ceil(elevation * 2)) + 2; }

void paintSoftShadow(QPainter& p, const QRectF& rect, qreal radius, qreal elevation, QColor color) {
  if (elevation <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Layers growing outwards, each fainter: a cheap stand-in for a blurred shadow.
  const int layers = qMax(2, int(std::ceil(elevation * 2)));
  const QPointF offset(0, elevation / 2);
  for (int i = layers; i >= 1; --i) {
    const qreal grow = i;
    QColor c = color;
    // With 8 layers the innermost gets 1/4 of the colour's alpha and the outermost 1/32. The
    // shares add up to 9/8, so the stack comes close to the full alpha near the rectangle.
    c.setAlphaF(color.alphaF() * (1.0 - qreal(i - 1) / layers) / layers * 2);
    p.setBrush(c);
    QRectF r = rect.adjusted(-grow / 2, -grow / 2, grow / 2, grow / 2).translated(offset);
    p.drawRoundedRect(r, radius + grow / 2, radius + grow / 2);
  }
  p.restore();
}

namespace {
constexpr char kKeyboardFocus[] = "_keyboardFocus";

class KeyboardFocusTracker : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
      watched->setProperty(kKeyboardFocus,
                           r == Qt::TabFocusReason || r == Qt::BacktabFocusReason || r == Qt::ShortcutFocusReason);
    } else if (event->type() == QEvent::FocusOut) {
      watched->setProperty(kKeyboardFocus, false);
    }
    return false;
  }
};
}  // namespace

void trackKeyboardFocus(QWidget* widget) {
  if (!widget) return;
  // The filter is a child of the widget and is deleted with it. Each call adds another filter, so
  // one call per widget is enough.
  widget->installEventFilter(new KeyboardFocusTracker(widget));
}

bool hasKeyboardFocus(const QWidget* widget) {
  return widget && widget->hasFocus() && widget->property(kKeyboardFocus).toBool();
}

}  // namespace widgets
