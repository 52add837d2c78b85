/*
 * Supplies small building blocks for the space page and its dialogs: a ringed icon, a label that
 * shortens itself, icon-and-text pairs, buttons and a dialog width rule. Colours come from the
 * current theme; pieces that must stay in step with it apply them once when built and again
 * through followTheme. ElidedLabel keeps the full text apart from the shown one, and each cut is
 * made anew from the full text.
 */
#include "app/modules/space/main/widgets/space_widgets.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace space_widgets {

CircleIcon::CircleIcon(const QString& asset, int diameter, QWidget* parent) : QWidget(parent) {
  setFixedSize(diameter, diameter);
  const int side = diameter / 2;
  icon_ = new AppSvgWidget(asset, AppSvgWidget::Options{.height = side, .width = side}, this);
  // The icon takes half the diameter and is centred: 44 gives a side of 22 at offset 11.
  icon_->setGeometry((diameter - side) / 2, (diameter - side) / 2, side, side);
  followTheme(this, [this] { update(); });
}

void CircleIcon::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = currentTheme();
  p.setPen(QPen(t.divider, 1));
  p.setBrush(t.formFill);
  // Half a pixel of inset keeps the 1 pixel outline, which is centred on its path, inside the
  // widget instead of cut at the edges.
  p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
  // Lets a layout make the label narrower than its text; the cut then follows the width given.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setAccessibleName(text);
  elide();
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  setAccessibleName(text);
  elide();
}

QSize ElidedLabel::sizeHint() const {
  // Measured on the full text. The shown text may already be cut, and a hint from it would report
  // the shortened width as the wanted one.
  return {fontMetrics().horizontalAdvance(full_) + 2, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, width()))); }

QColor mutedTextColor() {
  const AppTheme& t = currentTheme();
  return t.dark ? t.textColor : t.mutedIcon;
}

QWidget* iconTextWidget(const QString& asset, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  // reuseSpaceCard in the space view finds the age and privacy by this name.
  box->setObjectName(QStringLiteral("iconText"));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* icon = new AppSvgWidget(asset, AppSvgWidget::Options{.height = 12, .width = 12}, box);
  auto* label = new ElidedLabel(text, box);
  label->setFont(AppTextStyles::style12400Sans().font());
  row->addWidget(icon);
  row->addWidget(label, 1);
  auto apply = [icon, label] {
    const QColor c = mutedTextColor();
    icon->setColor(c);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, c);
    label->setPalette(p);
  };
  apply();
  followTheme(box, apply);
  return box;
}

}  // namespace space_widgets

#include "app/ui/components/common_button.h"
#include "platform/widgets/svg_icon_button.h"

namespace space_widgets {

widgets::SvgIconButton* closeButton(QWidget* parent) {
  auto* close = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), parent);
  close->setObjectName(QStringLiteral("dialogClose"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setFixedButtonSize(QSize(28, 28));
  close->setIconPixelSize(QSize(16, 16));
  close->setCursor(Qt::PointingHandCursor);
  auto apply = [close] {
    close->setIconColor(currentTheme().textColor);
    close->setHoverColor(currentTheme().menuHover);
  };
  apply();
  followTheme(close, apply);
  return close;
}

// Inverts the page: the text colour fills the button and the page colour writes on it.
CommonButton* filledButton(const QString& text, std::function<void()> onTap, int width, QWidget* parent) {
  const AppTheme& t = currentTheme();
  return new CommonButton(text,
                          {.onTap = std::move(onTap),
                           .backgroundColor = t.textColor,
                           .height = 44,
                           .width = width,
                           .textStyle = AppTextStyles::style14600Sans().copyWith(t.pageBackground)},
                          parent);
}

CommonButton* outlinedButton(const QString& text, std::function<void()> onTap, int width, QWidget* parent) {
  const AppTheme& t = currentTheme();
  return new CommonButton(text,
                          {.onTap = std::move(onTap),
                           .borderColor = t.textColor,
                           .height = 44,
                           .width = width,
                           .textStyle = AppTextStyles::style14600Sans().copyWith(t.textColor)},
                          parent);
}

QLabel* themedLabel(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(style.font());
  // The style's own colour wins if it has one; otherwise the theme's text colour is read again at
  // each theme change.
  auto apply = [label, color = style.color] {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color.value_or(currentTheme().textColor));
    label->setPalette(p);
  };
  apply();
  followTheme(label, apply);
  return label;
}

// The steps are 600 and 1200: 500 stays 500, 1000 gives 400, 1500 gives 500.
int dialogWidthForWindow(int windowWidth) {
  if (windowWidth < 600) return windowWidth;
  if (windowWidth < 1200) return int(windowWidth / 2.5);
  return windowWidth / 3;
}

}  // namespace space_widgets
