/*
 * Fills a panel with a header, a two-entry menu and two lists of spaces, and keeps those lists in
 * step with the space controller. The constructor sets up the services first, lays out the
 * widgets, then listens to the controller's response and its failure flag. Both of these, and the
 * panel being shown, lead to rebuild(), which throws away the old lists and makes new ones through
 * section() and getSpaceWidget(). Each rebuild ends in applyTheme(), because labels made afresh do
 * not have the theme's colours yet.
 */
#include "app/modules/responsive_nav_bar/widgets/hover_space.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/space/create_or_update/controllers/create_update_dialog_controller.h"
#include "app/modules/space/create_or_update/views/create_update_dialog.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/repository/space_repository_impl.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_menu_widget.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

using reactive::Deps;

namespace {
// One tappable row: icon and one line of text.
class SpaceEntry : public QWidget {
 public:
  SpaceEntry(const QString& icon, const QString& text, std::function<void()> onTap, QWidget* parent = nullptr)
      : QWidget(parent), onTap_(std::move(onTap)) {
    // applyTheme() recognises an entry's label by this name on its parent, so the two strings must
    // stay the same.
    setObjectName(QStringLiteral("spaceEntry"));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    icon_ = new AppSvgWidget(icon, AppSvgWidget::Options{.height = 16, .width = 16}, this);
    label_ = new QLabel(text, this);
    label_->setFont(AppTextStyles::style12400Sans().font());
    row->addWidget(icon_);
    row->addWidget(label_, 1);
    // Keeps the full text, since the label itself may hold a shortened one; resizeEvent() reads it
    // back from here.
    setAccessibleName(text);
  }
  QLabel* label() const { return label_; }
  AppSvgWidget* icon() const { return icon_; }

 protected:
  // The tap counts on release and only inside the row, so dragging off before letting go cancels
  // it. An empty onTap_ makes the row do nothing.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
  }
  // Shortens from the full text every time, so a row that grows wider gets its lost letters back.
  // Qt runs the row's layout before this handler, which means the label already has its new width.
  void resizeEvent(QResizeEvent*) override {
    label_->setText(label_->fontMetrics().elidedText(accessibleName(), Qt::ElideRight, label_->width()));
  }

 private:
  std::function<void()> onTap_;
  AppSvgWidget* icon_;
  QLabel* label_;
};
}  // namespace

HoverSpace::HoverSpace(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("hoverSpace"));
  // The repository has to come first, because the controller on the next line is constructed with
  // it. The checks keep instances that are already registered.
  if (!Deps::isRegistered<SpaceRepositoryImpl>()) Deps::put(new SpaceRepositoryImpl);
  if (!Deps::isRegistered<SpaceController>()) Deps::put(new SpaceController(Deps::find<SpaceRepositoryImpl>()));
  if (!Deps::isRegistered<CreateUpdateDialogController>())
    Deps::lazyPut<CreateUpdateDialogController>([] { return new CreateUpdateDialogController; });
  spaceController_ = Deps::find<SpaceController>();

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("hoverSpaceBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  title_ = new QLabel(QStringLiteral("Space"), body);
  title_->setFont(AppTextStyles::style16600Sans().font());
  close_ = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), body);
  close_->setObjectName(QStringLiteral("hoverSpaceClose"));
  close_->setToolTip(QStringLiteral("Close"));
  close_->setAccessibleName(close_->toolTip());
  close_->setIconPixelSize(QSize(18, 18));
  close_->setCursor(Qt::PointingHandCursor);
  // The shell is looked up at the click, not stored; without one the click does nothing.
  connect(close_, &QAbstractButton::clicked, this, [] {
    if (auto* shell = Deps::tryFind<ResponsiveNavBarController>()) shell->hideOverlay(true);
  });
  auto* header = new QHBoxLayout;
  header->addWidget(title_, 1);
  header->addWidget(close_);
  column->addLayout(header);

  auto* templates = new SpaceEntry(QStringLiteral("assets/svg/template.svg"), QStringLiteral("Templates"), [] {
    auto* shell = Deps::tryFind<ResponsiveNavBarController>();
    if (!shell) return;
    // The index is asked of the shell by route, so this entry does not depend on the order of the
    // drawer.
    shell->changePageForDesktop(shell->desktopIndexOfRoute(AppRoutes::space), AppRoutes::space);
  });
  auto* create = new SpaceEntry(QStringLiteral("assets/svg/add_icon.svg"), QStringLiteral("Create New Space"), [this] {
    // The dialog's callback can run after the controller is gone; the guarded pointer then turns
    // the submit into a no-op.
    QPointer<SpaceController> spaces(spaceController_);
    CreateUpdateDialog::open({.onSubmit =
                                  [spaces](const QString& t, const QString& d, const QString& i) {
                                    if (spaces) reactive::spawn(spaces->createSpace(t, d, i), "createSpace");
                                  }},
                             this);
  });
  column->addWidget(new CommonMenuWidget({templates, create}, std::nullopt, body));

  // This host holds nothing but the sections, so rebuild() can empty its layout without touching
  // the header or the menu.
  sectionsHost_ = new QWidget(body);
  sections_ = new QVBoxLayout(sectionsHost_);
  sections_->setContentsMargins(0, 0, 0, 0);
  sections_->setSpacing(12);
  column->addWidget(sectionsHost_);
  column->addStretch(1);
  scroll->setWidget(body);
  scroll->viewport()->setAutoFillBackground(false);
  // Must follow setWidget(), which turns the background fill on for the widget it is given.
  body->setAutoFillBackground(false);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  // Both listeners ignore the value they receive, as rebuild() reads the list and the flag from
  // the controller itself.
  spaceController_->spacesResponse.listen(this, [this](const GetSpacesResponse&) { rebuild(); });
  spaceController_->loadFailed.listen(this, [this](bool) { rebuild(); });
  // A controller that was registered earlier may already hold a list, so the sections are built
  // without waiting for a change.
  rebuild();
  applyTheme();
  followTheme(this, [this] { applyTheme(); });
}

QAbstractButton* HoverSpace::closeButton() const { return close_; }

// A missing title gives an empty string. A title of 20 characters stays whole; one of 21 becomes
// its first 20 and three dots, 23 in all.
QString HoverSpace::displayTitle(const std::optional<QString>& title) {
  const QString t = title.value_or(QString());
  return t.size() > 20 ? t.left(20) + QStringLiteral("...") : t;
}

// Returns a new widget without a parent at each call, so the caller has to place or delete it. The
// entries keep the order of the controller's list.
QWidget* HoverSpace::getSpaceWidget(bool shared) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  bool any = false;
  for (const Space& space : spaceController_->spacesResponse().data) {
    // Exactly "1" counts as shared. A missing flag or another value puts the space under private,
    // so each space lands in just one section.
    const bool isShared = space.isPublic && *space.isPublic == QLatin1String("1");
    if (isShared != shared) continue;
    any = true;
    // The space is captured by copy, so the entry can still open it after the controller's list
    // has been replaced.
    column->addWidget(new SpaceEntry(QStringLiteral("assets/svg/space_icon.svg"), displayTitle(space.title), [space] {
      if (auto* root = reactive::Navigator::root()) root->push(AppRoutes::spaceDetail, QVariant::fromValue(space));
    }));
  }
  if (!any) {
    auto* none = new QLabel(QStringLiteral("No space found."));
    none->setObjectName(QStringLiteral("noSpaceFound"));
    none->setAlignment(Qt::AlignCenter);
    none->setFont(AppTextStyles::style12400Sans().font());
    column->addSpacing(20);
    column->addWidget(none);
    column->addSpacing(20);
  }
  return box;
}

QWidget* HoverSpace::section(const QString& heading, bool shared) {
  auto* title = new QLabel(heading);
  title->setFont(AppTextStyles::style16600Sans().font());
  auto* card = new CommonMenuWidget({title, getSpaceWidget(shared)}, std::nullopt);
  card->setObjectName(shared ? QStringLiteral("sharedSpaces") : QStringLiteral("privateSpaces"));
  return card;
}

void HoverSpace::rebuild() {
  // takeAt() hands over only the layout item; the widget in it belongs to the host and needs its
  // own delete, or the old section would stay on screen.
  while (QLayoutItem* item = sections_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (spaceController_->loadFailed()) {
    // A failed fetch is not "No space found.": it says so and offers to load again.
    QPointer<SpaceController> c(spaceController_);
    auto* failure = new LoadFailedView(
        [c] {
          if (c) reactive::spawn(c->fetchSpaces(), "SpaceController.fetchSpaces");
        },
        LoadFailedView::Look::list);
    failure->setMinimumHeight(140);
    sections_->addWidget(failure);
  } else {
    sections_->addWidget(section(QStringLiteral("Shared"), true));
    sections_->addWidget(section(QStringLiteral("Private"), false));
  }
  applyTheme();
}

// Builds from what the controller holds at this moment; no new fetch is started here.
void HoverSpace::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  rebuild();
}

void HoverSpace::applyTheme() {
  const AppTheme& t = currentTheme();
  // Entries use the full text colour on a dark theme and the muted icon colour on a light one.
  const QColor entry = t.dark ? t.textColor : t.mutedIcon;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, t.textColor);
  title_->setPalette(p);
  close_->setIconColor(t.textColor);
  for (auto* e : findChildren<QLabel*>()) {
    if (e == title_) continue;
    QPalette lp = e->palette();
    // The search goes through all levels, so headings and other labels turn up too. Only labels
    // directly inside an entry, and the empty-list notice, get the entry colour.
    const bool isEntry = e->parentWidget() && e->parentWidget()->objectName() == QLatin1String("spaceEntry");
    lp.setColor(QPalette::WindowText,
                isEntry || e->objectName() == QLatin1String("noSpaceFound") ? entry : t.textColor);
    e->setPalette(lp);
  }
}
