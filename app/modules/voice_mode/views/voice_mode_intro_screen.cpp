/*
 * Builds a fixed page of texts between a close button and a "Continue" button, both of which act
 * on the root navigator. The column's side margins are set in `resizeEvent`, so they follow the
 * width, while colours are set in `_applyTheme`, at the end of construction and on each theme
 * change. Object names tie the two together: the style sheet and the icon lookup find their
 * widgets by them, so a renamed widget loses its colours.
 */
#include "app/modules/voice_mode/views/voice_mode_intro_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/svg_icon.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
// Makes one icon with a title and a text beside it. The box gets a parent but no place; the caller
// adds it to a layout. `icon` is a file name inside the SVG folder.
QWidget* note(const char* icon, const QString& title, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* mark = new widgets::SvgIcon(assetPath(QStringLiteral("assets/svg/") + QLatin1String(icon)), box);
  // Every note's icon carries this same name, so that `_applyTheme` can find and tint them all at
  // once.
  mark->setObjectName(QStringLiteral("voiceNoteIcon"));
  mark->setFixedSize(24, 24);
  // Aligned to the top, the icon stays beside the title when the text wraps onto more lines.
  row->addWidget(mark, 0, Qt::AlignTop);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  auto* head = new StyledLabel(title, AppTextStyles::style16600Sans(), box);
  head->setWordWrap(true);
  auto* body = new StyledLabel(text, AppTextStyles::style14400Sans(), box);
  body->setWordWrap(true);
  col->addWidget(head);
  col->addWidget(body);
  row->addLayout(col, 1);
  return box;
}
}  // namespace

VoiceModeIntroScreen::VoiceModeIntroScreen(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("voiceModeIntro"));
  // Without this attribute a `QWidget` subclass does not paint the background its style sheet
  // gives it.
  setAttribute(Qt::WA_StyledBackground);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(8, 8, 8, 0);
  auto* close = new widgets::SvgIconButton(assetPath(QStringLiteral("assets/svg/close.svg")), this);
  close->setObjectName(QStringLiteral("voiceIntroClose"));
  close->setToolTip(QStringLiteral("Close"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setFixedButtonSize(QSize(40, 40));
  close->setIconPixelSize(QSize(22, 22));
  close->setCursor(Qt::PointingHandCursor);
  // The field has the base type, and `_applyTheme` casts it back, so the button made here must
  // remain a `widgets::SvgIconButton`. The same holds for `continue_` and `CommonButton`.
  close_ = close;
  bar->addWidget(close_);
  bar->addStretch(1);
  page->addLayout(bar);

  // Holds the column alone, so that its margins can change with the width while the close button
  // stays in the corner. `resizeEvent` uses it unchecked, so it has to exist from construction on.
  outer_ = new QHBoxLayout;
  auto* column = new QVBoxLayout;
  column->setSpacing(24);
  // Together with the equal stretch after the button, this centres the column vertically.
  column->addStretch(1);
  auto* heading = new StyledLabel(QStringLiteral("See What Voice Mode Can Really Pull Off"),
                                  TextStyle{AppTextStyles::kWorkSans, 26, 600, 1.2, std::nullopt}, this);
  heading->setObjectName(QStringLiteral("voiceIntroHeading"));
  heading->setAlignment(Qt::AlignCenter);
  heading->setWordWrap(true);
  column->addWidget(heading);
  column->addWidget(note("chat_bubbles.svg", QStringLiteral("Conversations That Don't Fell Scripted"),
                         QStringLiteral("Gets your tone, your pace, even your sarscam - like a real conversation, not "
                                        "a script."),
                         this));
  column->addWidget(
      note("person_circle.svg", QStringLiteral("Built Around You"),
           QStringLiteral("Knows your style, remembers what matters, and replies like it's made for you."), this));
  auto* small = new StyledLabel(
      QStringLiteral("Voice mode may make errors - verify key info. Usage limits are subject to change"),
      AppTextStyles::style12400Sans(), this);
  small->setObjectName(QStringLiteral("voiceIntroSmallPrint"));
  small->setAlignment(Qt::AlignCenter);
  small->setWordWrap(true);
  column->addWidget(small);
  CommonButtonOptions o;
  o.height = 50;
  o.width = CommonButton::kFullWidth;
  o.radius = 25;
  o.textStyle = TextStyle{AppTextStyles::kWorkSans, 16, 600, 1.0, {}};
  auto* cont = new CommonButton(QStringLiteral("Continue"), o, this);
  cont->setObjectName(QStringLiteral("voiceIntroContinue"));
  continue_ = cont;
  column->addWidget(continue_);
  column->addStretch(1);
  outer_->addLayout(column, 1);
  page->addLayout(outer_, 1);

  // With no root navigator, a click on either button does nothing.
  connect(close_, &QAbstractButton::clicked, this, [] {
    if (auto* nav = reactive::Navigator::root()) nav->back();
  });
  cont->setOnTap([] {
    if (auto* nav = reactive::Navigator::root()) nav->offNamed(AppRoutes::voiceMode);
  });
  followTheme(this, [this] { _applyTheme(); });
  // Comes last because it needs both buttons and the note icons to exist.
  _applyTheme();
}

void VoiceModeIntroScreen::open() {
  // Each call makes a new page, and none is made when there is no navigator to take it.
  if (auto* nav = reactive::Navigator::root()) nav->pushPage(kPageName, new VoiceModeIntroScreen);
}

int VoiceModeIntroScreen::sideMargin() const {
  // Narrow margins on a phone-sized window (shorter side under 600), else 34 % of the width.
  const QWidget* w = window();
  // The shorter side decides, so a phone held sideways, say 800 by 400, still counts as a phone
  // and gets 20.
  const bool phone = std::min(w->width(), w->height()) < 600;
  // The share is taken of this page's own width, not of the window's: a page 1000 wide gets 340 on
  // each side, which leaves 320 for the column.
  return phone ? 20 : int(width() * 0.34);
}

void VoiceModeIntroScreen::resizeEvent(QResizeEvent*) {
  const int m = sideMargin();
  outer_->setContentsMargins(m, 0, m, 24);
}

void VoiceModeIntroScreen::_applyTheme() {
  const AppTheme& t = currentTheme();
  // The small print matches both label rules; the one that also names the label is more specific,
  // so its colour wins.
  setStyleSheet(QStringLiteral("#voiceModeIntro { background: %1; } #voiceModeIntro QLabel { color: %2; }"
                               " #voiceModeIntro QLabel#voiceIntroSmallPrint { color: %3; }")
                    .arg(t.pageBackground.name(), t.textColor.name(), t.secondaryText.name()));
  static_cast<widgets::SvgIconButton*>(close_)->setIconColor(t.icons);
  static_cast<CommonButton*>(continue_)->setColors(t.raisedBackground, t.raisedForeground);
  // A style sheet's text colour does not reach the SVG icons, so they are tinted one by one.
  for (auto* icon : findChildren<widgets::SvgIcon*>(QStringLiteral("voiceNoteIcon"))) icon->setTint(t.icons);
}
