// A flat rounded box of fixed size with a centred label. It reacts to taps only: no hover or
// press highlight, and no disabled look when it has no tap callback.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>
#include <optional>

#include "app/utils/app_texts_styles.h"

struct CommonButtonOptions {
  std::function<void()> onTap{};
  std::optional<QColor> backgroundColor{};  // none: transparent
  QColor borderColor = Qt::transparent;     // 1 px border
  int height = 44;
  int width = 146;                       // -1 (CommonButton::kFullWidth): as wide as the layout allows
  std::optional<TextStyle> textStyle{};  // none: the surrounding text style
  qreal radius = 8;
};

class CommonButton : public QAbstractButton {
  Q_OBJECT
 public:
  // A width that fills whatever room the layout gives.
  static constexpr int kFullWidth = -1;

  using Options = CommonButtonOptions;

  explicit CommonButton(const QString& text, Options options = {}, QWidget* parent = nullptr);

  void setOnTap(std::function<void()> onTap) { options_.onTap = std::move(onTap); }
  // The fill and the label's colour, for an owner that follows the theme.
  void setColors(const QColor& background, const QColor& text);
  const Options& options() const { return options_; }
  QColor currentTextColor() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Options options_;
};
