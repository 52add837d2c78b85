/*
 * Builds pages 1 to 8 of the questionnaire as thin views over the controller. Each page starts
 * from addHead(), adds its own controls and wires them both ways: input writes to the controller's
 * Rx values or calls its methods, and listeners on those values redraw the page. Whether to move
 * on is left to the controller. Button callbacks and validators check for the controller first, so
 * they do nothing once it is gone. Pages 4 and 5 share ChipsPage and differ in their overrides.
 */
#include "app/modules/vided_ozo/views/question_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/vided_ozo/widgets/flow_layout.h"
#include "app/modules/vided_ozo/widgets/vided_ozo_main_card.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/spawn.h"

// Keeps the field and `text` equal in both directions. The field gets the current text before the
// signal is connected, so this first fill is not written back. `text` is captured by reference and
// has to outlive the field.
void bindText(AppTextField* field, reactive::Rx<QString>& text) {
  field->setText(text());
  QObject::connect(field->lineEdit(), &QLineEdit::textChanged, field, [&text](const QString& t) { text = t; });
  text.listen(field, [field](const QString& t) {
    // Breaks the circle: a typed letter sets `text`, whose listener finds the field already equal
    // and stops. Setting the same text again would also move the cursor to the end while the user
    // types.
    if (field->text() != t) field->setText(t);
  });
}

namespace {

// A missing controller counts as not men, so the callers fall back to the women's wording and
// options.
bool isMen(const VidedOzoController* c) { return c && c->selectedGender() == QLatin1String("men"); }

AppTextField* numberField(const QString& name, const QString& hint, FieldValidator validator, QWidget* parent) {
  AppTextFieldOptions o;
  o.name = name;
  o.hintText = hint;
  o.keyboardType = TextInputType::number;
  o.cornerRadius = 8;
  o.maxErrorLines = 3;
  o.validator = std::move(validator);
  return new AppTextField(o, parent);
}

// The head of each of pages 1 to 8: the page's name and the question on top of its card, with
// the gap under it. Page 3 words its greeting from the first name and has no gap; page 4 asks
// by gender (ClothingPreferenceView::questionText).
struct PageHead {
  const char* name;
  const char* question;  // none: the page sets the text
  bool gap;
};
// These are indices into kHeads, so both must keep the same order and a new page goes into both at
// the same place: heightPage is 5 and picks "heightView".
enum Page { genderPage, namePage, greetingPage, preferencePage, typePage, heightPage, weightPage, bodyTypePage };
constexpr PageHead kHeads[] = {
    {"genderView", "What can we style you for?", true},
    {"nameView", "What's your first name?", true},
    {"getStartedView", nullptr, false},
    {"clothingPreferenceView", nullptr, true},
    {"clothingTypeView", "What types of clothes are you looking for?", true},
    {"heightView", "How tall are you?", true},
    {"weightView", "What's your weight?", true},
    {"bodyTypeView", "What's your body type?", true},
};

QString headQuestion(int page) {
  const char* q = kHeads[page].question;
  // The rows without a question give an empty text; GetStartedView and ChipsPage::build() fill the
  // label afterwards.
  return q ? QString::fromUtf8(q) : QString();
}

// Names `view`, puts its card in the page's middle with the head on top; returns the card and,
// in `question`, the question's label.
VidedOzoMainCard* addHead(QWidget* view, VidedOzoMainCard* card, int page, QLabel** question = nullptr) {
  view->setObjectName(QString::fromLatin1(kHeads[page].name));
  QLabel* label = questionLabel(headQuestion(page), card);
  card->content()->addWidget(label);
  if (kHeads[page].gap) card->content()->addWidget(questionGap(card));
  if (question) *question = label;
  return card;
}

}  // namespace

// --- 1: gender ---

GenderView::GenderView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  VidedOzoMainCard* card = addHead(this, centredCard(), genderPage);
  row_ = new QWidget(card);
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(16);
  row->addStretch(1);
  for (const VidedOzoModel& item : VidedOzoConfig::gender()) {
    auto* c = new PictureCard(item.image.value_or(QString()), item.title, {}, true, row_);
    const QString value = item.value;
    // The click just stores the value; the listener on selectedGender below then calls refresh(),
    // so a change made elsewhere marks the cards the same way.
    connect(c, &QAbstractButton::clicked, this, [this, value] {
      if (controller_) controller_->selectedGender = value;
    });
    cards_.append(c);
    row->addWidget(c);
  }
  row->addStretch(1);
  card->content()->addWidget(row_);
  AppButtonOptions o;
  o.onTap = [this] {
    if (controller_) controller_->continueFromGender();
  };
  o.minimumSize = QSize(0, 48);
  continue_ = new AppButton(QStringLiteral("Continue"), o, card);
  continue_->setObjectName(QStringLiteral("videdOzoContinue"));
  card->content()->addSpacing(24);
  card->content()->addWidget(continue_);
  if (controller_) controller_->selectedGender.listen(this, [this](const QString&) { refresh(); });
  updateSize();
  refresh();
}

void GenderView::refresh() {
  const QString chosen = controller_ ? controller_->selectedGender() : QString();
  // Card i stands for entry i of the list it was built from. With nothing chosen, no value matches
  // the empty text and Continue stays hidden.
  for (int i = 0; i < cards_.size(); ++i) cards_[i]->setChosen(VidedOzoConfig::gender()[i].value == chosen);
  continue_->setVisible(!chosen.isEmpty());
}

void GenderView::updateSize() {
  VidedOzoPage::updateSize();
  const bool wide = VidedOzoMainCard::wide();
  row_->setFixedHeight(wide ? 157 : 116);
  for (PictureCard* c : cards_) {
    c->setFixedSize(wide ? QSize(141, 157) : QSize(97, 116));
    c->setPictureSize(wide ? 80 : 68);
  }
}

// --- 2: first name and photo ---

NameView::NameView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  VidedOzoMainCard* card = addHead(this, centredCard(), namePage);
  form_ = new AppForm(this);
  QPointer<VidedOzoController> c = controller_;
  AppTextFieldOptions n;
  n.name = QStringLiteral("name");
  n.hintText = QStringLiteral("Enter Your Name");
  n.keyboardType = TextInputType::text;
  n.cornerRadius = 8;
  // Captures the QPointer rather than the page; with the controller gone the rule yields no error.
  n.validator = [c](const std::optional<QString>& t) -> std::optional<QString> {
    return c ? c->firstNameRule(t.value_or(QString())) : std::nullopt;
  };
  name_ = new AppTextField(n, card);
  AppTextFieldOptions i;
  i.name = QStringLiteral("image");
  i.hintText = QStringLiteral("Upload an image");
  // Read-only because the path comes from the controller through bindText(); a tap opens the
  // picker instead of editing the text.
  i.readOnly = true;
  i.cornerRadius = 8;
  AppSvgWidget::Options icon;
  icon.width = 16;
  icon.height = 16;
  i.prefixIcon = new AppSvgWidget(QStringLiteral("assets/svg/gallery.svg"), icon);
  i.validator = [c](const std::optional<QString>& t) -> std::optional<QString> {
    return c ? c->photoRule(t.value_or(QString())) : std::nullopt;
  };
  i.onTap = [c] {
    // The tap callback cannot await the picker, so the call is handed to spawn() with a label.
    if (c) reactive::spawn(c->showImagePicker(), "style questionnaire: photo");
  };
  image_ = new AppTextField(i, card);
  image_->lineEdit()->setCursor(Qt::PointingHandCursor);
  // A click focuses the field, but the Tab key skips it, as nothing can be typed here.
  image_->lineEdit()->setFocusPolicy(Qt::ClickFocus);
  form_->add(name_);
  form_->add(image_);
  if (controller_) {
    bindText(name_, controller_->nameController);
    bindText(image_, controller_->imagePathController);
    // An empty message is ignored here: it does not take down an error already shown.
    controller_->photoError.listen(image_, [this](const QString& message) {
      if (!message.isEmpty()) image_->setErrorText(message);
    });
    // Continue passes no arguments, so the controller is given the form with both fields here.
    controller_->nameFormKey = form_;
  }
  card->content()->addWidget(name_);
  card->content()->addSpacing(16);
  card->content()->addWidget(image_);
  card->content()->addSpacing(24);
  buttons_ = new BackContinueRow(
      [c] {
        if (c) c->moveToPrevious();
      },
      [c] {
        if (c) c->continueFromName();
      },
      card);
  card->content()->addWidget(buttons_);
  updateSize();
}

// --- 3: greeting ---

GetStartedView::GetStartedView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  VidedOzoMainCard* card = addHead(this, centredCard(), greetingPage, &greeting_);
  // A first name of "Sam" gives "Nice to meet you, Sam." with the second sentence on a new line.
  // It runs now and again on a change of the name, which may be entered after the page is built.
  const auto refresh = [this] {
    const QString name = controller_ ? controller_->firstName() : QString();
    greeting_->setText(QStringLiteral("Nice to meet you, ") + name + QStringLiteral(".\nLet's get started..."));
  };
  refresh();
  if (controller_) controller_->firstName.listen(this, [refresh](const QString&) { refresh(); });
  // On a return (Back from the next page) the page stays: its buttons lead back to the name
  // and photo, or on.
  QPointer<VidedOzoController> c(controller_);
  buttons_ = new BackContinueRow(
      [c] {
        if (c) c->moveToPrevious();
      },
      [c] {
        if (c) c->moveToNext();
      },
      card);
  // Hidden for the first visit, which moves on by itself; onShown() brings them up on a later one.
  buttons_->hide();
  card->content()->addWidget(buttons_);
  updateSize();
}

// The first showing marks the page as arrived and asks the controller to go on; a later one just
// shows the buttons and stays. Without a controller nothing is marked, so that showing does not
// count as the first.
void GetStartedView::onShown() {
  if (!controller_) return;
  if (arrived_) {
    buttons_->show();
    return;
  }
  // Set before the call, so that a further onShown() during it would count as a return.
  arrived_ = true;
  controller_->redirectToClothesView();
}

// --- 4 and 5: chips ---

ChipsPage::ChipsPage(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {}

// Called from the subclass constructors, not from ChipsPage's own: questionText(), options() and
// chosen() are overridden there, and a virtual call made while the base is still under
// construction would not reach the overrides.
void ChipsPage::build(int page) {
  VidedOzoMainCard* card = addHead(this, centredCard(), page, &question_);
  question_->setText(questionText());
  chipBox_ = new QWidget(card);
  flow_ = new FlowLayout(8, 6, chipBox_);
  card->content()->addWidget(chipBox_);
  card->content()->addSpacing(24);
  QPointer<VidedOzoController> c = controller_;
  buttons_ = new BackContinueRow(
      [c] {
        if (c) c->moveToPrevious();
      },
      [this] { forward(); }, card);
  card->content()->addWidget(buttons_);
  rebuildChips();
  if (controller_) {
    // Wording and options may both depend on the gender, so the chips are replaced; this listener
    // leaves the stored choices alone, and rebuildChips() marks them again.
    controller_->selectedGender.listen(this, [this](const QString&) {
      question_->setText(questionText());
      rebuildChips();
    });
    // Inside the check because chosen() reads controller_ without testing it.
    chosen().listen(this, [this](const QList<QString>&) { refresh(); });
  }
  updateSize();
}

void ChipsPage::rebuildChips() {
  // The chips are owned by chipBox_, so clearing the list alone would leave the old ones on the
  // page. values_ is refilled alongside chips_, keeping entry i of one matched to entry i of the
  // other.
  qDeleteAll(chips_);
  chips_.clear();
  values_.clear();
  for (const VidedOzoModel& item : options()) {
    auto* chip = new ChoiceChip(item.title, chipBox_);
    const QString value = item.value;
    connect(chip, &QAbstractButton::clicked, this, [this, value] { toggle(value); });
    flow_->addWidget(chip);
    chips_.append(chip);
    values_.append(value);
  }
  updateSize();
  refresh();
}

void ChipsPage::refresh() {
  if (!controller_) return;
  // With "Casual" and "Workwear" chosen, chips 0 and 2 of the women's types are marked and the
  // rest unmarked.
  for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChosen(chosen()().contains(values_[i]));
}

ClothingPreferenceView::ClothingPreferenceView(VidedOzoController* controller, QWidget* parent)
    : ChipsPage(controller, parent) {
  build(preferencePage);
}
QString ClothingPreferenceView::questionText() const {
  return isMen(controller_) ? QStringLiteral("When shopping for clothes, what's important to you?")
                            : QStringLiteral("When it comes to style, what's important to you?");
}
const QList<VidedOzoModel>& ClothingPreferenceView::options() const {
  return isMen(controller_) ? VidedOzoConfig::clothingPreference() : VidedOzoConfig::clothingPreferenceForWomen();
}
// Precondition: controller_ is set. build() and refresh() check it before they call.
const reactive::RxList<QString>& ClothingPreferenceView::chosen() const { return controller_->selectedClothingPrefs; }
void ClothingPreferenceView::toggle(const QString& value) {
  if (controller_) controller_->toggleClothingPrefs(value);
}
void ClothingPreferenceView::forward() {
  if (controller_) controller_->continueFromPreferences();
}

ClothingTypeView::ClothingTypeView(VidedOzoController* controller, QWidget* parent) : ChipsPage(controller, parent) {
  build(typePage);
}
// The same for both genders, so a change of gender swaps the chips and leaves the question.
QString ClothingTypeView::questionText() const { return headQuestion(typePage); }
const QList<VidedOzoModel>& ClothingTypeView::options() const {
  return isMen(controller_) ? VidedOzoConfig::clothingType() : VidedOzoConfig::clothingTypeForWomen();
}
const reactive::RxList<QString>& ClothingTypeView::chosen() const { return controller_->selectedClothingTypes; }
void ClothingTypeView::toggle(const QString& value) {
  if (controller_) controller_->toggleClothingType(value);
}
void ClothingTypeView::forward() {
  if (controller_) controller_->continueFromClothingTypes();
}

// --- 6: height ---

HeightView::HeightView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  VidedOzoMainCard* card = addHead(this, centredCard(), heightPage);
  QPointer<VidedOzoController> c = controller_;
  auto* form = new AppForm(this);
  feet_ = numberField(
      QStringLiteral("ft"), QStringLiteral("Ft"),
      [c](const std::optional<QString>& t) -> std::optional<QString> {
        return c ? c->feetRule(t.value_or(QString())) : std::nullopt;
      },
      card);
  inches_ = numberField(
      QStringLiteral("in"), QStringLiteral("In"),
      [c](const std::optional<QString>& t) -> std::optional<QString> {
        return c ? c->inchesRule(t.value_or(QString())) : std::nullopt;
      },
      card);
  form->add(feet_);
  form->add(inches_);
  if (controller_) {
    bindText(feet_, controller_->feetController);
    bindText(inches_, controller_->inchesController);
    controller_->heightFormKey = form;
  }
  auto* row = new QHBoxLayout;
  row->setSpacing(24);
  // Equal stretch halves the row, and top alignment keeps the two fields level when one grows by
  // its error lines.
  row->addWidget(feet_, 1, Qt::AlignTop);
  row->addWidget(inches_, 1, Qt::AlignTop);
  card->content()->addLayout(row);
  card->content()->addSpacing(40);
  buttons_ = new BackContinueRow(
      [c] {
        if (c) c->moveToPrevious();
      },
      [c] {
        if (c) c->continueFromHeight();
      },
      card);
  card->content()->addWidget(buttons_);
  updateSize();
}

// --- 7: weight ---

WeightView::WeightView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  VidedOzoMainCard* card = addHead(this, centredCard(), weightPage);
  QPointer<VidedOzoController> c = controller_;
  auto* form = new AppForm(this);
  lbs_ = numberField(
      QStringLiteral("lbs"), QStringLiteral("Lbs"),
      [c](const std::optional<QString>& t) -> std::optional<QString> {
        return c ? c->lbsRule(t.value_or(QString())) : std::nullopt;
      },
      card);
  form->add(lbs_);
  if (controller_) {
    bindText(lbs_, controller_->weightController);
    controller_->weightFormKey = form;
  }
  card->content()->addWidget(lbs_);
  card->content()->addSpacing(24);
  buttons_ = new BackContinueRow(
      [c] {
        if (c) c->moveToPrevious();
      },
      [c] {
        if (c) c->continueFromWeight();
      },
      card);
  card->content()->addWidget(buttons_);
  updateSize();
}

// --- 8: body type ---

BodyTypeView::BodyTypeView(VidedOzoController* controller, QWidget* parent) : VidedOzoPage(controller, parent) {
  VidedOzoMainCard* card = addHead(this, centredCard(), bodyTypePage);
  auto* box = new QWidget(card);
  auto* flow = new FlowLayout(24, 24, box);
  for (const VidedOzoModel& item : VidedOzoConfig::bodyType()) {
    auto* c =
        new PictureCard(item.image.value_or(QString()), item.title, item.subtitle.value_or(QString()), false, box);
    c->setPictureSize(40);
    const QString value = item.value;
    connect(c, &QAbstractButton::clicked, this, [this, value] {
      if (controller_) controller_->selectedBodyType = value;
    });
    flow->addWidget(c);
    cards_.append(c);
  }
  card->content()->addWidget(box);
  card->content()->addSpacing(24);
  QPointer<VidedOzoController> ctl = controller_;
  buttons_ = new BackContinueRow(
      [ctl] {
        if (ctl) ctl->moveToPrevious();
      },
      [ctl] {
        if (ctl) ctl->continueFromBodyType();
      },
      card);
  card->content()->addWidget(buttons_);
  const auto refresh = [this] {
    const QString chosen = controller_ ? controller_->selectedBodyType() : QString();
    // Relies on cards_ having been filled in list order, with nothing added in between.
    for (int i = 0; i < cards_.size(); ++i) cards_[i]->setChosen(VidedOzoConfig::bodyType()[i].value == chosen);
  };
  // The lambda is copied into the listener, so it outlives this constructor; it captures the page,
  // which is also the listening owner.
  if (controller_) controller_->selectedBodyType.listen(this, [refresh](const QString&) { refresh(); });
  refresh();
  updateSize();
}

void BodyTypeView::updateSize() {
  VidedOzoPage::updateSize();
  const bool wide = VidedOzoMainCard::wide();
  // The narrow cards are wider but lower, 303 by 70 against 287 by 104; the fonts change along
  // with the size, so both are set on each call.
  for (PictureCard* c : cards_) {
    c->setFixedSize(wide ? QSize(287, 104) : QSize(303, 70));
    c->setTitleFont((wide ? AppTextStyles::style18500TextFieldSans() : AppTextStyles::style16600Sans()).font());
    c->setSubtitleFont((wide ? AppTextStyles::style15400Roboto() : AppTextStyles::style14400Sans()).font());
  }
}
