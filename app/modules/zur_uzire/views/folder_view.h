// One drive folder's page ("/folder/" + tag, over the whole shell): its listing, and for the user's
// own folders the "New" menu acting inside it. It uses the folder controller registered under the
// page's tag, and registers one there when none is.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QStackedWidget;
class CustomAppBar;
class FolderController;
class LoaderWidget;

namespace zur_uzire {
class DriveListView;
class DrivePopupMenuButton;
}  // namespace zur_uzire

class FolderView : public QWidget {
  Q_OBJECT
 public:
  explicit FolderView(const QString& tag, QWidget* parent = nullptr);

  void onNewMenu(const QString& value);

  FolderController* controller() const { return controller_; }
  CustomAppBar* appBar() const { return bar_; }
  QString title() const;
  zur_uzire::DrivePopupMenuButton* newButton() const { return newButton_; }
  zur_uzire::DriveListView* list() const { return list_; }
  QWidget* currentContent() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showListing();
  void applyTheme();

  FolderController* controller_;
  CustomAppBar* bar_;
  zur_uzire::DrivePopupMenuButton* newButton_ = nullptr;
  QStackedWidget* stack_;
  LoaderWidget* loader_;
  zur_uzire::DriveListView* list_;
};
