// The compact field of the withdrawal form: a floating label and a border, and at its end a tick
// that tells the state of the value. States: 0 none, 1 valid, 2 invalid, any other pending.
#pragma once

#include <QFrame>

class AppSvgWidget;
class QLabel;
class QLineEdit;
class QValidator;

class PaymentTextField : public QFrame {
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

  QLineEdit* edit() const { return edit_; }
  void setState(int state);
  int state() const { return options_.state; }
  // The colour of the border now, and the tick shown ("" when none).
  QColor borderColor() const;
  QString tickAsset() const;

  QSize sizeHint() const override { return {240, 54}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyLook();

  Options options_;
  QLabel* floating_;
  QLineEdit* edit_;
  AppSvgWidget* tick_ = nullptr;
};
