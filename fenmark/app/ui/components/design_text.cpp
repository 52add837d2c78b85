/*
 * Makes fonts by pixel size and weight, cuts text to a number of lines, and keeps a label's colour
 * and cut up to date. The label stores the whole text apart from what QLabel displays, so each cut
 * starts from the whole text and a widened label gets its words back. New text, a new line limit
 * and a resize lead to the relayout, while theme and accent changes touch only the palette.
 */
#include "fenmark/app/ui/components/design_text.h"

#include <QFontMetrics>
#include <QTextLayout>

#include "app/ui/components/theme_follow.h"

namespace fenmark {

QFont designFont(int pixelSize, int weight) {
  QFont f;
  f.setPixelSize(pixelSize);
  f.setWeight(QFont::Weight(weight));
  return f;
}

QString elidedLines(const QString& text, const QFont& font, int width, int lines) {
  if (width <= 0 || lines <= 0) return text;
  QTextLayout layout(text, font);
  layout.beginLayout();
  QStringList out;
  int consumed = 0;
  for (int i = 0; i < lines; ++i) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    if (i == lines - 1) {
      const QString rest = text.mid(line.textStart());
      out << QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width);
      consumed = text.size();
    } else {
      out << text.mid(line.textStart(), line.textLength()).trimmed();
      consumed = line.textStart() + line.textLength();
    }
  }
  layout.endLayout();
  Q_UNUSED(consumed);
  return out.join(QLatin1Char('\n'));
}

DesignLabel::DesignLabel(const QString& text, int pixelSize, int weight, QWidget* parent)
    : QLabel(text, parent), full_(text) {
  setFont(designFont(pixelSize, weight));
  setWordWrap(true);
  followTheme(this, [this] { _apply(); });
  _apply();
}

void DesignLabel::setMaxLines(int lines) {
  maxLines_ = lines;
  setWordWrap(lines != 1);
  _relayout();
}

void DesignLabel::setAccent(bool accent) {
  accent_ = accent;
  _apply();
}

void DesignLabel::setFullText(const QString& text) {
  full_ = text;
  _relayout();
}

void DesignLabel::_apply() {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, accent_ ? appTheme().designAccent : appTheme().designText);
  setPalette(p);
}

void DesignLabel::_relayout() {
  if (maxLines_ <= 0) {
    setText(full_);
    return;
  }
  setText(elidedLines(full_, font(), contentsRect().width(), maxLines_));
  setToolTip(text() == full_ ? QString() : full_);
}

void DesignLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  if (maxLines_ > 0) _relayout();
}

}  // namespace fenmark
