// Text painted through a linear gradient: only the glyphs show the gradient.
#pragma once

#include <QLinearGradient>
#include <QWidget>
#include <optional>

#include "app/utils/app_texts_styles.h"

class GradientText : public QWidget {
  Q_OBJECT
 public:
  // The gradient's points are fractions of the text's own box: (0, 0) its top-left corner and
  // (1, 1) its bottom-right; a gradient from (0, 0.5) to (1, 0.5) runs left to right.
  GradientText(const QString& text, const QLinearGradient& gradient, std::optional<TextStyle> style = std::nullopt,
               QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QLinearGradient gradient_;
  QFont font_;
};
