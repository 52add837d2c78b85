// The rounded form field of the account screens and most dialogs: one line of text in a pill-shaped
// outline, the hint inside, optional views at its start and end, and under it the message of its
// validator once the enclosing form has been validated. AppForm collects the fields by name.
#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/utils/app_texts_styles.h"

class QLabel;
class QLineEdit;
class AppForm;

enum class TextInputType { text, emailAddress, visiblePassword, number, name };
// The keyboard's action key: "next" moves to the next field, "done" submits.
enum class TextInputAction { next, done };

using FieldValidator = std::function<std::optional<QString>(const std::optional<QString>&)>;

struct AppTextFieldOptions {
  QString name{};  // key of the field in its form (required)
  QString hintText{};
  TextInputType keyboardType = TextInputType::text;
  TextInputAction inputAction = TextInputAction::done;
  QWidget* prefixIcon = nullptr;  // the field takes them
  QWidget* suffixIcon = nullptr;
  FieldValidator validator{};
  bool readOnly = false;
  std::optional<TextStyle> hintStyle{};  // none: "Poppins" 18 in the theme's fieldHint
  bool obscureText = false;
  qreal cornerRadius = 100;
  std::function<void(const QString&)> onChanged{};
  std::function<void(const QString&)> onSubmitted{};
  std::function<void()> onTap{};
  QStringList autofillHints{};
  std::optional<int> maxErrorLines{};  // none: the message wraps as it needs
};

class AppTextField : public QWidget {
  Q_OBJECT
 public:
  using Options = AppTextFieldOptions;

  explicit AppTextField(Options options, QWidget* parent = nullptr);

  QString name() const { return options_.name; }
  QString text() const;
  void setText(const QString& text);
  void setObscureText(bool obscure);
  bool obscureText() const;

  // Runs the validator on the current text and shows its message (or clears it). True when valid.
  bool validate();
  // True while a field runs its validator on its own, as the user types, to take back a message
  // the text no longer earns: a validator that does more than judge (clears the field, tells the
  // user) leaves that for a check the user asked for.
  static bool checkingAsTyped();
  // The message shown under the field ("" when none).
  QString errorText() const { return error_; }
  void setErrorText(const QString& message);

  QLineEdit* lineEdit() const { return edit_; }
  QLabel* errorLabel() const { return errorLabel_; }
  // The colour the outline is drawn in now.
  QColor borderColor() const;
  // The rectangle of the outlined box (the error line lies under it).
  QRect boxRect() const;
  const Options& options() const { return options_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTheme();

  Options options_;
  QWidget* box_;
  QLineEdit* edit_;
  QLabel* errorLabel_;
  QString error_;
};

// A form of named fields, validated on demand (when it is submitted, not while typing). Its value
// map keeps the last saved text of every field, also of a field that has left the form.
class AppForm : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void add(AppTextField* field);
  // Validates every field that is still there and shows their messages; true when all pass.
  bool validate();
  // Copies the text of every field that is still there into the value map.
  void save();
  std::optional<QString> value(const QString& name) const;
  AppTextField* field(const QString& name) const;

 private:
  QList<QPointer<AppTextField>> fields_;
  QMap<QString, QString> values_;
};
