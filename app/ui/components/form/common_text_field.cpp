/*
 * Wraps a frameless QLineEdit in a styled frame with a small label above it. Focus changes, caught
 * by the event filter, and text changes both end in applyLook(), which decides where the label
 * shows and sets the colours. Subclasses add widgets through insertPrefix() and addSuffix() and
 * change colours by overriding borderColor() and textColor(). The phone field is such a subclass
 * and joins the picker's dial code to the typed digits.
 */
#include "app/ui/components/form/common_text_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/form/country_code_picker.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

CommonTextField::CommonTextField(Options options, QWidget* parent)
    : CommonTextField(std::move(options), Look{}, parent) {}

CommonTextField::CommonTextField(Options options, Look look, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), floating_(new QLabel(this)), edit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("commonTextField"));
  setFixedHeight(look.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  floating_->setText(options_.label);
  TextStyle labelStyle = AppTextStyles::style10400Sans();
  labelStyle.size = look.labelSize;
  TextStyle textStyle = AppTextStyles::style12400Sans();
  textStyle.size = look.textSize;
  floating_->setFont(labelStyle.font());
  edit_->setFont(textStyle.font());
  edit_->setFrame(false);
  edit_->setMaxLength(options_.maxLength);
  edit_->setInputMethodHints(options_.hints);
  edit_->setAccessibleName(options_.label);
  if (options_.validator) {
    // The line edit becomes the owner, so a validator created without a parent is deleted together
    // with the field.
    options_.validator->setParent(edit_);
    edit_->setValidator(options_.validator);
  }
  edit_->installEventFilter(this);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(floating_);
  column->addWidget(edit_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(10, 4, 10, 4);
  row->setSpacing(6);
  row->addLayout(column, 1);
  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The look is updated first, so listeners to textChanged find the label already in its new
    // place.
    applyLook();
    emit textChanged(t);
  });
  // Inside this constructor the virtual colour methods resolve to this class's own versions. A
  // subclass that overrides them has to call applyLook() again from its constructor.
  applyLook();
  followTheme(this, [this] { applyLook(); });
}

QString CommonTextField::text() const { return edit_->text(); }
void CommonTextField::setText(const QString& text) { edit_->setText(text); }
bool CommonTextField::labelFloats() const { return edit_->hasFocus() || !edit_->text().isEmpty(); }

// The cast relies on the constructor having installed a QHBoxLayout; index 0 lies in front of the
// column that holds label and text.
void CommonTextField::insertPrefix(QWidget* prefix) { static_cast<QHBoxLayout*>(layout())->insertWidget(0, prefix); }

void CommonTextField::addSuffix(QWidget* suffix) {
  static_cast<QHBoxLayout*>(layout())->addWidget(suffix, 0, Qt::AlignVCenter);
}

QColor CommonTextField::borderColor() const { return currentTheme().formBorder; }
QColor CommonTextField::textColor() const { return currentTheme().textColor; }

bool CommonTextField::eventFilter(QObject* watched, QEvent* event) {
  // The event is watched and then passed on, so the line edit still does its own focus handling.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) applyLook();
  return QFrame::eventFilter(watched, event);
}

void CommonTextField::mousePressEvent(QMouseEvent* event) {
  // Once the text has focus, a press on the frame goes to the base class and leaves the cursor
  // where it is.
  if (event->button() == Qt::LeftButton && edit_->isEnabled() && !edit_->hasFocus()) {
    edit_->setFocus(Qt::MouseFocusReason);
    // Puts the cursor after the last character without selecting anything, so typing continues the
    // text.
    edit_->end(false);
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void CommonTextField::applyLook() {
  const AppTheme& t = appTheme();
  const bool floats = labelFloats();
  // Empty and unfocused, the label stands where the text will be; otherwise it sits on top.
  floating_->setVisible(floats);
  edit_->setPlaceholderText(floats ? QString() : options_.label);
  setStyleSheet(QStringLiteral("#commonTextField { background: %1; border: 1px solid %2; border-radius: 4px; }"
                               "#commonTextField QLabel { color: %3; background: transparent; border: none; }"
                               "#commonTextField QLineEdit { background: transparent; border: none; color: %4; }")
                    .arg(t.formFill.name(QColor::HexArgb), borderColor().name(QColor::HexArgb),
                         t.formLabel.name(QColor::HexArgb), textColor().name(QColor::HexArgb)));
  QPalette p = edit_->palette();
  // The placeholder stands in for the label, so it takes the same colour as the floating one.
  p.setColor(QPalette::PlaceholderText, t.formLabel);
  edit_->setPalette(p);
}

// The pattern accepts zero digits as well, so the field can be emptied again. The validator has no
// parent here because the base constructor gives it one.
CommonPhoneField::CommonPhoneField(QWidget* parent)
    : CommonTextField(
          Options{QStringLiteral("Phone Number"),
                  new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), nullptr), 10,
                  Qt::ImhDigitsOnly},
          parent),
      picker_(new CountryCodePicker(this)) {
  // Possible just now, as the base constructor has already built the row layout.
  insertPrefix(picker_);
}

QString CommonPhoneField::fullNumber() const {
  const QString number = digits().trimmed();
  // A dial code alone is not a number, so nothing typed gives an empty string; "12345" with "+1"
  // chosen gives "+1 12345".
  if (number.isEmpty()) return {};
  return picker_->dialCode() + QLatin1Char(' ') + number;
}
