/*
 * Shows short messages as cards stacked down from the top end corner of the host window.
 * showToast() finds or makes the window's ToastStack, adds a card, fades it in and starts its
 * timer; the timer and the close button both end in closeToast(), which fades the card out and
 * deletes it. The deletion tells the stack to drop the card and move the others up. Each card
 * widget is larger than the card it draws by a shadow margin on every side, which the geometry
 * code here keeps taking off or adding.
 */
#include "app/ui/components/toast_card.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTimer>

#include "app/data/config/theme_service.h"
#include "app/data/config/env_config.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/common_toast.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/painting.h"
#include "platform/widgets/svg_icon.h"
#include "platform/widgets/svg_icon_button.h"

namespace {

constexpr int kToastLayer = 1000;  // above dialogs and the loading overlay
constexpr int kEdge = 16;          // distance from the window's top and end edges
constexpr int kGap = 8;            // between stacked toasts
constexpr int kMaxCardWidth = 360;
constexpr qreal kElevation = 6;
constexpr int kFadeMs = 150;

// One value shared by all toasts. showToast() reads it when a card starts, so a change leaves the
// timers already running as they are.
std::chrono::milliseconds& duration() {
  static std::chrono::milliseconds d{2000};
  return d;
}

}  // namespace

// The toasts of one window, oldest first, kept in place when the window changes size.
class ToastStack : public QObject {
 public:
  // Looks among the window's direct children, where the constructor puts the stack. The class has
  // no Q_OBJECT, so dynamic_cast is used and not qobject_cast.
  static ToastStack* find(const QWidget* window) {
    for (QObject* o : window->children())
      if (auto* s = dynamic_cast<ToastStack*>(o)) return s;
    return nullptr;
  }
  static ToastStack* of(QWidget* window) {
    if (auto* s = find(window)) return s;
    return new ToastStack(window);
  }

  void add(ToastCard* card) {
    cards_.append(card);
    // Sent from the widget's destructor, when it is no ToastCard any more: the card leaves the
    // list by its address alone, nothing of it is read.
    connect(card, &QObject::destroyed, this, [this, card] {
      cards_.removeAll(card);
      relayout();
    });
    relayout();
  }

  // Leaves out cards that are fading out, though relayout() still keeps their place until they are
  // destroyed.
  QList<ToastCard*> cards() const {
    QList<ToastCard*> out;
    for (const auto& c : cards_)
      if (c && !c->isClosing()) out << c;
    return out;
  }

  // `top` and the gaps are measured between the drawn cards, and each widget is moved out by its
  // shadow margin `m`. If `m` were 10, a 220 wide card in an 800 wide window would get x = 800 -
  // 16 - 220 - 10 = 554: it is drawn from 564 to 784, 16 from the edge. From right to left the
  // same distance is kept on the left.
  void relayout() {
    auto* window = static_cast<QWidget*>(parent());
    const int m = widgets::shadowMargin(kElevation);
    const bool rtl = window->layoutDirection() == Qt::RightToLeft;
    int top = kEdge;
    for (const auto& c : cards_) {
      // Sized before it is placed, since x and the next card's top depend on the card's size at
      // this window width.
      c->fitToWindow();
      const QRect card = c->cardRect();
      const int x = rtl ? kEdge - m : window->width() - kEdge - card.width() - m;
      c->move(x, top - m);
      top += card.height() + kGap;
    }
    widgets::raiseOverlayLayers(window);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange))
      relayout();
    // Only watches: the window must still get its own resize and direction events.
    return false;
  }

 private:
  explicit ToastStack(QWidget* window) : QObject(window) { window->installEventFilter(this); }
  QList<ToastCard*> cards_;  // each leaves the list when it is destroyed
};

void ToastCard::setDisplayDuration(std::chrono::milliseconds d) { duration() = d; }
std::chrono::milliseconds ToastCard::displayDuration() { return duration(); }

void ToastCard::showToast(const QString& message, int kind) {
  QWidget* window = overlayHostWindow();
  // With no host window the message is dropped.
  if (!window) return;
  // The stack first: it goes before its cards when the window is destroyed.
  ToastStack* stack = ToastStack::of(window);
  auto* card = new ToastCard(message, kind, window);
  // Sizes and places the card before show(), so it does not first appear in the window's corner.
  stack->add(card);
  card->show();
  // Fade in; the effect goes once the card is fully shown.
  auto* effect = new QGraphicsOpacityEffect(card);
  effect->setOpacity(0);
  card->setGraphicsEffect(effect);
  auto* in = new QPropertyAnimation(effect, "opacity", card);
  in->setDuration(kFadeMs);
  in->setStartValue(0.0);
  in->setEndValue(1.0);
  QObject::connect(in, &QPropertyAnimation::finished, card, [card] {
    // closeToast() reuses this effect for the fade-out. Clearing it then would delete the effect
    // that the closing animation works on.
    if (!card->isClosing()) card->setGraphicsEffect(nullptr);
  });
  in->start(QAbstractAnimation::DeleteWhenStopped);
  // Counts from the start of the fade-in: with the default 2000 ms the fade-out begins at about
  // 2000 and ends near 2150. The card is the timer's context, so a card deleted earlier is not
  // called.
  QTimer::singleShot(duration(), card, [card] { card->closeToast(); });
}

ToastCard::ToastCard(const QString& message, int kind, QWidget* window)
    : QWidget(window), message_(message), kind_(kind) {
  setObjectName(QStringLiteral("toast"));
  setAttribute(Qt::WA_TranslucentBackground);
  widgets::setOverlayLayer(this, kToastLayer);
  setAccessibleName(message);

  const int m = widgets::shadowMargin(kElevation);
  auto* row = new QHBoxLayout(this);
  // The shadow margin is added on all four sides, so the content stays inside the drawn card;
  // fitToWindow() takes it off again.
  row->setContentsMargins(m + 16, m + 12, m + 10, m + 12);
  row->setSpacing(10);

  auto* icon = new widgets::SvgIcon(assetPath(MyToast::iconForKind(kind)), this);
  icon->setObjectName(QStringLiteral("toastIcon"));
  icon->setIconSize(22, 22);
  icon->setTint(MyToast::colorForKind(kind));
  row->addWidget(icon, 0, Qt::AlignTop);

  text_ = new QLabel(message, this);
  text_->setObjectName(QStringLiteral("toastText"));
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  TextStyle style = AppTextStyles::style14400Sans();
  QFont f = style.font();
  text_->setFont(f);
  // As high as the icon, so a single line is centred against it.
  text_->setMinimumHeight(22);
  row->addWidget(text_, 1);

  auto* close = new widgets::SvgIconButton(assetPath(QStringLiteral("assets/svg/close.svg")), this);
  close->setObjectName(QStringLiteral("toastClose"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setToolTip(QString());
  close->setFixedButtonSize(QSize(22, 22));
  close->setIconPixelSize(QSize(14, 14));
  close_ = close;
  row->addWidget(close, 0, Qt::AlignTop);
  connect(close, &QAbstractButton::clicked, this, &ToastCard::closeToast);

  // Comes after `text_` and `close_` are set, because applyTheme() uses both.
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

void ToastCard::applyTheme() {
  const AppTheme& theme = appTheme();
  QPalette pal = text_->palette();
  pal.setColor(QPalette::WindowText, theme.toastText);
  text_->setPalette(pal);
  // The cast holds because the constructor stores an SvgIconButton in `close_`; another kind of
  // button there would break it.
  auto* close = static_cast<widgets::SvgIconButton*>(close_);
  close->setIconColor(theme.toastCloseIcon);
  close->setHoverColor(theme.toastCloseHover);
  update();
}

QRect ToastCard::cardRect() const {
  const int m = widgets::shadowMargin(kElevation);
  return rect().adjusted(m, m, -m, -m);
}

void ToastCard::fitToWindow() {
  auto* window = parentWidget();
  const int m = widgets::shadowMargin(kElevation);
  // The room between the window's edges, between 160 and 360: a 300 wide window gives 268.
  const int cardWidth = qMax(160, qMin(kMaxCardWidth, window->width() - 2 * kEdge));
  // As narrow as a short message needs, never wider than the window allows.
  const QMargins lm = layout()->contentsMargins();
  // What the card holds besides text: padding 16 + 10, icon and close button of 22 each, two
  // spacings of 10, so 90. The shadow margins cancel out here and return in `width`.
  const int chrome = lm.left() + lm.right() + 22 + 22 + 2 * layout()->spacing() - 2 * m;
  const int textWidth = text_->fontMetrics().horizontalAdvance(message_) + 4;
  // Text 100 wide needs 104 + 90 = 194 and gets the minimum of 220; text 200 wide gets 294; text
  // 500 wide is held at 360 and wraps. The window's limit is applied last, so it also beats the
  // 220.
  const int width = qMin(cardWidth, qMax(220, textWidth + chrome)) + 2 * m;
  // Asked at the final width, since the number of wrapped lines depends on it.
  const int height = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
  setFixedSize(width, height);
}

void ToastCard::closeToast() {
  // The timer and the close button can both arrive here; the second call must not start another
  // fade.
  if (closing_) return;
  closing_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // A card closed during its fade-in still has an effect, whose present opacity becomes the start
  // value. A card fully shown has none and gets a new one at 1.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(1);
    setGraphicsEffect(effect);
  }
  auto* out = new QPropertyAnimation(effect, "opacity", this);
  out->setDuration(kFadeMs);
  out->setStartValue(effect->opacity());
  out->setEndValue(0.0);
  // The deletion sends destroyed(), on which the stack closes the gap.
  connect(out, &QPropertyAnimation::finished, this, &QObject::deleteLater);
  out->start(QAbstractAnimation::DeleteWhenStopped);
}

QList<ToastCard*> ToastCard::toastsOf(const QWidget* window) {
  if (!window) return {};
  // Uses find() and not of(), so asking about a window does not create a stack in it.
  if (auto* s = ToastStack::find(window)) return s->cards();
  return {};
}

void ToastCard::paintEvent(QPaintEvent*) {
  const AppTheme& theme = appTheme();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF card = QRectF(cardRect());
  const qreal radius = 10;
  widgets::paintSoftShadow(p, card, radius, kElevation, theme.toastShadow);
  p.setPen(QPen(theme.toastBorder, 1));
  p.setBrush(theme.toastBackground);
  // The half-pixel inset keeps the 1 pixel border wholly inside the card.
  p.drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  // The kind's colour as a bar along the start edge.
  p.save();
  QPainterPath clip;
  clip.addRoundedRect(card, radius, radius);
  // The clip gives the bar the card's rounded corners; save() and restore() keep it to this one
  // fill.
  p.setClipPath(clip);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  p.fillRect(QRectF(rtl ? card.right() - 4 : card.left(), card.top(), 4, card.height()), MyToast::colorForKind(kind_));
  p.restore();
}
