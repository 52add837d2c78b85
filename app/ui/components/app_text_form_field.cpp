/*
 * Builds a themed text field with an error line below it, and a form that handles several such
 * fields by name. AppTextField paints the rounded box itself, behind a frameless line edit;
 * setErrorText() switches the border colour and the error label together. Typing can only take a
 * message away, while validate() can also put one up. AppForm runs validate() on its fields, and
 * save() copies their texts into the map that value() reads.
 */
#include "app/ui/components/app_text_form_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/data/config/app_themes.h"
#include "app/ui/components/theme_follow.h"

namespace {

constexpr int kBoxHeight = 48;  // one line of 16 px text at line height 2, dense padding
constexpr int kSidePadding = 16;
constexpr int kErrorInset = 12;

const AppTheme& theme() { return appTheme(); }

// One flag shared by all fields. It is true while a validator runs from the textChanged handler,
// so a validator can ask checkingAsTyped() and tell that run from one started by validate().
bool& checkingAsTypedFlag() {
  static bool flag = false;
  return flag;
}

TextStyle defaultHintStyle() {
  TextStyle s;
  s.family = QStringLiteral("Poppins");
  s.size = 18;
  s.color = appTheme().fieldHint;
  return s;
}

// A frameless line edit that draws its hint in a style of its own while it is empty.
class HintLineEdit : public QLineEdit {
 public:
  HintLineEdit(QString hint, TextStyle style, QWidget* parent)
      : QLineEdit(parent), hint_(std::move(hint)), style_(std::move(style)) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QLineEdit::paintEvent(event);
    if (!text().isEmpty() || hint_.isEmpty()) return;
    QPainter p(this);
    p.setFont(style_.font());
    p.setPen(style_.color.value_or(appTheme().fieldHint));
    const QRect area = rect().adjusted(2, 0, -2, 0);
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(style_.font()).elidedText(hint_, Qt::ElideRight, area.width()));
  }

 private:
  QString hint_;
  TextStyle style_;
};

// These hints only advise an input method such as an on-screen keyboard. Other characters can
// still be typed or pasted, so the content has to be checked by a validator.
Qt::InputMethodHints hintsFor(TextInputType type) {
  switch (type) {
    case TextInputType::emailAddress:
      return Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase;
    case TextInputType::visiblePassword:
      return Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData;
    case TextInputType::number:
      return Qt::ImhDigitsOnly;
    case TextInputType::name:
    case TextInputType::text:
      break;
  }
  return Qt::ImhNone;
}

}  // namespace

AppTextField::AppTextField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("field_") + options_.name);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);

  box_ = new QWidget(this);
  box_->setFixedHeight(kBoxHeight);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(kSidePadding, 0, kSidePadding, 0);
  row->setSpacing(8);
  // Adding the icon to the layout makes it a child of box_, so it is deleted together with the
  // field.
  if (options_.prefixIcon) row->addWidget(options_.prefixIcon, 0, Qt::AlignVCenter);
  edit_ = new HintLineEdit(options_.hintText, options_.hintStyle.value_or(defaultHintStyle()), box_);
  edit_->setObjectName(QStringLiteral("edit_") + options_.name);
  edit_->setFrame(false);
  edit_->setReadOnly(options_.readOnly);
  edit_->setInputMethodHints(hintsFor(options_.keyboardType));
  edit_->setEchoMode(options_.obscureText ? QLineEdit::Password : QLineEdit::Normal);
  edit_->setAccessibleName(options_.hintText.isEmpty() ? options_.name : options_.hintText);
  edit_->setProperty("autofillHints", options_.autofillHints);
  // Presses on the line edit go to edit_ and not to this widget; the filter lets onTap see them.
  edit_->installEventFilter(this);
  row->addWidget(edit_, 1);
  if (options_.suffixIcon) row->addWidget(options_.suffixIcon, 0, Qt::AlignVCenter);
  column->addWidget(box_);

  errorLabel_ = new QLabel(this);
  errorLabel_->setObjectName(QStringLiteral("error_") + options_.name);
  errorLabel_->setWordWrap(true);
  errorLabel_->setContentsMargins(kErrorInset, 0, kErrorInset, 0);
  errorLabel_->hide();
  column->addWidget(errorLabel_);

  // textChanged is also emitted when setText() changes the text, so changes made by code reach
  // onChanged and the recheck below just as typing does.
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (options_.onChanged) options_.onChanged(text);
    // A message stays only while the value still earns it: once the text passes, it goes.
    if (!error_.isEmpty() && options_.validator) {
      checkingAsTypedFlag() = true;
      const bool passes = !options_.validator(text);
      checkingAsTypedFlag() = false;
      if (passes) setErrorText(QString());
    }
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    // With the `next` action Return moves the focus on and onSubmitted is not called.
    if (options_.inputAction == TextInputAction::next) {
      if (QWidget* next = edit_->nextInFocusChain(); next && next != edit_) {
        // The next widget that takes focus from the keyboard.
        while (next != edit_ && !(next->focusPolicy() & Qt::TabFocus && next->isVisible() && next->isEnabled()))
          next = next->nextInFocusChain();
        // The search stops at edit_ after a full turn of the focus chain, so with no other
        // candidate the focus stays here.
        next->setFocus(Qt::TabFocusReason);
      }
      return;
    }
    if (options_.onSubmitted) options_.onSubmitted(edit_->text());
  });
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QString AppTextField::text() const { return edit_->text(); }
void AppTextField::setText(const QString& text) { edit_->setText(text); }

void AppTextField::setObscureText(bool obscure) {
  edit_->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
}
bool AppTextField::obscureText() const { return edit_->echoMode() == QLineEdit::Password; }

bool AppTextField::checkingAsTyped() { return checkingAsTypedFlag(); }

// No message from the validator means the text is valid, and a field without a validator passes. A
// message that is present but empty still fails the check, though no error line or error border
// appears.
bool AppTextField::validate() {
  const std::optional<QString> message = options_.validator ? options_.validator(text()) : std::nullopt;
  setErrorText(message.value_or(QString()));
  return !message;
}

void AppTextField::setErrorText(const QString& message) {
  if (message == error_) return;
  error_ = message;
  errorLabel_->setText(message);
  if (options_.maxErrorLines) {
    // Caps the label's height: with a line spacing of 18 px and two lines allowed it gets at most
    // 36 px, and longer text is cut off.
    const int line = errorLabel_->fontMetrics().lineSpacing();
    errorLabel_->setMaximumHeight(line * *options_.maxErrorLines);
  }
  errorLabel_->setVisible(!message.isEmpty());
  // The border belongs to this widget's own painting, so it needs a repaint to take the colour
  // that matches error_.
  update();
}

QColor AppTextField::borderColor() const {
  return error_.isEmpty() ? appTheme().fieldBorder : appTheme().fieldErrorBorder;
}

QRect AppTextField::boxRect() const { return box_->geometry(); }

void AppTextField::applyTheme() {
  const AppTheme& t = theme();
  const QColor text = t.textColor;
  TextStyle style;
  style.family = AppTextStyles::kWorkSans;
  style.size = 16;
  edit_->setFont(style.font());
  // name() gives the colour as #rrggbb, so an alpha value in these theme colours does not reach
  // the style sheet.
  edit_->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: %1; "
                                      "selection-background-color: %2; lineedit-password-character: 8226; }")
                           .arg(text.name(), t.inputFocused.name()));
  QFont error = font();
  error.setPixelSize(12);
  errorLabel_->setFont(error);
  errorLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(t.error.name()));
  update();
}

void AppTextField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the 1 px pen on pixel centres, which keeps the border sharp and
  // inside the box.
  const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // The 48 px box is 47 px high after the inset, so a corner radius above 23.5 is cut to that and
  // gives fully round ends.
  const qreal radius = qMin(options_.cornerRadius, box.height() / 2);
  QPainterPath path;
  path.addRoundedRect(box, radius, radius);
  // The filled look of the theme's input fields: a faint wash of the text colour.
  p.fillPath(path, appTheme().fieldFill);
  p.setPen(QPen(borderColor(), 1));
  p.drawPath(path);
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  // The press is only observed, not consumed, so edit_ still receives it. Presses on the icons or
  // the side padding do not run onTap.
  if (watched == edit_ && event->type() == QEvent::MouseButtonPress && options_.onTap) options_.onTap();
  return QWidget::eventFilter(watched, event);
}

// Order matters when two fields share a name: field() returns the first one added, while save()
// keeps the text of the last.
void AppForm::add(AppTextField* field) { fields_.append(field); }

bool AppForm::validate() {
  bool ok = true;
  // The loop goes on after a failure, so every invalid field shows its message in one pass.
  for (const auto& f : fields_)
    if (f && !f->validate()) ok = false;
  return ok;
}

// Copies the texts without validating them, so a caller that wants only valid values runs
// validate() first.
void AppForm::save() {
  for (const auto& f : fields_)
    if (f) values_.insert(f->name(), f->text());
}

// Returns the text as of the last save(), not what the field holds now; a name that was never
// saved gives nullopt, which differs from a saved empty text.
std::optional<QString> AppForm::value(const QString& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

AppTextField* AppForm::field(const QString& name) const {
  for (const auto& f : fields_)
    if (f && f->name() == name) return f;
  return nullptr;
}
