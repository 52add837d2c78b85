// The replies of the deals page: the partner stores by category with their cashback offers. Every
// value is read with its fixed JSON type; a value of another type fails the whole record.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// One store's offer. Every member is a text, "" when missing.
struct Deal {
  QString brandId;        // "brand_id"
  QString store;          // "store"
  QString merchant;       // "merchant": the store's name on the cards and in the visit report
  QString cashbackValue;  // "cashback_value": the offer of a search result
  QString redirectLink;   // "redirect_link": the affiliate link, may hold "{varnel-shopperid}"
  QString imageUrl;       // "image_url": the store's logo
  QString txtImg;         // "txt_img"
  QString cashback;       // "cashback": the offer of a grid card's badge, none when empty

  static Deal fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  bool operator==(const Deal&) const = default;
};

// Category name to its deals, in the order the reply wrote them.
using DealsByCategory = QList<QPair<QString, QList<Deal>>>;

namespace deals {

// The filter the backend applied; nothing of the client reads it.
struct Filter {
  QString alphabet;  // "alphabet"
  QString category;  // "category"

  static Filter fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  bool operator==(const Filter&) const = default;
};

// The inner record of a deals reply.
struct Response {
  QStringList categories;        // "categories", empty when absent
  std::optional<Filter> filter;  // "filter"
  DealsByCategory deals;         // "deals"; empty also when it is not an object

  // `dealsOrder` is the order in which the reply wrote the keys of "deals" (a decoded object keeps
  // them sorted); when it does not name the same keys, the sorted order is used.
  static Response fromJson(const QJsonObject& json, const QStringList& dealsOrder = {});
  QJsonObject toJson() const;
  // The deals listed under `category`; empty when there are none.
  QList<Deal> dealsOf(const QString& category) const;
  bool operator==(const Response&) const = default;
};

}  // namespace deals

struct DealsResponse {
  bool status = false;                      // "status"
  std::optional<deals::Response> response;  // "response"
  QString message;                          // "message"

  // `json` is the decoded reply, `body` its text, from which the order of the deals map is read.
  static DealsResponse fromJson(const QJsonObject& json, const QByteArray& body = {});
  QJsonObject toJson() const;
  bool operator==(const DealsResponse&) const = default;
};
