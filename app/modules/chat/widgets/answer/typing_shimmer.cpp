#include "app/modules/chat/widgets/answer/typing_shimmer.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "app/data/config/theme_service.h"
#include "app/utils/frame_clock.h"

namespace {
constexpr int kBarHeight = 5;
constexpr int kBarRadius = 4;
constexpr int kBarGap = 3;  // above and below each bar

// ease-out: the cubic (0, 0) (0.58, 1)
qreal easeOut(qreal t) {
  static const QEasingCurve curve = [] {
    QEasingCurve c(QEasingCurve::BezierSpline);
    c.addCubicBezierSegment(QPointF(0.0, 0.0), QPointF(0.58, 1.0), QPointF(1.0, 1.0));
    return c;
  }();
  return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

// Grows from 0 to `end` between `from` and `to` of the cycle, then holds.
qreal grow(qreal t, qreal from, qreal to, qreal end) {
  if (t <= from) return 0;
  if (t >= to) return end;
  return end * easeOut((t - from) / (to - from));
}
}  // namespace

TypingShimmer::TypingShimmer(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TypingShimmer::_frame() {
  if (!_running) return;
  // Out of sight (below the end of the list's view) it is not drawn, but keeps time.
  if (!visibleRegion().isEmpty()) update();
  FrameClock::instance().request(this, FrameClock::Phase::draw, [this] { _frame(); });
}

qreal TypingShimmer::width1(qreal t) { return grow(t, 0.0, 0.33, 50); }
qreal TypingShimmer::width2(qreal t) { return grow(t, 0.34, 0.66, 70); }
qreal TypingShimmer::width3(qreal t) { return grow(t, 0.67, 1.0, 90); }

qreal TypingShimmer::progress() const {
  const qint64 ms = _offset + (_clock.isValid() ? _clock.elapsed() : 0);
  return qreal(ms % kCycleMs) / kCycleMs;
}

QSize TypingShimmer::sizeHint() const {
  const QMargins m = contentsMargins();
  return {90 + m.left() + m.right(), 3 * (kBarHeight + 2 * kBarGap) + m.top() + m.bottom()};
}

void TypingShimmer::showEvent(QShowEvent*) {
  _clock.start();
  _running = true;
  _frame();
}

void TypingShimmer::hideEvent(QHideEvent*) {
  if (_clock.isValid()) _offset += _clock.elapsed();
  _clock.invalidate();
  _running = false;
  FrameClock::instance().cancel(this, FrameClock::Phase::draw);
}

void TypingShimmer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.translate(contentsRect().topLeft());  // the bars start inside the side insets
  const qreal t = progress();
  const qint64 ms = _offset + (_clock.isValid() ? _clock.elapsed() : 0);
  // The sweep: a light band that crosses the bars from left to right once per period.
  const qreal sweep = qreal(ms % kSweepMs) / kSweepMs;
  const qreal span = 90;
  const qreal x = -span * 0.5 + sweep * span * 2;
  QLinearGradient g(QPointF(x - span * 0.4, 0), QPointF(x + span * 0.4, 0));
  const AppTheme& theme = appTheme();
  g.setColorAt(0, theme.typingShimmerBase);
  g.setColorAt(0.5, theme.typingShimmerHighlight);
  g.setColorAt(1, theme.typingShimmerBase);
  const qreal widths[3] = {width1(t), width2(t), width3(t)};
  qreal y = kBarGap;
  for (qreal w : widths) {
    if (w > 0) {
      QPainterPath bar;
      bar.addRoundedRect(QRectF(0, y, w, kBarHeight), kBarRadius, kBarRadius);
      p.fillPath(bar, g);
    }
    y += kBarHeight + 2 * kBarGap;
  }
}
