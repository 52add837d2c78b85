// Items left to right, wrapping onto new rows: a fixed gap across and another between rows.
#pragma once

#include <QLayout>
#include <QList>

class FlowLayout : public QLayout {
 public:
  FlowLayout(int hSpacing, int vSpacing, QWidget* parent = nullptr);
  ~FlowLayout() override;
  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  void setGeometry(const QRect& rect) override;
  QSize sizeHint() const override { return minimumSize(); }
  QSize minimumSize() const override;
  // The width the items wrap at when the layout is measured (the enclosing card's inner width
  // less `inset`): the card and a scroll area above it ask for a size, not a height for a width.
  void setInset(int inset) { inset_ = inset; }
  int inset() const { return inset_; }
  void setWrapWidth(int width);

 private:
  int arrange(const QRect& rect, bool apply) const;
  QList<QLayoutItem*> items_;
  int h_, v_;
  int inset_ = 0;
  int wrapWidth_ = 0;
};
