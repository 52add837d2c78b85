// Small pieces the space screens share: an icon on a round plate, an icon with one line of text,
// the dialogs' close button and buttons.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

class AppSvgWidget;
struct TextStyle;

namespace space_widgets {

// An icon centred on a round plate of `diameter`, in the theme's colours.
class CircleIcon : public QWidget {
  Q_OBJECT
 public:
  CircleIcon(const QString& asset, int diameter, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppSvgWidget* icon_;
};

// A label that keeps to one line and cuts its text with an ellipsis.
class ElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit ElidedLabel(const QString& text, QWidget* parent = nullptr);
  void setFullText(const QString& text);
  QString fullText() const { return full_; }
  QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();
  QString full_;
};

// A small icon, then the text on one line: white in the dark theme, dark grey in the light one.
QWidget* iconTextWidget(const QString& asset, const QString& text, QWidget* parent = nullptr);

// The colour of secondary texts and icons on the space cards.
QColor mutedTextColor();

}  // namespace space_widgets

class CommonButton;
namespace widgets {
class SvgIconButton;
}

namespace space_widgets {

// The X of a dialog's header, in the theme's text colour.
widgets::SvgIconButton* closeButton(QWidget* parent = nullptr);
// The dialogs' two kinds of button: filled in the text colour, or outlined. `width` as CommonButton's.
CommonButton* filledButton(const QString& text, std::function<void()> onTap, int width, QWidget* parent = nullptr);
CommonButton* outlinedButton(const QString& text, std::function<void()> onTap, int width, QWidget* parent = nullptr);
// A label in `style` and the theme's text colour.
QLabel* themedLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr);
// The width of the share and invitation dialogs: the window's below 600, a 2.5th of it below
// 1200, a third from there on.
int dialogWidthForWindow(int windowWidth);

}  // namespace space_widgets
