// The "/space" page: the "Create a Space" card and one card per space of the user. From 1200
// pixels of page width a grid of tiles, below it a column of rows under the "My Space" app bar.
// Either builds only the cards in view and near it (see LazyItems): thousands of spaces open at
// once and cost the widgets of a few screens.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

class LazyItems;
class SpaceController;
class QVBoxLayout;
struct Space;

// How long ago a space changed: "yyyy-MM-dd HH:mm:ss" in UTC against `now`, in seconds, minutes,
// hours, days, weeks, months or years ago. A time that can't be read gives "", one in the future
// "just now".
QString timeAgo(const QString& updatedAt, const QDateTime& now = QDateTime::currentDateTimeUtc());

class SpaceView : public QWidget {
  Q_OBJECT
 public:
  // Uses the registered SpaceController, or `controller` when given.
  explicit SpaceView(SpaceController* controller = nullptr, QWidget* parent = nullptr);

  SpaceController* controller() const { return controller_; }
  bool showsDesktopLayout() const { return desktop_; }
  // The tiles (desktop) or rows (phone) built now (those in view and near it) in order; the
  // "Create a Space" card is the first of the list.
  QList<QWidget*> cards() const;
  // Opens the create dialog with createSpace as its submit action.
  void openCreateDialog();
  // Opens the space's page on the main navigator.
  static void openSpace(const Space& space);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QWidget* desktopLayout();
  QWidget* phoneLayout();
  // After a failed fetch: the failure and a retry under the "Create a Space" card; else nullptr.
  QWidget* failureState();
  void applyTheme();
  // The cards' borders, for the list that holds them.
  static QString cardSheet();

  SpaceController* controller_;
  QVBoxLayout* root_;
  QWidget* content_ = nullptr;
  // Kept free below the phone list's end (a control floating over the page), and that list.
  int overlap_ = 0;
  QPointer<QVBoxLayout> phoneColumn_;
  bool desktop_ = false;
  QPointer<LazyItems> list_;  // the tiles or rows
};
