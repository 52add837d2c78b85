/*
 * Builds buttons that open a popup menu, either from a factory or from a list of options. A click
 * reaches openMenu(), which runs the factory; for an option list the factory makes the entries and
 * shows them below the button. The returned panel is kept in menu_, which blocks a second opening
 * and keeps the round background drawn.
 */
#include "app/ui/components/common_popup_menu_builder.h"

#include <QHBoxLayout>
#include <QPainter>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/painting.h"

AppPopupMenuButton::AppPopupMenuButton(QWidget* child, MenuFactory factory, QWidget* parent)
    : QAbstractButton(parent), child_(child), factory_(std::move(factory)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  widgets::trackKeyboardFocus(this);
  setToolTip(QString());
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  if (!child_) {
    child_ = new AppSvgWidget(QStringLiteral("assets/svg/moreVertical.svg"), {.height = 22, .width = 22});
    child_->setObjectName(QStringLiteral("moreIcon"));
    setAccessibleName(QStringLiteral("More"));
  }
  auto* row = new QHBoxLayout(this);
  // Tests the parameter, since child_ is set in both cases by now: the 22 px default icon gets 9
  // px on each side, 22 + 9 + 9 = 40 px square, while a given child gets no margin.
  row->setContentsMargins(child == nullptr ? QMargins(9, 9, 9, 9) : QMargins());
  child_->setParent(this);
  child_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(child_, 0, Qt::AlignCenter);
  connect(this, &QAbstractButton::clicked, this, &AppPopupMenuButton::openMenu);
}

QSize AppPopupMenuButton::sizeHint() const { return layout()->sizeHint(); }

void AppPopupMenuButton::openMenu() {
  // menu_ is a QPointer, so it turns null by itself once the panel is destroyed, and the next
  // click can open a new one.
  if (menu_ || !factory_) return;
  menu_ = factory_(this);
}

void AppPopupMenuButton::paintEvent(QPaintEvent*) {
  if (!widgets::hasKeyboardFocus(this) && !underMouse() && !menu_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(appTheme().popupButtonHover);
  // Half the shorter side: a 40 x 40 button gets radius 20, a circle, and a wider one a pill.
  const qreal r = qMin(width(), height()) / 2.0;
  p.drawRoundedRect(QRectF(rect()), r, r);
}

AppPopupMenuButton* CommonPopupMenuBuilder::buildPopupMenu(std::function<void(const QString&)> onSelected,
                                                           const QList<PopupMenuOption>& options, QWidget* child,
                                                           QWidget* parent) {
  // Both captures are held by value, since the factory runs at each opening, when the caller's
  // list may be gone.
  auto factory = [onSelected = std::move(onSelected), options](AppPopupMenuButton* button) -> widgets::PopupMenuPanel* {
    QList<AppPopupMenuEntry> entries;
    const QColor iconColor = AppSvgWidget::themeColor();
    for (const auto& o : options) {
      AppPopupMenuEntry e;
      e.text = o.label;
      e.value = o.value;
      e.iconPath = AppSvgWidget::resourcePath(o.svgAsset);
      e.iconColor = iconColor;
      e.height = 48;
      e.iconSize = QSize(20, 20);
      e.iconGap = 6;
      e.iconShares = 1;
      e.labelShares = 6;
      e.font = AppTextStyles::style14400Sans().font();
      entries << e;
    }
    auto selected = [onSelected](const QVariant& v) {
      if (onSelected) onSelected(v.toString());
    };
    auto* menu = AppPopupMenu::showBelow(button, entries, selected, [button] { button->update(); });
    return menu;
  };
  return new AppPopupMenuButton(child, std::move(factory), parent);
}
