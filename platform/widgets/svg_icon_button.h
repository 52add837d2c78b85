// A button that shows one tinted SVG icon on an optional rounded background, with an optional
// hover and press highlight. Keyboard focus and Space/Enter work as on any button.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace widgets {

class SvgIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SvgIconButton(const QString& iconPath = {}, QWidget* parent = nullptr);

  void setIconPath(const QString& path);
  QString iconPath() const { return path_; }
  void setIconColor(std::optional<QColor> color);  // nullopt: the picture's own colours
  std::optional<QColor> iconColor() const { return color_; }
  void setIconPixelSize(const QSize& size);
  QSize iconPixelSize() const { return iconSize_; }
  void setBackground(const QColor& color);
  void setBorder(const QColor& color, qreal width);
  // Corner radius; negative: fully rounded ends.
  void setCornerRadius(qreal radius);
  // Drawn over the background while the pointer rests on the button (transparent: none).
  void setHoverColor(const QColor& color);
  void setFixedButtonSize(const QSize& size);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QString path_;
  std::optional<QColor> color_;
  QSize iconSize_{18, 18};
  QSize buttonSize_{40, 40};
  QColor background_ = Qt::transparent;
  QColor border_ = Qt::transparent;
  qreal borderWidth_ = 0;
  qreal radius_ = -1;
  QColor hover_ = Qt::transparent;
  bool hovered_ = false;
};

}  // namespace widgets
