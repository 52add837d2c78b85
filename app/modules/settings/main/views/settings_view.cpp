/*
 * Shows the settings as a phone page or as a two-column dialog and turns the controller's signals
 * into pages and dialog closing. The whole body is thrown away and built again when the category,
 * a row list, the theme or the phone/desktop choice changes, so no widget inside it may be kept
 * across a rebuild. Taps run the callbacks stored in the row models or set controller state, and
 * the changed state comes back as a queued rebuild. The static entry point creates the controller
 * and ties its lifetime to the page or dialog. Widgets hold plain pointers to the controller,
 * which therefore has to outlive them while they can still be used.
 */
#include "app/modules/settings/main/views/settings_view.h"

#include "app/data/config/env_config.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/settings/main/controllers/settings_controller.h"
#include "app/modules/settings/profile/about_screen/about_screen.h"
#include "app/modules/settings/profile/contact_screen/contact_screen.h"
#include "app/modules/settings/profile/privacy/privacy_screen.h"
#include "app/modules/settings/profile/terms/terms_screen.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/app_switch.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/log_viewer/log_viewer_view.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
constexpr int kCategoryColumnWidth = 180;

// Copies the widget's own palette and changes only WindowText, the role a QLabel draws its text
// with.
QPalette textPalette(const QWidget* w, const QColor& c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  return p;
}

// A row's tap area: the whole row, with the pointing cursor when it does something.
class SettingsRow : public QWidget {
 public:
  // An empty callback is allowed and gives a row that keeps the normal cursor and ignores clicks.
  SettingsRow(std::function<void()> onTap, QWidget* parent = nullptr) : QWidget(parent), onTap_(std::move(onTap)) {
    setMinimumHeight(36);
    if (onTap_) setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("settingsRow"));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts on release, and only inside the row, so dragging off before letting go cancels the tap.
    // Nothing follows the call in this handler, as the callback may close the dialog that holds
    // this row.
    if (onTap_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onTap_();
  }

 private:
  std::function<void()> onTap_;
};

// The in-app log viewer in its dark colours, with a way back.
QWidget* logViewerPage() {
  // Created without a parent: whoever receives the page takes it over, here pushPage.
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("logViewerPage"));
  const AppTheme& t = appTheme();
  page->setAutoFillBackground(true);
  // %1 is the page background, %2 the background of the input controls and %3 the text colour of
  // both. The rules name object ids, so renaming the page object would drop its colours.
  page->setStyleSheet(QStringLiteral("#logViewerPage, #logViewer { background: %1; color: %3; }"
                                     "#logViewer QPlainTextEdit, #logViewer QLineEdit, #logViewer QComboBox,"
                                     " #logViewer QPushButton { background: %2; color: %3; }")
                          .arg(t.logBackground.name(), t.logCard.name(), t.logText.name()));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  CustomAppBar::Options bar;
  bar.title = QStringLiteral("Logs");
  bar.onBack = [] {
    if (auto* root = reactive::Navigator::root()) root->back();
  };
  column->addWidget(new CustomAppBar(bar, page));
  column->addWidget(new LogViewerView(page), 1);
  return page;
}
}  // namespace

// Wires the controller to this view, then builds the first body. Page requests and leaving are
// handled at once, while state changes are queued.
SettingsView::SettingsView(SettingsController* controller, QWidget* parent)
    : QWidget(parent),
      controller_(controller ? controller : reactive::Deps::find<SettingsController>()),
      root_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("settingsView"));
  root_->setContentsMargins(0, 0, 0, 0);
  connect(controller_, &SettingsController::logViewerRequested, this,
          [this] { pushPage(logViewerPage(), QStringLiteral("/log-viewer")); });
  // The controller only names the screen; the widget is created here, which keeps page classes out
  // of the controller.
  connect(controller_, &SettingsController::screenRequested, this, [this](SettingsController::Screen screen) {
    switch (screen) {
      case SettingsController::Screen::about:
        return pushPage(new AboutScreen, QStringLiteral("/about"));
      case SettingsController::Screen::terms:
        return pushPage(new TermsScreen, QStringLiteral("/terms"));
      case SettingsController::Screen::privacy:
        return pushPage(new PrivacyScreen, QStringLiteral("/privacy"));
      case SettingsController::Screen::contact:
        return pushPage(new ContactScreen, QStringLiteral("/contact"));
    }
  });
  connect(controller_, &SettingsController::leaving, this, [this] { AppDialogs::closeDialog(this); });
  // Queued because a change often starts inside a row: tapping a category sets selectedCategory
  // from that row's own mouse handler, and the rebuild replaces the row. darkMode is not in this
  // list, as the switch is given that value directly and the colours follow the theme callback
  // below.
  for (auto* n : {controller_->selectedCategory.notifier(), controller_->generalSettings.notifier(),
                  controller_->rewardsSettings.notifier(), controller_->accountSettings.notifier(),
                  controller_->quickLinksSettings.notifier()})
    connect(
        n, &reactive::RxNotifier::changed, this, [this] { rebuild(); }, Qt::QueuedConnection);
  followTheme(this, [this] { rebuild(); });
  // Has to be set before rebuild, which picks the layout from it.
  phone_ = appWindowWidth() < 600;
  rebuild();
}

// Both forms get a fresh, registered controller and differ in how it ends. The page removes it
// when the view is destroyed, the dialog through a queued call after it has finished.
void SettingsView::openAsDialog() {
  QWidget* window = overlayHostWindow();
  auto* controller = reactive::Deps::put(new SettingsController);
  if (appWindowWidth() < 600) {
    if (auto* root = reactive::Navigator::root()) {
      auto* view = new SettingsView(controller);
      root->pushPage(QStringLiteral("/settings-main"), view);
      // The controller is removed only with the view, since the widgets in the page keep using it
      // until then.
      connect(view, &QObject::destroyed, [] { reactive::Deps::remove<SettingsController>(); });
    }
    return;
  }
  auto* view = new SettingsView(controller);
  // Takes 60% of the window's width and 80% of its height, cut to whole pixels: a 1000 by 800
  // window gives a view of 600 by 640.
  if (window) view->setFixedSize(int(window->width() * 0.6), int(window->height() * 0.8));
  AppDialogs::Frame frame;
  frame.barrierDismissible = false;
  frame.radius = 16;
  // The dialog is one surface: the frame and the row list share the theme's surface colour
  // (the view keeps the frame's colour with the theme, see _buildDesktopContent).
  frame.backgroundColor = currentTheme().surface;
  auto* dialog = AppDialogs::openDialog(view, frame, window);
  // The dialog closes from inside one of the controller's own row taps: the controller goes once that
  // tap has returned, never under it.
  if (dialog)
    connect(dialog, &widgets::ModalOverlay::finished, controller, [controller] {
      // Runs with the controller as context, so the call is dropped if the controller is deleted
      // before its turn comes.
      QMetaObject::invokeMethod(
          controller,
          [controller] {
            // Settings may have been opened again before this queued call runs, which registers
            // another controller. The comparison makes sure only this dialog's own one is removed,
            // and isRegistered comes first so that find is not asked for a missing entry.
            if (reactive::Deps::isRegistered<SettingsController>() &&
                reactive::Deps::find<SettingsController>() == controller)
              reactive::Deps::remove<SettingsController>();
          },
          Qt::QueuedConnection);
    });
}

// Takes over the page in either case: the navigator receives it, or it is deleted here when there
// is no root navigator. Callers must not use the pointer afterwards.
void SettingsView::pushPage(QWidget* page, const QString& name) {
  if (auto* root = reactive::Navigator::root())
    root->pushPage(name, page);
  else
    delete page;
}

void SettingsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measures the window and not this view, whose width in the dialog is only a part of it. In a
  // 900 px window the view is 540 px wide and must still use the desktop layout.
  const bool phone = appWindowWidth() < 600;
  // Rebuilds only when the 600 px limit is crossed: going from 700 to 650 changes nothing, going
  // from 610 to 590 switches to the phone layout.
  if (phone != phone_) {
    phone_ = phone;
    rebuild();
  }
}

// Replaces the body as a whole, so states such as the scroll position start afresh.
void SettingsView::rebuild() {
  // Deleted later and not at once, because code of the old widgets may still be running further up
  // the call stack.
  if (body_) body_->deleteLater();
  body_ = new QWidget(this);
  // The old bar goes with the old body. Only the phone layout sets this again, so appBar() is null
  // in the desktop form.
  appBar_ = nullptr;
  root_->addWidget(body_);
  if (phone_)
    _buildPhone();
  else
    _buildDesktopContent();
  built_ = true;
}

// Lays out the optional icon, the title and the trailing widget in one line. The row is returned
// without a parent; adding it to a layout gives it one.
QWidget* SettingsView::row(const SettingsListModel& model) {
  const AppTheme& t = currentTheme();
  auto* w = new SettingsRow(model.onTap);
  auto* line = new QHBoxLayout(w);
  line->setContentsMargins(8, 4, 8, 4);
  line->setSpacing(12);
  if (model.icon) {
    // The coin keeps its own colours: the theme's tint would turn it into a plain disc.
    auto* icon = new AppSvgWidget(
        *model.icon,
        {.height = 20, .width = 20, .color = t.textColor, .keepOwnColors = *model.icon == EnvConfig::coinAsset()}, w);
    // Lets clicks on the icon reach the row beneath, so the whole row reacts. The title below does
    // the same, while the switch and the button keep their own clicks.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(icon);
  }
  auto* title = new QLabel(model.title, w);
  title->setFont(model.titleStyle.value_or(AppTextStyles::style14500Sans()).font());
  title->setPalette(textPalette(title, t.textColor));
  title->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The stretch gives the title all spare width and pushes the trailing widget to the row's end.
  line->addWidget(title, 1);
  switch (model.trailing) {
    case SettingsListModel::Trailing::darkModeSwitch: {
      // The callbacks capture the controller and not the view, so they need nothing from this
      // widget tree.
      SettingsController* c = controller_;
      auto* sw = new AppSwitch(
          c->darkMode, [c](bool on) { c->setDarkMode(on); }, w);
      sw->setObjectName(QStringLiteral("darkModeSwitch"));
      sw->setAccessibleName(model.title);
      line->addWidget(sw);
      break;
    }
    case SettingsListModel::Trailing::deleteAllButton: {
      CommonButton::Options o;
      o.backgroundColor = t.destructiveButton;
      o.height = 36;
      o.width = 96;
      o.textStyle = AppTextStyles::style14500Sans().copyWith(t.onDestructiveButton);
      SettingsController* c = controller_;
      // Started without waiting for the result: the coroutine asks for confirmation and reports by
      // itself.
      o.onTap = [c] { reactive::spawn(c->deleteAllChats(), "deleteAllChats"); };
      auto* b = new CommonButton(QStringLiteral("Delete All"), o, w);
      b->setObjectName(QStringLiteral("deleteAllButton"));
      line->addWidget(b);
      break;
    }
    case SettingsListModel::Trailing::text: {
      auto* text = new QLabel(model.trailingText, w);
      text->setObjectName(QStringLiteral("settingsTrailingText"));
      text->setFont(AppTextStyles::style16400Sans().font());
      text->setPalette(textPalette(text, t.trailingText));
      line->addWidget(text);
      break;
    }
    case SettingsListModel::Trailing::none:
      break;
  }
  w->setAccessibleName(model.title);
  return w;
}

// Returns a plain column for the phone page, which scrolls as a whole, and the same column in its
// own scroll area for the desktop form, where only the rows scroll.
QWidget* SettingsView::_buildSettingsList(const QList<SettingsListModel>& rows, bool isDesktop) {
  auto* list = new QWidget;
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  for (const auto& m : rows) column->addWidget(row(m));
  // Takes up the spare height, so a short list stays at the top and its rows are not spread out.
  column->addStretch(1);
  if (!isDesktop) return list;
  auto* scroll = new QScrollArea;
  // Makes the list follow the width of the viewport, so trailing widgets stay at the right edge.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The rows lie on the dialog's own surface.
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setWidget(list);
  list->setAutoFillBackground(false);  // after setWidget, which turns it on
  return scroll;
}

QWidget* SettingsView::header(const QString& icon, const QString& title) {
  const AppTheme& t = currentTheme();
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("settingsHeader"));
  box->setAttribute(Qt::WA_StyledBackground);
  // The heading's white title on the dark theme needs a dark tint (the light grey gave 2.1:1).
  const QColor tint = t.dark ? t.dialogCancelBackground : t.menuHover;
  // The id in the selector keeps the fill and rounding on the box itself; the icon and label
  // inside are not matched.
  box->setStyleSheet(QStringLiteral("#settingsHeader { background: %1; border-radius: 8px; }").arg(tint.name()));
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(10, 8, 10, 8);
  line->addWidget(new AppSvgWidget(
      icon, {.height = 25, .width = 25, .color = t.textColor, .keepOwnColors = icon == EnvConfig::coinAsset()}, box));
  auto* label = new QLabel(title, box);
  label->setFont(AppTextStyles::style16500Sans().font());
  label->setPalette(textPalette(label, t.textColor));
  line->addWidget(label, 1);
  return box;
}

// Builds one scrolling page under an app bar with the e-mail, "General" and the rewards rows. The
// account and quick links lists are not shown in this layout.
void SettingsView::_buildPhone() {
  const AppTheme& t = currentTheme();
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  CustomAppBar::Options bar;
  bar.title = QStringLiteral("Settings");
  bar.onBack = [] {
    if (auto* root = reactive::Navigator::root()) root->back();
  };
  SettingsController* c = controller_;
  // Each title tap is passed on, and the controller does the counting. The desktop layout connects
  // no such tap.
  bar.onTitleTap = [c] { c->openLogViewer(); };
  appBar_ = new CustomAppBar(bar, body_);
  column->addWidget(appBar_);

  auto* scroll = new QScrollArea(body_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  auto* rows = new QVBoxLayout(content);
  rows->setContentsMargins(16, 16, 16, 16);
  rows->setSpacing(12);
  const auto& user = UserProvider::user();
  const QString email = user && user->email ? *user->email : QString();
  auto* who = new QHBoxLayout;
  auto* circle = new QLabel(email.isEmpty() ? QString() : email.left(1).toUpper(), content);
  circle->setObjectName(QStringLiteral("settingsInitial"));
  circle->setFixedSize(28, 28);
  circle->setAlignment(Qt::AlignCenter);
  // The radius is half of the fixed 28 px size, which makes the label a circle; change both
  // together.
  circle->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 14px;")
                            .arg(t.drawerHighlight.name(), t.onDrawerHighlight.name()));
  auto* mail = new QLabel(email, content);
  mail->setObjectName(QStringLiteral("settingsEmail"));
  mail->setPalette(textPalette(mail, t.textColor));
  who->addWidget(circle);
  who->addWidget(mail, 1);
  rows->addLayout(who);
  // The headings are picked by position, so entries 0 and 1 of categories must stay the general
  // and rewards titles used with the lists below.
  rows->addWidget(header(QStringLiteral("assets/svg/settingsIcon.svg"), controller_->categories[0]));
  rows->addWidget(_buildSettingsList(controller_->generalSettings()));
  rows->addWidget(header(QStringLiteral("assets/svg/varnel_coins.svg"), controller_->categories[1]));
  rows->addWidget(_buildSettingsList(controller_->rewardsSettings()));
  rows->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
}

// Puts the categories on the left and the title, close button and rows of the chosen category on
// the right. Choosing a category runs all of this again.
void SettingsView::_buildDesktopContent() {
  const AppTheme& t = currentTheme();
  // Recolours the nearest dialog frame above, which matters after a theme change, since the frame
  // got its colour when it was opened. On the first build in openAsDialog the view has no parent
  // yet, so the loop finds nothing and the colour given in the frame options applies.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget())
    if (auto* frame = qobject_cast<DialogFrame*>(up)) {
      frame->setBackground(t.surface);
      break;
    }
  auto* line = new QHBoxLayout(body_);
  line->setContentsMargins(16, 16, 16, 16);
  line->setSpacing(16);
  auto* categories = new QWidget(body_);
  categories->setFixedWidth(kCategoryColumnWidth);
  auto* catColumn = new QVBoxLayout(categories);
  catColumn->setContentsMargins(0, 0, 0, 0);
  catColumn->setSpacing(4);
  for (int i = 0; i < controller_->categories.size(); ++i) {
    const bool selected = controller_->selectedCategory() == i;
    SettingsController* c = controller_;
    // Stores the index only. The change then triggers the queued rebuild, which moves the
    // highlight and loads the other rows. The index is captured by value because the loop variable
    // moves on.
    auto* entry = new SettingsRow([c, i] { c->selectedCategory.set(i); }, categories);
    // Replaces the name set by the row's constructor, so that the style rule below matches.
    entry->setObjectName(QStringLiteral("settingsCategory"));
    entry->setAccessibleName(controller_->categories[i]);
    entry->setAttribute(Qt::WA_StyledBackground);
    // The chosen category is filled, its title white on the dark theme and black on the light one:
    // a dark fill on the dark theme, the drawer's light highlight on the light one.
    const QColor fill = t.dark ? t.dialogCancelBackground : t.drawerHighlight;
    entry->setStyleSheet(
        selected ? QStringLiteral("#settingsCategory { background: %1; border-radius: 8px; }").arg(fill.name())
                 : QString());
    auto* l = new QHBoxLayout(entry);
    l->setContentsMargins(10, 6, 10, 6);
    auto* label = new QLabel(controller_->categories[i], entry);
    label->setFont(AppTextStyles::style14500Sans().font());
    label->setObjectName(QStringLiteral("settingsCategoryLabel"));
    label->setPalette(textPalette(label, selected ? t.textColor : t.secondaryText));
    l->addWidget(label);
    catColumn->addWidget(entry);
  }
  catColumn->addStretch(1);
  line->addWidget(categories);

  auto* right = new QVBoxLayout;
  auto* top = new QHBoxLayout;
  const int index = controller_->selectedCategory();
  // An index outside the list gives an empty title, in step with selectedSettings, which returns
  // no rows for it.
  auto* title = new QLabel(
      index >= 0 && index < controller_->categories.size() ? controller_->categories[index] : QString(), body_);
  title->setObjectName(QStringLiteral("settingsCategoryTitle"));
  title->setFont(AppTextStyles::style16500Sans().font());
  title->setPalette(textPalette(title, t.textColor));
  top->addWidget(title, 1);
  auto* close = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), body_);
  close->setObjectName(QStringLiteral("settingsClose"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setIconColor(t.textColor);
  close->setIconPixelSize(QSize(20, 20));
  close->setCursor(Qt::PointingHandCursor);
  // Closes the surrounding dialog if there is one. Otherwise the view is taken to be a page and
  // the navigator goes back, so the button works in both cases.
  connect(close, &QAbstractButton::clicked, this, [this] {
    if (!AppDialogs::closeDialog(this))
      if (auto* root = reactive::Navigator::root()) root->back();
  });
  top->addWidget(close);
  right->addLayout(top);
  // The stretch gives the scrolling rows all the height left under the title line.
  right->addWidget(_buildSettingsList(controller_->selectedSettings(), true), 1);
  line->addLayout(right, 1);
}
