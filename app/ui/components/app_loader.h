// The blocking loading overlay and its content view. Controllers surround each user-triggered
// backend call with Loader::show() and Loader::dismiss(); while it is up a dimmed mask covers the
// whole window and nothing behind it can be used.
#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>

#include "platform/reactive/rx.h"
#include "app/data/config/app_themes.h"

class QLabel;
namespace widgets {
class GradientSpinner;
class ModalOverlay;
}  // namespace widgets

// The overlay's global style, set at start-up.
struct LoaderStyle {
  bool custom = true;
  QColor background = Qt::transparent;  // behind the content (no box)
  bool boxShadow = false;
  QColor maskColor = AppThemes::lightTheme().loaderMask;
  bool userInteractions = false;  // false: nothing behind the mask takes input
};

class Loader {
 public:
  static void configure(const LoaderStyle& style);
  static const LoaderStyle& style();

  // The line under the spinner ("" when none).
  static reactive::Rx<QString> messageRx;
  // Set once the overlay has been up for 20 seconds.
  static reactive::Rx<bool> isTakingMoreThan20Sec;

  // Ends text entry, shows `msg` (or nothing) under the spinner and clears the patience flag; opens
  // the overlay when it is not up yet (one overlay however many callers show it).
  static void show(const std::optional<QString>& msg = std::nullopt);
  // Closes the overlay with its fade-out; does nothing when it is not up.
  static void dismiss();
  static bool isShowing();

  // The overlay on screen (nullptr when none, or when there is no window to put it on).
  static widgets::ModalOverlay* overlay();
  // How long the overlay stays up before the patience text (tests shorten it).
  static void setPatienceDelay(std::chrono::milliseconds delay);
};

// The overlay's content: the turning spinner and, under it, the message, or the patience text
// once the flag is set. Both follow their observables as they change.
class LoaderWidget : public QWidget {
  Q_OBJECT
 public:
  // Missing observables are replaced by fresh ones holding "" and false.
  explicit LoaderWidget(reactive::Rx<QString>* message = nullptr, reactive::Rx<bool>* takingLong = nullptr,
                        QWidget* parent = nullptr);
  ~LoaderWidget() override;

  static QString patienceText() { return QStringLiteral("Hang in there... This could take some time."); }
  QString shownText() const;
  widgets::GradientSpinner* spinner() const { return spinner_; }

 private:
  void refresh();

  std::unique_ptr<reactive::Rx<QString>> ownMessage_;
  std::unique_ptr<reactive::Rx<bool>> ownFlag_;
  reactive::Rx<QString>* message_;
  reactive::Rx<bool>* takingLong_;
  widgets::GradientSpinner* spinner_;
  QLabel* label_;
};
