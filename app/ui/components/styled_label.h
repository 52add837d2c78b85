// A label that spaces the lines of its wrapped text as its text style says: one line every
// size x height pixels (the style's line height), the text standing in each line as it would in
// a line of that height. A label of one unwrapped line, of rich text, of selectable text or with a
// picture is drawn as any label.
#pragma once

#include <QLabel>
#include <QTextBlockFormat>

#include "app/utils/app_texts_styles.h"

class QTextDocument;

class StyledLabel : public QLabel {
  Q_OBJECT
 public:
  StyledLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);

  const TextStyle& textStyle() const { return style_; }
  // The distance from one baseline to the next.
  int lineHeight() const;
  // Whether the label lays its lines out itself (plain wrapped text); otherwise QLabel does.
  bool spacesLines() const;

  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

  // The block format that spaces lines as `style` says (for any text document drawn in a style).
  static QTextBlockFormat blockFormat(const TextStyle& style);
  // Lays `text` out in `doc`, `width` wide, with the line height of `style` and `alignment`
  // across.
  static void layOut(QTextDocument& doc, const QString& text, const QFont& font, const TextStyle& style,
                     Qt::Alignment alignment, int width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect textRect(const QRect& outer) const;
  TextStyle style_;
};
