// The compact field of the withdrawal form: the compact field's floating label and border, 54
// high, and at its end a tick that tells the state of the value. States: 0 none, 1 valid,
// 2 invalid, any other pending.
#pragma once

#include "app/ui/components/form/common_text_field.h"

class AppSvgWidget;

class PaymentTextField : public CommonTextField {
  Q_OBJECT
 public:
  struct Options {
    QString label{};
    Qt::InputMethodHints hints = Qt::ImhNone;  // the keyboard type
    int maxLength = 32767;                     // none by default
    QValidator* validator = nullptr;           // the input formatter (the field takes it)
    int state = 0;
  };
  explicit PaymentTextField(Options options, QWidget* parent = nullptr);

  void setState(int state);
  int state() const { return state_; }
  // The colour of the border now, and the tick shown ("" when none).
  QColor borderColor() const override;
  QString tickAsset() const;

 protected:
  QColor textColor() const override;

 private:
  void showTick();

  int state_;
  AppSvgWidget* tick_ = nullptr;
};
