/*
 * Fetches deals by form POST and turns the replies into the reactive lists the page draws. The
 * full list, one letter's stores and the typed search share send(), which yields nothing for a
 * reply that does not count. The first two end in filteredDeals and dealsFailed, the search in
 * searchResults and searchFailed. Choosing a category sends nothing and filters the full reply
 * kept in dealsResponse. A coroutine can be waiting while the controller goes away, so the code
 * tests a QPointer or the search's ticket after a wait before it touches members.
 */
#include "app/modules/settings/deals/controllers/deals_controller.h"

#include <QJsonArray>
#include <exception>
#include <stdexcept>

#include "app/data/config/app_logger.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_read.h"
#include "app/modules/withdraw/controllers/withdraw_controller.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/error_text.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

namespace {

const QString kDealsPath = QStringLiteral("app/dealsData");

using Form = QList<QPair<QString, QVariant>>;

// The form as the debug log shows it: "{key: value, ...}".
QString formText(const Form& form) {
  QStringList items;
  for (const auto& [key, value] : form) items << key + QStringLiteral(": ") + value.toString();
  return u'{' + items.join(QStringLiteral(", ")) + u'}';
}

// A reply counts when its "success" or its "status" is true.
bool counts(const QJsonValue& reply) {
  // The comparison is by JSON type as well as value: a 1 or the string "true" does not count. A
  // reply that is not an object becomes an empty object here and so does not count either.
  const QJsonObject object = reply.toObject();
  return object.value(QLatin1String("success")) == QJsonValue(true) ||
         object.value(QLatin1String("status")) == QJsonValue(true);
}

void appendAll(QList<Deal>& into, const DealsByCategory& byCategory) {
  // Categories are joined without removing duplicates, so a deal listed under two of them appears
  // twice in the result.
  for (const auto& entry : byCategory) into.append(entry.second);
}

}  // namespace

DealsController::DealsController() : withdrawController(reactive::Deps::find<WithdrawController>()) {}

QStringList DealsController::defaultLetters() {
  QStringList out;
  for (char c = 'A'; c <= 'Z'; ++c) out << QString(QLatin1Char(c));
  out << QStringLiteral("0-9");
  return out;
}

void DealsController::onInit() {
  isLoading.set(true);
  reactive::spawn(asyncInit(), "DealsController.asyncInit");
}

void DealsController::onClose() { removeOverlay(); }

QCoro::Task<> DealsController::asyncInit() {
  QPointer<DealsController> self(this);
  // The balances are skipped when the withdraw controller is already gone. The deals call catches
  // its own failures, so the loading state also ends when the deals could not be loaded, and the
  // page can then offer the retry.
  if (QPointer<WithdrawController> withdraw = withdrawController) co_await withdraw->getWithdrawData();
  if (!self) co_return;
  co_await callGetAllDealsApi();
  if (!self) co_return;
  isLoading.set(false);
}

QString DealsController::userId() {
  const auto& user = UserProvider::user();
  if (!UserProvider::loggedInRx()() || !user) return {};
  return user->userId.value_or(QString());
}

QString DealsController::categoryField(const QString& category) {
  // The backend gets an empty category for "All Categories". Converting twice changes nothing,
  // which matters because searchTextChanged passes on a converted value and callOnChangeSearchApi
  // converts it again.
  return category == kAllCategories ? QString() : category;
}

QCoro::Task<std::optional<DealsController::Reply>> DealsController::send(QString path, Form form,
                                                                         QString refreshToken) {
  HeaderMap headers;
  headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  headers.set(QStringLiteral("X-Refresh-Token"), refreshToken);
  const ApiBody body(form);
  // Captured by value, so a repeated call posts the same path, form and headers.
  auto post = [path, body, headers] { return ApiClient::instance().postRaw(path, body, headers); };
  // The repeated request does the work; a token in its reply is stored and the reply taken.
  const TokenRenewal renewal = TokenRenewal(1).honouring(counts);
  const HttpResponse raw = co_await withTokenRenewal(post, renewal);
  const QJsonObject reply = ApiClient::_parseBody(raw).toObject();
  if (!counts(reply)) co_return std::nullopt;
  Reply out;
  out.json = reply;
  out.body = raw.body;
  co_return out;
}

QCoro::Task<> DealsController::callGetAllDealsApi() {
  QPointer<DealsController> self(this);
  allDeals.set({});
  filteredDeals.set({});
  categories.clear();
  dealsFailed.set(false);
  try {
    Form form;
    form.append({QStringLiteral("user_id"), userId()});
    const QString token = LocalStore::refreshToken()().value_or(QString());
    const auto reply = co_await send(kDealsPath, form, token);
    if (!self) co_return;
    // Thrown so that a refused reply, one without a response and a decoding error all reach the
    // one catch below, which sets dealsFailed.
    if (!reply) throw std::runtime_error("the deals were refused");
    const DealsResponse decoded = DealsResponse::fromJson(reply->json, reply->body);
    dealsResponse.set(decoded);
    if (!decoded.response) throw std::runtime_error("the reply has no response");
    QStringList names = decoded.response->categories;
    // With the reply's categories "Food" and "Travel" the dropdown gets "All Categories", "Food",
    // "Travel".
    names.prepend(kAllCategories);
    categories = names;
    QList<Deal> all;
    appendAll(all, decoded.response->deals);
    allDeals.set(all);
    filteredDeals.set(all);
  } catch (...) {
    logD(QStringLiteral("error occured ") + errorText(std::current_exception()));
    if (self) dealsFailed.set(true);
  }
}

QCoro::Task<> DealsController::callDealsSearchApi(QString category, QString letter) {
  QPointer<DealsController> self(this);
  filteredDeals.set({});
  dealsFailed.set(false);
  try {
    Form form;
    form.append({QStringLiteral("user_id"), userId()});
    // Letter "B" posts to app/dealsData/B with search "B"; the chip "0-9" posts to
    // app/dealsData/0-9 with an empty search, so there the path alone carries the choice.
    form.append({QStringLiteral("search"), letter == QLatin1String("0-9") ? QString() : letter});
    form.append({QStringLiteral("category"), categoryField(category)});
    logD(QStringLiteral("request form ") + formText(form));
    const QString token = UserProvider::refreshToken().value_or(QString());
    const auto reply = co_await send(kDealsPath + u'/' + letter, form, token);
    if (!self) co_return;
    if (!reply) throw std::runtime_error("the letter's stores were refused");
    const DealsResponse decoded = DealsResponse::fromJson(reply->json, reply->body);
    letterResponse.set(decoded);
    // A counting reply without deals is no failure: filteredDeals stays empty and dealsFailed
    // stays false, which the page shows as "No deals available".
    if (decoded.response && !decoded.response->deals.isEmpty()) {
      QList<Deal> found = filteredDeals();
      appendAll(found, decoded.response->deals);
      filteredDeals.set(found);
    }
  } catch (...) {
    logD(QStringLiteral("error occured ") + errorText(std::current_exception()));
    if (self) dealsFailed.set(true);
  }
}

QCoro::Task<> DealsController::callOnChangeSearchApi(QString text, QString category) {
  // Taking a ticket makes the earlier searches outdated. isSearching goes up before the old
  // results are cleared, so the overlay shows its loader and not the empty message while this
  // search runs.
  const LatestRequest::Ticket ticket = searches_.start();
  isSearching.set(true);
  searchResults.set({});
  searchFailed.set(false);
  bool failed = false;
  try {
    Form form;
    form.append({QStringLiteral("user_id"), userId()});
    form.append({QStringLiteral("search"), text});
    form.append({QStringLiteral("category"), categoryField(category)});
    logD(QStringLiteral("request form ") + formText(form));
    const QString token = UserProvider::refreshToken().value_or(QString());
    const auto reply = co_await send(kDealsPath, form, token);
    // A reply to an older text than the latest one asked is not shown.
    if (!ticket.current()) co_return;
    failed = !reply;
    if (reply) {
      const QJsonObject response = reply->json.value(QLatin1String("response")).toObject();
      const QJsonArray names = response.value(QLatin1String("categories")).toArray();
      const QJsonObject deals = response.value(QLatin1String("deals")).toObject();
      if (!names.isEmpty()) {
        if (deals.isEmpty()) {
          logD(QStringLiteral("No deals data available."));
        } else {
          QList<Deal> results;
          // The results follow the order of the reply's category names. Deals filed under a key
          // that is missing from those names are left out.
          for (const QJsonValue& name : names) {
            const QJsonArray listed = deals.value(name.toString()).toArray();
            if (listed.isEmpty()) {
              logD(QStringLiteral("No deals available for the selected category."));
              continue;
            }
            results.append(json_read::listOf<Deal>(listed, "Deal"));
          }
          searchResults.set(results);
        }
      }
    }
  } catch (...) {
    logD(QStringLiteral("error occured ") + errorText(std::current_exception()));
    failed = true;
  }
  if (ticket.current()) {
    // The failure flag is set before isSearching drops, because the overlay picks its page at that
    // moment and would otherwise first show "No such deals found." for a failed search.
    searchFailed.set(failed);
    isSearching.set(false);
  }
}

void DealsController::removeOverlay() { overlayShown.set(false); }

void DealsController::selectCategory(const QString& name) {
  selectedCategory.set(name);
  if (name == kAllCategories) {
    filteredDeals.set(allDeals());
  } else {
    const auto& response = dealsResponse();
    filteredDeals.set(response && response->response ? response->response->dealsOf(name) : QList<Deal>());
  }
  // The letter and the category both write filteredDeals, so choosing a category drops the letter;
  // its chip would otherwise stay marked over a list it did not produce.
  selectedLetter.set(QString());
}

QCoro::Task<> DealsController::tapLetter(QString letter) {
  QPointer<DealsController> self(this);
  BusyOverlay::show();
  if (letter == selectedLetter()) {
    filteredDeals.set(allDeals());
    selectedLetter.set(QString());
  } else {
    co_await callDealsSearchApi(selectedCategory(), letter);
    // Marked after the request and also when it failed, so that retryDeals finds the letter and
    // asks for the same stores again.
    if (self) selectedLetter.set(letter);
  }
  BusyOverlay::dismiss();
}

QCoro::Task<> DealsController::retryDeals() {
  QPointer<DealsController> self(this);
  BusyOverlay::show();
  if (selectedLetter().isEmpty()) {
    co_await callGetAllDealsApi();
    // The category chosen before the failure filters the deals that came now.
    if (self && selectedCategory() != kAllCategories && !dealsFailed()) selectCategory(selectedCategory());
  } else {
    co_await callDealsSearchApi(selectedCategory(), selectedLetter());
  }
  BusyOverlay::dismiss();
}

QCoro::Task<> DealsController::searchTextChanged(QString text) {
  QPointer<DealsController> self(this);
  if (text.size() < kMinSearchLength) {
    // A search still on its way no longer counts.
    searches_.supersede();
    isSearching.set(false);
    removeOverlay();
    co_return;
  }
  co_await callOnChangeSearchApi(text, categoryField(selectedCategory()));
}
