/*
 * Turns a QAbstractButton into a full-width row by laying child widgets over it: the base class
 * handles press, keyboard and click, while the icon, label and chevron draw the content. The
 * constructor builds the row, colours the label and has followTheme repeat that colouring;
 * paintEvent adds a ring for keyboard focus.
 */
#include "app/ui/components/drawer_icon_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/painting.h"

DrawerIconButton::DrawerIconButton(const QString& asset, const QString& label, std::function<void()> onTap,
                                   QWidget* parent)
    : QAbstractButton(parent), onTap_(std::move(onTap)) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  widgets::trackKeyboardFocus(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(0);
  icon_ = new AppSvgWidget(asset, {.height = 20, .width = 20}, this);
  row->addWidget(icon_);
  row->addSpacing(8);
  label_ = new QLabel(label, this);
  label_->setObjectName(QStringLiteral("drawerLabel"));
  label_->setFont(AppTextStyles::style16600Sans().font());
  row->addWidget(label_);
  row->addStretch(1);
  chevron_ = new AppSvgWidget(QStringLiteral("assets/svg/chevronRight.svg"), {.height = 20, .width = 20}, this);
  row->addWidget(chevron_);
  // Presses on the icon, the text or the chevron go straight to the button, whatever those widgets
  // would do with mouse events themselves.
  for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(label_), static_cast<QWidget*>(chevron_)})
    w->setAttribute(Qt::WA_TransparentForMouseEvents);

  connect(this, &QAbstractButton::clicked, this, [this] {
    if (onTap_) onTap_();
  });
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// The inherited hint comes from the row layout; the 32 floor equals the 20 px icon plus the
// margins of 6 above and below.
QSize DrawerIconButton::sizeHint() const { return QAbstractButton::sizeHint().expandedTo(QSize(160, 32)); }

void DrawerIconButton::applyTheme() {
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, appTheme().drawerText);
  label_->setPalette(pal);
}

void DrawerIconButton::paintEvent(QPaintEvent*) {
  if (!widgets::hasKeyboardFocus(this)) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor ring = appTheme().drawerFocusRing;
  p.setPen(QPen(ring, 1.2, Qt::DotLine));
  // The 1 px inset keeps the stroke inside the widget, since a 1.2 wide pen reaches 0.6 to either
  // side of its path.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
}
