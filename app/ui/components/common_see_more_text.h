// Collapsible text: at most a number of lines with "... See more" at the end, the whole text with
// " See less" once expanded.
#pragma once

#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <optional>

#include "app/utils/app_texts_styles.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

// The expansion flag of one collapsible text.
class SeeMoreController : public reactive::Controller {
  Q_OBJECT
 public:
  using reactive::Controller::Controller;
  reactive::Rx<bool> expanded{false};
  void expand() { expanded.set(true); }
  void collapse() { expanded.set(false); }
};

class SeeMoreText : public QWidget {
  Q_OBJECT
 public:
  SeeMoreText(const QString& text, int maxLines, std::optional<TextStyle> textStyle = std::nullopt,
              std::optional<TextStyle> linkStyle = std::nullopt, QWidget* parent = nullptr);
  ~SeeMoreText() override;

  SeeMoreController* controller() const { return controller_; }
  // The text shown now, link included (" See more" or " See less"; none when the text fits).
  QString shownText() const;
  // What the link says now ("" when there is none).
  QString linkText() const;
  // The rectangle of the link inside the widget (empty when there is none).
  QRect linkRect() const;

  // The leading part of `text` followed by "..." whose probe (that part, "... See more") fits in
  // `maxLines` lines of `width` in `font`. Cuts only between user-perceived characters.
  static QString truncateText(const QString& text, const QFont& font, int width, int maxLines);
  // The number of lines `text` takes at `width` in `font`.
  static int lineCount(const QString& text, const QFont& font, int width);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {40, heightForWidth(40)}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  struct Layout {
    QString body;  // plain text before the link
    QString link;  // "" when none
  };
  Layout layoutFor(int width) const;
  void buildDocument(QTextDocument& doc, const Layout& l, int width) const;
  void rebuild();
  QColor textColor() const;

  QString text_;
  int maxLines_;
  TextStyle textStyle_;
  TextStyle linkStyle_;
  QPointer<SeeMoreController> controller_;
  bool registered_ = false;
  Layout current_;
  QTextDocument doc_;
};
