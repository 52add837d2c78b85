// The deals of the rewards programme: partner stores by category with their cashback offers
// (app/dealsData, with a letter after the path for the stores of one initial), the report of a
// store visit (app/store-exit-clicks, which credits coins for the first visit of each store), and
// the harmless local page the affiliate links lead to (shop/visit).
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cctype>

#include "devserver/src/areas/deals.h"

#include "devserver/src/areas/coins.h"
#include "devserver/src/http_util.h"

namespace devserver {

namespace {

constexpr long long kFirstVisitCoins = 25;

struct SeedDeal {
  const char* slug;
  const char* merchant;
  const char* category;
  const char* cashback;  // "" for a store without an offer
};

// The categories in the order the backend lists them.
const std::vector<std::string>& categoryOrder() {
  static const std::vector<std::string> order = {"Fashion", "Electronics",  "Travel",        "Home & Living",
                                                 "Beauty",  "Food & Drink", "Books & Media", "Sports & Outdoors"};
  return order;
}

// Stores across the alphabet, two with a digit first, one without an offer.
const std::vector<SeedDeal>& seedDeals() {
  static const std::vector<SeedDeal> deals = {
      {"acorn-outfitters", "Acorn Outfitters", "Fashion", "6%"},
      {"aurora-audio", "Aurora Audio", "Electronics", "4%"},
      {"bluefin-travel", "Bluefin Travel", "Travel", "$25"},
      {"brightleaf-books", "Brightleaf Books", "Books & Media", "8%"},
      {"cobalt-cycles", "Cobalt Cycles", "Sports & Outdoors", "5%"},
      {"copper-kettle", "Copper Kettle", "Home & Living", "7%"},
      {"driftwood-home", "Driftwood Home", "Home & Living", "5%"},
      {"ember-electronics", "Ember Electronics", "Electronics", "3%"},
      {"fernway-fashion", "Fernway Fashion", "Fashion", "10%"},
      {"glimmer-beauty", "Glimmer Beauty", "Beauty", "12%"},
      {"harbor-hotels", "Harbor Hotels", "Travel", "9%"},
      {"ivory-linen", "Ivory Linen", "Home & Living", "6%"},
      {"juniper-juice", "Juniper Juice Co.", "Food & Drink", "5%"},
      {"kestrel-kicks", "Kestrel Kicks", "Sports & Outdoors", "7%"},
      {"lumen-labs", "Lumen Labs", "Electronics", "2.5%"},
      {"maple-market", "Maple Market", "Food & Drink", "4%"},
      {"meadow-skincare", "Meadow Skincare", "Beauty", ""},
      {"nimbus-airways", "Nimbus Airways", "Travel", "$40"},
      {"orchid-apparel", "Orchid Apparel", "Fashion", "8%"},
      {"pinecrest-outdoors", "Pinecrest Outdoors", "Sports & Outdoors", "6%"},
      {"pixel-press", "Pixel Press", "Books & Media", "5%"},
      {"quill-and-ink", "Quill & Ink", "Books & Media", "7%"},
      {"redwood-rail", "Redwood Rail", "Travel", "3%"},
      {"saffron-kitchen", "Saffron Kitchen", "Food & Drink", "6%"},
      {"silverline-watches", "Silverline Watches", "Fashion", "5%"},
      {"tidewater-surf", "Tidewater Surf", "Sports & Outdoors", "8%"},
      {"umber-ceramics", "Umber Ceramics", "Home & Living", "9%"},
      {"velvet-vanity", "Velvet Vanity", "Beauty", "11%"},
      {"willow-wear", "Willow Wear", "Fashion", "7%"},
      {"xenon-gadgets", "Xenon Gadgets", "Electronics", "4%"},
      {"yarrow-yoga", "Yarrow Yoga", "Sports & Outdoors", "10%"},
      {"zephyr-luggage", "Zephyr Luggage", "Travel", "6%"},
      {"9lives-pet-supply", "9Lives Pet Supply", "Home & Living", "5%"},
      {"365-pantry", "365 Pantry", "Food & Drink", "3%"},
  };
  return deals;
}

const SeedDeal* dealBySlug(const std::string& slug) {
  for (const SeedDeal& d : seedDeals())
    if (slug == d.slug) return &d;
  return nullptr;
}

const SeedDeal* dealByMerchant(const std::string& merchant) {
  for (const SeedDeal& d : seedDeals())
    if (merchant == d.merchant) return &d;
  return nullptr;
}

// One deal as the backend lists it. The link carries the shopper-id placeholder the client fills.
QJsonObject dealJson(const SeedDeal& d, const std::string& base, std::size_t index) {
  const QString slug = QString::fromLatin1(d.slug);
  return QJsonObject{
      {"brand_id", QString::number(101 + index)},
      {"store", slug},
      {"merchant", QString::fromUtf8(d.merchant)},
      {"cashback_value", QString::fromUtf8(d.cashback)},
      {"redirect_link", qs(base) + "shop/visit?store=" + slug + "&shopper={varnel-shopperid}"},
      {"image_url", qs(base) + "pictures/deal-" + slug + ".png?w=160&h=80"},
      {"txt_img", ""},
      {"cashback", QString::fromUtf8(d.cashback)},
  };
}

std::string lowered(const std::string& text) { return util::toLower(text); }

// The letter of a letter search ("A" to "Z" in either case, or "0-9"), upper-cased; nothing for
// anything else.
std::optional<std::string> letterOf(const std::string& path) {
  const std::string prefix = "/app/dealsData/";
  if (path.rfind(prefix, 0) != 0) return std::string();
  const std::string letter = path.substr(prefix.size());
  if (letter == "0-9") return letter;
  if (letter.size() == 1 && std::isalpha(static_cast<unsigned char>(letter[0])))
    return std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(letter[0]))));
  return std::nullopt;
}

bool startsWithLetter(const std::string& merchant, const std::string& letter) {
  if (merchant.empty()) return false;
  const auto first = static_cast<unsigned char>(merchant[0]);
  if (letter == "0-9") return std::isdigit(first) != 0;
  return std::toupper(first) == static_cast<unsigned char>(letter[0]);
}

// A text value of a query for the page below (empty when absent).
std::string queryText(const Request& request, const std::string& key) { return request.queryValue(key); }

}  // namespace

void DealsArea::routes(Router& api) {
  // All deals send the user id alone, the two searches the search text and the category too.
  api.on({"POST"}, "/app/dealsData(/[^/]*)?",
         Expect::form({"user_id", "search", "category"}).maybe({"search", "category"}).afterSession(), this,
         &DealsArea::dealsData);
  api.on({"POST"}, "/app/store-exit-clicks", Expect::form({"email", "merchant", "redirect_url", "ip"}).afterSession(),
         this, &DealsArea::storeExitClicks);
  api.on({"GET"}, "/shop/visit", this, &DealsArea::shopVisit);
}

// POST app/dealsData (all deals, or those whose name holds "search") and app/dealsData/LETTER
// (the stores of one initial), both optionally within "category". Guests may ask; a signed-in
// user's request is checked.
void DealsArea::dealsData(const Incoming& in, httplib::Response& res) {
  bool ok = true;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  const auto letter = letterOf(in.request.path);
  if (!letter) {
    QJsonObject reply{{"status", false}, {"message", "Unknown letter"}};
    if (session) addRenewal(reply, *session);
    sendJson(res, 200, reply);
    return;
  }
  const std::string category = util::trim(in.field("category"));
  const std::string search = lowered(util::trim(in.field("search")));
  const bool everything = letter->empty() && search.empty();
  const std::string base = baseOf(in.request);

  QJsonArray categories;
  std::vector<std::pair<QString, QJsonArray>> byCategory;  // in the order of the categories
  int found = 0;
  for (const std::string& name : categoryOrder()) {
    if (!category.empty() && name != category) continue;
    QJsonArray deals;
    const auto& all = seedDeals();
    for (std::size_t i = 0; i < all.size(); ++i) {
      const SeedDeal& d = all[i];
      if (name != d.category) continue;
      if (!letter->empty() && !startsWithLetter(d.merchant, *letter)) continue;
      if (letter->empty() && !search.empty() && lowered(d.merchant).find(search) == std::string::npos) continue;
      deals.append(dealJson(d, base, i));
    }
    found += int(deals.size());
    if (deals.isEmpty() && !everything) continue;
    categories.append(qs(name));
    byCategory.emplace_back(qs(name), deals);
  }
  QJsonObject reply{{"status", true}, {"message", found ? "Deals found" : "No deals found"}};
  if (session) addRenewal(reply, *session);
  const QJsonObject response{{"categories", categories},
                             {"filter", QJsonObject{{"alphabet", qs(*letter)}, {"category", qs(category)}}}};
  // The deals object is written by hand: a JSON object of Qt's would sort its keys, and the
  // backend lists them in its own order.
  std::string deals = "{";
  for (std::size_t i = 0; i < byCategory.size(); ++i) {
    const std::string key = QJsonDocument(QJsonArray{byCategory[i].first}).toJson(QJsonDocument::Compact).toStdString();
    if (i) deals += ',';
    deals += key.substr(1, key.size() - 2) + ':' +
             QJsonDocument(byCategory[i].second).toJson(QJsonDocument::Compact).toStdString();
  }
  deals += '}';
  std::string responseText = jsonText(response);
  responseText.insert(responseText.size() - 1, ",\"deals\":" + deals);
  std::string text = jsonText(reply);
  text.insert(text.size() - 1, ",\"response\":" + responseText);
  sendBody(res, 200, kJsonType, std::move(text));
}

// POST app/store-exit-clicks (email, merchant, redirect_url, ip): records the visit for the
// signed-in user (the account of the session, whatever the form's e-mail says); the first visit of
// a store credits coins to the balance of app/get-available-coins.
void DealsArea::storeExitClicks(const Incoming& in, httplib::Response& res) {
  bool ok = true;
  const auto session = optionalSession(in, res, ok);
  if (!ok) return;
  if (!session) {
    sendJson(res, 200, QJsonObject{{"status", false}, {"message", "Sign in to earn coins for store visits"}});
    return;
  }
  const std::string merchant = util::trim(in.field("merchant"));
  const std::string redirectUrl = util::trim(in.field("redirect_url"));
  QJsonObject reply;
  if (merchant.empty() || redirectUrl.empty()) {
    reply = QJsonObject{{"status", false}, {"message", "merchant and redirect_url are required"}};
  } else if (!dealByMerchant(merchant)) {
    reply = QJsonObject{{"status", false}, {"message", "Unknown store"}};
  } else {
    long long visitsBefore = 0, totalVisits = 0;
    users.with(session->userKey(), [&](Mine& mine) {
      visitsBefore = std::count_if(mine.storeVisits.begin(), mine.storeVisits.end(),
                                   [&](const StoreVisit& v) { return v.merchant == merchant; });
      mine.storeVisits.push_back({merchant, redirectUrl, in.field("ip")});
      totalVisits = static_cast<long long>(mine.storeVisits.size());
    });
    const long long credited = visitsBefore == 0 ? kFirstVisitCoins : 0;
    const long long balance = coins_.credit(*session, credited, util::htmlEscape(merchant));
    reply = QJsonObject{{"status", true},
                        {"message", "Store visit recorded"},
                        {"data", QJsonObject{{"merchant", qs(merchant)},
                                             {"visits", qint64(visitsBefore + 1)},
                                             {"total_visits", qint64(totalVisits)},
                                             {"coins_credited", credited},
                                             {"available_coins", balance}}}};
  }
  addRenewal(reply, *session);
  sendJson(res, 200, reply);
}

// GET shop/visit?store=SLUG&shopper=ID: the page an affiliate link opens, a small HTML page
// naming the store and the shopper id it was given.
void DealsArea::shopVisit(const Incoming& in, httplib::Response& res) {
  const SeedDeal* deal = dealBySlug(queryText(in.request, "store"));
  if (!deal) {
    sendBody(res, 404, "text/html; charset=utf-8",
             "<!doctype html><html><head><title>Store not found</title></head>"
             "<body><h1>Store not found</h1></body></html>");
    return;
  }
  const std::string name = util::htmlEscape(deal->merchant);
  const std::string shopper = util::htmlEscape(queryText(in.request, "shopper"));
  sendBody(res, 200, "text/html; charset=utf-8",
           "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + name + "</title></head><body><h1>" + name +
               "</h1><p>You reached this store through Varnel. This is a local stand-in page; nothing is sold "
               "here.</p><p>Shopper id: <code>" +
               (shopper.empty() ? std::string("(none)") : shopper) + "</code></p></body></html>");
}

}  // namespace devserver
