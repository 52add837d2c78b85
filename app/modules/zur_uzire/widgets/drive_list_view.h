// One drive listing on screen: its folders, then its files, as table rows (600 wide and more) or
// as cards (narrower), with the actions each item offers in the view it belongs to, pull to
// refresh and the empty state. The "New" menu of the drive and folder pages is here too.
#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/zur_uzire/models/zur_uzire_model.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
class AppPopupMenuButton;
class LoaderWidget;

namespace zur_uzire {

using DriveReply = std::optional<QJsonObject>;
using OnItemReply = std::function<void(const DriveReply& reply)>;

// The values of the menus and buttons.
namespace DriveAction {
inline const QString newFolder = QStringLiteral("new_folder");
inline const QString uploadFile = QStringLiteral("upload_file");
inline const QString download = QStringLiteral("download");
inline const QString share = QStringLiteral("share");
inline const QString remove = QStringLiteral("remove");
inline const QString restore = QStringLiteral("restore");
}  // namespace DriveAction

// The actions a file or a folder offers in a view, in their order.
QStringList fileActions(DriveType type);
QStringList folderActions(DriveType type);
// "dd/MM/yyyy" (table) and "MMM dd,yyyy" (card) of a listed date, or "-".
QString tableDate(const std::optional<QDateTime>& at);
QString cardDate(const std::optional<QDateTime>& at);
// The first letter of the owner in upper case, or `none`.
QString ownerInitial(const std::optional<QString>& owner, const QString& none);

// The route a folder opens under, "/folder/" + its tag: the folder's id, or "default_" + the local
// time when it has none.
QString folderTag(const Folder& folder, const QDateTime& now = QDateTime::currentDateTime());

// Each item's actions (they run under the loader and hand the reply on).
QCoro::Task<> onDownloadFile(FileElement file);
QCoro::Task<> onRestoreFile(FileElement file, OnItemReply onRestored);
QCoro::Task<> onRestoreFolder(Folder folder, OnItemReply onRestored);
// Opens the folder's page over the whole shell; nothing for a folder in the trash.
void openFolder(const Folder& folder, DriveType type);

// The "New" button: a round plus in the colours opposite to the page's, whose menu offers
// "New Folder" and "Upload File".
class DrivePopupMenuButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit DrivePopupMenuButton(std::function<void(const QString& value)> onSelected, QWidget* parent = nullptr);
  void openMenu();
  void choose(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(const QString&)> onSelected_;
};

// The picture and text of an empty listing.
class EmptyView : public QWidget {
  Q_OBJECT
 public:
  explicit EmptyView(DriveType type, QWidget* parent = nullptr);
  QString title() const;
  QString subtitle() const;
  QString picture() const { return picture_; }

 private:
  QString picture_;
  QLabel* title_;
  QLabel* subtitle_ = nullptr;
};

// What a listing that could not be fetched shows: "Something went wrong" and a retry, never the
// empty state.
class FailureView : public QWidget {
  Q_OBJECT
 public:
  explicit FailureView(std::function<void()> onRetry, QWidget* parent = nullptr);
  QString title() const;
  QAbstractButton* retryButton() const { return retry_; }

 private:
  QLabel* title_;
  QAbstractButton* retry_;
};

// A row or card of one listed item: the actions it offers and what a tap does.
class DriveTile : public QWidget {
  Q_OBJECT
 public:
  DriveTile(DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored, QWidget* parent);
  DriveType driveType() const { return type_; }
  bool isPhone() const { return phone_; }
  // The values the tile's menu or buttons offer.
  virtual QStringList actions() const = 0;
  // Runs one of them as the menu or a button would.
  virtual void trigger(const QString& action) = 0;
  // The "more" menu button (nullptr when the tile shows buttons or nothing).
  AppPopupMenuButton* menuButton() const { return menu_; }
  // The round button of an action on a card (nullptr when none).
  QAbstractButton* actionButton(const QString& action) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  virtual void tapped() {}
  QWidget* buildActions(QWidget* parent, bool buttons);

  DriveType type_;
  bool phone_;
  OnItemReply onRemoved_, onRestored_;
  AppPopupMenuButton* menu_ = nullptr;
  QList<QAbstractButton*> buttons_;
};

class FolderTile : public DriveTile {
  Q_OBJECT
 public:
  FolderTile(Folder folder, DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored,
             QWidget* parent = nullptr);
  const Folder& folder() const { return folder_; }
  QStringList actions() const override;
  void trigger(const QString& action) override;
  QString shownName() const;

 protected:
  void tapped() override;

 private:
  Folder folder_;
};

class DataTile : public DriveTile {
  Q_OBJECT
 public:
  DataTile(FileElement file, DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored,
           QWidget* parent = nullptr);
  const FileElement& file() const { return file_; }
  QStringList actions() const override;
  void trigger(const QString& action) override;
  QString iconAsset() const;

 private:
  FileElement file_;
};

// The listing with pull to refresh. Rebuilt whole on every setListing.
class DriveListView : public QWidget {
  Q_OBJECT
 public:
  struct Callbacks {
    std::function<QCoro::Task<>()> onRefresh{};
    std::function<void(const DriveReply&, const FileElement&)> onFileRemoved{};
    std::function<void(const DriveReply&, const FileElement&)> onFileRestored{};
    std::function<void(const DriveReply&, const Folder&)> onFolderRemoved{};
    std::function<void(const DriveReply&, const Folder&)> onFolderRestored{};
  };

  DriveListView(DriveType type, Callbacks callbacks, QWidget* parent = nullptr);

  void setListing(const ZurUzireModel& listing);
  // The last fetch failed: with no listing to keep, the failure and a retry show in its place.
  void setFailed(bool failed);
  DriveType driveType() const { return type_; }
  bool isTable() const { return table_; }
  QList<FolderTile*> folderTiles() const;
  QList<DataTile*> dataTiles() const;
  EmptyView* emptyView() const { return empty_; }
  FailureView* failureView() const { return failure_; }
  QWidget* header() const { return header_; }
  // Runs the pull-to-refresh action, as pulling down at the top does.
  QCoro::Task<> refresh();
  bool isRefreshing() const { return refreshing_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuild();
  void pulled(int distance);

  DriveType type_;
  Callbacks callbacks_;
  ZurUzireModel listing_;
  bool table_ = true;
  QVBoxLayout* root_;
  QWidget* header_ = nullptr;
  LoaderWidget* spinner_;
  QScrollArea* scroll_;
  QWidget* content_ = nullptr;
  QPointer<EmptyView> empty_;
  QPointer<FailureView> failure_;
  bool failed_ = false;
  bool refreshing_ = false;
  int pull_ = 0;
  int bottomInset_ = 0;  // kept free below the last row (a control floating over the page)
  std::optional<QPoint> pressAt_;
};

}  // namespace zur_uzire
