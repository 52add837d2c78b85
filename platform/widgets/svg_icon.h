// SVG pictures drawn as icons: rendered at the screen's pixel density, optionally tinted in one
// colour (every painted pixel takes the colour, its coverage kept), and cached.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>
#include <optional>

namespace widgets {

// How a picture is placed in the box it is given.
enum class Fit { contain, fill, cover, fitWidth, fitHeight, scaleDown, none };

// The rectangle a picture of `natural` size takes inside `box` under `fit` (centred).
QRectF fittedRect(const QSizeF& natural, const QRectF& box, Fit fit);

// The picture's own size (its width and height attributes, else its view box); empty when the
// file cannot be read as SVG.
QSizeF svgNaturalSize(const QString& path);

// The picture drawn into a transparent pixmap of `size` logical pixels at `devicePixelRatio`,
// tinted with `tint` when given. Null pixmap when the file cannot be read.
QPixmap renderSvg(const QString& path, const QSize& size, std::optional<QColor> tint = std::nullopt,
                  qreal devicePixelRatio = 1.0, Fit fit = Fit::contain);

// A widget that shows one SVG picture.
class SvgIcon : public QWidget {
  Q_OBJECT
 public:
  explicit SvgIcon(const QString& path = {}, QWidget* parent = nullptr);

  void setSource(const QString& path);
  QString source() const { return path_; }
  // nullopt: the picture's own colours.
  void setTint(std::optional<QColor> tint);
  std::optional<QColor> tint() const { return tint_; }
  void setFit(Fit fit);
  Fit fit() const { return fit_; }
  // The size the widget asks for; an unset side follows the picture's aspect ratio.
  void setIconSize(std::optional<int> width, std::optional<int> height);
  // True when the source could be read as SVG.
  bool isValid() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString path_;
  std::optional<QColor> tint_;
  Fit fit_ = Fit::contain;
  std::optional<int> width_, height_;
  QSizeF natural_;
};

}  // namespace widgets
