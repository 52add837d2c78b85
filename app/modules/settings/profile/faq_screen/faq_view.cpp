/*
 * Shows the questions as an accordion built once from a fixed list, with every answer present from
 * the start and merely hidden or shown. A tap on a header changes the one piece of state, the
 * index of the open entry, and rebuild() then derives each row's visibility and icon from it
 * before the colors are applied. Headers, answers and icons sit in parallel lists under the index
 * of their entry, so they must be filled together and in the same order.
 */
#include "app/modules/settings/profile/faq_screen/faq_view.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QAbstractButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

namespace {
// An entry's header: a button as tall as its wrapped question (a push button keeps one line's height).
class FaqHeader : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;

 protected:
  // QAbstractButton leaves painting to its subclasses, so an override is required. It can stay
  // empty because the labels inside the header draw the question and the icon.
  void paintEvent(QPaintEvent*) override {}
};
}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. An entry's position here is also the index that toggle(), header() and answer() take;
// moving an entry moves its index.
const QList<Faq>& allFaqList() {
  static const QList<Faq> list = {
      {QStringLiteral("Which purchases qualify for cashback?"),
       QStringLiteral("Almost every purchase you make with an eligible retailer earns cashback. Gift cards, taxes "
                      "and shipping fees may be excluded.")},
      {QStringLiteral("Where can I see my cashback balance?"),
       QStringLiteral("Your balance is shown in the 'Rewards' section of your account.")},
      {QStringLiteral("When will my cashback be available?"),
       QStringLiteral("Cashback becomes available thirty to ninety days after it has been approved.")},
      {QStringLiteral("What is the process for redeeming my cashback?"),
       QStringLiteral("Once your balance reaches the minimum withdrawal amount, you can transfer the funds to "
                      "PayPal or to your bank account from the 'Withdraw Rewards' section.")},
      {QStringLiteral("What happens if my cashback transfer does not go through successfully?"),
       QStringLiteral("Check the status of your PayPal or bank account. If the problem persists, contact our "
                      "support team.")},
      {QStringLiteral("Is there a limit in the amount of cashback earned?"),
       QStringLiteral("Yes: you can earn up to $1000 in cashback per year.")},
      {QStringLiteral("What does \u2018pending\u2019 mean in regards to my cashback?"),
       QStringLiteral("The retailer is still verifying your purchase. This usually takes 30 to 90 days.")},
      {QStringLiteral("Why was my cashback canceled?"),
       QStringLiteral("Possible reasons: the item was returned or refunded, the item was disqualified, the "
                      "guidelines were violated, or an unapproved coupon extension was used.")},
      {QStringLiteral("Why didn\u2019t I get the full cashback?"),
       QStringLiteral("Possible reasons: a partial return, an ineligible item, or different cashback rates for "
                      "different categories.")},
      {QStringLiteral("What could prevent you from getting cashback?"),
       QStringLiteral("Purchases made before activation, purchases left untracked because of cookie settings or ad "
                      "blockers, unapproved promo codes, or suspected account activity.")},
      {QStringLiteral("What can be done regarding an issue with an order?"),
       QStringLiteral("Contact the retailer about the product or the order, and our support team about the "
                      "cashback.")},
      {QStringLiteral("Are there any additional bonus cashback offers that I should know about?"),
       QStringLiteral("Yes. Bonus offers come from time to time and are announced by e-mail or on your dashboard.")},
      {QStringLiteral("Can I earn cashback while traveling internationally?"),
       QStringLiteral("Yes. It is paid in the local currency.")},
      {QStringLiteral("Why are cashback offers not present here?"),
       QStringLiteral("Check for region restrictions, and check your cookie settings and ad blockers.")},
      {QStringLiteral("How often do you see new retailers sign up for the cashback program?"),
       QStringLiteral("Frequently. New retailers are announced on our web site, and you can suggest a retailer "
                      "through our support team.")},
  };
  return list;
}

// Each entry adds three widgets to the card: header, answer and divider. The rows are created
// first, and rebuild() then puts them into the closed state.
FAQView::FAQView(QWidget* parent) : ScrollPage(QStringLiteral("FAQ"), QStringLiteral("faqBody"), parent) {
  scrollArea()->setObjectName(QStringLiteral("faqScroll"));
  QVBoxLayout* column = this->column();
  column->setContentsMargins(16, 16, 16, 24);
  column->setSpacing(12);
  auto* heading =
      new QLabel(QStringLiteral("Frequently Asked Questions \u2013 ") + EnvConfig::name() + QStringLiteral("GPT"));
  heading->setWordWrap(true);
  heading->setFont(AppTextStyles::style16600Sans().font());
  column->addWidget(heading);
  auto* line = new QWidget;
  line->setObjectName(QStringLiteral("faqDivider"));
  line->setFixedHeight(2);
  column->addWidget(line);
  // The line under the heading goes in first, so the divider of entry i is at i + 1 in this list,
  // unlike in the other three.
  dividers_.append(line);
  // The card is as tall as its entries: the page scrolls, the card never does.
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("faqCard"));
  // setGraphicsEffect() makes the card the owner of the shadow, so nothing else needs to delete
  // it.
  auto* shadow = new QGraphicsDropShadowEffect(card);
  shadow->setBlurRadius(6);
  shadow->setOffset(0, 1);
  card->setGraphicsEffect(shadow);
  // The layout is installed on the card, so the widgets added to it become the card's children and
  // are deleted with it.
  list_ = new QVBoxLayout(card);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  column->addWidget(card);
  column->addStretch(1);

  const QList<Faq>& faqs = allFaqList();
  for (int i = 0; i < faqs.size(); ++i) {
    auto* header = new FaqHeader;
    header->setObjectName(QStringLiteral("faqHeader"));
    header->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, so the question is given to screen readers as its name.
    header->setAccessibleName(faqs[i].question);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 16, 12);
    auto* question = new StyledLabel(faqs[i].question, AppTextStyles::style12600Sans());
    question->setWordWrap(true);
    // Mouse events pass through the label to the header below, so a tap on the words counts as a
    // tap on the button. The icon needs the same.
    question->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The question takes all the spare width, which keeps the icon at the right edge.
    row->addWidget(question, 1);
    auto* icon = new QLabel;
    icon->setFont(AppTextStyles::style18600Sans().font());
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    // Keeps a one-line question tall enough to tap; a question that wraps makes the header grow
    // beyond this through its layout.
    header->setMinimumHeight(44);
    // The index is captured by value, so each header keeps its own number after the loop has moved
    // on.
    connect(header, &QAbstractButton::clicked, this, [this, i] { toggle(i); });
    auto* answer = new StyledLabel(faqs[i].answer, AppTextStyles::style12400Sans());
    answer->setWordWrap(true);
    answer->setContentsMargins(18, 8, 18, 8);
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("faqDivider"));
    divider->setFixedHeight(2);
    list_->addWidget(header);
    // A hidden widget takes no room in the layout, so a closed entry shrinks to its header and
    // divider.
    list_->addWidget(answer);
    list_->addWidget(divider);
    headers_.append(header);
    answers_.append(answer);
    icons_.append(icon);
    dividers_.append(divider);
  }
  // With the index still at -1 this hides every answer and gives the icons their first "+"; until
  // now they have no text.
  rebuild();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

// value() returns null for an index outside the list, so header(-1) gives null. answer() works the
// same way.
QWidget* FAQView::header(int index) const { return headers_.value(index); }
QLabel* FAQView::answer(int index) const { return answers_.value(index); }
// The lookup with value() comes first, so an index out of range gives an empty string and never
// reaches the unchecked operator[].
QString FAQView::iconOf(int index) const { return icons_.value(index) ? icons_[index]->text() : QString(); }

// With entry 2 open, toggle(5) sets the index to 5, which also closes 2; a second toggle(5) sets
// it to -1 and all are closed. The index must be that of an existing entry.
void FAQView::toggle(int index) {
  expandedIndex_ = expandedIndex_ == index ? -1 : index;
  rebuild();
  // Scrolling comes after rebuild(), since the answer has to be visible before it can be scrolled
  // to. Closing an entry does not scroll.
  if (expandedIndex_ >= 0) scrollArea()->ensureWidgetVisible(answers_[expandedIndex_]);
}

// Goes through every row instead of only the two that changed, so the result depends on
// expandedIndex_ alone and not on what was shown before.
void FAQView::rebuild() {
  for (int i = 0; i < headers_.size(); ++i) {
    const bool open = i == expandedIndex_;
    answers_[i]->setVisible(open);
    icons_[i]->setText(open ? QStringLiteral("-") : QStringLiteral("+"));
    // applyTheme() picks the icon's color from this property, so it must be set before the call at
    // the end.
    icons_[i]->setProperty("open", open);
  }
  applyTheme();
}

void FAQView::applyTheme() {
  const AppTheme& t = currentTheme();
  setStyleSheet(
      QStringLiteral("#faqBody { background: %1; } #faqBody QLabel { color: %2; } #faqDivider { background: %3; }"
                     "#faqCard { background: %4; } #faqHeader { border: none; background: transparent; "
                     "text-align: left; }")
          .arg(t.pageBackground.name(), t.textColor.name(), t.divider.name(), t.surface.name()));
  // Each icon gets a style sheet of its own because its color depends on its state. A widget's own
  // sheet wins over its ancestor's, so this color beats the general label color set above.
  for (QLabel* icon : icons_)
    icon->setStyleSheet(
        QStringLiteral("color: %1;").arg((icon->property("open").toBool() ? t.openIcon : t.closedIcon).name()));
}
