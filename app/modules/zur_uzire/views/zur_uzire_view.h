// The drive page ("/zur-uzire"): Home, My Drive, Shared with me and Trash, each the top level of
// its listing, and on My Drive the "New" menu for a folder or an upload at the top level. The
// page wires the listing's callbacks to the controller: what is trimmed and refetched after each
// change.
#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QAbstractButton;
class ZurUzireController;
class LoaderWidget;

namespace zur_uzire {
class DriveListView;
class DrivePopupMenuButton;
class UploadProgressCard;
}  // namespace zur_uzire

class ZurUzireView : public QWidget {
  Q_OBJECT
 public:
  explicit ZurUzireView(ZurUzireController* controller = nullptr, QWidget* parent = nullptr);

  static QString titleForTab(int tab);

  // Selects the tab and fetches its listing when it holds nothing yet.
  void onTabChange(int tab);
  // The "New" menu's entries: "new_folder", "upload_file".
  void onNewMenu(const QString& value);

  QLabel* titleLabel() const { return title_; }
  zur_uzire::DrivePopupMenuButton* newButton() const { return newButton_; }
  QList<QAbstractButton*> tabs() const { return tabs_; }
  zur_uzire::DriveListView* listOf(int tab) const { return lists_.value(tab); }
  // The loader or the listing the selected tab shows now.
  QWidget* currentTabContent() const;
  ZurUzireController* controller() const { return controller_; }
  zur_uzire::UploadProgressCard* uploadCard() const { return uploadCard_; }

 private:
  void showSelectedTab();
  void showListings();
  void applyTheme();

  ZurUzireController* controller_;
  QLabel* title_;
  zur_uzire::DrivePopupMenuButton* newButton_;
  QList<QAbstractButton*> tabs_;
  QStackedWidget* pages_;
  QList<QStackedWidget*> tabStacks_;
  QList<LoaderWidget*> loaders_;
  QList<zur_uzire::DriveListView*> lists_;
  zur_uzire::UploadProgressCard* uploadCard_;
};
