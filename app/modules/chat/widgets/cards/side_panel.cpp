/*
 * Shows a widget as a sliding surface inside a modal overlay. The animation moves the progress
 * from 0 to 1 and asks the overlay for a new layout at every step; the overlay calls back for the
 * panel's rectangle, which is computed from that progress. Closing goes through the overlay too,
 * and its finished signal is passed on as the panel's own closed signal.
 */
#include "app/modules/chat/widgets/cards/side_panel.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/data/config/answer_widget_colors.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/components/theme_follow.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/painting.h"

SidePanel::SidePanel(QWidget* content) : _content(content) {
  setObjectName(QStringLiteral("sidePanel"));
  auto* l = new QVBoxLayout(this);
  // The shadow falls on the left, the only edge that is not the window's.
  l->setContentsMargins(widgets::shadowMargin(kElevation), 0, 0, 0);
  l->setSpacing(0);
  content->setParent(this);
  l->addWidget(content);
  _slide.setDuration(kSlideMs);
  _slide.setStartValue(0.0);
  _slide.setEndValue(1.0);
  _slide.setEasingCurve(QEasingCurve::Linear);
  followTheme(this, [this] { update(); });
  connect(&_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    _progress = v.toReal();
    if (_overlay) _overlay->relayout();
  });
}

SidePanel* SidePanel::open(QWidget* context, QWidget* content) {
  QWidget* window = overlayHostWindow(context);
  if (!window) {
    // The content belongs to this function from the call on: without a window it is deleted here,
    // so the caller must not use it after a nullptr result.
    delete content;
    return nullptr;
  }
  auto* panel = new SidePanel(content);
  widgets::ModalOverlay::Options o;
  o.fadeMs = 0;  // the panel slides; the barrier is there at once
  o.barrierDismissible = true;
  o.backDismissible = true;
  o.placement = [panel](const QRect& area) { return panel->placement(area); };
  auto* overlay = new widgets::ModalOverlay(window, panel, o);
  overlay->setAccessibleName(QStringLiteral("ResponsiveDialog"));
  // Must be set before the slide starts, since the animation reaches the overlay only through this
  // pointer.
  panel->_overlay = overlay;
  connect(overlay, &widgets::ModalOverlay::finished, panel, [panel] { emit panel->closed(); });
  overlay->open();
  panel->_slide.start();
  return panel;
}

QRect SidePanel::restingRect(const QRect& window) {
  const int w = qRound(window.width() * kWidthFactor);
  // QRect::right() is the last column inside, hence the + 1: a window 1000 wide at x 0 gives w =
  // 700 and x = 999 + 1 - 700 = 300.
  return {window.right() + 1 - w, window.top(), w, window.height()};
}

QRect SidePanel::placement(const QRect& area) const {
  const QRect rest = restingRect(area);
  const int margin = widgets::shadowMargin(kElevation);
  // From fully beyond the right edge (shadow included) to its place.
  const int travel = rest.width() + margin;
  const int dx = qRound((1.0 - _progress) * travel);
  // The widget is wider than its surface by the shadow's margin on the left. In a window 1000 wide
  // at x 0, progress 0 puts its left edge at 300 - margin + 700 + margin = 1000, just out of
  // sight, and progress 1 at 300 - margin, with the surface at 300.
  return {rest.x() - margin + dx, rest.y(), rest.width() + margin, rest.height()};
}

QRect SidePanel::surfaceRect() const {
  const int margin = widgets::shadowMargin(kElevation);
  return rect().adjusted(margin, 0, 0, 0);
}

void SidePanel::close() {
  // closed() isn't emitted here but when the overlay reports that it has finished; once the
  // overlay is gone this does nothing.
  if (_overlay) _overlay->dismiss();
}

void SidePanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF surface = surfaceRect();
  // The shadow goes first so that the surface covers the part of it that lies underneath.
  widgets::paintSoftShadow(p, surface, 0, kElevation);
  p.fillRect(surface, answerColors().panelBackground);
}
