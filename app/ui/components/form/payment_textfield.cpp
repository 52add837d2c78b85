#include "app/ui/components/form/payment_textfield.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"

PaymentTextField::PaymentTextField(Options options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)), floating_(new QLabel(this)), edit_(new QLineEdit(this)) {
  setObjectName(QStringLiteral("paymentTextField"));
  setFixedHeight(54);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  floating_->setText(options_.label);
  floating_->setFont(AppTextStyles::style13400Sans().font());
  edit_->setFont(AppTextStyles::style13400Sans().font());
  edit_->setFrame(false);
  edit_->setMaxLength(options_.maxLength);
  edit_->setInputMethodHints(options_.hints);
  edit_->setAccessibleName(options_.label);
  if (options_.validator) {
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
  row->setContentsMargins(12, 4, 13, 4);
  row->setSpacing(13);
  row->addLayout(column, 1);
  connect(edit_, &QLineEdit::textChanged, this, [this] { applyLook(); });
  applyLook();
  followTheme(this, [this] { applyLook(); });
}

void PaymentTextField::setState(int state) {
  options_.state = state;
  applyLook();
}

QColor PaymentTextField::borderColor() const {
  const AppTheme& t = currentTheme();
  switch (options_.state) {
    case 0:
      return t.formBorder;
    case 1:
      return t.formValid;
    case 2:
      return t.formInvalid;
    default:
      return t.formRequired;
  }
}

QString PaymentTextField::tickAsset() const {
  switch (options_.state) {
    case 0:
      return {};
    case 1:
      return QStringLiteral("assets/svg/greenTick.svg");
    case 2:
      return QStringLiteral("assets/svg/redTick.svg");
    default:
      return QStringLiteral("assets/svg/orangeTick.svg");
  }
}

bool PaymentTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) applyLook();
  return QFrame::eventFilter(watched, event);
}

void PaymentTextField::applyLook() {
  const AppTheme& t = currentTheme();
  const bool floats = edit_->hasFocus() || !edit_->text().isEmpty();
  floating_->setVisible(floats);
  edit_->setPlaceholderText(floats ? QString() : options_.label);
  setStyleSheet(QStringLiteral("#paymentTextField { background: %1; border: 1px solid %2; border-radius: 4px; }"
                               "#paymentTextField QLabel { color: %3; background: transparent; border: none; }"
                               "#paymentTextField QLineEdit { background: transparent; border: none; color: %4; }")
                    .arg(t.formFill.name(QColor::HexArgb), borderColor().name(QColor::HexArgb),
                         t.formLabel.name(QColor::HexArgb), t.formText.name(QColor::HexArgb)));
  QPalette p = edit_->palette();
  p.setColor(QPalette::PlaceholderText, t.formLabel);
  edit_->setPalette(p);
  const QString asset = tickAsset();
  delete tick_;
  tick_ = nullptr;
  if (!asset.isEmpty()) {
    tick_ = new AppSvgWidget(asset, AppSvgWidget::Options{12, 12, std::nullopt, BoxFit::contain, true}, this);
    tick_->setFixedSize(12, 12);
    static_cast<QHBoxLayout*>(layout())->addWidget(tick_, 0, Qt::AlignVCenter);
  }
}
