// The style questionnaire's state: the ten pages and their pager, the choices and the texts of
// the fields, the rules of every page's "Continue", the photo, the style request and its reply,
// and the timer that turns the products carousel of the results page.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/modules/vided_ozo/controllers/page_controller.h"
#include "app/modules/vided_ozo/models/style_models.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class AppForm;
class QTimer;
class ImagePickerService;
class VidedOzoRepository;

class VidedOzoController : public reactive::Controller {
  Q_OBJECT
 public:
  // The pages in pager order.
  enum Page { gender, name, greeting, preferences, clothingTypes, height, weight, bodyType, sizes, results };
  static constexpr int kPageCount = 10;
  static constexpr int kMoveMs = 300;
  static constexpr int kGreetingMs = 2000;
  static constexpr int kSlideMs = 3000;
  static constexpr qint64 kMinPhotoBytes = 102400;  // a photo must be larger than this

  // `repository`: none makes the real one.
  explicit VidedOzoController(std::shared_ptr<VidedOzoRepository> repository = {}, QObject* parent = nullptr);
  ~VidedOzoController() override;

  PageController* questionPageController;
  // Made at its first use: the carousel of the results page.
  PageController* recommendedPageController();
  bool hasRecommendedPageController() const { return recommended_ != nullptr; }

  reactive::Rx<QString> selectedGender;
  reactive::Rx<QString> firstName;
  QPointer<AppForm> nameFormKey;
  reactive::Rx<QString> nameController;
  reactive::Rx<QString> imagePathController;
  // Why the last picked file was not taken as the photo ("" when it was, or before any pick).
  reactive::Rx<QString> photoError;
  reactive::RxList<QString> selectedClothingPrefs;
  reactive::RxList<QString> selectedClothingTypes;
  QPointer<AppForm> heightFormKey;
  reactive::Rx<QString> feetController, inchesController;
  reactive::Rx<QString> heightFeet, heightInches;
  QPointer<AppForm> weightFormKey;
  reactive::Rx<QString> weightController;
  reactive::Rx<QString> weightLbs;
  reactive::Rx<QString> selectedBodyType;
  reactive::Rx<QString> shirtSize, shirtRun, waistSize, waistRun, inseamSize, blazerSize, shoeSize;
  reactive::Rx<QString> topSize, bottomsSize, dressesSize, jeanWaistSize, womenShoeSize;
  QTimer* autoSlideTimer = nullptr;
  int recommendedIndex = 0;
  reactive::Rx<std::optional<StyleResponseModel>> styleResponse{StyleResponseModel{}};

  void moveToNext();
  void moveToPrevious();
  void toggleClothingPrefs(const QString& value);
  void toggleClothingType(const QString& value);
  // One move forward two seconds from now (the greeting page, each time it shows).
  void redirectToClothesView();
  QCoro::Task<> showImagePicker();
  QCoro::Task<> fetchStyle();
  void _autoSlide();
  void onClose() override;

  // The field rules: nothing when the text passes, else the message under the field ("" marks
  // it without a text). A number that cannot be read also clears its field and says so, except
  // while the field checks itself as the user types.
  std::optional<QString> firstNameRule(const QString& text) const;
  std::optional<QString> photoRule(const QString& text) const;
  std::optional<QString> feetRule(const QString& text);
  std::optional<QString> inchesRule(const QString& text);
  std::optional<QString> lbsRule(const QString& text);
  // Integer or decimal, surrounding white space ignored.
  static std::optional<double> readNumber(const QString& text);

  // The "Continue" of each page.
  void continueFromGender();
  void continueFromName();
  void continueFromPreferences();
  void continueFromClothingTypes();
  void continueFromHeight();
  void continueFromWeight();
  void continueFromBodyType();
  // The size check; starts the request when every size of the gender is chosen.
  void continueFromSizes();

  // The request as the current answers make it.
  StyleRequestModel styleRequest() const;

 private:
  using Rule = std::function<std::optional<QString>(const QString&)>;
  // The form when the page shows it, else the rules over the texts.
  bool validate(AppForm* form, const QList<std::pair<Rule, const reactive::Rx<QString>*>>& fields);
  std::shared_ptr<VidedOzoRepository> repository_;
  PageController* recommended_ = nullptr;
  bool picking_ = false;  // the photo picker is open
};
