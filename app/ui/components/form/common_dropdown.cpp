/*
 * Draws a button that shows the current choice and, when clicked, opens a popup with a search box
 * and a list. Typing runs filter(), which fills the list and records in shown_ which item each row
 * stands for; a click goes through chooseShown(), which maps the row back and hands the index to
 * chosen(). The derived class supplies the texts and the selection, and calls refresh() when
 * either changes.
 */
#include "app/ui/components/form/common_dropdown.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

// An empty search matches every text, which is how a freshly opened popup lists all items.
bool dropdownItemMatches(const QString& text, const QString& search) {
  return text.toLower().contains(search.toLower());
}

AccountDropdownBase::AccountDropdownBase(Options options, QWidget* parent)
    : QFrame(parent),
      options_(std::move(options)),
      label_(new QLabel(this)),
      box_(new QFrame(this)),
      button_(new QPushButton(box_)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(4);
  label_->setText(options_.label + (options_.isRequired ? QStringLiteral(" *") : QStringLiteral(" ")));
  label_->setFont(AppTextStyles::style11400Sans().font());
  label_->setVisible(options_.showLabel);
  column->addWidget(label_);
  column->addWidget(box_);
  box_->setObjectName(QStringLiteral("dropdownBox"));
  auto* inBox = new QVBoxLayout(box_);
  // The 1 px margin leaves room for the box's own border around the button; that outer border is
  // the one that changes with the validity state.
  inBox->setContentsMargins(1, 1, 1, 1);
  inBox->addWidget(button_);
  button_->setObjectName(QStringLiteral("dropdownButton"));
  button_->setFixedHeight(options_.buttonHeight);
  if (options_.buttonWidth) button_->setFixedWidth(*options_.buttonWidth);
  button_->setFont(AppTextStyles::style13400Sans().font());
  button_->setCursor(Qt::PointingHandCursor);
  button_->setAccessibleName(options_.label);
  auto* arrow =
      new AppSvgWidget(QStringLiteral("assets/svg/chevronDown.svg"),
                       AppSvgWidget::Options{24, 24, appTheme().dropdownChevron, BoxFit::contain, false}, button_);
  auto* buttonRow = new QHBoxLayout(button_);
  buttonRow->setContentsMargins(10, 0, 8, 0);
  buttonRow->addStretch(1);
  buttonRow->addWidget(arrow);
  connect(button_, &QPushButton::clicked, this, &AccountDropdownBase::openPopup);
  followTheme(this, [this] { applyLook(); });
  // refresh() cannot run here, because selectedText() is still pure virtual during this
  // constructor; the derived constructor calls it once its binding is in place.
  applyLook();
}

// The popup is a child and would be deleted by the QWidget destructor anyway, but by then search_
// and list_ are gone, and the handler of its destroyed signal writes to both. Deleting it here
// runs that handler while they still exist.
AccountDropdownBase::~AccountDropdownBase() { delete popup_; }

QString AccountDropdownBase::buttonText() const { return button_->text(); }

void AccountDropdownBase::setValidityState(int state) {
  options_.validityState = state;
  applyLook();
}

void AccountDropdownBase::refresh() {
  const auto text = selectedText();
  button_->setText(text.value_or(options_.label));
  // Must be set before applyLook(), which reads this property to choose between the label colour
  // and the text colour.
  button_->setProperty("placeholder", !text.has_value());
  applyLook();
  // The items may have changed under an open list, so its rows and shown_ are rebuilt with the
  // search text kept.
  if (popup_ && search_) filter(search_->text());
}

void AccountDropdownBase::applyLook() {
  const AppTheme& t = appTheme();
  const bool placeholder = button_->property("placeholder").toBool();
  const QColor text = placeholder ? t.formLabel : t.formText;
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(t.formLabel.name(QColor::HexArgb)));
  box_->setStyleSheet(QStringLiteral("#dropdownBox { border: 1px solid %1; border-radius: 5px; }")
                          .arg((options_.validityState == 3 ? t.formRequired : t.formBorder).name(QColor::HexArgb)));
  // The right padding of 34 keeps long text clear of the arrow, which takes 24 plus the layout's
  // margin of 8.
  button_->setStyleSheet(
      QStringLiteral("#dropdownButton { background: %1; border: 1px solid %2; border-radius: 4px; "
                     "color: %3; text-align: left; padding-left: 10px; padding-right: 34px; }")
          .arg(t.formFill.name(QColor::HexArgb), t.formBorder.name(QColor::HexArgb), text.name(QColor::HexArgb)));
}

QStringList AccountDropdownBase::shownItems() const {
  QStringList out;
  const QStringList all = itemTexts();
  // value() gives an empty string for an index past the end, should the items have shrunk since
  // the last filter().
  for (int i : shown_) out.append(all.value(i));
  return out;
}

void AccountDropdownBase::filter(const QString& search) {
  shown_.clear();
  list_->clear();
  const QStringList all = itemTexts();
  for (int i = 0; i < all.size(); ++i) {
    if (!dropdownItemMatches(all.at(i), search)) continue;
    // Row and item index part ways under a search: if just items 2 and 5 match, shown_ is {2, 5}
    // and row 1 means item 5.
    shown_.append(i);
    list_->addItem(all.at(i));
  }
}

void AccountDropdownBase::chooseShown(int row) {
  if (row < 0 || row >= shown_.size()) return;
  // Read before close() and chosen(), since a changed value can lead through refresh() to
  // filter(), which refills shown_.
  const int index = shown_.at(row);
  if (popup_) popup_->close();
  chosen(index);
}

void AccountDropdownBase::openPopup() {
  if (popup_) return;
  const AppTheme& t = appTheme();
  auto* popup = new QFrame(this, Qt::Popup);
  popup->setAttribute(Qt::WA_DeleteOnClose);
  popup->setObjectName(QStringLiteral("dropdownPopup"));
  popup->setStyleSheet(QStringLiteral("#dropdownPopup { background: %1; border: 1px solid %2; }"
                                      "QListWidget { background: transparent; border: none; color: %3; }")
                           .arg(t.popupBackground.name(), t.formBorder.name(QColor::HexArgb), t.textColor.name()));
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(4, 4, 4, 4);
  search_ = new QLineEdit(popup);
  search_->setPlaceholderText(QStringLiteral("Search"));
  search_->setAccessibleName(QStringLiteral("Search"));
  search_->setFont((options_.isCompact ? AppTextStyles::style8400Sans() : AppTextStyles::style13500Sans()).font());
  search_->setFixedHeight(options_.isCompact ? 28 : 50);
  column->addWidget(search_);
  list_ = new QListWidget(popup);
  list_->setFont(AppTextStyles::style13400Sans().font());
  column->addWidget(list_);
  connect(search_, &QLineEdit::textChanged, this, &AccountDropdownBase::filter);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { chooseShown(list_->row(item)); });
  // The QPointer popup_ clears itself when the popup dies; these two plain pointers have to be
  // reset by hand.
  connect(popup, &QObject::destroyed, this, [this] {
    search_ = nullptr;
    list_ = nullptr;
  });
  popup_ = popup;
  filter({});
  const QPoint below = mapToGlobal(QPoint(box_->x(), box_->geometry().bottom()));
  int height = 320;
  if (const QScreen* screen = this->screen()) height = qMin(height, screen->availableGeometry().bottom() - below.y());
  // With 250 px left below the box the popup is 250 high, with 500 left it stops at 320, and with
  // 100 left it takes the minimum of 160.
  popup->setGeometry(below.x(), below.y(), box_->width(), qMax(160, height));
  popup->show();
  search_->setFocus();
}
