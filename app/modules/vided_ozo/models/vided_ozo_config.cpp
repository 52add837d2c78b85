/*
 * Builds the fixed choices that the questionnaire pages turn into cards and chips. Each function
 * fills a function-local static on its first call and from then on returns a reference to that
 * same list, so callers may keep its address, as groupsFor() does. Most lists go through titled();
 * genders and body types add pictures, and the blazer sizes end in an entry with its own value.
 * Entry order matters to GenderView and BodyTypeView, which match card i to entry i.
 */
#include "app/modules/vided_ozo/models/vided_ozo_model.h"

#include <QStringList>

namespace {
// Options whose value is their title.
QList<VidedOzoModel> titled(const QStringList& titles) {
  QList<VidedOzoModel> out;
  // "XL" becomes {"XL", none, none, "XL"}, so rewording a title here also changes the value that
  // is stored and compared.
  for (const QString& t : titles) out.append({t, std::nullopt, std::nullopt, t});
  return out;
}
}  // namespace

// The value is the lower-case word: redesignStyle(), groupsFor() and isMen() compare it with "men"
// exactly, and any other text, "Men" included, takes the women's branch.
const QList<VidedOzoModel>& VidedOzoConfig::gender() {
  static const QList<VidedOzoModel> list{
      {QStringLiteral("Men"), std::nullopt, QStringLiteral("assets/svg/mens.svg"), QStringLiteral("men")},
      {QStringLiteral("Women"), std::nullopt, QStringLiteral("assets/svg/womens.svg"), QStringLiteral("women")},
  };
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::bodyType() {
  static const QList<VidedOzoModel> list = [] {
    // The title doubles as the value, as in titled(). fromLatin1() reads each byte as one
    // character, so these literals should keep to ASCII.
    const auto item = [](const char* title, const char* subtitle, const char* image) {
      return VidedOzoModel{QString::fromLatin1(title), QString::fromLatin1(subtitle), QString::fromLatin1(image),
                           QString::fromLatin1(title)};
    };
    return QList<VidedOzoModel>{
        item("Inverted Triangle", "Shoulders are broader then waist", "assets/svg/inverted_triangle.svg"),
        item("Slim", "Shoulders and waist are in similar proportion", "assets/svg/slim.svg"),
        item("Oval", "Waist is the broadest point", "assets/svg/oval.svg"),
        item("Triangle", "Shoulders are more narrow than waist", "assets/svg/triangle.svg"),
    };
  }();
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::clothingPreference() {
  static const auto list = titled({"A Good Fit", "Saving Time", "Updating My Wardrobe", "Improve My Style"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::clothingPreferenceForWomen() {
  static const auto list =
      titled({"Having my own stylist", "Find my best fit", "A fun surprise", "Unique pieces", "Update my look",
              "Save time shopping", "Try new trends", "Browse a personalized shop"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::clothingType() {
  static const auto list = titled({"Casual", "Business Casual", "Night Out", "Active", "Leisure", "Special Occasions"});
  return list;
}

// "Casual" is the same string as in the men's list, while "Night out" and "Night Out" differ in
// case and so count as different values.
const QList<VidedOzoModel>& VidedOzoConfig::clothingTypeForWomen() {
  static const auto list = titled({"Casual", "Night out", "Workwear", "Maternity", "Social occasions"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeShirt() {
  static const auto list = titled({"XS", "S", "M", "L", "XL", "XXL", "3XL"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeShirtRun() {
  static const auto list = titled({"Too small", "Just right", "Too big"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeWaist() {
  static const auto list =
      titled({"28", "29", "30", "31", "32", "33", "34", "35", "36", "38", "40", "42", "44", "46", "48"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeInseam() {
  static const auto list = titled({"28", "30", "32", "34", "36"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeBlazer() {
  static const QList<VidedOzoModel> list = [] {
    auto l = titled({"34", "36", "38", "40", "42", "44", "46", "48", "50", "52"});
    l.append({QStringLiteral("I'm not sure"), std::nullopt, std::nullopt, QStringLiteral("not sure")});
    return l;
  }();
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeShoe() {
  static const auto list =
      titled({"7", "7.5", "8", "8.5", "9", "9.5", "10", "10.5", "11", "11.5", "12", "12.5", "13", "14", "15", "16"});
  return list;
}

// Serves tops, bottoms and dresses alike. Sizes are text because "00" and "0" would be the same
// number and "14W" is none.
const QList<VidedOzoModel>& VidedOzoConfig::sizeTops() {
  static const auto list =
      titled({"00", "0", "2", "4", "6", "8", "10", "12", "14", "16", "14W", "16W", "18W", "20W", "22W", "24W"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeJeanWaist() {
  static const auto list = titled({"24", "25", "26", "27", "28", "29", "30", "31", "32", "33", "I'm not sure"});
  return list;
}

const QList<VidedOzoModel>& VidedOzoConfig::sizeShoeForWomen() {
  static const auto list = titled(
      {"4", "4.5", "5", "5.5", "6", "6.5", "7", "7.5", "8", "8.5", "9", "9.5", "10", "10.5", "11", "11.5", "12"});
  return list;
}
