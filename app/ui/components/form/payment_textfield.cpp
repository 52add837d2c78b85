/*
 * Adds a validity state to the common text field: the state picks the border colour and a small
 * tick behind the text. The constructor and setState() both store the state and call showTick(),
 * which repaints the frame and replaces the tick.
 */
#include "app/ui/components/form/payment_textfield.h"

#include <QLineEdit>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"

PaymentTextField::PaymentTextField(Options options, QWidget* parent)
    : CommonTextField(CommonTextField::Options{options.label, options.validator, options.maxLength, options.hints},
                      Look{54, 13, 13}, parent),
      state_(options.state) {
  setObjectName(QStringLiteral("commonTextField"));
  // Runs applyLook() again, because the base constructor could not yet reach this class's colour
  // overrides.
  showTick();
}

void PaymentTextField::setState(int state) {
  state_ = state;
  showTick();
}

QColor PaymentTextField::borderColor() const {
  const AppTheme& t = appTheme();
  switch (state_) {
    case 0:
      return t.formBorder;
    case 1:
      return t.formValid;
    case 2:
      return t.formInvalid;
    // Values other than 0, 1 and 2 share this case, and tickAsset() groups them the same way.
    default:
      return t.formRequired;
  }
}

QColor PaymentTextField::textColor() const { return appTheme().formText; }

QString PaymentTextField::tickAsset() const {
  switch (state_) {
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

void PaymentTextField::showTick() {
  applyLook();
  delete tick_;
  // Cleared at once, because state 0 returns below without a new tick and the next call deletes
  // tick_ again.
  tick_ = nullptr;
  const QString asset = tickAsset();
  if (asset.isEmpty()) return;
  tick_ = new AppSvgWidget(asset, AppSvgWidget::Options{12, 12, std::nullopt, BoxFit::contain, true}, this);
  tick_->setFixedSize(12, 12);
  addSuffix(tick_);
}
