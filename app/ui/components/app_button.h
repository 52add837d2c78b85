// The filled, elevated button: a label on one line (scaled down to fit, never wrapped or cut),
// an optional leading icon, rounded ends by default. Without a tap callback it is disabled and
// drawn grey.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "app/utils/app_texts_styles.h"

class AppSvgWidget;
class QHBoxLayout;
namespace widgets {
class FittedLabel;
}

struct AppButtonOptions {
  std::function<void()> onTap{};               // none: the button is disabled
  std::optional<QColor> backgroundColor{};     // none: the theme's raised-button colour
  std::optional<QColor> textColor{};           // none: the theme's raised-button text colour
  AppSvgWidget* leadingIcon = nullptr;         // placed before the label (the button takes it)
  std::optional<QSize> minimumSize{};          // none: width x 48
  std::optional<int> width{};                  // none: as wide as the window allows; 0: as wide as its content
  qreal radius = 100;                          // corner radius, when no shape is given
  std::optional<qreal> shapeRadius{};          // a rounded-rectangle shape that replaces the radius
  std::optional<qreal> elevation{};            // none: the theme's
  std::optional<TextStyle> textStyle{};        // none: style14500Sans in the text colour
  Qt::Alignment alignment = Qt::AlignHCenter;  // of icon and label inside the button
  int spacing = 4;                             // between icon and label
};

class AppButton : public QAbstractButton {
  Q_OBJECT
 public:
  using Options = AppButtonOptions;

  explicit AppButton(const QString& text, Options options = {}, QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap);
  void setLabel(const QString& text);
  // New fill and label colours (the label's style keeps its font): what an owner re-applies when
  // the theme changes.
  void setColors(const QColor& background, const QColor& text);
  QString label() const { return text(); }
  const Options& options() const { return options_; }

  // What the button is drawn with now.
  QColor currentBackground() const;
  QColor currentTextColor() const;
  // The label's scale (1: natural size; below 1 when shrunk to fit).
  qreal labelScale() const;

  static QColor disabledBackground();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyLook();
  QSize contentSize() const;
  qreal cornerRadius() const;

  Options options_;
  widgets::FittedLabel* label_;
  QHBoxLayout* row_;
  bool hovered_ = false;
};
