/*
 * Draws the controller's reactive state as one page and sends clicks back to the controller. The
 * constructor subscribes first and then builds one of two widget trees; crossing the phone
 * breakpoint replaces the tree. Form and result widgets exist side by side in wrappers, and a
 * refresh only switches which wrappers are open. State flows one way: a click changes the
 * controller, its notifiers fire, and _refresh or _refreshProducts copies the new values into the
 * widgets. A build therefore has to end with the theme and both refreshes, since new widgets start
 * without state.
 */
#include "fenmark/app/modules/dashboard/views/dashboard_view.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ui/components/theme_follow.h"
#include "fenmark/app/fenmark_module.h"
#include "fenmark/app/modules/dashboard/bindings/dashboard_binding.h"
#include "fenmark/app/modules/dashboard/controllers/dashboard_controller.h"
#include "fenmark/app/ui/components/animated_visibility.h"
#include "fenmark/app/ui/components/app_button.h"
#include "fenmark/app/ui/components/design_text.h"
#include "fenmark/app/ui/components/image_card.h"
#include "fenmark/app/ui/components/image_preview.h"
#include "fenmark/app/ui/components/product_card.h"
#include "fenmark/app/ui/components/room_theme_card.h"
#include "fenmark/app/ui/components/room_type_card.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/screen_util.h"
#include "platform/widgets/svg_icon_button.h"

namespace fenmark {
namespace {
DesignLabel* heading(const QString& text, QWidget* parent, bool centred = true) {
  auto* l = new DesignLabel(text, 20, 600, parent);
  if (centred) l->setAlignment(Qt::AlignCenter);
  return l;
}

// A row that scrolls sideways, `height` high.
QScrollArea* sideways(QWidget* row, int height, QWidget* parent) {
  // The area keeps the row at its own size instead of stretching it, so a row wider than the page
  // can scroll. The area is taller than the row by the scroll bar's height, which keeps the bar
  // from covering the cards. An empty row still gets a width of 1.
  auto* area = new QScrollArea(parent);
  row->setFixedHeight(height);
  row->resize(std::max(row->sizeHint().width(), 1), height);
  area->setWidget(row);
  area->setWidgetResizable(false);
  area->setFrameShape(QFrame::NoFrame);
  area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  area->setFixedHeight(height + area->horizontalScrollBar()->sizeHint().height());
  area->setObjectName(QStringLiteral("designRow"));
  return area;
}

// Choosing the selected name again clears the choice: with "A" selected, a click on "A" stores an
// empty string and a click on "B" stores "B". The cards are repainted by the notifier, not here.
void toggle(reactive::Rx<QString>& value, const QString& name) { value.set(value() == name ? QString() : name); }
}  // namespace

DashboardView::DashboardView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("designDashboard"));
  setAttribute(Qt::WA_StyledBackground);
  // The route's binding registers the controller; a page built without it finds one all the same.
  if (!reactive::Deps::isRegistered<DashboardController>()) DashboardBinding::dependencies();
  controller_ = reactive::Deps::find<DashboardController>();

  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("designScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);

  screen_ = new widgets::ScreenUtil(this, QSizeF(393, 852));
  // A resize rebuilds the page only when it crosses a breakpoint: 700 to 599 px switches to the
  // phone layout, 700 to 650 keeps the existing widgets. The desktop product list has a fixed
  // height, so it has to be set again on each change, with a floor of 200.
  connect(screen_, &widgets::ScreenUtil::metricsChanged, this, [this] {
    if (!built_ || isPhoneWidth(int(screen_->screenSize().width())) != phone_) _build();
    if (productsBox_ && !phone_) productsBox_->setFixedHeight(std::max(200, int(screen_->screenSize().height())));
  });

  auto* c = controller_;
  // _refresh rereads all of the state it shows, so one slot serves all these notifiers and it
  // doesn't matter which of them fired or in what order.
  for (reactive::RxNotifier* n :
       {c->selectedRoomType.notifier(), c->selectedRoomTheme.notifier(), c->pickedImage.notifier(),
        c->isUploading.notifier(), c->isResultShown.notifier(), c->isGenerating.notifier(),
        c->generatedImageUrl.notifier(), c->spoilerController.notifier()})
    connect(n, &reactive::RxNotifier::changed, this, &DashboardView::_refresh);
  // The product cards are rebuilt rather than updated, so they have a slot of their own, run only
  // when the result or the busy flag changes.
  connect(c->designResult.notifier(), &reactive::RxNotifier::changed, this, &DashboardView::_refreshProducts);
  connect(c->isGenerating.notifier(), &reactive::RxNotifier::changed, this, &DashboardView::_refreshProducts);
  followTheme(this, [this] { _applyTheme(); });
  _build();
}

AnimatedVisibility* DashboardView::_form(QWidget* child, QWidget* parent) {
  // The wrapper opens in the controller's current mode without animating, so a rebuild while a
  // result is shown comes up in result mode at once. Being in formParts_ is what lets _refresh
  // switch it later.
  auto* v = new AnimatedVisibility(child, !controller_->isResultShown(), parent);
  formParts_.append(v);
  return v;
}

AnimatedVisibility* DashboardView::_result(QWidget* child, QWidget* parent) {
  auto* v = new AnimatedVisibility(child, controller_->isResultShown(), parent);
  resultParts_.append(v);
  return v;
}

QWidget* DashboardView::_resultHeading(QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->addWidget(heading(QStringLiteral("Redesign your Home in seconds"), box));
  auto* line = new DesignLabel(
      QStringLiteral("Upload a room, specify the room type, and select your room theme to redesign."), 14, 400, box);
  line->setAlignment(Qt::AlignCenter);
  column->addWidget(line);
  return box;
}

// With `fill` the redesign button takes the width the download button leaves, as the phone needs;
// without it, stretches on both sides centre the pair. Both layouts call this, so redesign_ and
// download_ point at the buttons of the latest build.
QWidget* DashboardView::_resultButtons(QWidget* parent, int downloadSide, bool fill) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  // A minimum width of -1 tells AppButton to expand across the row; otherwise 100 is the least
  // width.
  redesign_ = new AppButton(
      QStringLiteral("Redesign New Room"), [this] { controller_->onReDesign(); }, box, std::nullopt, std::nullopt,
      QSize(fill ? -1 : 100, 48));
  redesign_->setObjectName(QStringLiteral("designRedesignButton"));
  download_ = new widgets::SvgIconButton(packageResource(QStringLiteral("assets/images/download.svg")), box);
  download_->setObjectName(QStringLiteral("designDownloadButton"));
  download_->setToolTip(QStringLiteral("Download"));
  download_->setAccessibleName(QStringLiteral("Download"));
  download_->setFixedButtonSize(QSize(downloadSide, downloadSide));
  download_->setIconPixelSize(QSize(22, 22));
  download_->setCornerRadius(-1);
  download_->setCursor(Qt::PointingHandCursor);
  connect(download_, &QAbstractButton::clicked, this,
          [this] { reactive::spawn(controller_->downloadImage(), "fenmark downloadImage"); });
  if (!fill) row->addStretch(1);
  row->addWidget(redesign_, fill ? 1 : 0);
  row->addWidget(download_);
  if (!fill) row->addStretch(1);
  return box;
}

// Replaces the whole widget tree. The lists and the pointers that only one layout fills are reset
// first, because they refer to children of the old content, and _refresh and _refreshProducts use
// a null pointer or an empty list to skip what the current layout lacks. The remaining pointers
// are assigned in both layouts. A new widget that only one layout creates needs its pointer reset
// here too.
void DashboardView::_build() {
  built_ = true;
  phone_ = isPhoneWidth(int(screen_->screenSize().width()));
  formParts_.clear();
  resultParts_.clear();
  typeCards_.clear();
  themeCards_.clear();
  productCards_.clear();
  typeField_ = nullptr;
  productsProgress_ = nullptr;
  productsBox_ = nullptr;
  productsList_ = nullptr;
  productsColumn_ = nullptr;
  productsArea_ = nullptr;
  if (content_) content_->deleteLater();
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("designContent"));
  content->setAttribute(Qt::WA_TranslucentBackground);
  content_ = content;

  ImageCard::Actions actions;
  actions.upload = [this] { reactive::spawn(controller_->uploadImage(), "fenmark uploadImage"); };
  actions.imageLoaded = [this](bool loaded) { controller_->onImageLoaded(loaded); };
  actions.openPreview = [this](const QString& url) { _openPreview(url); };
  // The card is made here because both layouts show it; each builder only places it in its own
  // column.
  imageCard_ = new ImageCard(actions, content);

  if (phone_)
    _buildPhone(content);
  else
    _buildDesktop(content);
  // The scroll area takes ownership of the new content and deletes the content it held before.
  // This has to precede _applyTheme, which finds the scrolling rows among this page's children:
  // until now the content had no parent.
  scroll_->setWidget(content);
  _applyTheme();
  _refresh();
  _refreshProducts();
}

void DashboardView::_buildDesktop(QWidget* content) {
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(24, 24, 24, 24);
  row->setSpacing(32);
  row->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* left = new QVBoxLayout;
  left->setSpacing(16);
  left->addWidget(_form(heading(QStringLiteral("Upload a photo of your room"), content), content));
  left->addWidget(_result(_resultHeading(content), content));
  left->addWidget(imageCard_, 0, Qt::AlignHCenter);

  auto* typeBox = new QWidget(content);
  auto* typeColumn = new QVBoxLayout(typeBox);
  typeColumn->setContentsMargins(0, 0, 0, 0);
  typeColumn->setSpacing(10);
  typeColumn->addWidget(heading(QStringLiteral("Select Room Type"), typeBox));
  typeField_ = new QComboBox(typeBox);
  typeField_->setObjectName(QStringLiteral("designRoomTypeField"));
  typeField_->setMaximumWidth(400);
  typeField_->setMinimumHeight(48);
  typeField_->setPlaceholderText(QStringLiteral("Select Room Type"));
  typeField_->setAccessibleName(QStringLiteral("Select Room Type"));
  typeField_->addItems(controller_->roomTypes);
  // Index -1 means no choice, which lets the placeholder text show.
  typeField_->setCurrentIndex(-1);
  // activated fires only when the user picks an entry, so the setCurrentIndex call in _refresh
  // doesn't write back to the controller.
  connect(typeField_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) controller_->selectedRoomType.set(typeField_->itemText(index));
  });
  typeField_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* fieldRow = new QHBoxLayout;
  fieldRow->addStretch(0);
  fieldRow->addWidget(typeField_, 1);
  fieldRow->addStretch(0);
  typeColumn->addLayout(fieldRow);
  left->addWidget(_form(typeBox, content));

  resultTitle_ = new DesignLabel(QString(), 18, 600, content);
  resultTitle_->setAlignment(Qt::AlignCenter);
  left->addWidget(_result(resultTitle_, content));
  left->addWidget(_result(_resultButtons(content, 48, false), content));

  auto* generateBox = new QWidget(content);
  auto* generateRow = new QHBoxLayout(generateBox);
  generateRow->setContentsMargins(0, 0, 0, 0);
  generate_ = new AppButton(
      QStringLiteral("Generate"), [this] { reactive::spawn(controller_->generateImage(), "fenmark generateImage"); },
      generateBox);
  generate_->setObjectName(QStringLiteral("designGenerateButton"));
  generate_->setMaximumWidth(200);
  generateRow->addWidget(generate_);
  left->addWidget(_form(generateBox, content));
  left->addStretch(1);

  auto* right = new QVBoxLayout;
  right->setSpacing(16);
  right->addWidget(_form(heading(QStringLiteral("Select Room Theme"), content, false), content));
  auto* grid = new QWidget(content);
  grid->setMaximumSize(600, 700);
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(0, 0, 0, 0);
  cells->setSpacing(12);
  for (int i = 0; i < controller_->roomThemes.size(); ++i) {
    const RoomTheme theme = controller_->roomThemes[i];
    auto* card = new RoomThemeCard(
        theme.name, theme.image, false, [this, name = theme.name] { toggle(controller_->selectedRoomTheme, name); },
        grid);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    themeCards_.append(card);
    // Cards fill three columns row by row: card 4 lands in row 1, column 1.
    cells->addWidget(card, i / 3, i % 3);
  }
  auto* gridBox = new QWidget(content);
  auto* gridRow = new QHBoxLayout(gridBox);
  gridRow->setContentsMargins(0, 0, 0, 0);
  gridRow->addWidget(grid);
  gridRow->addStretch(0);
  right->addWidget(_form(gridBox, content));

  productsBox_ = new QWidget(content);
  productsBox_->setFixedHeight(std::max(200, int(screen_->screenSize().height())));
  auto* productsStack = new QVBoxLayout(productsBox_);
  productsStack->setContentsMargins(0, 0, 0, 0);
  // The spinner and the list share this box; _refreshProducts shows one and hides the other.
  productsProgress_ = new widgets::GradientSpinner(productsBox_);
  productsProgress_->setObjectName(QStringLiteral("designProductsProgress"));
  productsProgress_->setFixedSize(44, 44);
  productsStack->addWidget(productsProgress_, 0, Qt::AlignCenter);
  auto* listArea = new QScrollArea(productsBox_);
  listArea->setFrameShape(QFrame::NoFrame);
  listArea->setWidgetResizable(true);
  listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  productsList_ = new QWidget;
  productsColumn_ = new QVBoxLayout(productsList_);
  productsColumn_->setContentsMargins(0, 0, 0, 0);
  productsColumn_->setSpacing(12);
  listArea->setWidget(productsList_);
  listArea->setObjectName(QStringLiteral("designRow"));
  productsArea_ = listArea;
  productsStack->addWidget(listArea, 1);
  right->addWidget(_result(productsBox_, content));
  right->addStretch(1);

  // Spare width is shared 2 to 3 between the photo column and the theme or product column.
  row->addLayout(left, 2);
  row->addLayout(right, 3);
  // Square theme cells follow the grid's width.
  connect(screen_, &widgets::ScreenUtil::metricsChanged, grid, [grid, this] {
    // The 24 is the two 12 px gaps between three columns. A grid 600 px wide gives (600 - 24) / 3
    // = 192, the upper bound; one of 264 px gives 80, raised to 90. Changing the grid's spacing or
    // column count means changing this sum, which is repeated below.
    const int cell = std::clamp((grid->width() - 24) / 3, 90, 192);
    for (RoomThemeCard* card : themeCards_) card->setFixedHeight(cell);
  });
  // The grid has not been laid out yet, so its width is not usable here; the queued call runs once
  // control is back in the event loop. With the grid as context, both this call and the connection
  // above end when a rebuild deletes the grid.
  QMetaObject::invokeMethod(
      grid,
      [grid, this] {
        const int cell = std::clamp((grid->width() - 24) / 3, 90, 192);
        for (RoomThemeCard* card : themeCards_) card->setFixedHeight(cell);
      },
      Qt::QueuedConnection);
}

void DashboardView::_buildPhone(QWidget* content) {
  const auto& su = *screen_;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(14);
  column->addWidget(_form(heading(QStringLiteral("Upload a photo of your room"), content), content));
  column->addWidget(_result(_resultHeading(content), content));
  column->addWidget(imageCard_, 0, Qt::AlignHCenter);

  auto* form = new QWidget(content);
  auto* formColumn = new QVBoxLayout(form);
  formColumn->setContentsMargins(0, 0, 0, 0);
  formColumn->setSpacing(12);
  formColumn->addWidget(heading(QStringLiteral("Select Room Type"), form, false));
  // The scaled height has a floor, so the type cards stay at least 28 px high on a small window;
  // the theme cards below do the same with 92.
  const int typeHeight = std::max(28, int(su.h(40)));
  auto* types = new QWidget;
  auto* typeRow = new QHBoxLayout(types);
  typeRow->setContentsMargins(0, 0, 0, 0);
  typeRow->setSpacing(8);
  for (const QString& name : controller_->roomTypes) {
    auto* card = new RoomTypeCard(
        name, false, [this, name] { toggle(controller_->selectedRoomType, name); }, types);
    card->setFixedHeight(typeHeight);
    typeCards_.append(card);
    typeRow->addWidget(card);
  }
  formColumn->addWidget(sideways(types, typeHeight, form));
  formColumn->addWidget(heading(QStringLiteral("Select Room Theme"), form, false));
  const int themeHeight = std::max(92, int(su.h(122)));
  auto* themes = new QWidget;
  auto* themeRow = new QHBoxLayout(themes);
  themeRow->setContentsMargins(0, 0, 0, 0);
  themeRow->setSpacing(10);
  for (const RoomTheme& theme : controller_->roomThemes) {
    auto* card = new RoomThemeCard(
        theme.name, theme.image, false, [this, name = theme.name] { toggle(controller_->selectedRoomTheme, name); },
        themes);
    // Keeps the cards at a 120 to 122 ratio whatever the scaled height: at the floor of 92 the
    // width is 90.
    card->setFixedSize(int(themeHeight * 120.0 / 122.0), themeHeight);
    themeCards_.append(card);
    themeRow->addWidget(card);
  }
  formColumn->addWidget(sideways(themes, themeHeight, form));
  generate_ = new AppButton(
      QStringLiteral("Generate"), [this] { reactive::spawn(controller_->generateImage(), "fenmark generateImage"); },
      form);
  generate_->setObjectName(QStringLiteral("designGenerateButton"));
  formColumn->addWidget(generate_);
  column->addWidget(_form(form, content));

  auto* result = new QWidget(content);
  auto* resultColumn = new QVBoxLayout(result);
  resultColumn->setContentsMargins(0, 0, 0, 0);
  resultColumn->setSpacing(12);
  resultTitle_ = new DesignLabel(QString(), 18, 600, result);
  resultTitle_->setAlignment(Qt::AlignCenter);
  resultColumn->addWidget(resultTitle_);
  resultColumn->addWidget(_resultButtons(result, std::max(36, int(su.r(48))), true));
  productsList_ = new QWidget;
  auto* productRow = new QHBoxLayout(productsList_);
  productRow->setContentsMargins(0, 0, 0, 0);
  productRow->setSpacing(12);
  // The phone lists products in a horizontal row, so there is no column; _refreshProducts reaches
  // the layout through productsList_ instead.
  productsColumn_ = nullptr;
  // The row is still empty and gets a width of 1; _refreshProducts widens it once there are cards.
  // Box and area are the same widget here, so hiding the area while busy removes the whole row.
  productsBox_ = sideways(productsList_, 184, result);
  productsArea_ = productsBox_;
  resultColumn->addWidget(productsBox_);
  column->addWidget(_result(result, content));
  column->addStretch(1);
}

// Copies the controller's state into whichever widgets the current layout has. It can run any
// number of times for the same state, and it never touches the product cards.
void DashboardView::_refresh() {
  auto* c = controller_;
  const bool result = c->isResultShown();
  // setShown ignores a value it already has, so a refresh for an unrelated change doesn't restart
  // the animation.
  for (AnimatedVisibility* v : formParts_) v->setShown(!result);
  for (AnimatedVisibility* v : resultParts_) v->setShown(result);
  imageCard_->setSpoilerController(c->spoilerController());
  imageCard_->setPhoto(c->pickedImage());
  imageCard_->setUploading(c->isUploading());
  imageCard_->setResultMode(result);
  imageCard_->setResultUrl(c->generatedImageUrl());
  imageCard_->setGenerating(c->isGenerating());
  if (typeField_) {
    // findText gives -1 for a name not in the list, and an empty selection is mapped to -1
    // explicitly, so both clear the field.
    const int index = typeField_->findText(c->selectedRoomType());
    typeField_->setCurrentIndex(c->selectedRoomType().isEmpty() ? -1 : index);
  }
  // Cards are matched by their text, so names have to be unique within each list. An empty
  // selection leaves all the named cards unselected.
  for (RoomTypeCard* card : typeCards_) card->setSelected(card->text() == c->selectedRoomType());
  for (RoomThemeCard* card : themeCards_) card->setSelected(card->text() == c->selectedRoomTheme());
  if (resultTitle_) {
    // The theme wins over the type: with both chosen the title is the theme, with only a type it
    // is the type, and with neither it is "Room".
    const QString title = c->isThemeSelected()  ? c->selectedRoomTheme()
                          : c->isTypeSelected() ? c->selectedRoomType()
                                                : QStringLiteral("Room");
    resultTitle_->setFullText(title);
  }
  const bool busy = c->isGenerating();
  // Both result buttons are locked during a request. The download button's background is set by
  // hand because it depends on the busy state as well as the theme, which is why _applyTheme ends
  // with a refresh.
  if (redesign_) redesign_->setDisabledFlag(busy);
  if (download_) {
    download_->setEnabled(!busy);
    download_->setBackground(busy ? appTheme().designDisabled : appTheme().designAccent);
  }
}

// Drops all product cards and makes new ones from the current result. During a request it stops
// after hiding the list, so old products disappear at once; the change of isGenerating back to
// false brings it here again to fill the list.
void DashboardView::_refreshProducts() {
  // deleteLater keeps each card alive until control returns to the event loop, so the list is
  // cleared right away to keep anyone from using a card on its way out.
  for (ProductCard* card : productCards_) card->deleteLater();
  productCards_.clear();
  const bool busy = controller_->isGenerating();
  if (productsProgress_) productsProgress_->setVisible(busy);
  if (!productsList_) return;
  // While a request runs: a progress indicator on the desktop, no product row on the phone.
  if (productsArea_) productsArea_->setVisible(!busy);
  if (busy) return;
  // The desktop list has a vertical layout and the phone row a horizontal one; QBoxLayout is the
  // base of both. The loop below deletes only layout items, including the earlier stretch, and not
  // the cards themselves.
  auto* layout = static_cast<QBoxLayout*>(productsList_->layout());
  while (layout->count() > 0) delete layout->takeAt(0);
  for (const ProductDetail& product : controller_->designResult().productDetails) {
    auto* card = new ProductCard(product, phone_, productsList_);
    productCards_.append(card);
    layout->addWidget(card);
  }
  // The stretch takes the spare height, so a few cards stay at the top of the tall desktop box.
  if (!phone_) layout->addStretch(1);
  if (phone_) {  // the sideways row is as wide as its cards
    const int n = int(productCards_.size());
    // Each card counts as 345 px plus the gaps between cards: three cards with a spacing of 12
    // need 3 * 345 + 2 * 12 = 1059. No cards give 0, raised to 1. The row doesn't resize with its
    // area, so without this it would keep the width it had when empty.
    const int width = n * 345 + std::max(0, n - 1) * layout->spacing();
    productsList_->setFixedWidth(std::max(width, 1));
  }
}

// Runs after each build and on each theme change, so colours set here must not rely on earlier
// calls.
void DashboardView::_applyTheme() {
  const AppTheme& t = appTheme();
  setStyleSheet(QStringLiteral("#designDashboard { background: %1; }"
                               "QScrollArea#designScroll, QScrollArea#designScroll > QWidget > QWidget#designContent "
                               "{ background: transparent; }")
                    .arg(t.designPage.name()));
  scroll_->viewport()->setAutoFillBackground(false);
  // The scrolling rows paint the page's colour under their cards.
  for (QScrollArea* area : findChildren<QScrollArea*>(QStringLiteral("designRow"))) {
    // Both the viewport and the row inside it need the colour, as either can show between the
    // cards. Starting from the widget's own palette leaves the other colour roles as they were.
    for (QWidget* w : {area->viewport(), area->widget()}) {
      if (!w) continue;
      QPalette p = w->palette();
      p.setColor(QPalette::Window, t.designPage);
      w->setPalette(p);
      w->setAutoFillBackground(true);
    }
  }
  if (typeField_) {
    // The five colours go in through one arg call, in the order of the markers; %1 and %2 are used
    // again for the popup list.
    typeField_->setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; "
                                             "border-radius: 8px; padding: 0 12px; font-size: 14px; }"
                                             "QComboBox::drop-down { border: none; width: 28px; }"
                                             "QComboBox::down-arrow { image: url(:/assets/svg/arrow_down.svg); "
                                             "width: 14px; height: 14px; }"
                                             "QComboBox QAbstractItemView { color: %1; background: %2; "
                                             "selection-background-color: %4; selection-color: %5; }")
                                  .arg(t.designText.name(), t.designPage.name(), t.designBorder.name(),
                                       t.designAccent.name(), t.designOnAccent.name()));
  }
  if (download_) download_->setIconColor(t.designOnAccent);
  _refresh();
}

void DashboardView::_openPreview(const QString& url) { ImagePreview::open(url); }

}  // namespace fenmark
