/*
 * Builds the scrolling frame around an account form, and the ready-made labels and fields that
 * screens put in it. The constructor stacks the optional top bar, the scroll area and the optional
 * footer, then applies the theme and registers to apply it again on a change. Width is handled
 * separately: each resize runs fitForm, which chooses between a fixed column and the full page
 * width. The static helpers need no AccountPage object; pageLink is made from linkLine and link,
 * so its colour follows the theme as well.
 */
#include "app/modules/login/views/account_page.h"

#include <QResizeEvent>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"
#include "app/data/config/app_validator.h"
#include "app/data/config/env_config.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/navigator.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
constexpr int kPhoneInset = 20;
constexpr int kRowSpacing = 16;
const AppTheme& theme() { return appTheme(); }
}  // namespace

AccountPage::AccountPage(Options options, QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  if (options.topBar) {
    // Empty but for the back arrow, shown when a page lies below this one.
    // The navigator the page sits in, however deep this part of the page is.
    appBar_ = new CustomAppBar({.onBack =
                                    [this] {
                                      // The parents are walked at the moment of the click, so the
                                      // page may be placed in its navigator after construction.
                                      // The nearest Navigator wins, and without one the arrow does
                                      // nothing.
                                      for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
                                        if (auto* nav = qobject_cast<reactive::Navigator*>(w)) {
                                          nav->back();
                                          return;
                                        }
                                      }
                                    }},
                               this);
    outer->addWidget(appBar_);
  }
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the inner widget follow the scroll area's width; the stretches below need that spare
  // width to centre the form.
  scroll_->setWidgetResizable(true);
  auto* viewport = new QWidget;
  auto* centre = new QHBoxLayout(viewport);
  centre->setContentsMargins(0, 0, 0, 0);
  form_ = new QWidget(viewport);
  form_->setObjectName(QStringLiteral("accountForm"));
  column_ = new QVBoxLayout(form_);
  column_->setSpacing(kRowSpacing);
  // The two equal stretches share what the form leaves free: on a page 1000 px wide the 400 px
  // form gets 300 px on each side.
  centre->addStretch(1);
  centre->addWidget(form_, 0, Qt::AlignTop);
  centre->addStretch(1);
  scroll_->setWidget(viewport);
  // The stretch factor gives all spare height to the scroll area, which keeps the footer at the
  // bottom edge.
  outer->addWidget(scroll_, 1);

  if (options.footer) {
    const QString site = QStringLiteral("https://") + EnvConfig::extension().toLower();
    // The text callback runs again on theme changes, long after this constructor has returned, so
    // it holds its own copy of the site.
    footer_ = linkLine(
        [site] {
          return link(site + QStringLiteral("/terms"), QStringLiteral("Terms of Use ")) +
                 link(site + QStringLiteral("/privacy"), QStringLiteral("| Privacy Policy"));
        },
        [](const QString& url) { openLink(QUrl(url)); }, this);
    footer_->setObjectName(QStringLiteral("accountFooter"));
    footer_->setAlignment(Qt::AlignCenter);
    footer_->setContentsMargins(0, 8, 0, 16);
    outer->addWidget(footer_);
  }
  // Has to come after setWidget, because applyTheme dereferences the scroll area's inner widget.
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QLabel* AccountPage::title(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("accountTitle"));
  label->setFont(AppTextStyles::style24700Sans().font());
  label->setWordWrap(true);
  return label;
}

// Escaping comes before the space replacement; the other way round the "&" of "&nbsp;" would
// itself be escaped and show up as text. The hard spaces keep the link on one line and preserve a
// leading space: " Sign Up" becomes "&nbsp;Sign&nbsp;Up".
QString AccountPage::link(const QString& name, const QString& text, const QColor& color) {
  const QColor c = color.isValid() ? color : theme().textColor;
  return QStringLiteral("<a href=\"%1\" style=\"color:%2; text-decoration:none\">%3</a>")
      .arg(name.toHtmlEscaped(), c.name(), text.toHtmlEscaped().replace(QLatin1Char(' '), QLatin1String("&nbsp;")));
}

// The colour is passed as a pointer to a theme member, not as a value, so each rebuild of the line
// reads it from the theme in force. The line has a single link, so the handler ignores the name
// "go".
QLabel* AccountPage::pageLink(const QString& lead, const QString& linkText, std::function<void()> go, QWidget* parent,
                              QColor AppTheme::*color) {
  QLabel* label =
      linkLine([lead, linkText,
                color] { return lead.toHtmlEscaped() + link(QStringLiteral("go"), linkText, appTheme().*color); },
               [go = std::move(go)](const QString&) { go(); }, parent);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QColor AccountPage::textButtonColor() { return theme().textButtonForeground; }

// Both callbacks are kept for the label's lifetime and must own, or outlive the label with,
// whatever they use. `html` is called at once and may not be empty, while an empty `onLink` just
// makes clicks do nothing.
QLabel* AccountPage::linkLine(std::function<QString()> html, std::function<void(const QString&)> onLink,
                              QWidget* parent) {
  auto* label = new QLabel(html(), parent);
  followTheme(label, [label, html] { label->setText(html()); });
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setFont(AppTextStyles::style14400Sans().font());
  label->setWordWrap(true);
  QObject::connect(label, &QLabel::linkActivated, label, [onLink = std::move(onLink)](const QString& name) {
    if (onLink) onLink(name);
  });
  return label;
}

// Only what the account forms share is set; callbacks and autofill hints are left for the screen
// to add to the returned options.
AppTextFieldOptions AccountPage::emailOptions(TextInputAction action) {
  return {.name = QStringLiteral("email"),
          .hintText = QStringLiteral("Enter Your Email Id"),
          .keyboardType = TextInputType::emailAddress,
          .inputAction = action,
          .validator = &AppValidator::email};
}

// Overwrites the name, hint, keyboard type and suffix icon of the given options; validator,
// callbacks and autofill hints pass through. `hidden` is captured by reference, so it must outlive
// the field.
AppTextField* AccountPage::passwordField(AppTextFieldOptions options, reactive::Rx<bool>& hidden, QWidget* parent) {
  auto* eye = new widgets::SvgIconButton(QString());
  eye->setObjectName(QStringLiteral("passwordVisibility"));
  eye->setIconPixelSize(QSize(20, 20));
  eye->setFixedButtonSize(QSize(28, 28));
  eye->setIconColor(appTheme().passwordToggle);
  eye->setCursor(Qt::PointingHandCursor);
  options.name = QStringLiteral("password");
  options.hintText = QStringLiteral("Password");
  options.keyboardType = TextInputType::visiblePassword;
  options.suffixIcon = eye;
  auto* field = new AppTextField(std::move(options), parent);
  // The click changes only the value. The field and the icon follow through the listener below, so
  // they stay in step when other code sets it too.
  QObject::connect(eye, &QAbstractButton::clicked, field, [&hidden] { hidden.set(!hidden()); });
  auto show = [field, eye](bool isHidden) {
    field->setObscureText(isHidden);
    eye->setIconPath(QStringLiteral(":/assets/svg/") + (isHidden ? "eye.svg" : "eye_off.svg"));
    eye->setToolTip(isHidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    eye->setAccessibleName(eye->toolTip());
  };
  // Sets the starting look from the value held now; the listener takes care of later changes.
  show(hidden());
  hidden.listen(field, show);
  return field;
}

// Qt also sends a resize event before a widget is first shown, so the constructor needs no call of
// fitForm.
void AccountPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  fitForm();
}

// Measures this page, not the window. At 600 px the form is 400 px wide without side margins; at
// 599 px it is 599 px wide and its rows get 559, after 20 px on each side.
void AccountPage::fitForm() {
  const int w = width();
  if (w >= kPhoneBreakpoint) {
    form_->setFixedWidth(kMaxFormWidth);
    column_->setContentsMargins(0, 24, 0, 24);
  } else {
    form_->setFixedWidth(qMax(0, w));
    column_->setContentsMargins(kPhoneInset, 16, kPhoneInset, 16);
  }
}

// Starts from the current palette so that the other colour roles are kept. The Window colour is
// painted because the constructor turned on background filling.
void AccountPage::applyTheme() {
  const AppTheme& t = theme();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.pageBackground);
  p.setColor(QPalette::WindowText, t.textColor);
  setPalette(p);
  // The page's own background has to show through the scroll area. QScrollArea::setWidget turns
  // filling on for the widget it receives, so it is turned off again here.
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->widget()->setAutoFillBackground(false);
}
