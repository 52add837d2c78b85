// The module's text helpers: its texts are drawn in the platform's default font, at a pixel size
// and weight, and may be cut to a number of lines with an ellipsis.
#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

namespace fenmark {

QFont designFont(int pixelSize, int weight = 400);
// `text` cut to at most `lines` lines of `width` px, the last one ending in "..." when cut.
QString elidedLines(const QString& text, const QFont& font, int width, int lines);

// A label in the module's font and text colour, following the theme.
class DesignLabel : public QLabel {
  Q_OBJECT
 public:
  DesignLabel(const QString& text, int pixelSize, int weight, QWidget* parent = nullptr);
  // Cut to `lines` lines as the width changes (0: no cut, wraps freely).
  void setMaxLines(int lines);
  void setAccent(bool accent);
  QString fullText() const { return full_; }
  void setFullText(const QString& text);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _apply();
  void _relayout();
  QString full_;
  int maxLines_ = 0;
  bool accent_ = false;
};

}  // namespace fenmark
