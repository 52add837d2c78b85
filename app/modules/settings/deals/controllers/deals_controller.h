// The deals page's state: every category's deals loaded once when the page opens, the category
// filter (no request), the stores of one initial letter (asked of the backend), and the search
// while the user types, whose results show in an overlay under the search field. It also loads the
// cashback balances of the withdraw controller, whose available balance the page's app bar shows.
#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>
#include <optional>

#include "app/modules/settings/models/deals_response.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class WithdrawController;

class DealsController : public reactive::Controller {
  Q_OBJECT
 public:
  static inline const QString kAllCategories = QStringLiteral("All Categories");
  static constexpr int kMinSearchLength = 3;

  // Takes the registered WithdrawController (throws when none is registered).
  DealsController();

  reactive::Rx<QString> selectedCategory{kAllCategories};
  reactive::Rx<std::optional<DealsResponse>> dealsResponse;
  // The dropdown's entries: "All Categories" followed by the reply's categories.
  QStringList categories;
  reactive::RxList<Deal> filteredDeals;
  reactive::RxList<Deal> allDeals;
  QPointer<WithdrawController> withdrawController;
  reactive::Rx<bool> isLoading{true};
  // Whether the search-results overlay is shown (the page shows and removes it).
  reactive::Rx<bool> overlayShown{false};
  // The text of the search field.
  reactive::Rx<QString> searchController;
  // Pixels of one arrow step of the letter row.
  reactive::Rx<int> scrollStep{100};
  reactive::Rx<QString> selectedLetter;
  reactive::RxList<QString> letters{defaultLetters()};
  reactive::Rx<std::optional<DealsResponse>> letterResponse;
  reactive::RxList<Deal> searchResults;
  reactive::Rx<bool> isSearching{false};
  // The grid's list could not be loaded (the deals, or a letter's stores): the page says so with
  // a retry instead of "No deals available".
  reactive::Rx<bool> dealsFailed{false};
  // The latest typed search failed: the overlay says so instead of "No such deals found.".
  reactive::Rx<bool> searchFailed{false};

  // "A" to "Z", then "0-9".
  static QStringList defaultLetters();

  void onInit() override;
  void onClose() override;

  // Loads the cashback balances, then every deal; the page leaves its loading state after both.
  QCoro::Task<> asyncInit();
  QCoro::Task<> callGetAllDealsApi();
  QCoro::Task<> callDealsSearchApi(QString category, QString letter);
  QCoro::Task<> callOnChangeSearchApi(QString text, QString category);
  // Asks for the search overlay to go when one is shown.
  void removeOverlay();

  // The dropdown's choice: filters the loaded deals, no request.
  void selectCategory(const QString& name);
  // A letter chip: the stores of that initial, behind the loading overlay; the chosen chip again
  // shows every category's deals.
  QCoro::Task<> tapLetter(QString letter);
  // Loads again what the grid failed to show: the letter's stores when a letter is chosen, else
  // every deal; behind the loading overlay.
  QCoro::Task<> retryDeals();
  // Every change of the search text: shorter than three characters closes the overlay, else the
  // search runs (the page has shown the overlay first).
  QCoro::Task<> searchTextChanged(QString text);

 private:
  struct Reply {
    QJsonObject json;
    QByteArray body;
  };
  // Posts `form` to `path`. The reply when it counts ("success" or "status" true); a counting
  // reply that carries a renewed token stores it and the request goes once more, whose reply is
  // taken. Nothing when the reply does not count.
  static QCoro::Task<std::optional<Reply>> send(QString path, QList<QPair<QString, QVariant>> form,
                                                QString refreshToken);
  static QString userId();
  static QString categoryField(const QString& category);

  LatestRequest searches_;  // only the latest typed search shows its results
};
