/*
 * Shows the dialog that demands an update and sends the user to the store. The registered opener
 * calls show(), which puts a scrollable body into an AppDialogs frame that neither a tap outside
 * nor the back action can close; both open a second dialog asking whether to exit. The update
 * button tries the store page first, then the web listing, and reports an error if neither opens.
 * Weak pointers to the two overlays are shared by the functions here and keep each dialog from
 * being opened twice.
 */
#include "app/ui/dialogs/force_update.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/data/config/theme_service.h"
#include "app/data/config/env_config.h"
#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_texts_styles.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/painting.h"

// The store identifiers and the listing page are build settings; a build for another store
// overrides them on the compiler's command line.
#ifndef VARNEL_ANDROID_APP_ID
#define VARNEL_ANDROID_APP_ID "com.varnel.app"
#endif
#ifndef VARNEL_IOS_APP_ID
#define VARNEL_IOS_APP_ID "6450461137"
#endif
#ifndef VARNEL_STORE_LISTING_URL
#define VARNEL_STORE_LISTING_URL "https://play.google.com/store/apps/details?id=com.varnel.app"
#endif

namespace {

// The exit question takes the layer one above the update dialog it is opened from; frames that set
// no layer use 10.
constexpr int kUpdateLayer = 30;
constexpr int kExitLayer = 31;

// Returned by reference so that show() can store the overlay in it. The QPointer turns null by
// itself when the overlay is destroyed, so nobody has to reset it.
QPointer<widgets::ModalOverlay>& updateDialog() {
  static QPointer<widgets::ModalOverlay> d;
  return d;
}
QPointer<widgets::ModalOverlay>& exitDialog() {
  static QPointer<widgets::ModalOverlay> d;
  return d;
}
// While this is empty, the Exit button ends the application through QCoreApplication::exit.
std::function<void(int)>& exitHandler() {
  static std::function<void(int)> h;
  return h;
}

// The red "Update now" card with its shadow.
class UpdateNowButton : public QWidget {
 public:
  // Tab focus only: a click does not move the keyboard focus here.
  explicit UpdateNowButton(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("updateNowButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    widgets::trackKeyboardFocus(this);
    setAccessibleName(QStringLiteral("Update now"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Room for the shadow is added above and below, and paintEvent takes the same margin off
    // again, which leaves the visible card 35 px high. Change the shadow size in both places
    // together.
    setFixedHeight(35 + 2 * widgets::shadowMargin(5));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  // Empty until show() sets it, so both input handlers test it before calling.
  std::function<void()> onTap;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int m = widgets::shadowMargin(5);
    const QRectF card = QRectF(rect()).adjusted(m, m, -m, -m);
    const AppTheme& theme = appTheme();
    // The shadow goes first so that the card covers its inner part; the focus ring comes last and
    // lies 3 px inside the card's edge.
    widgets::paintSoftShadow(p, card, 5, 5, theme.forceUpdateShadow);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.destructive);
    p.drawRoundedRect(card, 5, 5);
    QFont f(AppTextStyles::kWorkSans);
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(theme.textOnDarkFill);
    p.drawText(card, Qt::AlignCenter, QStringLiteral("Update now"));
    if (widgets::hasKeyboardFocus(this)) {
      p.setPen(QPen(theme.forceUpdateRing, 1.2, Qt::DotLine));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(card.adjusted(3, 3, -3, -3), 3, 3);
    }
  }
  // Acts on release, and only if the pointer is still inside, so sliding off the button before
  // letting go cancels the tap.
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (rect().contains(e->position().toPoint()) && onTap) onTap();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && onTap)
      onTap();
    else
      QWidget::keyPressEvent(e);
  }
};

// The scrollable content: its gaps and picture follow the window's size.
class ForceUpdateBody : public QScrollArea {
 public:
  explicit ForceUpdateBody(QWidget* window) : window_(window) {
    setObjectName(QStringLiteral("forceUpdateDialog"));
    setFrameShape(QFrame::NoFrame);
    // The inner widget follows the viewport's width, so the text wraps instead of being cut off,
    // as the horizontal scroll bar is switched off.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeps the scroll area and the inner widget from filling their background, so the frame's
    // colour shows through.
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    inner_ = new QWidget;
    inner_->setAttribute(Qt::WA_TranslucentBackground);
    auto* col = new QVBoxLayout(inner_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // This and the other two empty widgets serve as gaps: unlike fixed layout spacing,
    // applyMetrics can give them a new height whenever the window changes.
    top_ = new QWidget(inner_);
    col->addWidget(top_);
    picture_ = new QLabel(inner_);
    picture_->setObjectName(QStringLiteral("forceUpdatePicture"));
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setContentsMargins(10, 0, 10, 0);
    col->addWidget(picture_);
    text_ = new QLabel(QStringLiteral("You're using an older version of ") + EnvConfig::appName() +
                           QStringLiteral(". Let's get you updated!"),
                       inner_);
    text_->setObjectName(QStringLiteral("forceUpdateText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignCenter);
    text_->setContentsMargins(20, 20, 20, 20);
    QFont f(AppTextStyles::kWorkSans);
    f.setPixelSize(17);
    f.setWeight(QFont::Medium);
    text_->setFont(f);
    text_->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    col->addWidget(text_);
    middle_ = new QWidget(inner_);
    col->addWidget(middle_);
    auto* buttonRow = new QHBoxLayout;
    // The button widget carries shadow room around its card, so that room is taken off here and
    // the red card itself ends up 15 px from the edge. With a shadow margin of 8, for instance, 7
    // + 8 = 15.
    buttonRow->setContentsMargins(15 - widgets::shadowMargin(5), 0, 15 - widgets::shadowMargin(5), 0);
    button_ = new UpdateNowButton(inner_);
    buttonRow->addWidget(button_);
    col->addLayout(buttonRow);
    bottom_ = new QWidget(inner_);
    col->addWidget(bottom_);
    setWidget(inner_);
    // Must come after the gaps, the picture and the layout exist, since applyMetrics uses them
    // without checking.
    applyMetrics();
    // The body sees the window's resize events only through this filter; Qt drops the filter when
    // the body is destroyed.
    if (window_) window_->installEventFilter(this);
  }

  UpdateNowButton* button() const { return button_; }

  bool hasHeightForWidth() const override { return true; }
  // A scroll area doesn't normally ask for its content's full height. Passing on the inner
  // layout's answer lets the frame grow to fit, so scrolling is needed only when the window gives
  // less.
  int heightForWidth(int w) const override { return inner_->layout()->totalHeightForWidth(w); }
  QSize sizeHint() const override { return {400, heightForWidth(400)}; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event is only observed; the base class's answer is returned, so the window still handles
    // its own resize.
    if (watched == window_ && event->type() == QEvent::Resize) applyMetrics();
    return QScrollArea::eventFilter(watched, event);
  }

 private:
  // Sizes are fractions of the window's height in whole pixels: at 600 the gaps are 15, 8 and 10
  // and the picture is 75. If the window is gone, 1000 x 600 is assumed.
  void applyMetrics() {
    const QSize win = window_ ? window_->size() : QSize(1000, 600);
    top_->setFixedHeight(win.height() / 40);
    middle_->setFixedHeight(win.height() / 68);
    bottom_->setFixedHeight(win.height() / 56);
    // Below a window height of 8 the division gives 0, and scaling to a height of 0 would yield a
    // null pixmap.
    const int pictureHeight = qMax(1, win.height() / 8);
    QPixmap pm(assetPath(EnvConfig::forceUpdateAsset()));
    // If the image can't be loaded the label keeps what it had, but its height is still set below,
    // so the layout stays the same.
    if (!pm.isNull()) {
      const qreal dpr = devicePixelRatioF();
      // Scaled in device pixels and then tagged with the ratio, so it stays sharp: at a ratio of 2
      // a 75 px picture is scaled to 150 and still takes up 75.
      QPixmap scaled = pm.scaledToHeight(int(pictureHeight * dpr), Qt::SmoothTransformation);
      scaled.setDevicePixelRatio(dpr);
      picture_->setPixmap(scaled);
    }
    picture_->setFixedHeight(pictureHeight);
    // Drops the layout's cached sizes first, so that the height asked for after updateGeometry is
    // computed from the new gaps.
    inner_->layout()->invalidate();
    updateGeometry();
  }

  QPointer<QWidget> window_;
  QWidget* inner_;
  QWidget* top_;
  QWidget* middle_;
  QWidget* bottom_;
  QLabel* picture_;
  QLabel* text_;
  UpdateNowButton* button_;
};

// Does nothing while the question is already up, so repeated taps outside the update dialog don't
// stack copies; one that is fading out doesn't count. A null `window` makes openDialog look for
// the application window.
void openExitConfirmation(QWidget* window) {
  if (exitDialog() && !exitDialog()->isClosing()) return;
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("exitConfirmation"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(24, 22, 24, 20);
  col->setSpacing(0);
  const AppTheme& theme = appTheme();
  auto label = [&](const QString& text, const TextStyle& style, const QString& name) {
    auto* l = new QLabel(text, body);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setFont(style.font());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, theme.textColor);
    l->setPalette(pal);
    return l;
  };
  col->addWidget(label(QStringLiteral("Hey"), AppTextStyles::style20600Sans(), QStringLiteral("exitTitle")));
  col->addSpacing(12);
  col->addWidget(label(QStringLiteral("Are you sure you want to exit?"), AppTextStyles::style14400Sans(),
                       QStringLiteral("exitText")));
  col->addSpacing(20);
  auto* row = new QHBoxLayout;
  row->setSpacing(10);
  auto* exit = new AppButton(QStringLiteral("Exit"), {}, body);
  exit->setObjectName(QStringLiteral("exitButton"));
  auto* cancel = new AppButton(
      QStringLiteral("Cancel"),
      {.backgroundColor = theme.forceUpdateButton, .textColor = theme.forceUpdateButtonText, .elevation = 2}, body);
  cancel->setObjectName(QStringLiteral("exitCancelButton"));
  // Equal stretch factors make the two buttons share the row's width evenly.
  row->addWidget(exit, 1);
  row->addWidget(cancel, 1);
  col->addLayout(row);

  AppDialogs::Frame frame;
  frame.preferredWidth = 340;
  frame.backdropBlurSigma = 1;
  frame.layer = kExitLayer;
  auto* overlay = AppDialogs::openDialog(body, frame, window);
  exitDialog() = overlay;
  QPointer<widgets::ModalOverlay> guard(overlay);
  // The handler is looked up at the moment of the tap, so one set after the dialog opened is still
  // used.
  exit->setOnTap([] {
    if (exitHandler())
      exitHandler()(0);
    else
      QCoreApplication::exit(0);
  });
  // Closes only the question; the update dialog beneath it stays open.
  cancel->setOnTap([guard] {
    if (guard) guard->dismiss();
  });
}

}  // namespace

QString ForceUpdateDialog::androidAppId() { return QStringLiteral(VARNEL_ANDROID_APP_ID); }
QString ForceUpdateDialog::iOSAppId() { return QStringLiteral(VARNEL_IOS_APP_ID); }
QString ForceUpdateDialog::storeListingUrl() { return QStringLiteral(VARNEL_STORE_LISTING_URL); }

void ForceUpdateDialog::setExitHandler(std::function<void(int)> handler) { exitHandler() = std::move(handler); }

// Null when there is none, but it may also return an overlay that is already closing; check
// isClosing() where that matters.
widgets::ModalOverlay* ForceUpdateDialog::current() { return updateDialog(); }
widgets::ModalOverlay* ForceUpdateDialog::exitConfirmation() { return exitDialog(); }

// While an update dialog is up, that one is returned and `context` is ignored. Without a window
// the need is only logged and nothing is stored, so a later call can try again.
widgets::ModalOverlay* ForceUpdateDialog::show(QWidget* context) {
  if (updateDialog() && !updateDialog()->isClosing()) return updateDialog();
  QWidget* window = overlayHostWindow(context);
  if (!window) {
    logW(QStringLiteral("An update is required"));
    return nullptr;
  }
  auto* body = new ForceUpdateBody(window);
  AppDialogs::Frame frame;
  frame.backgroundColor = appTheme().forceUpdateFrame;
  frame.radius = 10;
  frame.fillWidth = true;
  frame.barrierDismissible = false;
  frame.backDismissible = false;
  frame.layer = kUpdateLayer;
  // These side margins take 20 px in total, while openDialog's minimum width is capped at the
  // window less 32, so its widening step never changes them.
  frame.insets = [](const QSize&) { return QMargins(10, 24, 10, 24); };
  auto* overlay = AppDialogs::openDialog(body, frame, window);
  updateDialog() = overlay;
  // Held weakly because the handlers run later, when the window may be gone.
  QPointer<QWidget> win(window);
  // It cannot be closed: the back action and a tap outside ask whether to exit instead.
  QObject::connect(overlay, &widgets::ModalOverlay::barrierTapped, overlay, [win] { openExitConfirmation(win); });
  QObject::connect(overlay, &widgets::ModalOverlay::backRequested, overlay, [win] { openExitConfirmation(win); });
  body->button()->onTap = [] { ForceUpdateDialog::_redirectToStore(); };
  return overlay;
}

// Each step runs only if the one before it failed, and none of them closes the dialog, so it is
// still there when the user comes back from the store. The final failure is passed to the error
// reporter instead of being thrown, since this runs inside a Qt event handler, which exceptions
// must not leave.
void ForceUpdateDialog::_redirectToStore() {
  if (plugins::StorePage::openStoreListing(androidAppId(), iOSAppId())) return;
  const QUrl listing(storeListingUrl());
  if (plugins::UrlLauncher::canLaunch(listing) && plugins::UrlLauncher::open(listing)) return;
  reactive::reportUncaught(std::make_exception_ptr(std::runtime_error("Could not launch store URL")),
                           "_redirectToStore");
}

// Lets code that knows only the opener hook bring up the dialog. Call it before that hook is used;
// show() gets no context here and so relies on the default window.
void registerForceUpdateOpener() {
  setForceUpdateOpener([] { ForceUpdateDialog::show(); });
}
