/*
 * Lays a masked, optionally blurred layer over a window, with a content widget placed on it, and
 * reports one result when it ends. An overlay is a direct child of its window, so the window's
 * child list gives the stacking order that the layer sorting, the search for the topmost overlay
 * and the input guard all read. open() works once; dismiss() reports the result, fades out if
 * asked and then deletes the overlay. While a blocking overlay is open, an application-wide event
 * filter swallows input meant for widgets beneath it in the same window.
 */
#include "platform/widgets/modal_overlay.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVariantAnimation>
#include <algorithm>

#include "platform/widgets/painting.h"

namespace widgets {
namespace {

constexpr char kLayerProperty[] = "_overlayLayer";

// Shortcut events are listed beside the raw keys, so that a key sequence cannot trigger something
// beneath the overlay. Painting, timers and resizing are not input and pass.
bool isInputEvent(QEvent::Type t) {
  switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// The widgets an event is meant for: the receiver itself, or the widgets a shortcut belongs to.
QList<QWidget*> targets(QObject* receiver) {
  if (auto* w = qobject_cast<QWidget*>(receiver)) return {w};
  if (auto* s = qobject_cast<QShortcut*>(receiver)) {
    if (auto* w = qobject_cast<QWidget*>(s->parent())) return {w};
    return {};
  }
  if (auto* a = qobject_cast<QAction*>(receiver)) {
    QList<QWidget*> out;
    // One action may sit in several widgets, such as a menu and a toolbar; the guard swallows its
    // event if one of them is blocked.
    for (QObject* o : a->associatedObjects())
      if (auto* w = qobject_cast<QWidget*>(o)) out << w;
    return out;
  }
  return {};
}

// The direct child of `window` that holds `w` (nullptr when `w` is the window itself).
QWidget* childOfWindow(QWidget* w, const QWidget* window) {
  while (w && w->parentWidget() != window) w = w->parentWidget();
  return w;
}

// Keeps input from reaching what lies beneath an open overlay.
class InputGuard : public QObject {
 public:
  // A filter on the application object sees events before their receivers do. One guard serves all
  // windows, and later calls do nothing.
  static void ensureInstalled() {
    static InputGuard* guard = nullptr;
    if (!guard && qApp) {
      guard = new InputGuard;
      guard->setParent(qApp);
      qApp->installEventFilter(guard);
    }
  }

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (!isInputEvent(event->type())) return false;
    for (QWidget* w : targets(receiver)) {
      if (blocked(w, event)) return true;
    }
    return false;
  }

 private:
  // Looks only at the overlays of the widget's own window, so other windows stay usable. The
  // window itself has no child to compare in the stacking order and is blocked.
  static bool blocked(QWidget* w, QEvent* event) {
    QWidget* window = w->window();
    ModalOverlay* top = ModalOverlay::topmost(window);
    if (!top || w == top || top->isAncestorOf(w)) return false;
    // What is stacked above the overlay (a notification, a higher layer) stays usable.
    if (QWidget* child = childOfWindow(w, window)) {
      const QObjectList& order = window->children();
      if (order.indexOf(child) > order.indexOf(top)) return false;
    }
    // The back action still reaches the overlay when the focus is elsewhere.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
      top->requestBack();
    return true;
  }
};

}  // namespace

// Kept as a dynamic property, so any widget can have a layer, not just overlays. A negative value
// counts as having none.
void setOverlayLayer(QWidget* widget, int layer) { widget->setProperty(kLayerProperty, layer); }

int overlayLayer(const QWidget* widget) {
  const QVariant v = widget->property(kLayerProperty);
  return v.isValid() ? v.toInt() : -1;
}

void raiseOverlayLayers(QWidget* window) {
  if (!window) return;
  QList<QWidget*> layered;
  // Collected before raising, because raise() reorders the very child list this loop walks.
  for (QObject* o : window->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    if (w && overlayLayer(w) >= 0) layered << w;
  }
  // Stable: equal layers keep their present order.
  std::stable_sort(layered.begin(), layered.end(),
                   [](QWidget* a, QWidget* b) { return overlayLayer(a) < overlayLayer(b); });
  // Raised from the lowest layer up, so each lands above the one before: layers 2, 0, 1 end as 0,
  // 1, 2, all above the children without a layer.
  for (QWidget* w : layered) w->raise();
}

ModalOverlay::ModalOverlay(QWidget* window, QWidget* content) : ModalOverlay(window, content, Options{}) {}

ModalOverlay::ModalOverlay(QWidget* window, QWidget* content, Options options)
    : QWidget(window), window_(window), content_(content), options_(std::move(options)) {
  setObjectName(QStringLiteral("modalOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::StrongFocus);
  setOverlayLayer(this, options_.layer);
  hide();
  if (content_) {
    // The overlay now owns the content and deletes it with itself. Reparenting also hides it,
    // which is why open() shows it explicitly.
    content_->setParent(this);
    content_->installEventFilter(this);
  }
  if (window_) window_->installEventFilter(this);
}

// An overlay destroyed without dismiss(), for instance along with its window, still reports an
// empty result; after a dismissal this does nothing.
ModalOverlay::~ModalOverlay() { emitFinished({}); }

void ModalOverlay::emitFinished(const QVariant& result) {
  if (finishedSent_) return;
  finishedSent_ = true;
  emit finished(result);
}

void ModalOverlay::open() {
  if (opened_ || !window_) return;
  opened_ = true;
  setGeometry(window_->rect());
  if (options_.blocksInput) {
    InputGuard::ensureInstalled();
    QWidget* focused = QApplication::focusWidget();
    // Remembered only if it lies in this window and outside the overlay, since dismiss() gives the
    // focus back to it.
    if (focused && focused->window() == window_ && !isAncestorOf(focused)) {
      previousFocus_ = focused;
      focused->clearFocus();
    }
  }
  if (options_.backdropBlurSigma > 0) takeBackdrop();
  relayout();
  show();
  if (content_) content_->show();
  raiseOverlayLayers(window_);
  if (options_.blocksInput) {
    // The first control of the content takes the focus; else the overlay itself (for the back key).
    QWidget* first = nullptr;
    // The focus chain is a ring through the whole window, hence the ancestor test and the stop on
    // coming back to this overlay. isVisible() holds only after show(), so the search must follow
    // it.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
      if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
        first = w;
        break;
      }
    }
    (first ? first : this)->setFocus(Qt::PopupFocusReason);
  }
  if (options_.fadeMs > 0) {
    fadeTo(1.0, nullptr);
  }
}

void ModalOverlay::fadeTo(qreal target, std::function<void()> done) {
  if (!fade_) {
    fade_ = new QGraphicsOpacityEffect(this);
    // A new effect starts at the opposite end: 0 for fading in, 1 for fading out. If one is still
    // there, the new fade goes on from its present opacity, so closing halfway through opening
    // does not jump.
    fade_->setOpacity(target > 0.5 ? 0.0 : 1.0);
    setGraphicsEffect(fade_);
  }
  if (fadeAnimation_) {
    // Stopped before its end, an animation does not emit finished, so the callback of the replaced
    // fade does not run.
    fadeAnimation_->stop();
    fadeAnimation_->deleteLater();
  }
  auto* anim = new QVariantAnimation(this);
  fadeAnimation_ = anim;
  anim->setStartValue(fade_->opacity());
  anim->setEndValue(target);
  anim->setDuration(options_.fadeMs);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    if (fade_) fade_->setOpacity(v.toReal());
  });
  connect(anim, &QVariantAnimation::finished, this, [this, target, done = std::move(done)] {
    // Fully shown: drop the effect so the content paints directly again.
    if (target >= 1.0) {
      setGraphicsEffect(nullptr);
      fade_ = nullptr;
    }
    if (done) done();
  });
  anim->start();
}

void ModalOverlay::dismiss(const QVariant& result) {
  if (closing_) return;
  // Set before anything else: a second dismiss() from a handler returns at once, and topmost()
  // below no longer finds this overlay. Clicks pass through it during the fade.
  closing_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  const bool hadFocus =
      QApplication::focusWidget() && (QApplication::focusWidget() == this || isAncestorOf(QApplication::focusWidget()));
  // The old focus returns only if this overlay held the focus and no other blocking overlay is
  // open; otherwise that one would have focus moved beneath it.
  if (options_.restoreFocus && previousFocus_ && hadFocus && !topmost(window_))
    previousFocus_->setFocus(Qt::OtherFocusReason);
  else if (hadFocus)
    QApplication::focusWidget()->clearFocus();
  // Reported before the fade, so the caller does not wait for the animation.
  emitFinished(result);
  if (options_.fadeMs > 0 && isVisible()) {
    fadeTo(0.0, [this] {
      hide();
      deleteLater();
    });
  } else {
    hide();
    deleteLater();
  }
}

void ModalOverlay::requestBack() {
  if (closing_) return;
  // Emitted even when back does not dismiss, so the owner can decide. If a handler dismisses, the
  // call below has no effect.
  emit backRequested();
  if (options_.backDismissible) dismiss({});
}

ModalOverlay* ModalOverlay::topmost(const QWidget* window) {
  if (!window) return nullptr;
  const QObjectList& kids = window->children();
  // Walked from the end, as the last child is stacked highest. Overlays that are closing or do not
  // block input are skipped.
  for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
    auto* o = qobject_cast<ModalOverlay*>(*it);
    if (o && o->opened_ && !o->closing_ && o->options_.blocksInput) return o;
  }
  return nullptr;
}

ModalOverlay* ModalOverlay::enclosing(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* o = qobject_cast<ModalOverlay*>(const_cast<QWidget*>(w))) return o;
  }
  return nullptr;
}

QList<ModalOverlay*> ModalOverlay::openOverlays(const QWidget* window) {
  QList<ModalOverlay*> out;
  if (!window) return out;
  for (QObject* o : window->children()) {
    auto* ov = qobject_cast<ModalOverlay*>(o);
    if (ov && ov->opened_ && !ov->closing_) out << ov;
  }
  return out;
}

void ModalOverlay::relayout() {
  if (!window_) return;
  if (geometry() != window_->rect()) setGeometry(window_->rect());
  if (!content_) return;
  if (options_.placement) {
    content_->setGeometry(options_.placement(rect()));
    return;
  }
  // With the default insets an 800 by 600 window leaves 720 by 552. Content hinting 300 by 200,
  // without the expand flag, then lands at x 40 + 210 = 250 and y 24 + 176 = 200.
  const QMargins m = options_.insets ? options_.insets(size()) : QMargins(40, 24, 40, 24);
  const QRect avail = rect().marginsRemoved(m);
  if (avail.width() <= 0 || avail.height() <= 0) {
    content_->setGeometry(QRect(rect().center(), QSize(0, 0)));
    return;
  }
  const QSize hint = content_->sizeHint().expandedTo(content_->minimumSize());
  int w = (content_->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) ? avail.width()
                                                                                : qMin(hint.width(), avail.width());
  // The available width is applied last, so it wins over the content's minimum in this
  // calculation; the height below follows the same rule.
  w = qMin(qMax(w, content_->minimumWidth()), qMin(avail.width(), content_->maximumWidth()));
  int h = content_->hasHeightForWidth() ? content_->heightForWidth(w) : hint.height();
  if (h <= 0) h = hint.height();
  h = qMin(qMax(h, content_->minimumHeight()), qMin(avail.height(), content_->maximumHeight()));
  content_->setGeometry(avail.x() + (avail.width() - w) / 2, avail.y() + (avail.height() - h) / 2, w, h);
}

void ModalOverlay::takeBackdrop() {
  if (!window_) return;
  const qreal dpr = window_->devicePixelRatioF();
  // Sized in device pixels: at a ratio of 2, an 800 by 600 window gives 1600 by 1200. The blur's
  // sigma is multiplied by the same ratio to look equally strong on every screen.
  QImage img(window_->size() * dpr, QImage::Format_ARGB32_Premultiplied);
  img.setDevicePixelRatio(dpr);
  img.fill(window_->palette().color(QPalette::Window));
  {
    QPainter p(&img);
    for (QObject* o : window_->children()) {
      if (o == this) break;  // only what lies beneath
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || !w->isVisible() || w->isWindow()) continue;
      w->render(&p, w->pos(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
  }
  backdrop_ = gaussianBlur(img, options_.backdropBlurSigma * dpr);
}

void ModalOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!backdrop_.isNull()) p.drawImage(QPointF(0, 0), backdrop_);
  p.fillRect(rect(), options_.maskColor);
}

void ModalOverlay::mousePressEvent(QMouseEvent* event) {
  // Presses the content leaves unhandled travel up to here, so the position decides. A tap on the
  // barrier needs both press and release outside the content; a drag out of it does not count.
  pressOnBarrier_ = !(content_ && content_->geometry().contains(event->position().toPoint()));
  event->accept();
}

void ModalOverlay::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const bool onBarrier = !(content_ && content_->geometry().contains(event->position().toPoint()));
  if (!pressOnBarrier_ || !onBarrier || closing_) return;
  pressOnBarrier_ = false;
  emit barrierTapped();
  if (options_.barrierDismissible) dismiss({});
}

void ModalOverlay::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    requestBack();
    return;
  }
  event->accept();  // keys never travel to what lies beneath
}

bool ModalOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Resize) {
    // The picture is drawn unscaled, so a new window size needs a new one.
    if (!backdrop_.isNull()) takeBackdrop();
    relayout();
  } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    relayout();
  }
  return QWidget::eventFilter(watched, event);
}

bool ModalOverlay::focusNextPrevChild(bool next) {
  if (!options_.blocksInput) return QWidget::focusNextPrevChild(next);
  // Tab moves only among the overlay's own controls.
  QList<QWidget*> chain;
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) chain << w;
  }
  // Returning true with nothing to focus keeps Tab from leaving the overlay.
  if (chain.isEmpty()) return true;
  int i = chain.indexOf(QApplication::focusWidget());
  // Wraps at both ends: with three controls, next from 2 gives (2 + 1 + 3) % 3 = 0 and back from 0
  // gives 2. If the focus is on none of them, it starts at the first, or at the last going
  // backwards.
  i = i < 0 ? (next ? 0 : int(chain.size()) - 1) : (i + (next ? 1 : -1) + int(chain.size())) % int(chain.size());
  chain[i]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

}  // namespace widgets
