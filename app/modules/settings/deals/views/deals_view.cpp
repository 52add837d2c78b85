/*
 * Draws the deals page and ties it to DealsController. The view listens to the controller's
 * reactive values and redraws the matching part: the card grid, the letter chips, or the switch
 * between loader and content. Input goes the other way, as calls on the controller. The search
 * results are a separate overlay, a child of the top-level window, so the view itself has to
 * place, show, hide and delete it. Setting overlayShown to false is the common way to close it,
 * whoever asks. Taps on deals end in redirectToMerchantPage, which fills in the shopper id, opens
 * the link and reports the visit.
 */
#include "app/modules/settings/deals/views/deals_view.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QGraphicsDropShadowEffect>
#include <QUrl>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/data/local/user_provider.h"
#include "app/modules/coin/network/coin_provider.h"
#include "app/modules/settings/deals/controllers/deals_controller.h"
#include "app/modules/settings/deals/widgets/deal_cards.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_appbar.h"
#include "app/ui/components/form/common_dropdown.h"
#include "app/ui/components/lazy_rows.h"
#include "app/ui/components/load_failed_view.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

using reactive::Deps;

namespace {

const QString kShopperPlaceholder = QStringLiteral("{varnel-shopperid}");
// A user id that is never handed to a store as the shopper id.
const QString kNoShopperId = QStringLiteral("coupon-42");
// The offset counts from the top of the search field, which is 44 pixels high, so the overlay
// starts 6 pixels below it. The width share is taken of the whole window, not of the field.
constexpr int kOverlayOffset = 50, kOverlayHeight = 300;
constexpr double kOverlayWidthShare = 0.7;
constexpr int kLetterScrollMs = 300;

void applyShadow(QWidget* w, const AppTheme& t, int blur = 12) {
  // Called again on each theme change, so an effect that is already there is recoloured. The
  // widget takes ownership of the effect set on it.
  auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(w->graphicsEffect());
  if (!shadow) {
    shadow = new QGraphicsDropShadowEffect(w);
    shadow->setOffset(0, 2);
    w->setGraphicsEffect(shadow);
  }
  shadow->setBlurRadius(blur);
  shadow->setColor(t.shadow);
}

// The category dropdown over the controller's entries; its popup filters them.
class CategoryDropdown : public AccountDropdownBase {
 public:
  CategoryDropdown(DealsController* controller, QWidget* parent)
      : AccountDropdownBase(Options{.label = DealsController::kAllCategories}, parent), controller_(controller) {
    setObjectName(QStringLiteral("dealsCategoryDropdown"));
    controller_->selectedCategory.listen(this, [this](const QString&) { refresh(); });
    // The controller's categories are a plain list that announces no change, so the loading flag
    // is the cue to read them again.
    controller_->isLoading.listen(this, [this](bool) { refresh(); });
    // After the popup has opened (the base class opens it on the same click).
    connect(button(), &QPushButton::clicked, this, [this] {
      if (searchBox()) {
        searchBox()->setPlaceholderText(QStringLiteral("Search Categories"));
        searchBox()->setAccessibleName(QStringLiteral("Search Categories"));
      }
    });
    refresh();
  }

 protected:
  QStringList itemTexts() const override { return controller_ ? controller_->categories : QStringList(); }
  void chosen(int index) override {
    // The popup hands back an index into the list it was given. The range check covers a
    // controller that is gone and a category list that has become shorter since.
    if (!controller_ || index < 0 || index >= controller_->categories.size()) return;
    controller_->selectCategory(controller_->categories.at(index));
  }
  std::optional<QString> selectedText() const override {
    // An empty choice reads as "All Categories", so this override always has a text to return.
    if (!controller_ || controller_->selectedCategory().isEmpty()) return DealsController::kAllCategories;
    return controller_->selectedCategory();
  }

 private:
  QPointer<DealsController> controller_;
};

// The typed search's results under the field: the loading animation while it runs, the result
// cards, or "No such deals found.". A tap on it outside a card empties the search and closes it.
class SearchOverlay : public QFrame {
 public:
  SearchOverlay(DealsController* controller, std::function<void(const Deal&)> onCard, QWidget* parent)
      : QFrame(parent),
        controller_(controller),
        onCard_(std::move(onCard)),
        stack_(new QStackedWidget(this)),
        loading_(new QWidget(stack_)),
        scroll_(new QScrollArea(stack_)),
        none_(new QLabel(QStringLiteral("No such deals found."), stack_)),
        failed_(new QLabel(LoadFailedView::defaultMessage(), stack_)) {
    setObjectName(QStringLiteral("dealsSearchOverlay"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->addWidget(stack_);
    auto* spinRow = new QVBoxLayout(loading_);
    spinRow->addWidget(new LoaderWidget(nullptr, nullptr, loading_), 0, Qt::AlignCenter);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    none_->setObjectName(QStringLiteral("dealsNoResults"));
    none_->setAlignment(Qt::AlignCenter);
    none_->setFont(AppTextStyles::style14400Sans().font());
    stack_->addWidget(loading_);
    stack_->addWidget(scroll_);
    stack_->addWidget(none_);
    failed_->setObjectName(QStringLiteral("dealsSearchFailed"));
    failed_->setAlignment(Qt::AlignCenter);
    failed_->setFont(AppTextStyles::style14400Sans().font());
    stack_->addWidget(failed_);
    // Three values decide which page is visible, and each can change alone. A new result list
    // needs new rows as well, so it goes to rebuild(), which ends in refresh().
    controller_->isSearching.listen(this, [this](bool) { refresh(); });
    controller_->searchFailed.listen(this, [this](bool) { refresh(); });
    controller_->searchResults.listen(this, [this](const QList<Deal>&) { rebuild(); });
    followTheme(this, [this] { applyTheme(); });
    applyTheme();
    rebuild();
  }

  // The result cards built now (those in view and near it).
  QList<SearchCard*> cards() const {
    QList<SearchCard*> out;
    if (rows_)
      for (QWidget* w : rows_->builtRows())
        if (auto* card = qobject_cast<SearchCard*>(w)) out << card;
    return out;
  }

 protected:
  // An accepted press stays with the overlay, so Qt delivers the release here too. Left
  // unaccepted, it would travel on to the parent window.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    event->accept();
    if (event->button() != Qt::LeftButton || !controller_) return;
    hideKeyboard();
    // Emptying searchController also empties the search field through the view's listener, which
    // starts the short-text path and closes the overlay. The pointer is tested again after each
    // step because listeners run in between. The overlay is removed with deleteLater, so this
    // handler can still finish.
    QPointer<DealsController> c = controller_;
    c->searchController.set(QString());
    if (c) c->searchResults.set({});
    if (c) c->removeOverlay();
  }

 private:
  // Builds a fresh list widget for the current results and swaps it into the scroll area. It runs
  // once from the constructor and then on each change of searchResults, including the clearing at
  // the start of a search.
  void rebuild() {
    if (!controller_) return;
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("dealsSearchList"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only the results in view are built: a search that finds thousands of stores opens at once.
    rows_ = new LazyRows(list);
    const QList<Deal> results = controller_->searchResults();
    rows_->setRows(
        int(results.size()),
        [this, results](int i, QWidget* parent) -> QWidget* {
          const Deal deal = results[i];
          return new SearchCard(
              deal,
              [this, deal] {
                if (onCard_) onCard_(deal);
              },
              parent);
        },
        [results](int i) { return results[i].cashback.isEmpty() ? 1 : 0; });
    column->addWidget(rows_);
    column->addStretch(1);
    // The previous list may be the one a tap on the overlay is being delivered through.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    scroll_->setWidget(list);
    applyTheme();
    refresh();
  }
  void refresh() {
    if (!controller_) return;
    // The order of the tests matters. While a search runs the result list is empty, so testing for
    // emptiness first would show "No such deals found." before the answer is in.
    if (controller_->isSearching())
      stack_->setCurrentWidget(loading_);
    else if (controller_->searchResults().isEmpty())
      // A search that failed says so; "No such deals found." is the backend's answer only.
      stack_->setCurrentWidget(controller_->searchFailed() ? static_cast<QWidget*>(failed_) : none_);
    else
      stack_->setCurrentWidget(scroll_);
  }
  void applyTheme() {
    const AppTheme& t = appTheme();
    // The rules name the widgets by object name, so the frame and its border do not spread to the
    // cards inside. Renaming one of those objects in the constructor means changing it here as
    // well.
    setStyleSheet(QStringLiteral("#dealsSearchOverlay { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "#dealsSearchList { background: %1; }"
                                 "#dealsNoResults, #dealsSearchFailed { color: %3; }")
                      .arg(AppTheme::css(t.popupBackground), AppTheme::css(t.cardBorder), AppTheme::css(t.textColor)));
    scroll_->viewport()->setAutoFillBackground(false);
    applyShadow(this, t, 16);
  }

  QPointer<DealsController> controller_;
  std::function<void(const Deal&)> onCard_;
  QStackedWidget* stack_;
  QWidget* loading_;
  QScrollArea* scroll_;
  QLabel* none_;
  QLabel* failed_;
  QPointer<LazyRows> rows_;
};

// The name serves as object name and as the text read to assistive tools, so it is worded for
// people. Colours are left to DealsView::applyTheme.
widgets::SvgIconButton* arrowButton(const QString& icon, const QString& name, QWidget* parent) {
  auto* b = new widgets::SvgIconButton(AppSvgWidget::resourcePath(icon), parent);
  b->setObjectName(name);
  b->setAccessibleName(name);
  b->setIconPixelSize({18, 18});
  b->setFixedButtonSize({32, 32});
  b->setCornerRadius(-1);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

DealsView::DealsView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dealsView"));
  setAutoFillBackground(true);
  // Opened in the shell's content navigator, no binding ran: register what the page needs.
  if (auto* c = Deps::tryFind<DealsController>()) {
    controller_ = c;
  } else {
    // The order is fixed: the DealsController constructor looks up the WithdrawController and
    // throws when none is registered. The two flags record what this view registered itself, so
    // that the destructor removes just that and leaves a controller shared with others in place.
    if (!Deps::isRegistered<WithdrawController>()) {
      Deps::put(new WithdrawController);
      ownsWithdraw_ = true;
    }
    controller_ = Deps::put(new DealsController);
    ownsDeals_ = true;
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  cashbackBadge_ = new QWidget;
  cashbackBadge_->setObjectName(QStringLiteral("dealsCashbackBadge"));
  auto* badgeRow = new QHBoxLayout(cashbackBadge_);
  badgeRow->setContentsMargins(0, 0, 0, 0);
  badgeRow->setSpacing(6);
  auto* dollarCircle = new QFrame(cashbackBadge_);
  dollarCircle->setObjectName(QStringLiteral("dealsDollarCircle"));
  dollarCircle->setFixedSize(26, 26);
  auto* dollarRow = new QHBoxLayout(dollarCircle);
  dollarRow->setContentsMargins(0, 0, 0, 0);
  auto* dollar =
      new AppSvgWidget(QStringLiteral("assets/svg/dollarSign.svg"), AppSvgWidget::Options{14, 14}, dollarCircle);
  dollar->setObjectName(QStringLiteral("dealsDollarIcon"));
  dollarRow->addWidget(dollar, 0, Qt::AlignCenter);
  badgeRow->addWidget(dollarCircle);
  cashback_ = new QLabel(cashbackBadge_);
  cashback_->setObjectName(QStringLiteral("dealsAvailableCashback"));
  cashback_->setTextFormat(Qt::PlainText);
  cashback_->setFont(AppTextStyles::style14600Sans().font());
  badgeRow->addWidget(cashback_);

  CustomAppBar::Options bar;
  bar.title = QStringLiteral("Deals");
  bar.onBack = [this] { goBack(); };
  bar.actions = {cashbackBadge_};
  appBar_ = new CustomAppBar(bar, this);
  column->addWidget(appBar_);

  body_ = new QStackedWidget(this);
  loading_ = new QWidget(body_);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->addWidget(new LoaderWidget(nullptr, nullptr, loading_), 0, Qt::AlignCenter);
  loading_->setObjectName(QStringLiteral("dealsLoading"));
  content_ = buildContent();
  body_->addWidget(loading_);
  body_->addWidget(content_);
  column->addWidget(body_, 1);

  if (controller_) {
    controller_->overlayShown.listen(this, [this](bool shown) {
      if (!shown) dropOverlay();
    });
    controller_->isLoading.listen(this, [this](bool) { refreshState(); });
    // The grid, the empty label and the failure page depend on the list and the failure flag
    // together. The controller empties the list first and reports a failure later, so both changes
    // have to lead to the same method.
    controller_->filteredDeals.listen(this, [this](const QList<Deal>&) { buildDealCards(); });
    controller_->dealsFailed.listen(this, [this](bool) { buildDealCards(); });
    controller_->selectedLetter.listen(this, [this](const QString&) { refreshChips(); });
    controller_->searchController.listen(this, [this](const QString& text) {
      // Typing sets searchController, which calls back here with the same text; the comparison
      // ends that loop. It also keeps setText from moving the cursor to the end while the user
      // edits in the middle.
      if (search_->text() != text) search_->setText(text);
    });
    if (WithdrawController* withdraw = controller_->withdrawController) {
      // The label is filled once by hand below as well, since the balance may have arrived before
      // this view began to listen.
      withdraw->availableCashback.listen(this, [this](const QString& v) { cashback_->setText(v); });
      cashback_->setText(withdraw->availableCashback());
    }
  }
  followTheme(this, [this] { applyTheme(); });
  // Brings the widgets in line with the present state once. A controller that was already
  // registered may have finished loading, and then no further change would come to trigger the
  // listeners.
  applyTheme();
  buildDealCards();
  refreshChips();
  refreshState();
}

DealsView::~DealsView() {
  // The overlay belongs to the window and would stay on screen after the view. The controller may
  // live on, so its flag is lowered too; the listener then finds no overlay and does nothing.
  dropOverlay();
  if (controller_) controller_->removeOverlay();
  // Removed only while the registered controller is still the one this view uses, so that another
  // instance registered in the meantime survives. The deals controller goes before the withdraw
  // controller it points to.
  if (ownsDeals_ && controller_ && Deps::tryFind<DealsController>() == controller_) Deps::remove<DealsController>();
  if (ownsWithdraw_) Deps::remove<WithdrawController>();
}

QWidget* DealsView::buildContent() {
  auto* page = new QWidget(body_);
  page->setObjectName(QStringLiteral("dealsContent"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(12);

  search_ = new QLineEdit(page);
  search_->setObjectName(QStringLiteral("dealsSearch"));
  search_->setPlaceholderText(QStringLiteral("Search for stores or products..."));
  search_->setAccessibleName(QStringLiteral("Search for stores or products"));
  search_->setFont(AppTextStyles::style14400Sans().font());
  search_->setFixedHeight(44);
  // Both actions start with an empty icon; applyTheme draws the pictures in the theme's colour.
  searchIcon_ = search_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clear_ = search_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear_->setText(QStringLiteral("Clear"));
  clear_->setToolTip(QStringLiteral("Clear"));
  // Clearing a filled field emits textChanged, which already closes the overlay through
  // onSearchEdited. With an empty field no signal comes, so the removal is also asked for
  // directly.
  connect(clear_, &QAction::triggered, this, [this] {
    search_->clear();
    if (controller_) controller_->removeOverlay();
  });
  connect(search_, &QLineEdit::textChanged, this, &DealsView::onSearchEdited);
  // The filter catches Escape in the field and the field's own moves and size changes, which the
  // overlay has to follow.
  search_->installEventFilter(this);
  column->addWidget(search_);

  dropdownCard_ = new QFrame(page);
  dropdownCard_->setObjectName(QStringLiteral("dealsDropdownCard"));
  auto* cardRow = new QVBoxLayout(dropdownCard_);
  cardRow->setContentsMargins(6, 6, 6, 0);
  dropdown_ = new CategoryDropdown(controller_, dropdownCard_);
  cardRow->addWidget(dropdown_);
  column->addWidget(dropdownCard_);

  column->addWidget(buildLetterRow());

  gridStack_ = new QStackedWidget(page);
  gridScroll_ = new QScrollArea(gridStack_);
  gridScroll_->setObjectName(QStringLiteral("dealsGridScroll"));
  gridScroll_->setWidgetResizable(true);
  gridScroll_->setFrameShape(QFrame::NoFrame);
  gridScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* gridHolder = new QWidget;
  gridHolder->setObjectName(QStringLiteral("dealsGridHolder"));
  auto* holderColumn = new QVBoxLayout(gridHolder);
  // Room for the cards' shadows.
  holderColumn->setContentsMargins(4, 4, 4, 8);
  // The last row scrolls clear of a control floating over the page's bottom.
  followBottomOverlap(this, [holderColumn](int overlap) { holderColumn->setContentsMargins(4, 4, 4, 8 + overlap); });
  grid_ = new DealGrid(gridHolder);
  holderColumn->addWidget(grid_);
  holderColumn->addStretch(1);
  gridScroll_->setWidget(gridHolder);
  empty_ = new QLabel(QStringLiteral("No deals available"), gridStack_);
  empty_->setObjectName(QStringLiteral("dealsEmpty"));
  empty_->setAlignment(Qt::AlignCenter);
  empty_->setFont(AppTextStyles::style14400Sans().font());
  // The retry callback holds a guarded pointer of its own and not the view, so a late click after
  // the controller is gone does nothing.
  QPointer<DealsController> c = controller_;
  failed_ = new LoadFailedView(
      [c] {
        if (c) reactive::spawn(c->retryDeals(), "DealsController.retryDeals");
      },
      gridStack_);
  gridStack_->addWidget(gridScroll_);
  gridStack_->addWidget(empty_);
  gridStack_->addWidget(failed_);
  column->addWidget(gridStack_, 1);
  return page;
}

QWidget* DealsView::buildLetterRow() {
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("dealsLetterBar"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  back_ = arrowButton(QStringLiteral("assets/svg/backIcon.svg"), QStringLiteral("Previous letters"), row);
  forward_ = arrowButton(QStringLiteral("assets/svg/chevronRight.svg"), QStringLiteral("Next letters"), row);
  connect(back_, &QAbstractButton::clicked, this, &DealsView::_scrollLeft);
  connect(forward_, &QAbstractButton::clicked, this, &DealsView::_scrollRight);

  letterRow_ = new QScrollArea(row);
  letterRow_->setObjectName(QStringLiteral("dealsLetterRow"));
  letterRow_->setFrameShape(QFrame::NoFrame);
  letterRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  letterRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  letterRow_->setWidgetResizable(true);
  letterRow_->setFixedHeight(40);
  chipStrip_ = new QWidget;
  chipStrip_->setObjectName(QStringLiteral("dealsChipStrip"));
  auto* chips = new QHBoxLayout(chipStrip_);
  chips->setContentsMargins(0, 2, 0, 2);
  chips->setSpacing(8);
  // Without a controller the row still gets the standard letters, and the chips then ignore
  // clicks.
  const QStringList letters = controller_ ? controller_->letters() : DealsController::defaultLetters();
  for (const QString& letter : letters) {
    auto* chip = new QPushButton(letter, chipStrip_);
    chip->setObjectName(QStringLiteral("letterChip"));
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(AppTextStyles::style13500Sans().font());
    chip->setFixedHeight(34);
    // One-character chips are at least 36 pixels wide; "0-9", with three characters, gets 52.
    chip->setMinimumWidth(letter.size() > 1 ? 52 : 36);
    connect(chip, &QPushButton::clicked, this, [this, letter] {
      if (controller_) reactive::spawn(controller_->tapLetter(letter), "DealsController.tapLetter");
    });
    chips->addWidget(chip);
    chips_.append(chip);
  }
  letterRow_->setWidget(chipStrip_);
  // Animates the scroll bar's value property. The bar itself is hidden by the policy above but
  // still holds the position and the range.
  letterAnimation_ = new QPropertyAnimation(letterRow_->horizontalScrollBar(), "value", this);
  letterAnimation_->setDuration(kLetterScrollMs);
  letterAnimation_->setEasingCurve(QEasingCurve::OutCubic);

  line->addWidget(back_);
  line->addWidget(letterRow_, 1);
  line->addWidget(forward_);
  return row;
}

DealsController* DealsView::controller() const { return controller_; }
QAbstractButton* DealsView::backArrow() const { return back_; }
QAbstractButton* DealsView::forwardArrow() const { return forward_; }

void DealsView::scrollLettersTo(int offset) {
  QScrollBar* bar = letterRow_->horizontalScrollBar();
  // The target is held within the bar's range. With the bar at 30 and a step of 100, scrolling
  // left asks for -70 and gets 0; near the right end the target stops at the maximum.
  const int target = qBound(0, offset, bar->maximum());
  letterAnimation_->stop();
  // Starting from the present value lets quick clicks on an arrow continue from where the strip
  // is, in the middle of a running animation too, without a jump.
  letterAnimation_->setStartValue(bar->value());
  letterAnimation_->setEndValue(target);
  letterAnimation_->start();
}

void DealsView::_scrollLeft() {
  const int step = controller_ ? controller_->scrollStep() : 100;
  scrollLettersTo(letterRow_->horizontalScrollBar()->value() - step);
}

void DealsView::_scrollRight() {
  const int step = controller_ ? controller_->scrollStep() : 100;
  scrollLettersTo(letterRow_->horizontalScrollBar()->value() + step);
}

QList<DealCard*> DealsView::dealCards() const {
  QList<DealCard*> out;
  for (QWidget* w : grid_->cards())
    if (auto* c = qobject_cast<DealCard*>(w)) out.append(c);
  return out;
}

bool DealsView::showsLoading() const { return body_->currentWidget() == loading_; }

int DealsView::columns() const { return grid_->columns(); }

QWidget* DealsView::overlay() const { return overlay_.data(); }

void DealsView::dropOverlay() {
  if (!overlay_) return;
  QWidget* overlay = overlay_;
  // Cleared before the widget is hidden, so a nested call finds nothing left to drop. Deletion is
  // deferred because the request can come from a mouse event the overlay is still handling.
  overlay_ = nullptr;
  overlay->hide();
  overlay->deleteLater();
}

QList<SearchCard*> DealsView::searchCards() const {
  // SearchOverlay has no Q_OBJECT macro, so qobject_cast cannot be used for it; dynamic_cast needs
  // only its virtual functions. With no overlay open the cast gives null and the list is empty.
  if (auto* o = dynamic_cast<SearchOverlay*>(overlay())) return o->cards();
  return {};
}

void DealsView::buildDealCards() {
  // The column count comes from the window's width, not the grid's, and is set before the cards so
  // that they are laid out once in the right number of columns.
  grid_->setColumns(columnsForWidth(appWindowWidth()));
  const QList<Deal> deals = controller_ ? controller_->filteredDeals() : QList<Deal>();
  gridDeals_ = deals;
  // Makes the tap handler for one card. It copies the link and the merchant, so a tap opens the
  // deal that the card shows, whatever filteredDeals holds by then.
  const auto tapOf = [this, deals](int i) {
    const QString link = deals[i].redirectLink, merchant = deals[i].merchant;
    return [this, link, merchant] { openDeal(link, merchant); };
  };
  // The grid builds the cards as they come into view, in the cards scrolled away where it can.
  grid_->setCards(
      int(deals.size()),
      [deals, tapOf](int i, QWidget* parent) -> QWidget* { return new DealCard(deals[i], tapOf(i), parent); },
      [deals, tapOf](QWidget* w, int i) {
        auto* card = qobject_cast<DealCard*>(w);
        if (card) card->setDeal(deals[i], tapOf(i));
        return card != nullptr;
      });
  // A list that failed to load is told as such, never as a page without deals.
  if (controller_ && controller_->dealsFailed() && deals.isEmpty())
    gridStack_->setCurrentWidget(failed_);
  else
    gridStack_->setCurrentWidget(deals.isEmpty() ? static_cast<QWidget*>(empty_) : gridScroll_);
  // A new list starts at its top; the old scroll position belonged to other cards.
  gridScroll_->verticalScrollBar()->setValue(0);
}

void DealsView::refreshChips() {
  const AppTheme& t = appTheme();
  const QString selected = controller_ ? controller_->selectedLetter() : QString();
  for (QPushButton* chip : chips_) {
    // The chip's label is also its identity. With no letter chosen the selected text is empty,
    // which matches none of the chips, so they all take the plain look.
    const bool on = chip->text() == selected;
    chip->setProperty("selected", on);
    // The chosen chip is drawn inverted: dark on light in the light look, light on dark in the dark one.
    const QColor fill = on ? t.badgeBackground : t.menuCardBackground;
    const QColor ink = on ? t.badgeText : t.textColor;
    // The radius of 17 is half the chip's fixed height of 34 from buildLetterRow, which makes the
    // ends round; the two values change together.
    chip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 17px; padding: 0 10px; }")
            .arg(AppTheme::css(fill), AppTheme::css(ink), AppTheme::css(on ? t.badgeBackground : t.cardBorder)));
  }
}

void DealsView::refreshState() {
  // Without a controller there is nothing to fill the content with, so the loader stays up.
  const bool loading = !controller_ || controller_->isLoading();
  body_->setCurrentWidget(loading ? loading_ : content_);
}

// Runs once from the constructor and again on each theme change. It needs the widgets of
// buildContent and buildLetterRow to exist, so it is called after both.
void DealsView::applyTheme() {
  const AppTheme& t = appTheme();
  QPalette p = palette();
  p.setColor(QPalette::Window, t.pageBackground);
  setPalette(p);
  const int iconPx = 18;
  searchIcon_->setIcon(QIcon(
      AppSvgWidget::pixmap(QStringLiteral("assets/svg/search.svg"), {iconPx, iconPx}, t.icons, devicePixelRatioF())));
  clear_->setIcon(QIcon(
      AppSvgWidget::pixmap(QStringLiteral("assets/svg/close.svg"), {iconPx, iconPx}, t.icons, devicePixelRatioF())));
  search_->setStyleSheet(
      QStringLiteral("#dealsSearch { background: %1; color: %2; border: 1px solid %3; "
                     "border-radius: 10px; padding: 0 6px; }")
          .arg(AppTheme::css(t.fieldFill), AppTheme::css(t.textColor), AppTheme::css(t.fieldBorder)));
  QPalette sp = search_->palette();
  sp.setColor(QPalette::PlaceholderText, t.fieldHint);
  search_->setPalette(sp);
  dropdownCard_->setStyleSheet(QStringLiteral("#dealsDropdownCard { background: %1; border-radius: 8px; }")
                                   .arg(AppTheme::css(t.menuCardBackground)));
  applyShadow(dropdownCard_, t);
  // The grid and its cards draw themselves: no style sheet sits above them (it would make every
  // widget of every card match its rules as it is shown).
  for (QWidget* w : {static_cast<QWidget*>(letterRow_), chipStrip_})
    w->setStyleSheet(QStringLiteral("background: transparent;"));
  gridScroll_->widget()->setAutoFillBackground(false);
  letterRow_->viewport()->setAutoFillBackground(false);
  gridScroll_->viewport()->setAutoFillBackground(false);
  for (QAbstractButton* b : {back_, forward_}) {
    auto* arrow = static_cast<widgets::SvgIconButton*>(b);
    arrow->setIconColor(t.textColor);
    arrow->setBackground(t.menuCardBackground);
    arrow->setBorder(t.cardBorder, 1);
  }
  empty_->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(t.secondaryText)));
  // A radius of 13 turns the 26 by 26 pixel square into a circle. The frame is looked up by the
  // object name given in the constructor and used without a null test, so the two names have to
  // match.
  cashbackBadge_->findChild<QFrame*>(QStringLiteral("dealsDollarCircle"))
      ->setStyleSheet(QStringLiteral("#dealsDollarCircle { background: %1; border-radius: 13px; }")
                          .arg(AppTheme::css(t.positiveText)));
  if (auto* icon = cashbackBadge_->findChild<AppSvgWidget*>(QStringLiteral("dealsDollarIcon")))
    icon->setColor(t.onAccent);
  QPalette cp = cashback_->palette();
  cp.setColor(QPalette::WindowText, t.textColor);
  cashback_->setPalette(cp);
  // The chips take their colours from the theme as well as from the selection, so a theme change
  // has to redraw them.
  refreshChips();
}

void DealsView::onSearchEdited(const QString& text) {
  if (!controller_) return;
  controller_->searchController.set(text);
  // Typing "sho" passes "s" and "sh" without an overlay, and the third character creates it;
  // "shoe" then reuses it. It is created before the search starts, so it is already listening when
  // isSearching goes up. Deleting back to "sh" closes it again through searchTextChanged.
  if (text.size() >= DealsController::kMinSearchLength && !overlay_) _showOverlay();
  reactive::spawn(controller_->searchTextChanged(text), "DealsController.searchTextChanged");
}

void DealsView::_showOverlay() {
  if (!controller_) return;
  // Comes before the new overlay is stored in overlay_: the listener reacts to a false value by
  // dropping whatever overlay_ points to at that moment.
  controller_->removeOverlay();
  QWidget* host = window();
  // The view may have moved to another top-level window since the last search, and the old one
  // must stop reporting its size. Installing the filter again on the same window does not double
  // it, as Qt just moves it to the front.
  if (window_ && window_ != host) window_->removeEventFilter(this);
  window_ = host;
  host->installEventFilter(this);
  auto* overlay = new SearchOverlay(
      controller_,
      [](const Deal& deal) {
        reactive::spawn(redirectToMerchantPage(deal.redirectLink, deal.merchant, deal.redirectLink),
                        "redirectToMerchantPage");
      },
      host);
  overlay_ = overlay;
  controller_->overlayShown.set(true);
  positionOverlay();
  // A view that is itself hidden gets a hidden overlay; showEvent brings it up later.
  overlay->setVisible(isVisible());
  overlay->raise();
}

void DealsView::positionOverlay() {
  QWidget* overlay = this->overlay();
  if (!overlay || !window_) return;
  // Maps the point below the field into window coordinates, since the window is the overlay's
  // parent.
  const QPoint at = search_->mapTo(window_, QPoint(0, kOverlayOffset));
  int width = int(window_->width() * kOverlayWidthShare);
  // The width is 70 percent of the window, cut to leave 8 pixels at the right edge, and at least
  // 160. In a window 1000 wide, a field at x 16 gives 700; at x 400 it gives 592, because 1000 -
  // 400 - 8 is less than 700.
  width = qMax(160, qMin(width, window_->width() - at.x() - 8));
  overlay->setGeometry(at.x(), at.y(), width, kOverlayHeight);
}

void DealsView::openDeal(const QString& link, const QString& merchant) {
  // While the search results are open, a tap on a grid card just closes them, like a click beside
  // a popup. A second tap opens the store.
  if (controller_ && overlay_) {
    controller_->removeOverlay();
    return;
  }
  reactive::spawn(redirectToMerchantPage(link, merchant, link), "redirectToMerchantPage");
}

QString DealsView::fillShopperId(const QString& link) {
  const auto& user = UserProvider::user();
  QString shopper;
  // The id stays empty for a guest, for a user without an id and for the reserved one above.
  if (UserProvider::loggedInRx()() && user && user->userId && *user->userId != kNoShopperId) shopper = *user->userId;
  QString filled = link;
  // With user id 17, "?u={varnel-shopperid}" becomes "?u=17"; with an empty id it becomes "?u=". A
  // link without the placeholder comes back unchanged.
  return filled.replace(kShopperPlaceholder, shopper);
}

QCoro::Task<> DealsView::redirectToMerchantPage(QString link, QString merchant, QString rawLink) {
  // The filled link is used for the browser alone. The visit is reported below with rawLink, which
  // both callers pass with the placeholder still in it, so the shopper id is not part of the
  // reported link.
  const QUrl url(fillShopperId(link));
  // Only a well-formed http or https address with a host goes to the browser; anything else is
  // the same failure as a link that does not parse.
  if (!url.isValid() || !isOpenableLink(url)) {
    MyToast::myShowToast(QStringLiteral("Unable to open url at the moment"), 2);
    co_return;
  }
  // The system may decline to open it; the visit is reported all the same.
  openLink(url);
  // Started without waiting: the user is already on the way to the store, and the outcome of the
  // report changes nothing on this page.
  reactive::spawn(CoinProvider::storeExitClicks(merchant, rawLink), "CoinProvider.storeExitClicks");
}

void DealsView::goBack() {
  if (controller_) controller_->removeOverlay();
  // Walks up the parents to the nearest navigator, so a page opened inside the shell's content
  // area goes back there and leaves the outer pages alone. The root navigator is used when no
  // parent is one.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* nav = qobject_cast<reactive::Navigator*>(w)) {
      nav->back();
      return;
    }
  }
  if (auto* root = reactive::Navigator::root()) root->back();
}

void DealsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Repeated here because the column count is not tied to the grid's own layout. positionOverlay
  // returns at once when no overlay is open.
  grid_->setColumns(columnsForWidth(appWindowWidth()));
  positionOverlay();
}

void DealsView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  positionOverlay();
}

// One filter serves two objects: the search field, and the window that hosts the overlay. Events
// other than those handled here go on to the base class untouched.
bool DealsView::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  // Escape closes the search's results as a tap on them does (the search empties).
  if (watched == search_ && type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      controller_ && overlay()) {
    QPointer<DealsController> c = controller_;
    c->searchController.set(QString());
    if (c) c->searchResults.set({});
    if (c) c->removeOverlay();
    // True ends the key press here, so Escape closes the results without also reaching the field
    // or a shortcut of a surrounding dialog. With no overlay open the key passes through.
    return true;
  }
  if ((watched == window_ && type == QEvent::Resize) ||
      (watched == search_ && (type == QEvent::Move || type == QEvent::Resize))) {
    // A window resize can change the column count without resizing the view, so the grid is told
    // here as well.
    if (watched == window_) grid_->setColumns(columnsForWidth(appWindowWidth()));
    positionOverlay();
  }
  return QWidget::eventFilter(watched, event);
}

void DealsView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // As a child of the window, the overlay does not follow the view's visibility by itself. Coming
  // back to the page shows it again with its results, placed anew because the window may have
  // changed size meanwhile.
  if (QWidget* o = overlay()) {
    positionOverlay();
    o->show();
    o->raise();
  }
}

void DealsView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Hidden and not dropped, so the search text and its results are still there when the page
  // returns.
  if (QWidget* o = overlay()) o->hide();
}
