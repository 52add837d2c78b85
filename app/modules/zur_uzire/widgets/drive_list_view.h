// One drive listing on screen: its folders, then its files, as table rows (600 wide and more) or
// as cards (narrower), with the actions each item offers in the view it belongs to, pull to
// refresh, the empty state and the failure. A model and a list view with a painted delegate, so
// that ten thousand files cost what the rows on screen cost. The "New" menu of the drive and
// folder pages is here too.
#pragma once

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/zur_uzire/models/zur_uzire_model.h"

class QLabel;
class QListView;
class QStackedWidget;
class QVBoxLayout;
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

// One listed folder or file as its row (table form) or card (phone form) shows it, and what its
// actions do. A value: the list's delegates make one for the row they paint or act on.
class DriveTile {
 public:
  DriveTile(DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored);
  virtual ~DriveTile() = default;
  DriveType driveType() const { return type_; }
  bool isPhone() const { return phone_; }
  virtual bool isFolder() const = 0;
  // The values the tile's menu or buttons offer.
  virtual QStringList actions() const = 0;
  // Runs one of them as the menu or a button would.
  virtual void trigger(const QString& action) const = 0;
  // A tap on the tile outside its menu and buttons.
  virtual void tap() const {}
  // Whether the tile offers its actions in the "more" menu, and the round buttons it shows instead
  // (a file card; a folder card in the trash).
  bool hasMenu() const;
  QStringList buttons() const;
  // What it shows: the icon, the name, the date, the owner's badge letter and the owner, the size
  // ("" where the form shows none).
  virtual QString iconAsset() const = 0;
  virtual QString nameText() const = 0;
  virtual QString dateText() const = 0;
  virtual QString badge() const = 0;
  virtual QString ownerText() const = 0;
  virtual QString sizeText() const = 0;

 protected:
  DriveType type_;
  bool phone_;
  OnItemReply onRemoved_, onRestored_;
};

class FolderTile : public DriveTile {
 public:
  FolderTile(Folder folder, DriveType type, bool phone, OnItemReply onRemoved = {}, OnItemReply onRestored = {});
  const Folder& folder() const { return folder_; }
  bool isFolder() const override { return true; }
  QStringList actions() const override;
  void trigger(const QString& action) const override;
  void tap() const override;
  QString shownName() const;
  QString iconAsset() const override { return QStringLiteral("assets/svg/folder.svg"); }
  QString nameText() const override;
  QString dateText() const override;
  QString badge() const override;
  QString ownerText() const override;
  QString sizeText() const override;

 private:
  Folder folder_;
};

class DataTile : public DriveTile {
 public:
  DataTile(FileElement file, DriveType type, bool phone, OnItemReply onRemoved = {}, OnItemReply onRestored = {});
  const FileElement& file() const { return file_; }
  bool isFolder() const override { return false; }
  QStringList actions() const override;
  void trigger(const QString& action) const override;
  QString iconAsset() const override;
  QString nameText() const override;
  QString dateText() const override;
  QString badge() const override;
  QString ownerText() const override;
  QString sizeText() const override;

 private:
  FileElement file_;
};

// The listing as a table model: its folders, then its files, one row each; the columns of the
// table form. setListing is a reset.
class DriveListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { nameColumn, dateColumn, ownerColumn, sizeColumn, actionsColumn, columnTotal };
  using QAbstractTableModel::QAbstractTableModel;

  void setListing(ZurUzireModel listing);
  const ZurUzireModel& listing() const { return listing_; }
  int folderCount() const { return int(listing_.folders ? listing_.folders->size() : 0); }
  bool isFolderRow(int row) const { return row < folderCount(); }
  const Folder& folderAt(int row) const { return listing_.folders->at(row); }
  const FileElement& fileAt(int row) const { return listing_.files->at(row - folderCount()); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  ZurUzireModel listing_;
};

class DriveItemDelegate;

// The listing with pull to refresh: a list view over the model, painted by the delegate of the
// form (rows 600 wide and more, cards when narrower), the header of the table form above it, the
// empty state or the failure in its place when there is nothing to list.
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
  // The tile of each listed folder and file, with the list's callbacks.
  QList<FolderTile> folderTiles() const;
  QList<DataTile> dataTiles() const;
  // The tile of a row of the model.
  std::unique_ptr<DriveTile> tileAt(int row) const;
  DriveListModel* model() const { return model_; }
  QListView* itemsView() const { return items_; }
  // Where a row is drawn, in the coordinates of the items view's viewport.
  QRect rowRect(int row) const;
  EmptyView* emptyView() const { return empty_; }
  FailureView* failureView() const { return failure_; }
  QWidget* header() const { return header_; }
  // Kept free below the last row (a control floating over the page).
  int bottomInset() const { return bottomInset_; }
  // Runs the pull-to-refresh action, as pulling down at the top does.
  QCoro::Task<> refresh();
  bool isRefreshing() const { return refreshing_; }
  // Opens the one menu of the rows for `row`, under `anchor` (viewport coordinates).
  void openRowMenu(int row, const QRect& anchor);
  // The row whose menu is open (-1 when none).
  int menuRow() const { return menuRow_; }
  // Whether the pointer is over `box` of the items view's viewport.
  bool isPointerOver(const QRect& box) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyForm();
  void showState();
  void pulled(int distance);

  DriveType type_;
  Callbacks callbacks_;
  bool table_ = true;
  bool failed_ = false;
  QVBoxLayout* root_;
  QWidget* header_ = nullptr;
  LoaderWidget* spinner_;
  QStackedWidget* stack_;
  QListView* items_;
  DriveListModel* model_;
  DriveItemDelegate* rowDelegate_;
  DriveItemDelegate* cardDelegate_;
  QWidget* menuAnchor_;
  int menuRow_ = -1;
  QPointer<EmptyView> empty_;
  QPointer<FailureView> failure_;
  bool refreshing_ = false;
  int pull_ = 0;
  int bottomInset_ = 0;
  std::optional<QPoint> pressAt_;
};

}  // namespace zur_uzire
