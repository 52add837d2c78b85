/*
 * Shows the quick tools as pills flowing into centred lines, and hands the clicked tool to the
 * owner's callback. _build creates the pills for the collapsed or expanded state, and _layout
 * breaks them into lines. The same _layout serves to measure and to place, so the height reported
 * for a width agrees with the lines drawn at that width. A click on "More" sets expanded_ and
 * queues a rebuild, which replaces all pills.
 */
#include "app/modules/chat/widgets/quick_tools/quick_tools_chips.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include "app/data/config/env_config.h"
#include "app/data/config/app_themes.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/svg_icon.h"

namespace {
constexpr int kChipSpacing = 6;
constexpr int kLineSpacing = 8;
constexpr int kChipHeight = 34;
constexpr int kIconSide = 18;

// QColor's constructor from a QRgb ignores the alpha, so setRgba is used to keep it.
QColor accent(QRgb rgba) {
  QColor c;
  c.setRgba(rgba);
  return c;
}

// One pill: an outlined, fully rounded button with an optional tinted icon and a label.
class QuickToolChip : public QAbstractButton {
 public:
  QuickToolChip(const QString& label, std::optional<QString> icon, std::optional<QColor> tint, int padding,
                QWidget* parent)
      : QAbstractButton(parent), icon_(std::move(icon)), tint_(tint), padding_(padding) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFont(AppTextStyles::style12400Sans().font());
  }
  // Adds up the same parts paintEvent steps through, so padding, icon side and the 6 px after the
  // icon must stay equal in both. With padding 10, an icon and a 60 px text the width is 20 + 24 +
  // 60 + 2 = 106.
  QSize sizeHint() const override {
    const int text = fontMetrics().horizontalAdvance(text_());
    const int icon = icon_ ? kIconSide + 6 : 0;
    return {padding_ * 2 + icon + text + 2, kChipHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half the 0.5 px pen width is taken off each side, so the outline is not cut at the widget's
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // The hover fill is drawn first so that the outline, icon and text lie on top of it.
    if (underMouse()) {
      QPainterPath path;
      path.addRoundedRect(box, box.height() / 2, box.height() / 2);
      p.fillPath(path, currentTheme().quickChipHover);
    }
    p.setPen(QPen(currentTheme().quickChipOutline, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    qreal x = padding_;
    if (icon_) {
      const QPixmap pm = widgets::renderSvg(assetPath(*icon_), QSize(kIconSide, kIconSide),
                                            tint_ ? std::optional<QColor>(*tint_) : std::nullopt, devicePixelRatioF());
      p.drawPixmap(QPointF(x, (height() - kIconSide) / 2.0), pm);
      x += kIconSide + 6;
    }
    p.setPen(currentTheme().quickChipText);
    p.setFont(font());
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text_());
  }
  // paintEvent reads underMouse when it runs, so entering and leaving must each ask for a repaint.
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QString text_() const { return text(); }
  std::optional<QString> icon_;
  std::optional<QColor> tint_;
  int padding_;
};
}  // namespace

QuickToolsChips::QuickToolsChips(std::function<void(const QuickToolModel&)> onSelected, QWidget* parent)
    : QWidget(parent), onSelected_(std::move(onSelected)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The pills look up the theme colours while painting, so a repaint is enough. The loop reads
  // chips_ at the time of the change and thus covers pills made by a later rebuild.
  followTheme(this, [this] {
    for (auto* c : std::as_const(chips_)) c->update();
  });
  _build();
}

void QuickToolsChips::_build() {
  // The "More" pill is in chips_ too and is deleted here with the others, which is why more_ must
  // be cleared as well.
  qDeleteAll(chips_);
  chips_.clear();
  more_ = nullptr;
  const QList<QuickToolModel>& tools = QuickToolUtils::config();
  // Collapsed, the nine tools give five pills plus "More"; expanded, they give nine and no "More".
  // The minimum guards against a table shorter than the collapsed count.
  const int shown = expanded_ ? int(tools.size()) : std::min<int>(QuickToolUtils::kCollapsedCount, int(tools.size()));
  for (int i = 0; i < shown; ++i) {
    const QuickToolModel tool = tools[i];
    auto* chip = new QuickToolChip(tool.label.value_or(QString()), tool.svgAsset,
                                   tool.color ? std::optional<QColor>(accent(*tool.color)) : std::nullopt, 10, this);
    // Each pill's handler owns a copy of its tool.
    connect(chip, &QAbstractButton::clicked, this, [this, tool] {
      if (onSelected_) onSelected_(tool);
    });
    chips_ << chip;
  }
  if (!expanded_ && tools.size() > QuickToolUtils::kCollapsedCount) {
    more_ = new QuickToolChip(QStringLiteral("More"), std::nullopt, std::nullopt, 4 + 6, this);
    connect(more_, &QAbstractButton::clicked, this, [this] {
      // Set before the rebuild is queued, because _build reads it. With this as the context
      // object, the queued call is dropped if the widget is destroyed first.
      expanded_ = true;
      // Rebuilt after the tap has been handled: the "More" pill goes with the old set.
      QMetaObject::invokeMethod(
          this,
          [this] {
            _build();
            updateGeometry();
          },
          Qt::QueuedConnection);
    });
    chips_ << more_;
  }
  // Children added to a parent that is already visible stay hidden until shown, as happens after
  // "More".
  for (auto* c : std::as_const(chips_)) c->show();
  // A rebuild need not change the widget's size, so no resize event can be relied on to place the
  // new pills.
  _layout(width(), true);
  updateGeometry();
}

// Returns the total height and moves the pills only when apply is set. Pills of 100, 120 and 90 in
// a width of 240: the first two need 100 + 6 + 120 = 226 and start at x = 7, the third would need
// 322 and goes to y = 42. The height is 2 * 42 - 8 = 76.
int QuickToolsChips::_layout(int width, bool apply) const {
  // Lines of pills, each centred; a pill wider than the line gets a line of its own.
  const int w = std::max(1, width);
  int y = 0;
  int i = 0;
  while (i < chips_.size()) {
    int used = 0;
    int j = i;
    while (j < chips_.size()) {
      const int cw = chips_[j]->sizeHint().width();
      const int need = used == 0 ? cw : used + kChipSpacing + cw;
      // The first pill of a line is accepted whatever its width. Without the used > 0 test, a pill
      // wider than the line would leave j equal to i and the outer loop would never end.
      if (used > 0 && need > w) break;
      used = need;
      ++j;
    }
    if (apply) {
      int x = std::max(0, (w - used) / 2);
      for (int k = i; k < j; ++k) {
        // A pill wider than the line is narrowed to it and starts at x = 0.
        const QSize s(std::min(chips_[k]->sizeHint().width(), w), kChipHeight);
        chips_[k]->setGeometry(QRect(QPoint(x, y), s));
        x += s.width() + kChipSpacing;
      }
    }
    y += kChipHeight + kLineSpacing;
    i = j;
  }
  // The spacing added after the last line is taken off again.
  return chips_.isEmpty() ? 0 : y - kLineSpacing;
}

int QuickToolsChips::heightForWidth(int width) const { return _layout(width, false); }
QSize QuickToolsChips::sizeHint() const { return {600, heightForWidth(600)}; }
// Leaves the width free to shrink, while the minimum height follows the wrapping at the current
// width.
QSize QuickToolsChips::minimumSizeHint() const { return {0, heightForWidth(std::max(width(), 1))}; }
void QuickToolsChips::resizeEvent(QResizeEvent* event) { _layout(event->size().width(), true); }
