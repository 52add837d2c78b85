// The frame the password screens share: an optional empty top bar (with the back arrow when a page
// lies below), the form in a column at most 400 px wide and centred from a window width of 600 up
// (the phone layout fills the window below that), scrolling without a scroll bar when it does not
// fit, and an optional footer line under it. Also the few pieces the forms have in common.
#pragma once

#include <QLabel>
#include <QWidget>
#include <functional>

#include "app/data/config/app_themes.h"
#include "app/ui/components/app_text_form_field.h"
#include "platform/reactive/rx.h"

class CustomAppBar;
class QScrollArea;
class QVBoxLayout;

class AccountPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxFormWidth = 400;
  static constexpr int kPhoneBreakpoint = 600;

  struct Options {
    bool topBar = true;
    bool footer = true;
  };
  explicit AccountPage(Options options, QWidget* parent = nullptr);

  // The form's column: the screen adds its rows here.
  QVBoxLayout* column() const { return column_; }
  QWidget* form() const { return form_; }
  CustomAppBar* appBar() const { return appBar_; }
  QLabel* footer() const { return footer_; }

  // A title in style24700Sans.
  static QLabel* title(const QString& text, QWidget* parent);
  // A line of text with links, built by `html` now and again whenever the theme changes (link
  // colours are fixed when the text is set); `onLink` receives the link's name.
  static QLabel* linkLine(std::function<QString()> html, std::function<void(const QString&)> onLink, QWidget* parent);
  // The link markup of `text`, named `name`, in `color` (the theme's text colour when invalid).
  static QString link(const QString& name, const QString& text, const QColor& color = {});
  // A centred line of text followed by a link in the theme's `color` that runs `go` ("Don't have
  // account? Sign Up").
  static QLabel* pageLink(const QString& lead, const QString& linkText, std::function<void()> go, QWidget* parent,
                          QColor AppTheme::*color = &AppTheme::accountLink);
  // The colour of a text button ("Forgot password?").
  static QColor textButtonColor();
  // The options of the e-mail field of the account forms ("email", e-mail keyboard, AppValidator::email).
  static AppTextFieldOptions emailOptions(TextInputAction action);
  // A password field ("password", one line) whose text is hidden while `hidden` is set, with the
  // trailing eye button that flips it: an open eye while hidden, a struck-through one while shown.
  static AppTextField* passwordField(AppTextFieldOptions options, reactive::Rx<bool>& hidden, QWidget* parent);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTheme();
  void fitForm();

  CustomAppBar* appBar_ = nullptr;
  QScrollArea* scroll_;
  QWidget* form_;
  QVBoxLayout* column_;
  QLabel* footer_ = nullptr;
};
