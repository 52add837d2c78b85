/*
 * Builds a rounded box with a heading and one tappable row per question, and passes the question
 * of a tapped row to the callback. The constructor creates the widgets once; applyTheme only
 * recolours them, so it can run again at a theme change. The style sheet finds the box, the
 * entries and the dividers by their object names, so a name and its selector have to change
 * together.
 */
#include "app/modules/chat/widgets/tabs/follow_up_expandable_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/widgets/svg_icon.h"

FollowUpExpandableList::FollowUpExpandableList(const QStringList& questions, Callback onTap, QWidget* parent)
    : QWidget(parent), _questions(questions), _onTap(std::move(onTap)) {
  setObjectName(QStringLiteral("followUpList"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(28, 12, 28, 0);
  _box = new QWidget(this);
  _box->setObjectName(QStringLiteral("followUpBox"));
  _box->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(_box);
  auto* col = new QVBoxLayout(_box);
  col->setContentsMargins(12, 12, 12, 8);
  col->setSpacing(0);

  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* link = new widgets::SvgIcon(SourceLinks::linkIconPath(), _box);
  link->setObjectName(QStringLiteral("followUpIcon"));
  link->setIconSize(18, 18);
  head->addWidget(link, 0, Qt::AlignVCenter);
  _heading = new QLabel(QStringLiteral("Related"), _box);
  _heading->setObjectName(QStringLiteral("followUpHeading"));
  _heading->setFont(TextStyle{AppTextStyles::kWorkSans, 16, 700, 1.2, std::nullopt}.font());
  head->addWidget(_heading, 1);
  col->addLayout(head);
  col->addSpacing(4);

  // Picked once, from the window width at construction; rows already built keep their font when
  // the window is resized.
  const bool desktop = formFactorForWidth(appWindowWidth()) == FormFactor::desktop;
  const QFont font = (desktop ? AppTextStyles::style16400Sans() : AppTextStyles::style14400Sans()).font();
  for (const QString& question : _questions) {
    auto* entry = new SourceTapTarget(_box);
    entry->setObjectName(QStringLiteral("followUpEntry"));
    entry->setAccessibleName(question);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(4, 8, 4, 8);
    row->setSpacing(8);
    auto* text = new QLabel(question, entry);
    text->setObjectName(QStringLiteral("followUpQuestion"));
    // QLabel guesses between plain and rich text by default; fixed to plain, a question that holds
    // markup is shown letter for letter.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(font);
    row->addWidget(text, 1);
    auto* plus = new widgets::SvgIcon(assetPath(QStringLiteral("assets/svg/plus.svg")), entry);
    plus->setObjectName(QStringLiteral("followUpPlus"));
    plus->setIconSize(18, 18);
    row->addWidget(plus, 0, Qt::AlignVCenter);
    // The question is copied into the lambda because the loop's reference is gone by the time of a
    // tap. An empty callback is skipped, since calling an empty std::function throws.
    connect(entry, &SourceTapTarget::tapped, this, [this, question] {
      if (_onTap) _onTap(question);
    });
    col->addWidget(entry);
    auto* divider = new QFrame(_box);
    divider->setObjectName(QStringLiteral("followUpDivider"));
    divider->setFixedHeight(1);
    col->addWidget(divider);
    _entries << entry;
    _texts << text;
    _dividers << divider;
  }
  // Comes after the rows are built: applyTheme walks the icons that exist at that moment, and
  // needs _box.
  followTheme(this, [this] { applyTheme(); });
  applyTheme();
}

void FollowUpExpandableList::applyTheme() {
  const AppTheme& theme = appTheme();
  const QColor text = theme.cardText;
  const QColor card = theme.followUpBackground;
  // QColor::name() writes #rrggbb, so any alpha in a theme colour is not carried over. The
  // transparent entry border keeps its pixel reserved, so that focus changes a colour and does not
  // move the text.
  _box->setStyleSheet(QStringLiteral("#followUpBox { background: %1; border-radius: 8px; }"
                                     " #followUpBox QLabel { color: %2; background: transparent; }"
                                     " #followUpDivider { background: %3; }"
                                     " #followUpEntry { border: 1px solid transparent; border-radius: 4px; }"
                                     " #followUpEntry:focus { border-color: %4; }")
                          .arg(card.name(), text.name(), theme.cardBorder.name(), theme.accent.name()));
  // The sheet has no rule for the icons, so they are tinted by hand. findChildren searches
  // recursively and thus reaches both the heading's icon and the plus inside each entry.
  for (auto* icon : _box->findChildren<widgets::SvgIcon*>()) icon->setTint(text);
}
