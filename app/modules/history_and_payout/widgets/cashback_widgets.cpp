/*
 * Draws wrapped and elided text, a pager with two arrows and the card for an empty list. In the
 * text widget linesAt does all the wrapping; heightForWidth and paintEvent both call it, so the
 * height asked for and the lines painted come from the same computation. The pager keeps no page
 * number: a click only runs a callback, and the arrows and label change only through setState.
 * Pager and card each build their style sheet in a closure that is run once at construction and
 * then handed to followTheme.
 */
#include "app/modules/history_and_payout/widgets/cashback_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "app/data/config/app_themes.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

// A limit of 0 or less becomes 1, so text that is not empty still has a line to show.
ElidedText::ElidedText(const QString& text, int maxLines, QWidget* parent)
    : QWidget(parent), text_(text), font_(font()), maxLines_(std::max(1, maxLines)) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text);
}

// New text may wrap to another number of lines, so the layout is asked to measure again as well as
// the widget to repaint.
void ElidedText::setText(const QString& text) {
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void ElidedText::setTextFont(const QFont& font) {
  font_ = font;
  updateGeometry();
  update();
}

// Colour does not affect the size, so a repaint is enough. An invalid colour brings back the
// theme's text colour in paintEvent.
void ElidedText::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ElidedText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

// Gives no lines for empty text or a width of 0 or less; heightForWidth makes up for that with its
// minimum of one line.
QStringList ElidedText::linesAt(int width) const {
  QStringList out;
  if (text_.isEmpty() || width <= 0) return out;
  const QFontMetrics fm(font_);
  // Each paragraph (a line break ends one) wraps on its own; the last line shown takes the rest.
  const QStringList paragraphs = text_.split(u'\n');
  for (int p = 0; p < paragraphs.size() && out.size() < maxLines_; ++p) {
    const QString& paragraph = paragraphs[p];
    QTextLayout layout(paragraph, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
      QTextLine line = layout.createLine();
      if (!line.isValid()) break;
      // The line has no text length until its width is set, so this must come before textLength is
      // read and before the next createLine.
      line.setLineWidth(width);
      // The last allowed line takes everything from its start on, later paragraphs included, and
      // is elided only if that is too wide. With a limit of 2, "a\nb\nc" gives "a" and "b c"; with
      // a limit of 1 it gives "a b c".
      if (out.size() == maxLines_ - 1) {
        QString rest = paragraph.mid(line.textStart());
        for (int q = p + 1; q < paragraphs.size(); ++q) rest += u' ' + paragraphs[q];
        out << fm.elidedText(rest.simplified(), Qt::ElideRight, width);
        // Leaves only the inner loop, so endLayout still runs; the outer loop then stops because
        // the limit is reached.
        break;
      }
      out << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return out;
}

int ElidedText::heightForWidth(int width) const {
  const int lines = std::max<int>(1, int(linesAt(width).size()));
  return QFontMetrics(font_).lineSpacing() * lines;
}

// The width asked for is that of the whole text on one line, but the height is measured at the
// current width once there is one. Text that wraps to three lines now asks for three line heights.
QSize ElidedText::sizeHint() const {
  const QFontMetrics fm(font_);
  const int natural = fm.horizontalAdvance(text_) + 2;
  return {natural, heightForWidth(std::max(1, width() > 0 ? width() : natural))};
}

QSize ElidedText::minimumSizeHint() const {
  const QFontMetrics fm(font_);
  // Text that may wrap keeps its words whole: the cell is at least as wide as its widest word (a
  // date such as 17-Dec-2026 counts as one), up to a bound past which a long code may break.
  int widest = 0;
  // A single-line text keeps a minimum width of 0, so a layout may squeeze it and leave the cut to
  // the ellipsis. For wrapping text a 60 pixel word asks for 62, while a 200 pixel word is held to
  // 140.
  if (maxLines_ > 1) {
    for (const QString& word : text_.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
      widest = std::max(widest, fm.horizontalAdvance(word) + 2);
  }
  return {std::min(widest, kMaxWordWidth), fm.lineSpacing()};
}

void ElidedText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font_);
  p.setPen(color_.isValid() ? color_ : appTheme().textColor);
  const QFontMetrics fm(font_);
  const QStringList lines = linesAt(width());
  const int total = fm.lineSpacing() * int(lines.size());
  // Centres the block of lines, never starting above the top: a height of 60 with 36 of text
  // starts at 12, a height of 30 with 54 of text starts at 0, so the first line stays visible.
  int y = (alignment_ & Qt::AlignVCenter) ? std::max(0, (height() - total) / 2) : 0;
  for (const QString& line : lines) {
    p.drawText(QRect(0, y, width(), fm.lineSpacing()), int(alignment_ & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
               line);
    y += fm.lineSpacing();
  }
}

// Either callback may be empty; its arrow then does nothing when clicked. The buttons and the
// label get this widget as parent, and so their owner, when they are added to the row.
CashbackPager::CashbackPager(std::function<void()> onBack, std::function<void()> onForward, QWidget* parent)
    : QWidget(parent), back_(new QToolButton), label_(new QLabel), forward_(new QToolButton) {
  setObjectName(QStringLiteral("cashbackPager"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 6, 8, 6);
  row->setSpacing(12);
  row->addStretch(1);
  back_->setArrowType(Qt::LeftArrow);
  back_->setAccessibleName(QStringLiteral("Previous page"));
  forward_->setArrowType(Qt::RightArrow);
  forward_->setAccessibleName(QStringLiteral("Next page"));
  for (QToolButton* b : {back_, forward_}) {
    b->setAutoRaise(true);
    b->setFixedSize(32, 32);
    b->setCursor(Qt::PointingHandCursor);
  }
  label_->setFont(AppTextStyles::style14500Sans().font());
  row->addWidget(back_);
  row->addWidget(label_);
  row->addWidget(forward_);
  row->addStretch(1);
  connect(back_, &QToolButton::clicked, this, [onBack = std::move(onBack)] {
    if (onBack) onBack();
  });
  connect(forward_, &QToolButton::clicked, this, [onForward = std::move(onForward)] {
    if (onForward) onForward();
  });
  auto apply = [this] {
    const AppTheme& t = appTheme();
    setStyleSheet(QStringLiteral("#cashbackPager QLabel { color: %1; }").arg(AppTheme::css(t.textColor)));
  };
  apply();
  followTheme(this, apply);
  // Starts as page 1 of no rows, with both arrows disabled.
  setState(0, 10, 0);
}

// With 25 rows in pages of 10, page 1 shows "Page 2" with both arrows enabled (20 < 25); page 2
// shows "Page 3" with only the back arrow, as 30 < 25 fails.
void CashbackPager::setState(int page, int size, int count) {
  back_->setEnabled(canGoBack(page));
  forward_->setEnabled(canGoForward(page, size, count));
  label_->setText(QStringLiteral("Page ") + QString::number(page + 1));
}

QFrame* buildNoPurchasesCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("noPurchasesCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 20, 16, 20);
  column->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("No Purchases"));
  title->setFont(AppTextStyles::style18600Sans().font());
  title->setAlignment(Qt::AlignCenter);
  auto* line = new QLabel(QStringLiteral("Your purchase history, and receipt scans will appear here"));
  line->setFont(AppTextStyles::style14400Sans().font());
  line->setAlignment(Qt::AlignCenter);
  line->setWordWrap(true);
  auto* caption = new QLabel(QStringLiteral("Shop for Deals"));
  // The style sheet below finds the caption by this name to draw its frame, so the two must change
  // together.
  caption->setObjectName(QStringLiteral("shopForDeals"));
  caption->setFont(AppTextStyles::style12500Sans().font());
  caption->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addWidget(line);
  // The alignment keeps the caption at its own width; without it the frame would stretch across
  // the column.
  column->addWidget(caption, 0, Qt::AlignHCenter);
  auto apply = [card] {
    const AppTheme& t = appTheme();
    card->setStyleSheet(
        QStringLiteral(
            "#noPurchasesCard { background: %1; border: 1px solid %2; border-radius: 8px; }"
            "#noPurchasesCard QLabel { color: %3; background: transparent; border: none; }"
            "#noPurchasesCard #shopForDeals { border: 1px solid %2; border-radius: 4px; padding: 4px 10px; }")
            .arg(AppTheme::css(t.cashbackCard), AppTheme::css(t.cashbackCardBorder), AppTheme::css(t.textColor)));
  };
  apply();
  followTheme(card, apply);
  return card;
}
