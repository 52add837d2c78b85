// One option of the style questionnaire: what a page shows and what it stores and sends.
#pragma once

#include <QList>
#include <QString>
#include <optional>

struct VidedOzoModel {
  QString title;
  std::optional<QString> subtitle;  // body types only
  std::optional<QString> image;     // an SVG asset path: genders and body types only
  QString value;                    // stored and sent
};

// The fixed option lists of the questionnaire, each in the order the pages lay them out.
class VidedOzoConfig {
 public:
  static const QList<VidedOzoModel>& gender();
  static const QList<VidedOzoModel>& clothingPreference();
  static const QList<VidedOzoModel>& clothingPreferenceForWomen();
  static const QList<VidedOzoModel>& clothingType();
  static const QList<VidedOzoModel>& clothingTypeForWomen();
  static const QList<VidedOzoModel>& bodyType();
  static const QList<VidedOzoModel>& sizeShirt();
  static const QList<VidedOzoModel>& sizeShirtRun();
  static const QList<VidedOzoModel>& sizeWaist();
  static const QList<VidedOzoModel>& sizeInseam();
  static const QList<VidedOzoModel>& sizeBlazer();
  static const QList<VidedOzoModel>& sizeShoe();
  static const QList<VidedOzoModel>& sizeTops();
  static const QList<VidedOzoModel>& sizeJeanWaist();
  static const QList<VidedOzoModel>& sizeShoeForWomen();
};
