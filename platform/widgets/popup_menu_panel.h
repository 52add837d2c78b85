// A popup menu drawn by hand: rounded card with a soft shadow, one row per entry (optional SVG
// icon and a label), hover and keyboard highlight, scrolling when it is taller than allowed.
// Choosing an entry emits `triggered` with the entry's value and closes the menu; a click
// outside or Escape closes it without a choice.
#pragma once

#include "platform/widgets/painting.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace widgets {

struct PopupMenuEntry {
  QString text{};
  QVariant value{};
  QString iconPath{};                 // SVG file or resource; empty: no icon
  std::optional<QColor> iconColor{};  // nullopt: the menu's icon colour
  std::optional<QColor> textColor{};  // nullopt: the menu's text colour
  QString toolTip{};
  int height = 48;
  QSize iconSize{20, 20};
  int iconGap = 6;
  // When both are set the icon takes `iconShares` and the label `labelShares` of the row's width.
  int iconShares = 0;
  int labelShares = 0;
  std::optional<QFont> font{};  // nullopt: the menu's font
};

class PopupMenuPanel : public QWidget {
  Q_OBJECT
 public:
  struct Look {
    QColor background = Qt::white;
    QColor text = Qt::black;
    QColor icon = Qt::black;
    QColor hover = QColor(0xE9, 0xEC, 0xEF);
    QColor border = Qt::transparent;
    qreal radius = 12;
    qreal elevation = 4;
    QFont font{};
    int minWidth = 112;
    int maxWidth = 280;
    int maxHeight = 0;  // 0: as tall as the entries
    int horizontalPadding = 16;
    int verticalPadding = 8;
  };

  explicit PopupMenuPanel(QWidget* parent = nullptr);

  void setEntries(const QList<PopupMenuEntry>& entries);
  const QList<PopupMenuEntry>& entries() const { return entries_; }
  void setLook(const Look& look);
  const Look& look() const { return look_; }

  // Opens with the card's top-left corner at `globalPos`, moved as needed to stay on the screen.
  void popupAt(const QPoint& globalPos);
  // Opens below `anchor`: the card's left edge at the anchor's left edge, its top at its bottom.
  void popupBelow(const QWidget* anchor);

  // The row of entry `index`, for tests and accessibility.
  QWidget* row(int index) const;
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);
  // Chooses entry `index` as a click would.
  void choose(int index);

  QSize sizeHint() const override;
  // The space kept around the card for its shadow (none where the popup cannot be see-through).
  int margin() const;

 signals:
  void triggered(const QVariant& value);
  // The menu closed, with or without a choice (after `triggered`).
  void closed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void rebuild();
  int cardWidth() const;

  QList<PopupMenuEntry> entries_{};
  Look look_;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QList<QWidget*> rowWidgets_{};
  int current_ = -1;
  bool chosen_ = false;
  bool closedSent_ = false;
  // Without see-through windows the popup is the card itself: no shadow, its corners cut by a mask.
  const bool translucent_ = translucentWindowsAvailable();
};

}  // namespace widgets
