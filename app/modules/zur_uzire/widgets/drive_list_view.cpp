/*
 * Shows one drive listing, as a table in a wide window and as cards in a narrow one, and runs the
 * actions on its items. DriveListView hands a listing to DriveListModel, which counts folders
 * first and files after them. For each paint, click or pointer move a delegate asks tileAt() for a
 * fresh tile, which knows the item's texts and permitted actions, and works out from it where the
 * buttons lie. A chosen action goes through the tile's trigger() to a dialog or a coroutine, and
 * the reply of a removal or restoring returns through the list's callbacks. Pulls and the Retry
 * button meet in refresh().
 */
#include "app/modules/zur_uzire/widgets/drive_list_view.h"

#include <QCursor>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWheelEvent>
#include <array>

#include "app/data/config/app_themes.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "app/modules/zur_uzire/widgets/drive_card.h"
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "app/utils/string_ext.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon.h"

namespace zur_uzire {

namespace {

// Width of the actions column, which must hold the 40 wide "more" button centred in it.
constexpr int kLastColumn = 50;
constexpr int kRowHeight = 55;
constexpr int kHeaderHeight = 56;
constexpr int kFolderCard = 70;  // a folder's card and the gap under it
// The card itself is 117 high. Its round buttons start 67 down and end at 105, which leaves 12
// below them; the fixed offsets in DriveCardDelegate::paintTile() count on this height.
constexpr int kFileCard = 127;   // a file's card and the gap under it
constexpr int kCardGap = 10;
constexpr int kButton = 38;          // the round buttons of a card
constexpr int kMenuButton = 40;      // the "more" button
constexpr int kPullToRefresh = 120;  // how far a pull at the top goes before it refreshes

// Each action's icon and label, in one place; an action not listed is the upload.
struct ActionFace {
  // Bound, not copied: the string must live as long as the static table in faceOf().
  const QString& action;
  const char* asset;
  const char* label;
};
const ActionFace& faceOf(const QString& action) {
  static const ActionFace faces[] = {
      {DriveAction::download, "assets/svg/download.svg", "Download"},
      {DriveAction::share, "assets/svg/add_user.svg", "Share"},
      {DriveAction::remove, "assets/svg/delete.svg", "Remove"},
      {DriveAction::restore, "assets/svg/restore.svg", "Restore"},
      {DriveAction::newFolder, "assets/svg/folder.svg", "New Folder"},
      {DriveAction::uploadFile, "assets/svg/doc.svg", "Upload File"},
  };
  for (const ActionFace& f : faces)
    if (f.action == action) return f;
  // The fallback is the last entry, so a new action belongs before the upload's line, not after
  // it.
  return faces[std::size(faces) - 1];
}

QString assetOf(const QString& action) { return QString::fromLatin1(faceOf(action).asset); }
QString labelOf(const QString& action) { return QString::fromLatin1(faceOf(action).label); }

// The entries of a menu of `actions`; "Remove" in red.
QList<AppPopupMenuEntry> actionEntries(const QStringList& actions) {
  QList<AppPopupMenuEntry> entries;
  for (const QString& a : actions) {
    AppPopupMenuItem::Options o;
    o.svgAsset = assetOf(a);
    if (a == DriveAction::remove) o.optionColor = currentTheme().destructive;
    entries << AppPopupMenuItem::build(labelOf(a), a, o);
  }
  return entries;
}

// A menu of `actions` below `anchor`.
widgets::PopupMenuPanel* actionMenu(QWidget* anchor, const QStringList& actions,
                                    std::function<void(const QString&)> onSelected) {
  const QList<AppPopupMenuEntry> entries = actionEntries(actions);
  auto selected = [onSelected](const QVariant& v) {
    if (onSelected) onSelected(v.toString());
  };
  return AppPopupMenu::showBelow(anchor, entries, selected, [anchor] { anchor->update(); });
}

// A listed date in the form the drive shows: as sent when it named a zone (the instant in UTC),
// else the local time it gave.
QDateTime shown(const QDateTime& at) { return at.timeSpec() == Qt::LocalTime ? at : at.toUTC(); }

TextStyle light14() {
  TextStyle s = AppTextStyles::style14400Sans();
  s.weight = 300;
  return s;
}

QLabel* label(const QString& text, const TextStyle& style, QWidget* parent, const QString& name = {}) {
  auto* l = space_widgets::themedLabel(text, style, parent);
  if (!name.isEmpty()) l->setObjectName(name);
  return l;
}

}  // namespace

// ---- helpers ----

QStringList fileActions(DriveType type) {
  switch (type) {
    case DriveType::sharedWithMe:
      return {DriveAction::download};
    case DriveType::trash:
      return {DriveAction::restore};
    case DriveType::home:
    case DriveType::myDrive:
      break;
  }
  return {DriveAction::download, DriveAction::share, DriveAction::remove};
}

QStringList folderActions(DriveType type) {
  switch (type) {
    case DriveType::sharedWithMe:
      return {};
    case DriveType::trash:
      return {DriveAction::restore};
    case DriveType::home:
    case DriveType::myDrive:
      break;
  }
  return {DriveAction::share, DriveAction::remove};
}

QString tableDate(const std::optional<QDateTime>& at) {
  // shown() can move the day: 2 March 01:30 sent with the offset +05:00 is 1 March 20:30 in UTC
  // and reads 01/03, while a local 2 March 01:30 stays 02/03.
  return at ? shown(*at).toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-");
}

QString cardDate(const std::optional<QDateTime>& at) {
  // The month's name is English whatever the system's language: 5 January 2024 reads "Jan
  // 05,2024".
  return at ? QLocale(QLocale::English).toString(shown(*at), QStringLiteral("MMM dd,yyyy")) : QStringLiteral("-");
}

QString ownerInitial(const std::optional<QString>& owner, const QString& none) {
  // An empty owner counts as a missing one here, while ownerText() shows an empty owner as it is.
  if (!owner || owner->isEmpty()) return none;
  return StringExt::firstLetterUpperCase(owner->left(1));
}

QString folderTag(const Folder& folder, const QDateTime& now) {
  if (folder.id) return *folder.id;
  // With no id the time, to the millisecond, stands in, so that folders without one get different
  // routes when opened at different moments.
  return QStringLiteral("default_") + now.toString(Qt::ISODateWithMs);
}

// The file is taken by value because the tile that starts the download is usually gone before the
// first byte arrives; the coroutine keeps its own copy.
QCoro::Task<> onDownloadFile(FileElement file) {
  Loader::show();
  bool failed = false;
  try {
    // The loader's line follows the bytes as they arrive.
    file_download::OnProgress progress = [shown = -1](qint64 received, qint64 total) mutable {
      // 512 of 2048 bytes give 25, and further chunks set nothing until the number reaches 26. An
      // unknown total (0 or less) gives -1, and the loader's line stays as it is.
      const int percent = total > 0 ? int(received * 100 / total) : -1;
      if (percent < 0 || percent == shown || !Loader::isShowing()) return;
      shown = percent;
      Loader::messageRx.set(QStringLiteral("Downloading %1%").arg(percent));
    };
    co_await ZURUzireProvider::downloadFile(file.id.value_or(QString()), std::move(progress));
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error downloading file:" << e.what();
    failed = true;
  }
  if (failed) MyToast::myShowToast(QStringLiteral("Failed to download file"), 2);
  Loader::dismiss();
}

QCoro::Task<> onRestoreFile(FileElement file, OnItemReply onRestored) {
  Loader::show();
  try {
    const DriveReply reply = co_await ZURUzireProvider::restoreFile(std::move(file));
    // Without a reply nothing is handed on, so onRestored can count on a value being there.
    if (reply && onRestored) onRestored(reply);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error restoring file:" << e.what();
  }
  Loader::dismiss();
}

QCoro::Task<> onRestoreFolder(Folder folder, OnItemReply onRestored) {
  Loader::show();
  // onRestoreFile() logs a failure and ends normally; this one passes it on, but only after the
  // loader is dismissed.
  std::exception_ptr failure;
  try {
    const DriveReply reply = co_await ZURUzireProvider::restoreFolder(std::move(folder));
    if (reply && onRestored) onRestored(reply);
  } catch (...) {
    failure = std::current_exception();
  }
  Loader::dismiss();
  if (failure) std::rethrow_exception(failure);
}

void openFolder(const Folder& folder, DriveType type) {
  // A folder in the trash does not open; it can only be restored.
  if (type == DriveType::trash) return;
  reactive::Navigator* root = reactive::Navigator::root();
  if (!root) return;
  const QString tag = folderTag(folder);
  // The tag travels twice, as the end of the route's path and as an argument, beside the whole
  // folder and the kind of listing it was opened from.
  const QVariantMap args{{QStringLiteral("tag"), tag},
                         {QStringLiteral("folder"), QVariant::fromValue(folder)},
                         {QStringLiteral("driveType"), QVariant::fromValue(type)}};
  root->push(AppRoutes::folder + u'/' + tag, args);
}

// ---- the "New" button ----

DrivePopupMenuButton::DrivePopupMenuButton(std::function<void(const QString&)> onSelected, QWidget* parent)
    : QAbstractButton(parent), onSelected_(std::move(onSelected)) {
  setObjectName(QStringLiteral("drivePopupMenuButton"));
  setAccessibleName(QStringLiteral("New"));
  setFixedSize(35, 35);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, &DrivePopupMenuButton::openMenu);
}

void DrivePopupMenuButton::openMenu() {
  actionMenu(this, {DriveAction::newFolder, DriveAction::uploadFile}, [this](const QString& v) { choose(v); });
}

void DrivePopupMenuButton::choose(const QString& value) {
  if (onSelected_) onSelected_(value);
}

void DrivePopupMenuButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = currentTheme();
  p.setPen(Qt::NoPen);
  p.setBrush(t.textColor);
  p.drawEllipse(QRectF(rect()));
  p.setPen(QPen(t.inverseText, 2, Qt::SolidLine, Qt::RoundCap));
  // The centre is (17.5, 17.5), so each stroke of the plus runs from 10.5 to 24.5.
  const QPointF c = QRectF(rect()).center();
  p.drawLine(QPointF(c.x() - 7, c.y()), QPointF(c.x() + 7, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - 7), QPointF(c.x(), c.y() + 7));
}

// ---- empty state ----

EmptyView::EmptyView(DriveType type, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("driveEmptyView"));
  QString title, subtitle;
  switch (type) {
    case DriveType::myDrive:
      picture_ = QStringLiteral("assets/svg/emptyDrive.svg");
      title = QStringLiteral("Hit the ‘New’ button to upload.");
      break;
    case DriveType::sharedWithMe:
      picture_ = QStringLiteral("assets/svg/emptyShareWithMe.svg");
      title = QStringLiteral("One home for all your files.");
      subtitle = QStringLiteral("Click ‘New’ to start uploading your files.");
      break;
    case DriveType::home:
    case DriveType::trash:
      picture_ = QStringLiteral("assets/svg/emptyTrash.svg");
      title = QStringLiteral("Nothing in trash");
      subtitle = QStringLiteral("Items in the trash will be permanently deleted after 30 days.");
      break;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(8);
  column->addStretch(1);
  auto* pic = new AppSvgWidget(picture_, AppSvgWidget::Options{.height = 140, .width = 180}, this);
  pic->setObjectName(QStringLiteral("emptyPicture"));
  pic->setFixedSize(180, 140);
  column->addWidget(pic, 0, Qt::AlignHCenter);
  auto apply = [pic] { pic->setColor(currentTheme().secondaryText); };
  apply();
  followTheme(pic, apply);
  title_ = label(title, AppTextStyles::style20600Sans(), this, QStringLiteral("emptyTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  column->addWidget(title_);
  // My Drive has no second line, so no label is made for it and subtitle() answers with an empty
  // string.
  if (!subtitle.isEmpty()) {
    subtitle_ = label(subtitle, AppTextStyles::style12400Sans(), this, QStringLiteral("emptySubtitle"));
    subtitle_->setAlignment(Qt::AlignCenter);
    subtitle_->setWordWrap(true);
    column->addWidget(subtitle_);
  }
  column->addStretch(1);
}

QString EmptyView::title() const { return title_->text(); }
QString EmptyView::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }

FailureView::FailureView(std::function<void()> onRetry, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("driveFailureView"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 24, 16, 24);
  column->setSpacing(16);
  column->addStretch(1);
  title_ = label(QStringLiteral("Something went wrong"), AppTextStyles::style20600Sans(), this,
                 QStringLiteral("failureTitle"));
  title_->setAlignment(Qt::AlignCenter);
  title_->setWordWrap(true);
  column->addWidget(title_);
  retry_ =
      compactButton(QStringLiteral("Retry"), std::move(onRetry), QSize(120, 40), QStringLiteral("retryButton"), this);
  column->addWidget(retry_, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

QString FailureView::title() const { return title_->text(); }

// ---- tiles ----

DriveTile::DriveTile(DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored)
    : type_(type), phone_(phone), onRemoved_(std::move(onRemoved)), onRestored_(std::move(onRestored)) {}

// A row offers its actions in the "more" menu; a card shows round buttons for a file and for a
// folder in the trash, and the menu for any other folder.
bool DriveTile::hasMenu() const {
  if (actions().isEmpty()) return false;
  if (!phone_) return true;
  return isFolder() && type_ != DriveType::trash;
}

// An item offers its actions in one place only. On a phone a My Drive file gets three round
// buttons, a My Drive folder gets the menu and no buttons, and a folder in Shared with me, which
// has no actions, gets neither.
QStringList DriveTile::buttons() const { return hasMenu() ? QStringList() : actions(); }

FolderTile::FolderTile(Folder folder, DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored)
    : DriveTile(type, phone, std::move(onRemoved), std::move(onRestored)), folder_(std::move(folder)) {}

QString FolderTile::shownName() const { return folder_.name.value_or(QStringLiteral("Untitled Folder")); }
// The blank in front belongs to the table form. DriveListModel::data() cuts off exactly one
// character again, so the two must change together; DataTile::nameText() follows the same rule.
QString FolderTile::nameText() const { return phone_ ? shownName() : QStringLiteral(" ") + shownName(); }
QString FolderTile::dateText() const { return phone_ ? QString() : tableDate(folder_.createdAt); }
QString FolderTile::badge() const { return phone_ ? QString() : ownerInitial(folder_.owner, QStringLiteral("-")); }
QString FolderTile::ownerText() const { return folder_.owner.value_or(phone_ ? QStringLiteral("-") : QString()); }
QString FolderTile::sizeText() const { return phone_ ? QString() : QStringLiteral("-"); }

QStringList FolderTile::actions() const { return folderActions(type_); }

void FolderTile::trigger(const QString& action) const {
  // An action the listing does not offer is ignored, even when trigger() is called directly:
  // "share" on a folder in the trash does nothing.
  if (!actions().contains(action)) return;
  if (action == DriveAction::share) {
    showShareFileDialog(false, folder_.id.value_or(QString()),
                        folder_.name.value_or(QStringLiteral("Untitled Folder")));
  } else if (action == DriveAction::remove) {
    showDeleteDataDialog(true, onRemoved_, std::nullopt, folder_);
  } else if (action == DriveAction::restore) {
    reactive::spawn(onRestoreFolder(folder_, onRestored_), "FolderTile.onRestoreFolder");
  }
}

void FolderTile::tap() const { openFolder(folder_, type_); }

DataTile::DataTile(FileElement file, DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored)
    : DriveTile(type, phone, std::move(onRemoved), std::move(onRestored)), file_(std::move(file)) {}

QString DataTile::iconAsset() const { return StringExt::svgAssetPath(file_.fileName.value_or(QString())); }
QString DataTile::nameText() const {
  const QString name = file_.fileName.value_or(QStringLiteral("-"));
  return phone_ ? name : QStringLiteral(" ") + name;
}
QString DataTile::dateText() const { return phone_ ? cardDate(file_.uploadedAt) : tableDate(file_.uploadedAt); }
QString DataTile::badge() const {
  return ownerInitial(file_.owner, phone_ ? QStringLiteral("U") : QStringLiteral("-"));
}
QString DataTile::ownerText() const {
  return file_.owner.value_or(phone_ ? QStringLiteral("Unknown Owner") : QStringLiteral("-"));
}
QString DataTile::sizeText() const {
  if (!phone_) return file_.filesize.value_or(QStringLiteral("-"));
  // An empty text is skipped by drawText() and takes no width on the card, so the date gets the
  // room.
  return file_.filesize ? QStringLiteral("File size: ") + *file_.filesize : QString();
}

QStringList DataTile::actions() const { return fileActions(type_); }

void DataTile::trigger(const QString& action) const {
  if (!actions().contains(action)) return;
  if (action == DriveAction::download) {
    reactive::spawn(onDownloadFile(file_), "DataTile.onDownloadFile");
  } else if (action == DriveAction::share) {
    showShareFileDialog(true, file_.id.value_or(QString()), file_.fileName.value_or(QStringLiteral("Untitled File")));
  } else if (action == DriveAction::remove) {
    showDeleteDataDialog(false, onRemoved_, file_, std::nullopt);
  } else if (action == DriveAction::restore) {
    reactive::spawn(onRestoreFile(file_, onRestored_), "DataTile.onRestoreFile");
  }
}

// ---- the table's columns ----

namespace {

// The fonts the rows and cards are drawn in, made once.
struct RowFonts {
  QFont body = AppTextStyles::style14400Sans().font();
  QFont light = light14().font();
  QFont strong = AppTextStyles::style14500Sans().font();
  QFont small = AppTextStyles::style12400Sans().font();
  QFont header = AppTextStyles::style16500Sans().font();
};
const RowFonts& rowFonts() {
  // Built at the first call rather than at program start, when there is no application object yet
  // for fonts to rely on.
  static const RowFonts fonts;
  return fonts;
}

// The columns of the table form, in the model's order (the actions column, untitled, follows):
// the header's title, the text of the tile a row shows, its font, and how far in from the
// column's start it begins (past the name's icon, past the owner's badge).
struct TableColumn {
  const char* title;
  // Called on a DriveTile, it reaches the text of the FolderTile or DataTile behind it.
  QString (DriveTile::*text)() const;
  // A member pointer instead of a font lets the table be constexpr; the font itself is looked up
  // in rowFonts() while painting.
  QFont RowFonts::*font;
  int inset;
};
// An entry's place is its column number in the model, so the order here must follow the model's.
// The insets match what paintTile() draws in front: a 20 wide icon and 6 make 26, a 30 wide badge
// and 6 make 36.
constexpr std::array<TableColumn, DriveListModel::actionsColumn> kTableColumns{{
    {"Name", &DriveTile::nameText, &RowFonts::body, 26},
    {"Date", &DriveTile::dateText, &RowFonts::light, 0},
    {"Owner", &DriveTile::ownerText, &RowFonts::body, 36},
    {"File Size", &DriveTile::sizeText, &RowFonts::body, 0},
}};

}  // namespace

// ---- the model ----

void DriveListModel::setListing(ZurUzireModel listing) {
  // The whole model is reset, not changed row by row, so indexes held from before are void.
  // DriveListView::setListing() puts the scroll position back afterwards.
  beginResetModel();
  listing_ = std::move(listing);
  endResetModel();
}

int DriveListModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // With 2 folders and 3 files, rows 0 and 1 are folders and rows 2 to 4 are files. A file list
  // that is absent adds no rows.
  return folderCount() + int(listing_.files ? listing_.files->size() : 0);
}

int DriveListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columnTotal; }

QVariant DriveListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  if (index.column() >= int(kTableColumns.size())) return {};
  // The tile is made only for its texts. These depend on the form, and false picks the table's,
  // but not on the kind of listing, so myDrive stands for any of them.
  std::unique_ptr<DriveTile> tile;
  if (isFolderRow(index.row()))
    tile = std::make_unique<FolderTile>(folderAt(index.row()), DriveType::myDrive, false);
  else
    tile = std::make_unique<DataTile>(fileAt(index.row()), DriveType::myDrive, false);
  const QString text = ((*tile).*kTableColumns[index.column()].text)();
  // A row's name starts with a space, clear of the icon.
  return index.column() == nameColumn ? text.mid(1) : text;
}

QVariant DriveListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section < 0 || section >= int(kTableColumns.size())) return QString();
  return QString::fromLatin1(kTableColumns[section].title);
}

// ---- painting ----

namespace {

// The table's columns in `row`: the name twice the others' width, then date, owner, size, and the
// 50 wide one; 12 in at the start, 8 at the end, 8 between.
std::array<QRect, DriveListModel::columnTotal> tableColumns(const QRect& row) {
  const int spacing = 8;
  // Five columns have four gaps. A row 1000 wide leaves 1000 - 12 - 8 - 50 - 32 = 898, so unit is
  // 179. In a very narrow row the result is held at 0, so that no column gets a negative width.
  const int avail = std::max(0, row.width() - 12 - 8 - kLastColumn - 4 * spacing);
  const int unit = avail / 5;
  std::array<QRect, DriveListModel::columnTotal> out;
  int x = row.left() + 12;
  // The name takes what the division leaves over: 898 - 3 * 179 = 361. The columns then start at
  // 12, 381, 568, 755 and 942, and the last ends at 992, 8 short of the edge.
  const int widths[] = {avail - 3 * unit, unit, unit, unit, kLastColumn};
  for (int c = 0; c < DriveListModel::columnTotal; ++c) {
    out[c] = QRect(x, row.top(), widths[c], row.height());
    x += widths[c] + spacing;
  }
  return out;
}

QRect centred(const QRect& box, int w, int h) {
  // QRect::center() rounds down, which the + 1 makes up for: in a box 50 wide from 0 the centre is
  // 24, so a width of 40 starts at 5 and leaves 5 on either side.
  return QRect(box.center().x() - w / 2 + 1, box.center().y() - h / 2 + 1, w, h);
}

void drawText(QPainter* p, const QRect& box, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  // An inset can be wider than a narrow column: 20 less 26 leaves -6, and nothing is drawn.
  if (text.isEmpty() || box.width() <= 0) return;
  p->setFont(font);
  p->setPen(color);
  p->drawText(box, int(align), QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

void drawBadge(QPainter* p, const QRect& box, const QString& letter) {
  const AppTheme& t = currentTheme();
  p->setPen(QPen(t.iconButtonBorder, 1));
  p->setBrush(t.iconButtonBackground);
  // Drawn half a pixel inwards, so that the 1 wide outline stays inside the box.
  p->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
  drawText(p, box, letter, rowFonts().strong, t.textColor, Qt::AlignCenter);
}

}  // namespace

// What the two forms share: the pictures they draw (made once per size and colour), the "more"
// button and the round buttons over what each form paints, and the clicks on a row, which go to
// its menu, its round buttons or the tile.
class DriveItemDelegate : public QStyledItemDelegate {
 public:
  // Worked out afresh from the row's rectangle for each paint, click and pointer move, so that
  // what is drawn and what reacts are the same places.
  struct Parts {
    QRect hit;   // where a tap counts (the row, or the card)
    QRect menu;  // the "more" button (empty when none)
    QList<QPair<QString, QRect>> buttons;

    bool onMenu(const QPoint& pos) const { return !menu.isEmpty() && menu.contains(pos); }
    // The action of the round button at `pos` ("" when none).
    QString buttonAt(const QPoint& pos) const {
      for (const auto& [action, box] : buttons)
        if (box.contains(pos)) return action;
      return {};
    }
  };

  // The list is also the delegate's parent and deletes it, so the plain pointer list_ holds for
  // the delegate's life.
  DriveItemDelegate(DriveListView* list) : QStyledItemDelegate(list), list_(list) {}

  // The item view offers mouse events to the delegate here even though its edit triggers are off;
  // this is how a click reaches a row without any editor.
  bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const std::unique_ptr<DriveTile> tile = list_->tileAt(index.row());
    if (!tile) return false;
    const Parts at = parts(option.rect, *tile);
    const QPoint pos = mouse->position().toPoint();
    // The menu and the round buttons lie inside hit, so they are asked first; otherwise pressing
    // "more" on a folder would open the folder.
    if (at.onMenu(pos)) {
      list_->openRowMenu(index.row(), at.menu);
      return true;
    }
    if (const QString action = at.buttonAt(pos); !action.isEmpty()) {
      tile->trigger(action);
      return true;
    }
    // In the card form the gap between two cards belongs to a row but not to hit, so a tap there
    // does nothing.
    if (!at.hit.contains(pos)) return false;
    tile->tap();
    return true;
  }

  virtual Parts parts(const QRect& rect, const DriveTile& tile) const = 0;

  // Final, so that a form supplies only parts() and paintTile(). The buttons are drawn after the
  // tile and therefore on top of it, and save() and restore() keep its pens and fonts from leaking
  // into the next row.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const final {
    const std::unique_ptr<DriveTile> tile = list_->tileAt(index.row());
    if (!tile) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const Parts at = parts(option.rect, *tile);
    paintTile(p, option.rect, *tile, at);
    if (!at.menu.isEmpty()) drawMenuButton(p, at.menu, list_->menuRow() == index.row() || pointerIn(at.menu));
    for (const auto& [action, box] : at.buttons) drawRoundButton(p, box, action, pointerIn(box));
    p->restore();
  }

 protected:
  // What the form shows of the tile in `rect`, under its "more" button and round buttons `at`.
  virtual void paintTile(QPainter* p, const QRect& rect, const DriveTile& tile, const Parts& at) const = 0;
  // The tile's icon: a folder's in the text colour, a file's in its own colours.
  void drawIcon(QPainter* p, const QRect& box, const DriveTile& tile) const {
    drawPicture(p, box, tile.iconAsset(),
                tile.isFolder() ? std::optional<QColor>(currentTheme().textColor) : std::nullopt);
  }
  QPixmap picture(const QString& asset, int size, std::optional<QColor> tint, qreal dpr) const {
    // Colour and pixel ratio are part of the key, so a change of theme or a move to a screen of
    // another scale gets a picture of its own instead of a stale one.
    const QString key = asset + u'/' + QString::number(size) + u'/' + (tint ? tint->name(QColor::HexArgb) : QString()) +
                        u'/' + QString::number(dpr);
    auto it = pictures_.find(key);
    if (it == pictures_.end())
      it = pictures_.insert(key, widgets::renderSvg(AppSvgWidget::resourcePath(asset), QSize(size, size), tint, dpr));
    return *it;
  }
  void drawPicture(QPainter* p, const QRect& box, const QString& asset, std::optional<QColor> tint) const {
    if (asset.isEmpty()) return;
    // Only the box's width is passed on: pictures are rendered square.
    p->drawPixmap(box.topLeft(), picture(asset, box.width(), tint, p->device()->devicePixelRatioF()));
  }
  // The "more" button: its vertical dots, on a round hover fill while the pointer is on it or its
  // menu is open.
  void drawMenuButton(QPainter* p, const QRect& box, bool active) const {
    if (active) {
      p->setPen(Qt::NoPen);
      p->setBrush(currentTheme().popupButtonHover);
      p->drawEllipse(box);
    }
    drawPicture(p, centred(box, 22, 22), QStringLiteral("assets/svg/moreVertical.svg"), AppSvgWidget::themeColor());
  }
  void drawRoundButton(QPainter* p, const QRect& box, const QString& action, bool hovered) const {
    const AppTheme& t = currentTheme();
    p->setPen(QPen(t.iconButtonBorder, 1));
    p->setBrush(hovered ? t.menuHover : t.iconButtonBackground);
    p->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    drawPicture(p, centred(box, 18, 18), assetOf(action), action == DriveAction::remove ? t.destructive : t.textColor);
  }
  bool pointerIn(const QRect& box) const { return list_->isPointerOver(box); }

  DriveListView* list_;
  // Mutable because it is filled while painting, which is const.
  mutable QHash<QString, QPixmap> pictures_;
};

// The table form: one row 55 high, underlined.
class DriveRowDelegate : public DriveItemDelegate {
 public:
  using DriveItemDelegate::DriveItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }

  Parts parts(const QRect& rect, const DriveTile& tile) const override {
    Parts out;
    out.hit = rect;
    if (tile.hasMenu()) out.menu = centred(tableColumns(rect)[DriveListModel::actionsColumn], kMenuButton, kMenuButton);
    return out;
  }

  void paintTile(QPainter* p, const QRect& row, const DriveTile& tile, const Parts&) const override {
    const AppTheme& t = currentTheme();
    const auto cols = tableColumns(row);
    // In a row of 55 the centre is 27, so the 20 high icon covers 18 to 37 and the 30 high badge
    // on the next line covers 13 to 42.
    drawIcon(p, QRect(cols[DriveListModel::nameColumn].left(), row.center().y() - 9, 20, 20), tile);
    drawBadge(p, QRect(cols[DriveListModel::ownerColumn].left(), row.center().y() - 14, 30, 30), tile.badge());
    for (int c = 0; c < int(kTableColumns.size()); ++c) {
      const TableColumn& column = kTableColumns[c];
      drawText(p, cols[c].adjusted(column.inset, 0, 0, 0), (tile.*column.text)(), rowFonts().*column.font, t.textColor);
    }
    p->setPen(QPen(t.divider, 1));
    // bottom() is the row's last pixel, and half a pixel further is its middle, so the 1 wide line
    // fills just that pixel row and stays inside the row.
    p->drawLine(QPointF(row.left(), row.bottom() + 0.5), QPointF(row.right() + 1, row.bottom() + 0.5));
  }
};

// The phone form: a card with a light shadow for each item.
class DriveCardDelegate : public DriveItemDelegate {
 public:
  using DriveItemDelegate::DriveItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The cast needs the view to sit directly on a DriveListModel; a proxy model in between would
    // break it.
    const auto* m = static_cast<const DriveListModel*>(index.model());
    return {option.rect.width(), m->isFolderRow(index.row()) ? kFolderCard : kFileCard};
  }

  // Half the gap goes above the card and half below: a folder's row of 70 holds a card 60 high,
  // and neighbouring cards stand 10 apart.
  static QRect cardOf(const QRect& rect) { return rect.adjusted(12, kCardGap / 2, -12, -kCardGap / 2); }

  Parts parts(const QRect& rect, const DriveTile& tile) const override {
    Parts out;
    const QRect card = cardOf(rect);
    out.hit = card;
    if (tile.hasMenu()) {
      out.menu = QRect(card.right() - 10 - kMenuButton, card.center().y() - kMenuButton / 2, kMenuButton, kMenuButton);
      return out;
    }
    // The round buttons at the end: of the second row for a file, centred for a folder.
    const QStringList buttons = tile.buttons();
    const int y = tile.isFolder() ? card.center().y() - kButton / 2 : card.top() + 67;
    // Three buttons take 3 * 38 plus two gaps of 6, so the first starts 138 left of the card's
    // right edge, the others follow 44 apart, and the last ends 12 before that edge. With no
    // buttons max() keeps the count of gaps from becoming -1.
    int x = card.right() - 12 - int(buttons.size()) * kButton - int(std::max<qsizetype>(0, buttons.size() - 1)) * 6;
    for (const QString& b : buttons) {
      out.buttons << qMakePair(b, QRect(x, y, kButton, kButton));
      x += kButton + 6;
    }
    return out;
  }

  void paintTile(QPainter* p, const QRect& rect, const DriveTile& tile, const Parts& at) const override {
    const AppTheme& t = currentTheme();
    const QRect card = cardOf(rect);
    QPainterPath shadow;
    // The same shape moved 2 down; the face painted next covers all of it but a strip along the
    // lower edge.
    shadow.addRoundedRect(QRectF(card).translated(0, 2), 10, 10);
    p->fillPath(shadow, t.shadow);
    paintCardFace(p, QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5));
    // Where the owner's text, and a folder's name, must stop: short of the menu or the first round
    // button, or at the card's margin when there is neither. With three buttons that is 148 left
    // of card.right(). A file's name sits above its buttons and runs on to end instead.
    const int right = at.menu.isEmpty()
                          ? (at.buttons.isEmpty() ? card.right() - 12 : at.buttons.first().second.left() - 10)
                          : at.menu.left() - 6;
    const QFont& strong = rowFonts().strong;
    const QFont& small = rowFonts().small;
    if (tile.isFolder()) {
      drawIcon(p, QRect(card.left() + 14, card.center().y() - 12, 24, 24), tile);
      const int x = card.left() + 14 + 24 + 10;
      drawText(p, QRect(x, card.top() + 10, right - x, 20), tile.nameText(), strong, t.textColor);
      drawText(p, QRect(x, card.top() + 32, right - x, 16), tile.ownerText(), small, t.textColor);
    } else {
      const int x = card.left() + 14 + 28 + 10;
      const int end = card.right() - 12;
      drawIcon(p, QRect(card.left() + 14, card.top() + 10, 28, 28), tile);
      drawText(p, QRect(x, card.top() + 10, end - x, 20), tile.nameText(), strong, t.textColor);
      drawPicture(p, QRect(x, card.top() + 36, 12, 12), QStringLiteral("assets/svg/clock.svg"), t.textColor);
      const QString size = tile.sizeText();
      // Measured with a pixel to spare, so that it is never cut short by its own elision.
      const int sizeWidth = size.isEmpty() ? 0 : QFontMetrics(small).horizontalAdvance(size) + 2;
      // The date yields to the size. It gets what remains after 16 for the clock, the size's own
      // width and a gap of 8, and is shortened when that is too little.
      drawText(p, QRect(x + 16, card.top() + 34, end - x - 16 - sizeWidth - 8, 16), tile.dateText(), small,
               t.textColor);
      drawText(p, QRect(end - sizeWidth, card.top() + 34, sizeWidth, 16), size, small, t.textColor,
               Qt::AlignRight | Qt::AlignVCenter);
      p->setPen(QPen(t.divider, 1));
      p->drawLine(QPointF(card.left() + 14, card.top() + 58.5), QPointF(card.right() - 12, card.top() + 58.5));
      // The 30 high badge starting at 71 and the 38 high buttons starting at 67 share one middle
      // line, 86 below the card's top.
      drawBadge(p, QRect(card.left() + 14, card.top() + 71, 30, 30), tile.badge());
      const int ox = card.left() + 14 + 30 + 10;
      drawText(p, QRect(ox, card.top() + 67, right - ox, 20), tile.ownerText(), strong, t.textColor);
      drawText(p, QRect(ox, card.top() + 87, right - ox, 16), QStringLiteral("Owner"), small, t.textColor);
    }
  }
};

// The column titles of the table form, pinned above the rows, drawn on the rows' columns.
class DriveTableHeader : public QWidget {
 public:
  explicit DriveTableHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("driveTableHeader"));
    setFixedHeight(kHeaderHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const AppTheme& t = currentTheme();
    const auto cols = tableColumns(rect());
    const QFont& font = rowFonts().header;
    // The columns' insets are left out here, so a title starts at the column's edge, above the
    // icon or the badge and not above the text.
    for (int c = 0; c < int(kTableColumns.size()); ++c)
      drawText(&p, cols[c], QString::fromLatin1(kTableColumns[c].title), font, t.textColor);
    p.fillRect(QRect(0, height() - 1, width(), 1), t.divider);
  }
};

// ---- the listing ----

namespace {
// The list view, with room kept below its last row.
class DriveItemsView : public QListView {
 public:
  using QListView::QListView;
  // setViewportMargins() is protected in QAbstractScrollArea, and this small subclass is what
  // makes it reachable.
  void setBottomInset(int inset) { setViewportMargins(0, 0, 0, inset); }
};
}  // namespace

DriveListView::DriveListView(DriveType type, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), type_(type), callbacks_(std::move(callbacks)), root_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("driveListView"));
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  spinner_ = new LoaderWidget(nullptr, nullptr, this);
  spinner_->setObjectName(QStringLiteral("refreshSpinner"));
  spinner_->hide();
  root_->addWidget(spinner_, 0, Qt::AlignHCenter);
  header_ = new DriveTableHeader(this);
  root_->addWidget(header_);
  stack_ = new QStackedWidget(this);
  root_->addWidget(stack_, 1);

  model_ = new DriveListModel(this);
  items_ = new DriveItemsView(stack_);
  items_->setObjectName(QStringLiteral("driveItems"));
  items_->setModel(model_);
  items_->setFrameShape(QFrame::NoFrame);
  items_->setSelectionMode(QAbstractItemView::NoSelection);
  items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  items_->setFocusPolicy(Qt::NoFocus);
  items_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  items_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  items_->verticalScrollBar()->setSingleStep(24);
  // Moves must arrive with no button held, or the hover fills and the hand cursor set in
  // eventFilter() would not follow the pointer.
  items_->setMouseTracking(true);
  items_->setAutoFillBackground(false);
  items_->viewport()->setAutoFillBackground(false);
  // A scroll area gets its mouse and wheel events on the viewport, so the filter sits there and
  // not on the view itself.
  items_->viewport()->installEventFilter(this);
  rowDelegate_ = new DriveRowDelegate(this);
  cardDelegate_ = new DriveCardDelegate(this);
  // Where the one menu of the rows opens: moved onto the row's button before it opens.
  menuAnchor_ = new QWidget(items_->viewport());
  menuAnchor_->setObjectName(QStringLiteral("driveMenuAnchor"));
  menuAnchor_->hide();
  stack_->addWidget(items_);

  // The window's width decides the form, not this widget's own. resizeEvent() repeats the test, so
  // the 600 must be changed in both places.
  table_ = appWindowWidth() >= 600;
  applyForm();
  showState();
  followBottomOverlap(this, [this](int overlap) {
    bottomInset_ = overlap;
    static_cast<DriveItemsView*>(items_)->setBottomInset(overlap);
  });
}

void DriveListView::applyForm() {
  header_->setVisible(table_);
  items_->setItemDelegate(table_ ? static_cast<QAbstractItemDelegate*>(rowDelegate_) : cardDelegate_);
  // In the table each row is 55 high and the view may measure one for all. Cards are 70 or 127
  // high, so with this left on, files below a folder would be laid out at the folder's height.
  items_->setUniformItemSizes(table_);
  items_->setSpacing(0);
  if (!table_) items_->setContentsMargins(0, 4, 0, 0);
  // The row heights come from the delegate just set, so the rows are laid out anew.
  items_->doItemsLayout();
}

void DriveListView::setListing(const ZurUzireModel& listing) {
  // Read before the model is reset and put back at the end, so that a refetch or a removal does
  // not throw the reader back to the top.
  const int scrolled = items_->verticalScrollBar()->value();
  // The number belongs to the old rows; kept, it would mark the "more" button of whatever item now
  // stands there. A menu still open holds its own tile and acts on the item it was opened for.
  menuRow_ = -1;
  model_->setListing(listing);
  showState();
  items_->verticalScrollBar()->setValue(scrolled);
}

void DriveListView::setFailed(bool failed) {
  if (failed == failed_) return;
  failed_ = failed;
  showState();
}

// The list, or in its place the failure (nothing to keep) or the empty state (both lists there and
// empty); an absent listing shows a blank list.
void DriveListView::showState() {
  const ZurUzireModel& listing = model_->listing();
  // Absent means that neither list has come; a list that came empty is not absent. With an empty
  // folder list and no file list, neither the failure nor the empty state applies, and the blank
  // list shows.
  const bool absent = !listing.folders && !listing.files;
  const bool failedNow = failed_ && absent;
  const bool emptyNow =
      !failedNow && listing.folders && listing.files && listing.folders->isEmpty() && listing.files->isEmpty();
  if (failedNow && !failure_) {
    // Retry goes through refresh() like a pull, so the two share its guard against a second run.
    failure_ = new FailureView([this] { reactive::spawn(refresh(), "DriveListView.refresh"); }, stack_);
    // Filtered like the list's viewport, so that a pull also refreshes from this page.
    failure_->installEventFilter(this);
    stack_->addWidget(failure_);
  } else if (!failedNow && failure_) {
    // Deleted later and not at once, since this may run while a click on the page's own Retry
    // button is still being handled. The pointer is cleared below, so the next failure builds a
    // new page.
    failure_->deleteLater();
    stack_->removeWidget(failure_);
    failure_ = nullptr;
  }
  if (emptyNow && !empty_) {
    empty_ = new EmptyView(type_, stack_);
    empty_->installEventFilter(this);
    stack_->addWidget(empty_);
  } else if (!emptyNow && empty_) {
    empty_->deleteLater();
    stack_->removeWidget(empty_);
    empty_ = nullptr;
  }
  stack_->setCurrentWidget(failedNow  ? static_cast<QWidget*>(failure_)
                           : emptyNow ? static_cast<QWidget*>(empty_)
                                      : items_);
}

namespace {
// The tile of `item`, whose removal and restoring hand the reply and the item on to the list's
// callbacks (as they are when the reply comes).
template <class Tile, class Item>
std::unique_ptr<DriveTile> relayingTile(const Item& item, DriveType type, bool phone,
                                        const std::function<void(const DriveReply&, const Item&)>& onRemoved,
                                        const std::function<void(const DriveReply&, const Item&)>& onRestored) {
  auto relay = [&item](const std::function<void(const DriveReply&, const Item&)>& callback) {
    // The item is copied into the callback, for by the time the reply comes the model may hold
    // another listing.
    return OnItemReply([callback = &callback, item](const DriveReply& r) {
      if (*callback) (*callback)(r, item);
    });
  };
  return std::make_unique<Tile>(item, type, phone, relay(onRemoved), relay(onRestored));
}
}  // namespace

// A new tile is made for each call, so it reflects the listing and the form of that moment. A row
// out of range gives null, which paint() and editorEvent() check for.
std::unique_ptr<DriveTile> DriveListView::tileAt(int row) const {
  if (row < 0 || row >= model_->rowCount()) return nullptr;
  const bool phone = !table_;
  if (model_->isFolderRow(row))
    return relayingTile<FolderTile>(model_->folderAt(row), type_, phone, callbacks_.onFolderRemoved,
                                    callbacks_.onFolderRestored);
  return relayingTile<DataTile>(model_->fileAt(row), type_, phone, callbacks_.onFileRemoved, callbacks_.onFileRestored);
}

QList<FolderTile> DriveListView::folderTiles() const {
  QList<FolderTile> out;
  // The cast holds because the rows below folderCount() are the folders. The tile is copied into
  // the list before the temporary that owns it goes.
  for (int row = 0; row < model_->folderCount(); ++row) out << *static_cast<FolderTile*>(tileAt(row).get());
  return out;
}

QList<DataTile> DriveListView::dataTiles() const {
  QList<DataTile> out;
  for (int row = model_->folderCount(); row < model_->rowCount(); ++row)
    out << *static_cast<DataTile*>(tileAt(row).get());
  return out;
}

QRect DriveListView::rowRect(int row) const { return items_->visualRect(model_->index(row, 0)); }

bool DriveListView::isPointerOver(const QRect& box) const {
  // The pointer's position alone would also match while another window or a menu covers the list;
  // underMouse() rules that out.
  if (!items_->viewport()->underMouse()) return false;
  return box.contains(items_->viewport()->mapFromGlobal(QCursor::pos()));
}

void DriveListView::openRowMenu(int row, const QRect& anchor) {
  // Shared, because the menu's callback outlives this call and std::function must be able to copy
  // it.
  std::shared_ptr<DriveTile> tile(tileAt(row).release());
  if (!tile || !tile->hasMenu()) return;
  const QList<AppPopupMenuEntry> entries = actionEntries(tile->actions());
  menuRow_ = row;
  // The anchor is a child of the viewport, so the button's rectangle, which is in the viewport's
  // coordinates, can be used unchanged.
  menuAnchor_->setGeometry(anchor);
  QPointer<QWidget> viewport = items_->viewport();
  // The menu may close after the list has gone, so the closing callback reaches both widgets
  // through weak pointers.
  QPointer<DriveListView> self(this);
  AppPopupMenu::showBelow(
      menuAnchor_, entries, [tile](const QVariant& v) { tile->trigger(v.toString()); },
      [self, viewport] {
        if (self) self->menuRow_ = -1;
        if (viewport) viewport->update();
      });
  items_->viewport()->update();
}

void DriveListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool table = appWindowWidth() >= 600;
  // Only crossing the limit of 600 changes the form; other resizes skip the new delegate and
  // layout.
  if (table != table_) {
    table_ = table;
    applyForm();
  }
}

QCoro::Task<> DriveListView::refresh() {
  // A pull or a Retry during a running refresh is dropped, not queued, and a list without
  // onRefresh never shows the spinner.
  if (refreshing_ || !callbacks_.onRefresh) co_return;
  refreshing_ = true;
  spinner_->show();
  QPointer<DriveListView> self(this);
  // Copied to a local, because a coroutine made from a lambda goes on using the captures stored in
  // that lambda; the copy keeps them alive even if the list is destroyed during the wait.
  std::function<QCoro::Task<>()> onRefresh = callbacks_.onRefresh;
  co_await onRefresh();
  // The list was destroyed during the wait, and with it the spinner and the flag.
  if (!self) co_return;
  refreshing_ = false;
  spinner_->hide();
}

void DriveListView::pulled(int distance) {
  pull_ = distance;
  if (pull_ >= kPullToRefresh) {
    // Cleared first, so that the next pull counts from nothing.
    pull_ = 0;
    reactive::spawn(refresh(), "DriveListView.refresh");
  }
}

// A pull at the top: the wheel turned up, or a drag down, while the list shows its first row (or
// the empty state). Moving over the rows repaints the button under the pointer.
bool DriveListView::eventFilter(QObject* watched, QEvent* event) {
  const bool onList = watched == items_->viewport();
  if (onList || watched == empty_ || watched == failure_) {
    QScrollBar* bar = items_->verticalScrollBar();
    // The empty and the failure page do not scroll, so they count as being at the top.
    const bool atTop = !onList || bar->value() == bar->minimum();
    switch (event->type()) {
      case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (atTop && dy > 0)
          pulled(pull_ + dy / 2);
        else
          pull_ = 0;
        break;
      }
      case QEvent::MouseButtonPress:
        pressAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        break;
      case QEvent::MouseMove: {
        const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (pressAt_ && atTop && pos.y() - pressAt_->y() >= kPullToRefresh) {
          // Forgotten at once, so that one drag refreshes only once however far it goes on.
          pressAt_.reset();
          pulled(kPullToRefresh);
        }
        if (onList) {
          const QModelIndex index = items_->indexAt(pos);
          // A folder's whole row gets the hand because a tap opens it, except in the trash; a
          // file's row gets it only over a button.
          const bool opens = index.isValid() && model_->isFolderRow(index.row()) && type_ != DriveType::trash;
          std::unique_ptr<DriveTile> tile = index.isValid() ? tileAt(index.row()) : nullptr;
          bool onButton = false;
          if (tile) {
            // Both delegates that applyForm() can set derive from DriveItemDelegate, which the
            // cast relies on.
            const auto* d = static_cast<DriveItemDelegate*>(items_->itemDelegate());
            const DriveItemDelegate::Parts at = d->parts(items_->visualRect(index), *tile);
            onButton = at.onMenu(pos) || !at.buttonAt(pos).isEmpty();
          }
          items_->viewport()->setCursor(opens || onButton ? Qt::PointingHandCursor : Qt::ArrowCursor);
          // The whole viewport is repainted, so that the button the pointer has just left also
          // loses its hover fill.
          items_->viewport()->update();
        }
        break;
      }
      case QEvent::Leave:
        // Once the pointer is out, isPointerOver() says no for each box, and this repaint takes
        // away the last hover fill.
        if (onList) items_->viewport()->update();
        break;
      case QEvent::MouseButtonRelease:
        pressAt_.reset();
        break;
      default:
        break;
    }
  }
  // The filter only watches: the base class answers false, so the event still reaches the view,
  // which scrolls and passes clicks to the delegate.
  return QWidget::eventFilter(watched, event);
}

}  // namespace zur_uzire
