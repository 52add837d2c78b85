// Pieces shared by the source cards and the source list: opening a source, a tap target, text
// cut to a number of lines, and a favicon with the link icon in its place.
#pragma once

#include <QColor>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QUrl>
#include <optional>

#include "app/utils/app_texts_styles.h"

namespace SourceLinks {
// Opens `address` in the system browser (http and https only); an address that does not parse
// is ignored.
void launch(const QString& address);
// The link icon drawn in place of a missing favicon.
QString linkIconPath();
}  // namespace SourceLinks

// A box whose whole area is one tap target; with the keyboard, Return, Enter or Space.
class SourceTapTarget : public QFrame {
  Q_OBJECT
 public:
  explicit SourceTapTarget(QWidget* parent = nullptr);
 signals:
  void tapped();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool pressed_ = false;
};

// Text drawn on at most `maxLines` lines; what does not fit is cut off, with an ellipsis on the
// last line when `ellipsis` is set.
class ClampedText : public QWidget {
  Q_OBJECT
 public:
  ClampedText(const QString& text, const TextStyle& style, int maxLines, bool ellipsis, QWidget* parent = nullptr);
  QString text() const { return text_; }
  void setColor(const QColor& color);
  QColor color() const { return color_; }
  void setMaxLines(int lines);
  // The lines as drawn at the current width.
  QStringList shownLines() const;

  bool hasHeightForWidth() const override { return maxLines_ > 1; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QStringList layoutLines(int width) const;
  QString text_;
  QFont font_;
  int maxLines_;
  bool ellipsis_;
  QColor color_;
};

// A site's favicon from the network (through the client's picture cache), fitted into a box with rounded corners; the
// link icon while there is none (no address, a refused address, or an image that failed to load).
class SourceFavicon : public QWidget {
  Q_OBJECT
 public:
  enum class Fit { contain, cover };
  SourceFavicon(const QString& address, int boxSize, int fallbackSize, Fit fit, QWidget* parent = nullptr);

  void setFallbackColor(const QColor& color);
  bool isLoading() const { return loading_; }
  bool showsImage() const { return !image_.isNull(); }
  bool showsFallback() const { return !showsImage() && !isLoading(); }
  int fallbackSize() const { return fallbackSize_; }

  QSize sizeHint() const override { return {box_, box_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int box_;
  int fallbackSize_;
  Fit fit_;
  QColor fallbackColor_;
  QImage image_;
  bool loading_ = false;
};
