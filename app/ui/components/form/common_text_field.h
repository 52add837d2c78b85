// The compact form fields of the lead form: a one-line text field whose label sits in the field
// while it is empty and moves to the top edge once it is focused or filled, and the phone field,
// the same with a dial-code picker in front of the number.
#pragma once

#include <QFrame>
#include <QString>

class QColor;
class QLabel;
class QLineEdit;
class QValidator;
class CountryCodePicker;

class CommonTextField : public QFrame {
  Q_OBJECT
 public:
  struct Options {
    QString label{};
    QValidator* validator = nullptr;  // the characters the field accepts (the field takes it)
    int maxLength = 32767;
    Qt::InputMethodHints hints = Qt::ImhNone;
  };
  explicit CommonTextField(Options options, QWidget* parent = nullptr);

  // The look of a field of this kind: its height and the styles of its floating label and text.
  struct Look {
    int height = 48;
    int labelSize = 10;  // the label on the top edge
    int textSize = 12;
  };
  CommonTextField(Options options, Look look, QWidget* parent = nullptr);

  QLineEdit* edit() const { return edit_; }
  QString text() const;
  void setText(const QString& text);
  QString label() const { return options_.label; }
  // True while the label sits on the top edge (focused or filled).
  bool labelFloats() const;

  QSize sizeHint() const override { return {160, height()}; }

 signals:
  void textChanged(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A press anywhere in the box (the floated label, the padding, the tick) focuses the text.
  void mousePressEvent(QMouseEvent* event) override;
  // Space in front of the text (the phone field's picker) and after it.
  void insertPrefix(QWidget* prefix);
  void addSuffix(QWidget* suffix);
  // The colours of the border and the text now.
  virtual QColor borderColor() const;
  virtual QColor textColor() const;
  void applyLook();

  Options options_;
  QLabel* floating_;
  QLineEdit* edit_;
};

class CommonPhoneField : public CommonTextField {
  Q_OBJECT
 public:
  explicit CommonPhoneField(QWidget* parent = nullptr);

  CountryCodePicker* picker() const { return picker_; }
  // The number as typed (digits only, at most 10).
  QString digits() const { return text(); }
  // The chosen dial code with the number: "+44 7911123456"; "" while no digit is typed.
  QString fullNumber() const;

 private:
  CountryCodePicker* picker_;
};
