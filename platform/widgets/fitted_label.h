// One line of text that is drawn smaller, never wrapped or cut, when its room is narrower than
// the text.
#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace widgets {

class FittedLabel : public QWidget {
  Q_OBJECT
 public:
  explicit FittedLabel(const QString& text = {}, QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }
  void setTextFont(const QFont& font);
  QFont textFont() const { return font_; }
  void setColor(const QColor& color);
  QColor color() const { return color_; }
  void setAlignment(Qt::Alignment alignment);

  // The factor the text is drawn at (1: natural size).
  qreal scale() const;
  QSize naturalSize() const;

  QSize sizeHint() const override { return naturalSize(); }
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  QColor color_ = Qt::black;
  Qt::Alignment alignment_ = Qt::AlignCenter;
};

}  // namespace widgets
