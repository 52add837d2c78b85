#include "app/modules/zur_uzire/widgets/drive_list_view.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWheelEvent>

#include "app/data/config/app_themes.h"
#include "app/modules/space/main/widgets/space_widgets.h"
#include "app/modules/zur_uzire/repository/zur_uzire_provider.h"
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_divider.h"
#include "app/ui/components/app_loader.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_popup_menu_builder.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/common_toast.h"
#include "app/utils/string_ext.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace zur_uzire {

namespace {

constexpr int kLastColumn = 50;
constexpr int kRowHeight = 55;
constexpr int kPullToRefresh = 120;  // how far a pull at the top goes before it refreshes

QString assetOf(const QString& action) {
  if (action == DriveAction::download) return QStringLiteral("assets/svg/download.svg");
  if (action == DriveAction::share) return QStringLiteral("assets/svg/add_user.svg");
  if (action == DriveAction::remove) return QStringLiteral("assets/svg/delete.svg");
  if (action == DriveAction::restore) return QStringLiteral("assets/svg/restore.svg");
  if (action == DriveAction::newFolder) return QStringLiteral("assets/svg/folder.svg");
  return QStringLiteral("assets/svg/doc.svg");
}

QString labelOf(const QString& action) {
  if (action == DriveAction::download) return QStringLiteral("Download");
  if (action == DriveAction::share) return QStringLiteral("Share");
  if (action == DriveAction::remove) return QStringLiteral("Remove");
  if (action == DriveAction::restore) return QStringLiteral("Restore");
  if (action == DriveAction::newFolder) return QStringLiteral("New Folder");
  return QStringLiteral("Upload File");
}

// A menu of `actions` below `anchor`; "Remove" in red.
widgets::PopupMenuPanel* actionMenu(QWidget* anchor, const QStringList& actions,
                                    std::function<void(const QString&)> onSelected) {
  QList<AppPopupMenuEntry> entries;
  for (const QString& a : actions) {
    AppPopupMenuItem::Options o;
    o.svgAsset = assetOf(a);
    if (a == DriveAction::remove) o.optionColor = currentTheme().destructive;
    entries << AppPopupMenuItem::build(labelOf(a), a, o);
  }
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

space_widgets::ElidedLabel* elided(const QString& text, const TextStyle& style, QWidget* parent, const QString& name) {
  auto* l = new space_widgets::ElidedLabel(text, parent);
  l->setObjectName(name);
  l->setFont(style.font());
  auto apply = [l] {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, currentTheme().textColor);
    l->setPalette(p);
  };
  apply();
  followTheme(l, apply);
  return l;
}

// A round badge with one letter.
class LetterBadge : public QWidget {
 public:
  LetterBadge(QString letter, int radius, QWidget* parent) : QWidget(parent), letter_(std::move(letter)) {
    setObjectName(QStringLiteral("ownerBadge"));
    setFixedSize(radius * 2, radius * 2);
    setAccessibleName(letter_);
  }
  QString letter() const { return letter_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& t = currentTheme();
    p.setPen(QPen(t.iconButtonBorder, 1));
    p.setBrush(t.iconButtonBackground);
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(t.textColor);
    p.setFont(AppTextStyles::style14500Sans().font());
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
};

// `ownColors`: a picture in its own colours (the file-type icons), else tinted like the text.
AppSvgWidget* icon(const QString& asset, int size, QWidget* parent, const QString& name = {}, bool ownColors = false) {
  auto* i = new AppSvgWidget(asset, AppSvgWidget::Options{.height = size, .width = size, .keepOwnColors = ownColors},
                             parent);
  if (!name.isEmpty()) i->setObjectName(name);
  i->setFixedSize(size, size);
  return i;
}

// The table's columns: name twice the others' width, then date, owner, size, and the 50 wide one.
QHBoxLayout* columns(QWidget* row) {
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(12, 0, 8, 0);
  h->setSpacing(8);
  return h;
}
void addColumn(QHBoxLayout* row, QWidget* cell, int stretch) {
  cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(cell, stretch);
}
QWidget* cellOf(QWidget* parent, std::initializer_list<QWidget*> children, bool stretchLast = true) {
  auto* cell = new QWidget(parent);
  auto* h = new QHBoxLayout(cell);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);
  int i = 0;
  for (QWidget* c : children) {
    c->setParent(cell);
    const bool last = ++i == int(children.size());
    h->addWidget(c, last && stretchLast ? 1 : 0);
  }
  return cell;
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
  return at ? shown(*at).toString(QStringLiteral("dd/MM/yyyy")) : QStringLiteral("-");
}

QString cardDate(const std::optional<QDateTime>& at) {
  return at ? QLocale(QLocale::English).toString(shown(*at), QStringLiteral("MMM dd,yyyy")) : QStringLiteral("-");
}

QString ownerInitial(const std::optional<QString>& owner, const QString& none) {
  if (!owner || owner->isEmpty()) return none;
  return StringExt::firstLetterUpperCase(owner->left(1));
}

QString folderTag(const Folder& folder, const QDateTime& now) {
  if (folder.id) return *folder.id;
  return QStringLiteral("default_") + now.toString(Qt::ISODateWithMs);
}

QCoro::Task<> onDownloadFile(FileElement file) {
  Loader::show();
  bool failed = false;
  try {
    // The loader's line follows the bytes as they arrive.
    file_download::OnProgress progress = [shown = -1](qint64 received, qint64 total) mutable {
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
    if (reply && onRestored) onRestored(reply);
  } catch (const std::exception& e) {
    qDebug().noquote() << "Error restoring file:" << e.what();
  }
  Loader::dismiss();
}

QCoro::Task<> onRestoreFolder(Folder folder, OnItemReply onRestored) {
  Loader::show();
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
  if (type == DriveType::trash) return;
  reactive::Navigator* root = reactive::Navigator::root();
  if (!root) return;
  const QString tag = folderTag(folder);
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

// ---- tiles ----

DriveTile::DriveTile(DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored, QWidget* parent)
    : QWidget(parent),
      type_(type),
      phone_(phone),
      onRemoved_(std::move(onRemoved)),
      onRestored_(std::move(onRestored)) {
  setMinimumHeight(phone ? 0 : kRowHeight);
}

QAbstractButton* DriveTile::actionButton(const QString& action) const {
  for (QAbstractButton* b : buttons_)
    if (b->property("driveAction").toString() == action) return b;
  return nullptr;
}

QWidget* DriveTile::buildActions(QWidget* parent, bool asButtons) {
  const QStringList list = actions();
  if (list.isEmpty()) return nullptr;
  if (!asButtons) {
    menu_ = new AppPopupMenuButton(
        nullptr,
        [this](AppPopupMenuButton* button) {
          return actionMenu(button, actions(), [this](const QString& v) { trigger(v); });
        },
        parent);
    menu_->setObjectName(QStringLiteral("driveItemMenu"));
    return menu_;
  }
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(6);
  for (const QString& a : list) {
    auto* b = new widgets::SvgIconButton(AppSvgWidget::resourcePath(assetOf(a)), box);
    b->setObjectName(QStringLiteral("driveItemButton"));
    b->setProperty("driveAction", a);
    b->setAccessibleName(labelOf(a));
    b->setToolTip(labelOf(a));
    b->setFixedButtonSize(QSize(38, 38));
    b->setIconPixelSize(QSize(18, 18));
    b->setCornerRadius(19);
    b->setCursor(Qt::PointingHandCursor);
    auto apply = [b, a] {
      const AppTheme& t = currentTheme();
      b->setBackground(t.iconButtonBackground);
      b->setBorder(t.iconButtonBorder, 1);
      b->setHoverColor(t.menuHover);
      b->setIconColor(a == DriveAction::remove ? t.destructive : t.textColor);
    };
    apply();
    followTheme(b, apply);
    connect(b, &QAbstractButton::clicked, this, [this, a] { trigger(a); });
    row->addWidget(b);
    buttons_ << b;
  }
  return box;
}

void DriveTile::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppTheme& t = currentTheme();
  if (phone_) {
    // A card with a light shadow.
    const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -3);
    QPainterPath shadow;
    shadow.addRoundedRect(card.translated(0, 2), 10, 10);
    p.fillPath(shadow, t.shadow);
    QPainterPath path;
    path.addRoundedRect(card, 10, 10);
    p.fillPath(path, t.coverCard);
    p.setPen(QPen(t.divider, 1));
    p.drawPath(path);
  } else {
    p.setPen(QPen(t.divider, 1));
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
  }
}

void DriveTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapped();
  QWidget::mouseReleaseEvent(event);
}

FolderTile::FolderTile(Folder folder, DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored,
                       QWidget* parent)
    : DriveTile(type, phone, std::move(onRemoved), std::move(onRestored), parent), folder_(std::move(folder)) {
  setObjectName(QStringLiteral("folderTile"));
  if (type != DriveType::trash) setCursor(Qt::PointingHandCursor);
  const QString owner = folder_.owner.value_or(QString());
  if (phone) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 12);
    row->setSpacing(10);
    row->addWidget(icon(QStringLiteral("assets/svg/folder.svg"), 24, this, QStringLiteral("itemIcon")));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(elided(shownName(), AppTextStyles::style14500Sans(), this, QStringLiteral("itemName")));
    texts->addWidget(elided(folder_.owner.value_or(QStringLiteral("-")), AppTextStyles::style12400Sans(), this,
                            QStringLiteral("itemOwner")));
    row->addLayout(texts, 1);
    if (QWidget* actions = buildActions(this, type == DriveType::trash)) row->addWidget(actions);
    return;
  }
  auto* row = columns(this);
  auto* name = cellOf(this, {icon(QStringLiteral("assets/svg/folder.svg"), 20, this, QStringLiteral("itemIcon")),
                             elided(QStringLiteral(" ") + shownName(), AppTextStyles::style14400Sans(), this,
                                    QStringLiteral("itemName"))});
  addColumn(row, name, 2);
  addColumn(row, label(tableDate(folder_.createdAt), light14(), this, QStringLiteral("itemDate")), 1);
  auto* ownerName = elided(owner, AppTextStyles::style14400Sans(), this, QStringLiteral("itemOwner"));
  addColumn(row, cellOf(this, {new LetterBadge(ownerInitial(folder_.owner, QStringLiteral("-")), 15, this), ownerName}),
            1);
  addColumn(row, label(QStringLiteral("-"), AppTextStyles::style14400Sans(), this, QStringLiteral("itemSize")), 1);
  auto* last = new QWidget(this);
  last->setFixedWidth(kLastColumn);
  auto* lastRow = new QHBoxLayout(last);
  lastRow->setContentsMargins(0, 0, 0, 0);
  if (QWidget* actions = buildActions(last, false)) lastRow->addWidget(actions, 0, Qt::AlignCenter);
  row->addWidget(last);
}

QString FolderTile::shownName() const { return folder_.name.value_or(QStringLiteral("Untitled Folder")); }

QStringList FolderTile::actions() const { return folderActions(type_); }

void FolderTile::trigger(const QString& action) {
  if (!actions().contains(action)) return;
  if (action == DriveAction::share) {
    showShareFileDialog(false, folder_.id.value_or(QString()), folder_.name.value_or(QStringLiteral("Untitled Folder")));
  } else if (action == DriveAction::remove) {
    showDeleteDataDialog(true, onRemoved_, std::nullopt, folder_);
  } else if (action == DriveAction::restore) {
    reactive::spawn(onRestoreFolder(folder_, onRestored_), "FolderTile.onRestoreFolder");
  }
}

void FolderTile::tapped() { openFolder(folder_, type_); }

DataTile::DataTile(FileElement file, DriveType type, bool phone, OnItemReply onRemoved, OnItemReply onRestored,
                   QWidget* parent)
    : DriveTile(type, phone, std::move(onRemoved), std::move(onRestored), parent), file_(std::move(file)) {
  setObjectName(QStringLiteral("dataTile"));
  const QString name = file_.fileName.value_or(QStringLiteral("-"));
  if (phone) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 12, 12);
    column->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(icon(iconAsset(), 28, this, QStringLiteral("itemIcon"), true), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(elided(name, AppTextStyles::style14500Sans(), this, QStringLiteral("itemName")));
    auto* meta = new QHBoxLayout;
    meta->setSpacing(4);
    meta->addWidget(icon(QStringLiteral("assets/svg/clock.svg"), 12, this));
    meta->addWidget(label(cardDate(file_.uploadedAt), AppTextStyles::style12400Sans(), this, QStringLiteral("itemDate")));
    meta->addStretch(1);
    if (file_.filesize)
      meta->addWidget(label(QStringLiteral("File size: ") + *file_.filesize, AppTextStyles::style12400Sans(), this,
                            QStringLiteral("itemSize")));
    texts->addLayout(meta);
    first->addLayout(texts, 1);
    column->addLayout(first);
    column->addWidget(new AppDivider(this));
    auto* second = new QHBoxLayout;
    second->setSpacing(10);
    second->addWidget(new LetterBadge(ownerInitial(file_.owner, QStringLiteral("U")), 15, this));
    auto* owner = new QVBoxLayout;
    owner->setSpacing(0);
    owner->addWidget(elided(file_.owner.value_or(QStringLiteral("Unknown Owner")), AppTextStyles::style14500Sans(), this,
                            QStringLiteral("itemOwner")));
    owner->addWidget(label(QStringLiteral("Owner"), AppTextStyles::style12400Sans(), this));
    second->addLayout(owner, 1);
    if (QWidget* actions = buildActions(this, true)) second->addWidget(actions);
    column->addLayout(second);
    return;
  }
  auto* row = columns(this);
  addColumn(row,
            cellOf(this, {icon(iconAsset(), 20, this, QStringLiteral("itemIcon"), true),
                          elided(QStringLiteral(" ") + name, AppTextStyles::style14400Sans(), this,
                                 QStringLiteral("itemName"))}),
            2);
  addColumn(row, label(tableDate(file_.uploadedAt), light14(), this, QStringLiteral("itemDate")), 1);
  addColumn(row,
            cellOf(this, {new LetterBadge(ownerInitial(file_.owner, QStringLiteral("-")), 15, this),
                          elided(file_.owner.value_or(QStringLiteral("-")), AppTextStyles::style14400Sans(), this,
                                 QStringLiteral("itemOwner"))}),
            1);
  addColumn(row,
            label(file_.filesize.value_or(QStringLiteral("-")), AppTextStyles::style14400Sans(), this,
                  QStringLiteral("itemSize")),
            1);
  auto* last = new QWidget(this);
  last->setFixedWidth(kLastColumn);
  auto* lastRow = new QHBoxLayout(last);
  lastRow->setContentsMargins(0, 0, 0, 0);
  if (QWidget* actions = buildActions(last, false)) lastRow->addWidget(actions, 0, Qt::AlignCenter);
  row->addWidget(last);
}

QString DataTile::iconAsset() const { return StringExt::svgAssetPath(file_.fileName.value_or(QString())); }

QStringList DataTile::actions() const { return fileActions(type_); }

void DataTile::trigger(const QString& action) {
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
  AppButtonOptions o;
  o.onTap = std::move(onRetry);
  o.width = 0;
  o.minimumSize = QSize(120, 40);
  auto* retry = new AppButton(QStringLiteral("Retry"), o, this);
  retry->setObjectName(QStringLiteral("retryButton"));
  retry_ = retry;
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
}

QString FailureView::title() const { return title_->text(); }

// ---- the listing ----

DriveListView::DriveListView(DriveType type, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), type_(type), callbacks_(std::move(callbacks)), root_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("driveListView"));
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  spinner_ = new LoaderWidget(nullptr, nullptr, this);
  spinner_->setObjectName(QStringLiteral("refreshSpinner"));
  spinner_->hide();
  root_->addWidget(spinner_, 0, Qt::AlignHCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("driveScroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->viewport()->installEventFilter(this);
  root_->addWidget(scroll_, 1);
  table_ = appWindowWidth() >= 600;
  rebuild();
}

void DriveListView::setListing(const ZurUzireModel& listing) {
  listing_ = listing;
  rebuild();
}

void DriveListView::setFailed(bool failed) {
  if (failed == failed_) return;
  failed_ = failed;
  rebuild();
}

QList<FolderTile*> DriveListView::folderTiles() const {
  return content_ ? content_->findChildren<FolderTile*>() : QList<FolderTile*>{};
}
QList<DataTile*> DriveListView::dataTiles() const {
  return content_ ? content_->findChildren<DataTile*>() : QList<DataTile*>{};
}

void DriveListView::rebuild() {
  const int scrolled = scroll_->verticalScrollBar()->value();
  if (header_) {
    header_->deleteLater();
    header_ = nullptr;
  }
  if (table_) {
    // The column titles, pinned above the rows.
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("driveTableHeader"));
    header_->setFixedHeight(56);
    auto* row = columns(header_);
    TextStyle style = AppTextStyles::style16500Sans();
    for (const auto& [title, stretch] : QList<QPair<QString, int>>{{QStringLiteral("Name"), 2},
                                                                  {QStringLiteral("Date"), 1},
                                                                  {QStringLiteral("Owner"), 1},
                                                                  {QStringLiteral("File Size"), 1}})
      addColumn(row, label(title, style, header_), stretch);
    auto* last = new QWidget(header_);
    last->setFixedWidth(kLastColumn);
    row->addWidget(last);
    auto* line = new AppDivider(header_);
    line->setParent(header_);
    line->setGeometry(0, 55, 4000, 1);
    root_->insertWidget(1, header_);
  }
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("driveListContent"));
  auto* column = new QVBoxLayout(content);
  bottomInset_ = bottomOverlap(this);
  column->setContentsMargins(table_ ? 0 : 12, table_ ? 0 : 4, table_ ? 0 : 12, bottomInset_);
  column->setSpacing(table_ ? 0 : 10);
  const bool phone = !table_;
  for (const Folder& f : listing_.folders.value_or(QList<Folder>())) {
    auto removed = [this, f](const DriveReply& r) {
      if (callbacks_.onFolderRemoved) callbacks_.onFolderRemoved(r, f);
    };
    auto restored = [this, f](const DriveReply& r) {
      if (callbacks_.onFolderRestored) callbacks_.onFolderRestored(r, f);
    };
    column->addWidget(new FolderTile(f, type_, phone, removed, restored, content));
  }
  for (const FileElement& f : listing_.files.value_or(QList<FileElement>())) {
    auto removed = [this, f](const DriveReply& r) {
      if (callbacks_.onFileRemoved) callbacks_.onFileRemoved(r, f);
    };
    auto restored = [this, f](const DriveReply& r) {
      if (callbacks_.onFileRestored) callbacks_.onFileRestored(r, f);
    };
    column->addWidget(new DataTile(f, type_, phone, removed, restored, content));
  }
  empty_ = nullptr;
  failure_ = nullptr;
  if (failed_ && !listing_.folders && !listing_.files) {
    failure_ = new FailureView([this] { reactive::spawn(refresh(), "DriveListView.refresh"); }, content);
    column->addWidget(failure_, 1);
  } else if (listing_.folders && listing_.files && listing_.folders->isEmpty() && listing_.files->isEmpty()) {
    empty_ = new EmptyView(type_, content);
    column->addWidget(empty_, 1);
  } else {
    column->addStretch(1);
  }
  QWidget* old = scroll_->takeWidget();
  if (old) old->deleteLater();
  content_ = content;
  content_->setAutoFillBackground(false);
  scroll_->setWidget(content_);
  scroll_->verticalScrollBar()->setValue(scrolled);
}

void DriveListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool table = appWindowWidth() >= 600;
  if (table != table_) {
    table_ = table;
    rebuild();
  } else if (content_ && bottomOverlap(this) != bottomInset_) {
    bottomInset_ = bottomOverlap(this);
    QMargins m = content_->layout()->contentsMargins();
    m.setBottom(bottomInset_);
    content_->layout()->setContentsMargins(m);
  }
}

QCoro::Task<> DriveListView::refresh() {
  if (refreshing_ || !callbacks_.onRefresh) co_return;
  refreshing_ = true;
  spinner_->show();
  QPointer<DriveListView> self(this);
  std::function<QCoro::Task<>()> onRefresh = callbacks_.onRefresh;
  co_await onRefresh();
  if (!self) co_return;
  refreshing_ = false;
  spinner_->hide();
}

void DriveListView::pulled(int distance) {
  pull_ = distance;
  if (pull_ >= kPullToRefresh) {
    pull_ = 0;
    reactive::spawn(refresh(), "DriveListView.refresh");
  }
}

// A pull at the top: the wheel turned up, or a drag down, while the list shows its first row.
bool DriveListView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport()) {
    const bool atTop = scroll_->verticalScrollBar()->value() == scroll_->verticalScrollBar()->minimum();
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
      case QEvent::MouseMove:
        if (pressAt_ && atTop) {
          const int dy = static_cast<QMouseEvent*>(event)->position().toPoint().y() - pressAt_->y();
          if (dy >= kPullToRefresh) {
            pressAt_.reset();
            pulled(kPullToRefresh);
          }
        }
        break;
      case QEvent::MouseButtonRelease:
        pressAt_.reset();
        break;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace zur_uzire
