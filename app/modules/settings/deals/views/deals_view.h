// The "Deals" page ("/deals" in the shell, "/settings-main/deals" from the settings): the search
// field with its results overlay, the category dropdown, the row of letter chips and the grid of
// store cards (5 columns from a 600 px window, else 2). The app bar shows the available cashback.
// Tapping a store opens its affiliate link in the system browser and reports the visit.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "app/modules/settings/models/deals_response.h"

class AccountDropdownBase;
class CustomAppBar;
class DealCard;
class DealGrid;
class DealsController;
class LoadFailedView;
class QAbstractButton;
class QAction;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class SearchCard;

class DealsView : public QWidget {
  Q_OBJECT
 public:
  // Takes the deals controller the route's binding registered; in the shell, whose navigator
  // runs no binding, it registers the controllers itself and removes them when it goes.
  explicit DealsView(QWidget* parent = nullptr);
  ~DealsView() override;

  DealsController* controller() const;
  static int columnsForWidth(double width) { return width >= 600 ? 5 : 2; }

  // Opens `link` with the shopper id filled in and reports the visit of `merchant` with the
  // unfilled `rawLink`; only http and https addresses are opened.
  static QCoro::Task<> redirectToMerchantPage(QString link, QString merchant, QString rawLink);
  // The shopper id of the signed-in user put in place of "{varnel-shopperid}".
  static QString fillShopperId(const QString& link);

  // The arrows of the letter row: 100 px steps, clamped to the row, in 300 ms.
  void _scrollLeft();
  void _scrollRight();

  // What the page shows, for the tests.
  CustomAppBar* appBar() const { return appBar_; }
  QLabel* cashbackLabel() const { return cashback_; }
  QLineEdit* searchField() const { return search_; }
  QAction* clearAction() const { return clear_; }
  AccountDropdownBase* categoryDropdown() const { return dropdown_; }
  QScrollArea* letterRow() const { return letterRow_; }
  QList<QPushButton*> letterChips() const { return chips_; }
  QAbstractButton* backArrow() const;
  QAbstractButton* forwardArrow() const;
  // The cards built now (those in view and near it), and all the deals the grid holds.
  QList<DealCard*> dealCards() const;
  QList<Deal> gridDeals() const { return gridDeals_; }
  QScrollArea* gridScroll() const { return gridScroll_; }
  QLabel* emptyLabel() const { return empty_; }
  // The failed load's message with its retry, in the grid's place.
  LoadFailedView* failedView() const { return failed_; }
  bool showsLoading() const;
  int columns() const;
  // The search overlay while it is shown, and its cards.
  QWidget* overlay() const;
  QList<SearchCard*> searchCards() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // The page moves while it slides in or out: the search's results stay under the field.
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* buildContent();
  QWidget* buildLetterRow();
  void buildDealCards();
  void refreshChips();
  void refreshState();
  void applyTheme();
  void onSearchEdited(const QString& text);
  void _showOverlay();
  void positionOverlay();
  // Hides and deletes the search overlay when one is shown.
  void dropOverlay();
  void scrollLettersTo(int offset);
  void openDeal(const QString& link, const QString& merchant);
  void goBack();

  QPointer<DealsController> controller_;
  bool ownsDeals_ = false, ownsWithdraw_ = false;
  CustomAppBar* appBar_ = nullptr;
  QWidget* cashbackBadge_ = nullptr;
  QLabel* cashback_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* content_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* searchIcon_ = nullptr;
  QAction* clear_ = nullptr;
  QWidget* dropdownCard_ = nullptr;
  AccountDropdownBase* dropdown_ = nullptr;
  QScrollArea* letterRow_ = nullptr;
  QWidget* chipStrip_ = nullptr;
  QList<QPushButton*> chips_;
  QAbstractButton* back_ = nullptr;
  QAbstractButton* forward_ = nullptr;
  QPropertyAnimation* letterAnimation_ = nullptr;
  QStackedWidget* gridStack_ = nullptr;
  QScrollArea* gridScroll_ = nullptr;
  DealGrid* grid_ = nullptr;
  QList<Deal> gridDeals_;
  QLabel* empty_ = nullptr;
  LoadFailedView* failed_ = nullptr;
  QPointer<QWidget> window_;   // the window the overlay sits on
  QPointer<QWidget> overlay_;  // the search overlay while it is shown
};
