// Pieces both cashback pages draw: text cut with an ellipsis after a number of lines, the pager
// under a table, and the card shown when there is nothing to list.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QToolButton;

// Text wrapped at the width it gets, at most `maxLines` lines; the last one shown ends in "..."
// when the text goes on. Text of more than one line asks for the width of its widest word, so
// that a layout never cuts a word in two.
class ElidedText : public QWidget {
  Q_OBJECT
 public:
  explicit ElidedText(const QString& text = {}, int maxLines = 1, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  void setTextFont(const QFont& font);
  QFont textFont() const { return font_; }
  void setColor(const QColor& color);
  void setAlignment(Qt::Alignment alignment);
  // The lines drawn at `width` (the last one elided when cut).
  QStringList linesAt(int width) const;

  // Past this width a single word (a long code) may be broken to fit.
  static constexpr int kMaxWordWidth = 140;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  QColor color_;
  int maxLines_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
};

// "<  Page N  >": the back arrow is enabled from the second page on, the forward arrow while rows
// follow the current page.
class CashbackPager : public QWidget {
  Q_OBJECT
 public:
  CashbackPager(std::function<void()> onBack, std::function<void()> onForward, QWidget* parent = nullptr);

  // Shows page `page` (0 = first) of `count` rows in pages of `size`.
  void setState(int page, int size, int count);
  QToolButton* backButton() const { return back_; }
  QToolButton* forwardButton() const { return forward_; }
  QLabel* pageLabel() const { return label_; }

  static bool canGoBack(int page) { return page >= 1; }
  static bool canGoForward(int page, int size, int count) { return qint64(page + 1) * size < count; }

 private:
  QToolButton* back_;
  QLabel* label_;
  QToolButton* forward_;
};

// The card of an empty list: "No Purchases", a line of explanation and the framed caption
// "Shop for Deals" (not a control). Its colours follow the theme.
QFrame* buildNoPurchasesCard(QWidget* parent = nullptr);
