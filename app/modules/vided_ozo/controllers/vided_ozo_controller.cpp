/*
 * Carries the questionnaire's answers from the fields to the style request. The continue methods
 * check their page's answers and then move the pager; the name, height and weight that pass are
 * copied to a second set of values, and styleRequest reads those copies. The last check starts
 * fetchStyle, which waits for the repository, stores the reply, moves to the results and starts
 * the carousel timer. The coroutines hold a QPointer to the controller and test it after each
 * wait, since the controller may be gone by then.
 */
#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/services/image_file_check.h"
#include "app/data/services/image_picker_service.h"
#include "app/modules/vided_ozo/repository/vided_ozo_repository.h"
#include "app/ui/components/app_snackbar.h"
#include "app/ui/components/app_text_form_field.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "fenmark/app/data/local/local_store.h"
#include "fenmark/app/utils/app_snackbar.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"

namespace {
const QEasingCurve kEase(QEasingCurve::InOutCubic);
bool blank(const QString& s) { return s.trimmed().isEmpty(); }
const QString kInvalidNumber = QStringLiteral("Invalid number.");
}  // namespace

VidedOzoController::VidedOzoController(std::shared_ptr<VidedOzoRepository> repository, QObject* parent)
    : reactive::Controller(parent),
      questionPageController(new PageController(0, 1.0, this)),
      repository_(repository ? std::move(repository) : std::make_shared<VidedOzoRepositoryImpl>()) {
  // A new pager knows one page, so without this count a move forward would be clamped to page 0.
  questionPageController->setPageCount(kPageCount);
}

VidedOzoController::~VidedOzoController() = default;

PageController* VidedOzoController::recommendedPageController() {
  if (!recommended_) recommended_ = new PageController(0, 0.65, this);
  return recommended_;
}

// The next page is counted from the nearest one, so during a move from page 2 to 3 a second call
// at position 2.3 aims at 3 again, while one at 2.6 aims at 4.
void VidedOzoController::moveToNext() { questionPageController->nextPage(kMoveMs, kEase); }
void VidedOzoController::moveToPrevious() { questionPageController->previousPage(kMoveMs, kEase); }

namespace {
// A newly chosen value goes to the end, so the list keeps the order of choosing, and the request
// sends it in that order.
void toggle(reactive::RxList<QString>& list, const QString& value) {
  list.mutate([&](QList<QString>& l) {
    if (l.contains(value))
      l.removeAll(value);
    else
      l.append(value);
  });
}
}  // namespace

void VidedOzoController::toggleClothingPrefs(const QString& value) { toggle(selectedClothingPrefs, value); }
void VidedOzoController::toggleClothingType(const QString& value) { toggle(selectedClothingTypes, value); }

void VidedOzoController::redirectToClothesView() {
  // Each call schedules one more move; the controller's end drops what is pending.
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setTimerType(Qt::PreciseTimer);
  // Each timer frees itself after its single shot; otherwise they would pile up until the
  // controller's end. The move counts from the page showing when the timer fires, not from the one
  // showing now.
  connect(timer, &QTimer::timeout, this, [this, timer] {
    timer->deleteLater();
    moveToNext();
  });
  timer->start(kGreetingMs);
}

// A picked file passes two checks, its size and then its decoding, before imagePathController
// takes it. A cancelled or refused pick leaves the earlier photo in place.
QCoro::Task<> VidedOzoController::showImagePicker() {
  // One picker per tap: a second tap while one is open does nothing.
  if (picking_) co_return;
  picking_ = true;
  QPointer<VidedOzoController> self(this);
  ImagePickerService* picker = reactive::Deps::tryFind<ImagePickerService>();
  // Serves when no picker is registered. It is static so that it outlives the wait below, during
  // which this coroutine is suspended.
  static ImagePickerService fallback;
  if (!picker) picker = &fallback;
  const std::optional<QString> path = co_await picker->pickImage();
  if (!self) co_return;
  picking_ = false;
  if (!path) co_return;
  // The old message goes only once a file was picked; a cancelled pick leaves it standing.
  photoError = QString();
  // The limit itself is refused: 102400 bytes is too small and 102401 passes. A file that does not
  // exist has size 0 and stops here too.
  if (QFileInfo(*path).size() <= kMinPhotoBytes) {
    MyToast::myShowToast(QStringLiteral("Image is too small. Minimum required size is 100KB."), 2);
    co_return;
  }
  // A file that is no picture (whatever its name) is not sent: the field says so.
  const bool picture = co_await decodesAsImage(*path);
  if (!self) co_return;
  if (!picture) {
    photoError = QStringLiteral("Could not decode image. Please upload an image.");
    co_return;
  }
  imagePathController = *path;
}

std::optional<double> VidedOzoController::readNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  const QString t = text.trimmed();
  if (!number.match(t).hasMatch()) return std::nullopt;
  return t.toDouble();
}

std::optional<QString> VidedOzoController::firstNameRule(const QString& text) const {
  if (blank(text)) return QStringLiteral("Please enter your name");
  return std::nullopt;
}

std::optional<QString> VidedOzoController::photoRule(const QString& text) const {
  if (blank(text)) return QStringLiteral("Please upload an image");
  return std::nullopt;
}

std::optional<QString> VidedOzoController::feetRule(const QString& text) {
  if (blank(text)) return QStringLiteral("Please enter your height(in feet)");
  const std::optional<double> v = readNumber(text);
  if (!v) {
    // A half-typed number such as "." cannot be read yet, and clearing the field then would wipe
    // what the user is typing. So the field is emptied and the message shown only in a check made
    // outside typing; in both cases the empty text returned still counts as a failure.
    if (!AppTextField::checkingAsTyped()) {
      feetController = QString();
      fenmark::appSnackbar(kInvalidNumber);
    }
    return QString();
  }
  // Both ends pass and so do fractions: "3", "5.5" and "7" are taken, "7.5" is not.
  if (*v < 3 || *v > 7) return QStringLiteral("Feet value should be between 3 to 7");
  return std::nullopt;
}

std::optional<QString> VidedOzoController::inchesRule(const QString& text) {
  // Inches may be left out, but only a truly empty text passes here. White space alone goes on to
  // readNumber, which finds no number in it.
  if (text.isEmpty()) return std::nullopt;
  const std::optional<double> v = readNumber(text);
  if (!v) {
    if (!AppTextField::checkingAsTyped()) {
      inchesController = QString();
      fenmark::appSnackbar(kInvalidNumber);
    }
    return QString();
  }
  if (*v < 0 || *v > 11) return QStringLiteral("Inches value should be between 0 to 11");
  return std::nullopt;
}

std::optional<QString> VidedOzoController::lbsRule(const QString& text) {
  if (blank(text)) return QStringLiteral("Lbs cannot be empty");
  const std::optional<double> v = readNumber(text);
  if (!v) {
    if (!AppTextField::checkingAsTyped()) {
      weightController = QString();
      appSnackbar(kInvalidNumber);
    }
    return QString();
  }
  // Both ends pass: "30" and "500" are taken, "29.9" is not.
  if (*v < 30 || *v > 500) return QStringLiteral("Lbs value should be between 30 to 500");
  return std::nullopt;
}

// With a form, its own validation decides and the list of rules is not used. Without one, each
// rule runs even after a failure, because a rule can also clear its field and show a message.
bool VidedOzoController::validate(AppForm* form, const QList<std::pair<Rule, const reactive::Rx<QString>*>>& fields) {
  if (form) return form->validate();
  bool ok = true;
  for (const auto& [rule, text] : fields)
    if (rule(text->value())) ok = false;
  return ok;
}

void VidedOzoController::continueFromGender() {
  if (!selectedGender().isEmpty()) moveToNext();
}

void VidedOzoController::continueFromName() {
  const bool ok = validate(nameFormKey, {{[this](const QString& t) { return firstNameRule(t); }, &nameController},
                                         {[this](const QString& t) { return photoRule(t); }, &imagePathController}});
  if (!ok) return;
  // The rule only asks for some text besides white space, so "  Ann " passes and is stored as
  // "Ann".
  firstName = nameController().trimmed();
  moveToNext();
}

void VidedOzoController::continueFromPreferences() {
  if (selectedClothingPrefs().isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Please select at least one item."), 2);
    return;
  }
  moveToNext();
}

void VidedOzoController::continueFromClothingTypes() {
  if (selectedClothingTypes().isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Please select at least one item."), 2);
    return;
  }
  moveToNext();
}

void VidedOzoController::continueFromHeight() {
  const bool ok = validate(heightFormKey, {{[this](const QString& t) { return feetRule(t); }, &feetController},
                                           {[this](const QString& t) { return inchesRule(t); }, &inchesController}});
  if (!ok) return;
  heightFeet = feetController();
  if (!inchesController().isEmpty()) heightInches = inchesController();
  moveToNext();
}

void VidedOzoController::continueFromWeight() {
  const bool ok = validate(weightFormKey, {{[this](const QString& t) { return lbsRule(t); }, &weightController}});
  if (!ok) return;
  weightLbs = weightController();
  moveToNext();
}

void VidedOzoController::continueFromBodyType() {
  if (selectedBodyType().isEmpty()) {
    MyToast::myShowToast(QStringLiteral("Please select the body type."), 2);
    return;
  }
  moveToNext();
}

void VidedOzoController::continueFromSizes() {
  // Any gender but "men" gets the second list. The order matters: the first size missing is the
  // one reported, and the check stops there, so the user sees one message at a time.
  const QList<std::pair<const reactive::Rx<QString>*, const char*>> tests =
      selectedGender() == QLatin1String("men")
          ? QList<std::pair<const reactive::Rx<QString>*, const char*>>{{&shirtSize, "Please choose your shirt size"},
                                                                        {&waistSize, "Please choose your waist size"},
                                                                        {&inseamSize, "Please choose your inseam size"},
                                                                        {&blazerSize, "Please choose your blazer size"},
                                                                        {&shoeSize, "Please choose your shoe size"}}
          : QList<std::pair<const reactive::Rx<QString>*, const char*>>{
                {&topSize, "Please choose your top size"},
                {&bottomsSize, "Please choose your bottoms size"},
                {&dressesSize, "Please choose your dresses size"},
                {&jeanWaistSize, "Please choose your jean waist size"},
                {&womenShoeSize, "Please choose your shoe size"}};
  for (const auto& [size, message] : tests) {
    if (size->value().isEmpty()) {
      MyToast::myShowToast(QString::fromLatin1(message), 2);
      return;
    }
  }
  reactive::spawn(fetchStyle(), "VidedOzoController.fetchStyle");
}

StyleRequestModel VidedOzoController::styleRequest() const {
  StyleRequestModel r;
  const auto& user = fenmark::UserProvider::user();
  // A user without an id gives the same empty uid as no user at all.
  r.uid = user && user->uid ? *user->uid : QString();
  // The name, height and weight come from the copies made by the continue methods, so text edited
  // later and not confirmed is not sent. The photo and the choices are read as they stand now.
  r.firstName = firstName();
  r.gender = selectedGender();
  r.imagePath = imagePathController();
  r.preferences = selectedClothingPrefs();
  r.clothesType = selectedClothingTypes();
  r.weight = weightLbs();
  r.heightFeet = heightFeet();
  r.heightInches = heightInches();
  r.shape = selectedBodyType();
  return r;
}

// Ends in one of three ways: a refusal shows its own message where it has one, another failure
// shows the general one, and both leave the pager where it is; a reply moves it on to the results.
QCoro::Task<> VidedOzoController::fetchStyle() {
  QPointer<VidedOzoController> self(this);
  BusyOverlay::show();
  // Taken before the wait, so answers changed while the request runs do not alter it.
  const StyleRequestModel request = styleRequest();
  // This shared copy keeps the repository alive through the wait even if the controller is
  // destroyed meanwhile.
  std::shared_ptr<VidedOzoRepository> repository = repository_;
  std::optional<StyleResponseModel> reply;
  try {
    reply = co_await repository->redesignStyle(request);
  } catch (const StyleRequestRefused& e) {
    logE(QStringLiteral("Style request refused: ") + e.message);
    BusyOverlay::dismiss();
    if (self)
      MyToast::myShowToast(
          e.message.isEmpty() ? QStringLiteral("We couldn't get your recommended looks. Please try again.") : e.message,
          2);
    co_return;
  } catch (const std::exception& e) {
    logE(QStringLiteral("Style request failed: ") + QString::fromUtf8(e.what()));
    BusyOverlay::dismiss();
    if (self) MyToast::myShowToast(QStringLiteral("We couldn't get your recommended looks. Please try again."), 2);
    co_return;
  }
  // The overlay is not owned by the controller, so it must come down before the test below;
  // returning first would leave it up with nothing here to remove it.
  BusyOverlay::dismiss();
  if (!self) co_return;
  styleResponse = reply;
  moveToNext();
  // The timer is made and connected once. A later request reuses it, as a second connection would
  // advance the carousel twice at each tick, and start() begins its interval anew.
  if (!autoSlideTimer) {
    autoSlideTimer = new QTimer(this);
    connect(autoSlideTimer, &QTimer::timeout, this, &VidedOzoController::_autoSlide);
  }
  autoSlideTimer->start(kSlideMs);
}

void VidedOzoController::_autoSlide() {
  const int n = styleResponse() ? int(styleResponse()->productDetails.size()) : 0;
  // Three products give 0, 1, 2 and then 0 again. With one product or none the index goes to 0, as
  // does an index left over from a longer list.
  if (recommendedIndex < n - 1)
    ++recommendedIndex;
  else
    recommendedIndex = 0;
  // The member is tested directly because recommendedPageController() would create the pager. The
  // index moves on even when no view shows the carousel.
  if (recommended_ && recommended_->hasClients())
    recommended_->animateToPage(recommendedIndex, kMoveMs, QEasingCurve(QEasingCurve::InOutCubic));
}

void VidedOzoController::onClose() {
  // The form is held by a weak pointer and may be gone before the controller closes. Its error
  // texts are taken down before the name and the photo are emptied; the other answers are not
  // reset here.
  if (nameFormKey) {
    for (const QString& f : {QStringLiteral("name"), QStringLiteral("image")})
      if (AppTextField* field = nameFormKey->field(f)) field->setErrorText(QString());
  }
  nameController = QString();
  imagePathController = QString();
  // The carousel stops with the screen.
  if (autoSlideTimer) autoSlideTimer->stop();
}
