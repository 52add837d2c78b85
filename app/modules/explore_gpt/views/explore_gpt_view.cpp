/*
 * Shows a scrolling page with two tool cards and leads from them into the tools. The Fenmark card
 * goes straight to its route, while the drive card opens a dialog of four entries. A tap on an
 * entry ends in onIconTap(), which closes that dialog, hands the chosen section to the drive
 * controller and moves the shell's navigator to the drive page. The dialog is remembered in
 * dialog_ for that purpose, so it has to be stored before an entry can be tapped. The cards and
 * their layout are kept as members because resizeEvent() rearranges them when the page's width
 * changes.
 */
#include "app/data/config/theme_service.h"
#include "app/modules/explore_gpt/views/explore_gpt_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QResizeEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/config/app_themes.h"
#include "app/modules/explore_gpt/controllers/explore_gpt_controller.h"
#include "app/modules/responsive_nav_bar/controllers/responsive_nav_bar_controller.h"
#include "app/modules/zur_uzire/controllers/zur_uzire_controller.h"
#include "app/routes/app_routes.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon.h"
#include "platform/widgets/svg_icon_button.h"

using reactive::Deps;

namespace {

const QString kDriveDescription = QStringLiteral(
    "Your personal AI-powered workspace to store, manage, and share documents, chats, and creative outputs in one "
    "place.");
const QString kFenmarkDescription =
    QStringLiteral("Redesign any space instantly with AI-powered visual transformations and shop products seamlessly.");

// Functions and not constants, so that the theme is asked when a badge is built and not while the
// program starts.
QList<QColor> driveColors() { return {currentTheme().toolDriveStart, currentTheme().toolDriveEnd}; }
QList<QColor> fenmarkColors() { return {currentTheme().toolDesignStart, currentTheme().toolDesignEnd}; }

// A round badge: the gradient and a white icon.
class Badge : public QWidget {
 public:
  Badge(QString asset, QList<QColor> colors, int size, QWidget* parent)
      : QWidget(parent), asset_(std::move(asset)), colors_(std::move(colors)) {
    // The fixed square is what makes the ellipse in paintEvent() a circle.
    setFixedSize(size, size);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    // Spreads the colours evenly along the diagonal: two colours stand at 0 and 1, three at 0, 0.5
    // and 1. A single colour is put at 0, since the division would otherwise be by zero.
    for (int i = 0; i < colors_.size(); ++i)
      g.setColorAt(colors_.size() == 1 ? 0 : qreal(i) / (colors_.size() - 1), colors_[i]);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(rect());
    // The icon takes half the badge, centred: a badge of 56 has an icon of 28 at offset 14. It is
    // rendered for the screen's pixel ratio to stay sharp on dense displays.
    const int icon = width() / 2;
    const QPixmap pix = widgets::renderSvg(AppSvgWidget::resourcePath(asset_), QSize(icon, icon),
                                           appTheme().onToolBadge, devicePixelRatioF());
    p.drawPixmap((width() - icon) / 2, (height() - icon) / 2, pix);
  }

 private:
  QString asset_;
  QList<QColor> colors_;
};

// A card that is one big button: badge, then the title above the description.
class ToolCard : public QAbstractButton {
 public:
  explicit ToolCard(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(240);
    setMaximumWidth(400);
    // Lets a card take the room its layout offers between the minimum of 240 and the maximum of
    // 400.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes Qt repaint the card when the pointer enters or leaves; paintEvent() chooses the fill
    // by underMouse() and would otherwise keep the old one.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  // Paints just the background and the border; the badge and the texts are child widgets that
  // _buildCard() lays over it.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme& t = currentTheme();
    QPainterPath path;
    // The half pixel inset centres the one pixel border on whole pixels, so its straight edges
    // stay crisp and none of it is cut off at the widget's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    p.fillPath(path, underMouse() ? t.menuHover : t.coverCard);
    p.setPen(QPen(t.divider, 1));
    p.drawPath(path);
  }
};

// Wraps by default so that long descriptions fit their card; a caller that wants fixed line breaks
// has to turn wrapping off again.
QLabel* text(const QString& s, const TextStyle& style, QWidget* parent, Qt::Alignment align = Qt::AlignLeft) {
  auto* l = new QLabel(s, parent);
  l->setFont(style.font());
  l->setWordWrap(true);
  l->setAlignment(align);
  return l;
}

}  // namespace

// An empty list stands for the drive gradient, which is how the dialog asks for its badge.
QWidget* ExploreGptView::_buildIcon(const QString& iconAsset, const QList<QColor>& colors, QWidget* parent) {
  return new Badge(iconAsset, colors.isEmpty() ? driveColors() : colors, 56, parent);
}

// Gives the space left free on either side of the dialog, or -1 to let the caller use its fixed
// margins. A window of 1500 x 900 gives 525 on each side and so a dialog 450 wide. On 800 x 500
// the shorter side is below 600, so the answer is -1 although the window is wide. The 0 is reached
// at a width of exactly 600.
int ExploreGptView::driveDialogMargin(const QSize& size) {
  if (std::min(size.width(), size.height()) < 600) return -1;  // a phone: the dialog's own margins
  return size.width() > 600 ? int(size.width() * 0.35) : 0;
}

ExploreGptView::ExploreGptView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("exploreGptView"));
  // Covers a page that is built without its route binding having registered the controller.
  if (!Deps::isRegistered<ExploreGptController>()) Deps::put(new ExploreGptController);
  auto* scroll = new QScrollArea(this);
  // The content follows the width of the viewport, so texts wrap and the page scrolls up and down
  // alone; this is also why the horizontal bar can be off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("exploreContent"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 40, 24, 24);
  column->setSpacing(12);
  column->addWidget(text(QStringLiteral("GPTs"), AppTextStyles::style24700Sans(), content, Qt::AlignCenter));
  column->addWidget(text(QStringLiteral("Explore and discover powerful VarnelGPT tools that help you create, organize, "
                                        "and personalize your experience like never before."),
                         AppTextStyles::style14400Sans(), content, Qt::AlignCenter));
  column->addSpacing(16);
  auto* cards = new QWidget(content);
  cardsLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, cards);
  cardsLayout_->setContentsMargins(0, 0, 0, 0);
  cardsLayout_->setSpacing(16);
  // Together with the stretch after the cards, this keeps them in the middle once they have
  // reached their full width.
  cardsLayout_->addStretch(1);
  driveCard_ = _buildCard(driveColors(), kDriveDescription, QStringLiteral("assets/svg/zuruzire_icon.svg"),
                          QStringLiteral("ZUR Uzire"));
  fenmarkCard_ = _buildCard(fenmarkColors(), kFenmarkDescription, QStringLiteral("assets/svg/fenmark.svg"),
                            QStringLiteral("Fenmark"));
  driveCard_->setObjectName(QStringLiteral("exploreDriveCard"));
  fenmarkCard_->setObjectName(QStringLiteral("exploreFenmarkCard"));
  // The cards grow to their 400 px before the space around them does.
  cardsLayout_->addWidget(driveCard_, 10);
  cardsLayout_->addWidget(fenmarkCard_, 10);
  cardsLayout_->addStretch(1);
  column->addWidget(cards);
  column->addStretch(1);
  scroll->setWidget(content);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);

  connect(driveCard_, &QAbstractButton::clicked, this, [this] { openDriveDialog(); });
  connect(fenmarkCard_, &QAbstractButton::clicked, this, [] {
    // Without the shell's navigator the click does nothing.
    if (auto* nav = reactive::Navigator::byId(ResponsiveNavBarController::kNavigatorId))
      nav->push(QStringLiteral("/fenmark"));
  });
  followTheme(this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, currentTheme().textColor);
    // The labels are searched for at each theme change, nested ones included, so the texts inside
    // the cards are recoloured without a list of them being kept.
    for (QLabel* l : findChildren<QLabel*>()) l->setPalette(p);
    update();
  });
}

QAbstractButton* ExploreGptView::_buildCard(const QList<QColor>& colors, const QString& description,
                                            const QString& iconAsset, const QString& title) {
  auto* card = new ToolCard(this);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(14);
  row->addWidget(_buildIcon(iconAsset, colors, card), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  texts->addWidget(text(title, AppTextStyles::style16600Sans(), card));
  texts->addWidget(text(description, AppTextStyles::style14400Sans(), card));
  // Takes up spare height, so title and description stay at the top when the card is higher than
  // its texts.
  texts->addStretch(1);
  row->addLayout(texts, 1);
  // Lets the mouse through to the card, which is the button, so a click on a text counts as a
  // click on the card. Has to follow the adding of the texts, as it reaches just the labels that
  // exist by now.
  for (QLabel* l : card->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  return card;
}

// Side by side while both fit, else one above the other.
void ExploreGptView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Two cards at their full 400, the gap of 16 between them and the page's side margins of 24 each
  // make 864. At 863 the cards are stacked.
  const bool sideBySide = width() >= 2 * 400 + 16 + 48;
  cardsLayout_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Stacked cards are centred. Side by side the alignment has to be cleared, because an aligned
  // item is given its preferred size and would no longer grow into its share of the row.
  for (QAbstractButton* card : {driveCard_, fenmarkCard_})
    cardsLayout_->setAlignment(card, sideBySide ? Qt::Alignment() : Qt::AlignHCenter);
}

widgets::ModalOverlay* ExploreGptView::openDriveDialog() {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("driveDialog"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 24, 24, 24);
  column->setSpacing(10);
  column->addWidget(_buildIcon(QStringLiteral("assets/svg/zuruzire_icon.svg"), {}, content), 0, Qt::AlignHCenter);
  column->addWidget(text(QStringLiteral("ZUR Uzire"), AppTextStyles::style16600Sans(), content, Qt::AlignCenter));
  column->addWidget(text(kDriveDescription, AppTextStyles::style14400Sans(), content, Qt::AlignCenter));
  column->addSpacing(8);
  auto* row = new QHBoxLayout;
  struct Entry {
    QString label, icon;
    DriveType type;
  };
  const QList<Entry> entries{
      {QStringLiteral("Home"), QStringLiteral("assets/svg/home.svg"), DriveType::home},
      {QStringLiteral("My Drive"), QStringLiteral("assets/svg/drive.svg"), DriveType::myDrive},
      {QStringLiteral("Shared with\n me"), QStringLiteral("assets/svg/users.svg"), DriveType::sharedWithMe},
      {QStringLiteral("Trash"), QStringLiteral("assets/svg/trash.svg"), DriveType::trash}};
  const AppTheme& t = currentTheme();
  for (const Entry& e : entries) {
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* button = new widgets::SvgIconButton(AppSvgWidget::resourcePath(e.icon), content);
    button->setObjectName(QStringLiteral("driveEntry"));
    // The visible label breaks its line, the spoken name must not: "Shared with\n me" becomes
    // "Shared with me".
    button->setAccessibleName(QString(e.label).replace(QStringLiteral("\n "), QStringLiteral(" ")));
    button->setIconPixelSize(QSize(22, 22));
    button->setIconColor(t.textColor);
    button->setCursor(Qt::PointingHandCursor);
    auto* label = text(e.label, AppTextStyles::style12400Sans(), content, Qt::AlignHCenter | Qt::AlignTop);
    // Undoes the wrapping set by text(), so that a label breaks at its own line break and nowhere
    // else.
    label->setWordWrap(false);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Copied for the click handler, since the entry belongs to a list that is gone when this
    // function returns.
    const DriveType type = e.type;
    connect(button, &QAbstractButton::clicked, this, [this, type] { onIconTap(type); });
    row->addLayout(column, 1);
  }
  column->addLayout(row);
  QPalette p = content->palette();
  p.setColor(QPalette::WindowText, t.textColor);
  p.setColor(QPalette::ButtonText, t.textColor);
  // Runs after all entries are added, because it reaches just the widgets that exist at this
  // point. The colours are those of the theme at opening.
  for (QWidget* w : content->findChildren<QWidget*>()) w->setPalette(p);

  AppDialogs::Frame frame;
  frame.fillWidth = true;
  // Worked out from the size the dialog frame passes in. A phone of 390 x 844 gets -1 and so
  // margins of 40, leaving 310 for the dialog; top and bottom are 24 in both cases.
  frame.insets = [](const QSize& size) {
    const int side = driveDialogMargin(size);
    return side < 0 ? QMargins(40, 24, 40, 24) : QMargins(side, 24, side, 24);
  };
  // Kept so that onIconTap() can close this very dialog.
  dialog_ = AppDialogs::openDialog(content, frame, this);
  return dialog_;
}

void ExploreGptView::onIconTap(DriveType type) {
  // Only the dialog this page opened closes; the pages beneath stay.
  if (dialog_) dialog_->dismiss();
  // A drive controller that is already there is used again, so the drive page and this tap work on
  // the same one; a new one is registered if none is found.
  auto* drive = Deps::tryFind<ZurUzireController>();
  if (!drive) drive = Deps::put(new ZurUzireController);
  // Started before the navigation so the section is requested first, but not awaited: the page
  // changes without waiting for it to finish.
  reactive::spawn(drive->setInitialPage(type), "ZurUzireController.setInitialPage");
  if (auto* nav = reactive::Navigator::byId(ResponsiveNavBarController::kNavigatorId))
    nav->offNamed(AppRoutes::zurUzire);
}
