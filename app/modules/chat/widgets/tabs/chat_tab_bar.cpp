/*
 * Builds a row of chips from what a turn holds and routes each press according to the view.
 * build() runs once, in the constructor, and stores every chip beside its tab in _chips, which
 * tabs(), chip() and applyTheme() read. Sources or images that reach the turn later therefore need
 * a new bar. Clicks go through press(), which calls the owner's callback or, on phone, opens a
 * page over the window; the bar itself does not record which tab is selected.
 */
#include "app/modules/chat/widgets/tabs/chat_tab_bar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "app/data/config/theme_service.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "app/modules/chat/widgets/sources/source_link_view.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/svg_icon.h"

namespace {
QString tabIcon(SelectedMessageTab tab) {
  switch (tab) {
    case SelectedMessageTab::answers:
      return assetPath(QStringLiteral("assets/svg/answers_tab.svg"));
    case SelectedMessageTab::sources:
      return assetPath(QStringLiteral("assets/svg/sources_tab.svg"));
    case SelectedMessageTab::images:
      return assetPath(QStringLiteral("assets/svg/images_tab.svg"));
  }
  // Reached only by a value outside the enumerators handled above; the path is then empty.
  return {};
}
}  // namespace

ChatTabBar::ChatTabBar(MessageModelPtr turn, Callback onSelected, ViewEnum view, QString tag, QWidget* parent)
    : QWidget(parent), _turn(std::move(turn)), _onSelected(std::move(onSelected)), _view(view), _tag(std::move(tag)) {
  setObjectName(QStringLiteral("chatTabBar"));
  build();
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

// The callback captures the turn pointer itself, so it does not depend on a bar being there. The
// new tab is stored before refresh() is called.
ChatTabBar::Callback ChatTabBar::selectingTabOf(MessageModelPtr turn) {
  return [turn = std::move(turn)](SelectedMessageTab tab) {
    turn->selectedTab.set(tab);
    turn->selectedTab.rx().refresh();
  };
}

QString ChatTabBar::label(SelectedMessageTab tab) {
  // The enum value is the index, so the names must stand in the numeric order of
  // SelectedMessageTab and a new tab needs its name here. The first letter is then raised:
  // "sources" becomes "Sources".
  static const char* names[] = {"answers", "sources", "images"};
  QString name = QString::fromLatin1(names[int(tab)]);
  name[0] = name[0].toUpper();
  return name;
}

QString ChatTabBar::_buildBorderSide() { return QStringLiteral("1px solid ") + appTheme().tabBorder.name(); }

void ChatTabBar::build() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 10, 0, 0);
  row->setSpacing(8);
  QList<SelectedMessageTab> shown{SelectedMessageTab::answers};
  // The list must be both present and not empty for its chip to appear; the HTML is not parsed
  // here, so any text in it is enough. The order of these checks is the order of the chips.
  if (_turn->allsourceHtml && !_turn->allsourceHtml->isEmpty()) shown << SelectedMessageTab::sources;
  if (_turn->imageList && !_turn->imageList->isEmpty()) shown << SelectedMessageTab::images;
  for (SelectedMessageTab tab : shown) {
    auto* chip = new QPushButton(label(tab), this);
    chip->setObjectName(QStringLiteral("tabChip"));
    chip->setFont(AppTextStyles::style13500Sans().font());
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFocusPolicy(Qt::TabFocus);
    chip->setIconSize(QSize(16, 16));
    chip->setFixedHeight(32);
    connect(chip, &QPushButton::clicked, this, [this, tab] { press(tab); });
    row->addWidget(chip);
    _chips.append({tab, chip});
  }
  row->addStretch(1);
}

QList<SelectedMessageTab> ChatTabBar::tabs() const {
  QList<SelectedMessageTab> out;
  for (const auto& [tab, chip] : _chips) out << tab;
  return out;
}

// Returns null for a tab that got no chip, so callers must check.
QPushButton* ChatTabBar::chip(SelectedMessageTab tab) const {
  for (const auto& [t, chip] : _chips)
    if (t == tab) return chip;
  return nullptr;
}

void ChatTabBar::press(SelectedMessageTab tab) {
  if (_view != ViewEnum::phone) {
    // An empty callback is allowed; the press then has no effect.
    if (_onSelected) _onSelected(tab);
    return;
  }
  // On phone the turn keeps its answer; Sources and Images open pages of their own.
  if (tab == SelectedMessageTab::sources && _turn->allsourceHtml) showSourcesPage(this, *_turn->allsourceHtml, _view);
  // Answers matches neither condition, so on phone its chip does nothing.
  if (tab == SelectedMessageTab::images) showImagesPage(this, _turn, _tag);
}

// The corner radius works out as min(50, 16) = 16, half of the 32 pixel height set in build(). A
// change to that height has to be carried over here.
void ChatTabBar::applyTheme() {
  const AppTheme& theme = appTheme();
  const QColor text = theme.cardText;
  // A pill: the radius is capped at half the chip's height.
  setStyleSheet(QStringLiteral("#tabChip { background: %1; color: %2; border: %3; border-radius: %4px;"
                               " padding: 0 14px 0 10px; }"
                               " #tabChip:focus { border: 1px solid %5; }")
                    .arg(theme.tabChip.name(), text.name(), _buildBorderSide())
                    .arg(qMin(_buildBorderRadiusGeometry(), 16))
                    .arg(theme.accent.name()));
  for (const auto& [tab, chip] : _chips) {
    QIcon icon;
    // The text colour is drawn into the pixmaps, so the icons are rendered again on each call. The
    // two ratios give 16 and 32 pixel versions for QIcon to choose from on normal and high-density
    // screens.
    for (qreal dpr : {1.0, 2.0}) icon.addPixmap(widgets::renderSvg(tabIcon(tab), QSize(16, 16), text, dpr));
    chip->setIcon(icon);
  }
}
