/*
 * Builds modal dialogs as widgets inside a window and reports their outcome through a signal, a
 * callback or an awaitable task. Confirmations and custom content both go through openDialog,
 * which wraps the content in a DialogFrame, settles the margins and opens a ModalOverlay around
 * it. The awaitable forms open the same dialog, then wait in result() for its finished signal.
 * Buttons and content end a dialog by dismissing its overlay with a value. Without a host window
 * nothing opens: the caller gets a null overlay, and the awaitable forms complete at once with
 * false or an invalid value.
 */
#include "app/ui/dialogs/app_dialogs.h"

#include <QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/overlay_host.h"
#include "app/ui/components/styled_label.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

namespace {

// Carries a dialog's result to an awaiting task, also when the dialog is destroyed with its window.
class ResultRelay : public QObject {
  Q_OBJECT
 signals:
  void done(const QVariant& result);
};

// A colour set in the style wins over `color`, which is only the fallback. Plain text keeps markup
// in a caller's title or message from being interpreted.
QLabel* centredText(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent) {
  auto* l = new StyledLabel(text, style, parent);
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, style.color ? *style.color : color);
  l->setPalette(pal);
  return l;
}

}  // namespace

// The layout reparents `content`, so the frame owns it from here on. The translucent background
// leaves the corners outside the rounded rectangle see-through.
DialogFrame::DialogFrame(QWidget* content, const QColor& background, qreal radius, QWidget* parent)
    : QWidget(parent), content_(content), background_(background), radius_(radius) {
  setObjectName(QStringLiteral("dialogFrame"));
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(content);
}

void DialogFrame::setBackground(const QColor& color) {
  background_ = color;
  update();
}

void DialogFrame::setPreferredWidth(int width) {
  preferredWidth_ = width;
  updateGeometry();
}

// A preferred width replaces the layout's own width, and the height is then worked out again for
// it, because wrapped text grows taller as it gets narrower. At 0 the layout's hint stands
// unchanged.
QSize DialogFrame::sizeHint() const {
  QSize s = QWidget::sizeHint();
  if (preferredWidth_ > 0) {
    s.setWidth(preferredWidth_);
    if (hasHeightForWidth()) s.setHeight(heightForWidth(preferredWidth_));
  }
  return s;
}

void DialogFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(background_);
  p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}

QColor AppDialogs::frameColor() { return appTheme().dialogFrame; }

// Takes ownership of `content` even on failure: without a host window it is deleted here, so a
// caller that gets nullptr must not touch it again.
widgets::ModalOverlay* AppDialogs::openDialog(QWidget* content, Frame frame, QWidget* context) {
  QWidget* window = overlayHostWindow(context);
  if (!window) {
    delete content;
    return nullptr;
  }
  auto* card = new DialogFrame(content, frame.backgroundColor ? *frame.backgroundColor : frameColor(), frame.radius);
  // A frame in the theme's colour follows the theme while it is open (the settings switch it).
  if (!frame.backgroundColor) followTheme(card, [card] { card->setBackground(frameColor()); });
  card->setPreferredWidth(frame.preferredWidth);
  card->setSizePolicy(frame.fillWidth ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
  widgets::ModalOverlay::Options o;
  o.maskColor = frame.barrierColor;
  o.barrierDismissible = frame.barrierDismissible;
  o.backDismissible = frame.backDismissible;
  // Whatever the caller's insets, a dialog keeps room for its content: at least 300 px (more when
  // its content needs more), never more than the window less 16 px at each side.
  const auto base = frame.insets;
  // The margins callback is kept in the overlay's options, so it holds the card weakly; once the
  // card is gone the plain 300 px minimum applies.
  QPointer<DialogFrame> sized(card);
  // Worked case: in a window 360 wide the default margins leave 280, less than the 300 needed, so
  // each side shrinks to (360 - 300) / 2 = 30. At 320 wide the need is capped at 320 - 32 = 288
  // and the sides become 16. Top and bottom margins are passed through as they are.
  o.insets = [base, sized](const QSize& size) {
    QMargins m = base ? base(size) : QMargins(40, 24, 40, 24);
    const int need = qMin(qMax(kDialogMinWidth, sized ? sized->minimumSizeHint().width() : 0), size.width() - 32);
    if (size.width() - m.left() - m.right() < need) {
      const int side = qMax(16, (size.width() - need) / 2);
      // qMin only ever narrows a margin, so a side that the caller already set smaller keeps its
      // value.
      m.setLeft(qMin(m.left(), side));
      m.setRight(qMin(m.right(), side));
    }
    return m;
  };
  o.backdropBlurSigma = frame.backdropBlurSigma;
  o.layer = frame.layer;
  auto* overlay = new widgets::ModalOverlay(window, card, o);
  // closeTopDialog recognises dialogs by this object name, so the two strings must stay the same.
  overlay->setObjectName(QStringLiteral("dialogOverlay"));
  overlay->open();
  return overlay;
}

// Call it while the dialog is still open: the connection catches only a finished signal sent after
// this point. A null dialog yields an invalid QVariant without waiting.
QCoro::Task<QVariant> AppDialogs::result(widgets::ModalOverlay* dialog) {
  if (!dialog) co_return QVariant();
  // The relay has no parent, so it doesn't go down with the dialog or its window; this task has to
  // delete it.
  auto* relay = new ResultRelay;
  QObject::connect(dialog, &widgets::ModalOverlay::finished, relay, &ResultRelay::done);
  const QVariant value = co_await qCoro(relay, &ResultRelay::done);
  // Deletion is deferred to the event loop because the task may have been resumed from within the
  // relay's own signal.
  relay->deleteLater();
  co_return value;
}

// A dialog that is already closing also gives false, so a second call can't replace the first
// result.
bool AppDialogs::closeDialog(QWidget* inside, const QVariant& result) {
  auto* overlay = widgets::ModalOverlay::enclosing(inside);
  if (!overlay || overlay->isClosing()) return false;
  overlay->dismiss(result);
  return true;
}

bool AppDialogs::closeTopDialog(const QVariant& result) {
  QWidget* window = overlayHostWindow();
  if (!window) return false;
  const auto open = widgets::ModalOverlay::openOverlays(window);
  // Walks the list from its end and passes over overlays with another name, so other kinds of
  // overlay are left open.
  for (auto it = open.crbegin(); it != open.crend(); ++it) {
    if ((*it)->objectName() == QLatin1String("dialogOverlay")) {
      (*it)->dismiss(result);
      return true;
    }
  }
  return false;
}

// Without a window `onResult` is called with false before this returns nullptr, so callers must be
// ready for the answer to arrive during the call.
widgets::ModalOverlay* AppDialogs::openConfirmationDialog(const QString& title, const std::optional<QString>& message,
                                                          const QString& confirmButtonText,
                                                          std::function<void(bool)> onResult, QWidget* context) {
  QWidget* window = overlayHostWindow(context);
  if (!window) {
    if (onResult) onResult(false);
    return nullptr;
  }
  const AppTheme& theme = appTheme();
  const QColor textColor = theme.textColor;
  // A fifth of the window's width, but at least 72: a window 1000 wide gives 200, while one 320
  // wide would give 64 and gets 72.
  const int buttonWidth = qMax(72, window->width() / 5);

  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("confirmationDialog"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(16, 10, 10, 17);
  col->setSpacing(0);

  auto* closeRow = new QHBoxLayout;
  closeRow->addStretch(1);
  auto* close = new widgets::SvgIconButton(AppSvgWidget::resourcePath(QStringLiteral("assets/svg/close.svg")), body);
  close->setObjectName(QStringLiteral("dialogClose"));
  close->setAccessibleName(QStringLiteral("Close"));
  close->setFixedButtonSize(QSize(26, 26));
  close->setIconPixelSize(QSize(16, 16));
  close->setIconColor(theme.dialogCloseIcon);
  close->setHoverColor(theme.dialogCloseHover);
  closeRow->addWidget(close);
  col->addLayout(closeRow);

  auto* inner = new QVBoxLayout;
  // The extra 6 on the right adds to the outer 10 and matches the 16 on the left, so the text is
  // centred while the close icon sits nearer the edge.
  inner->setContentsMargins(0, 0, 6, 0);
  inner->setSpacing(0);
  auto* warning = new AppSvgWidget(QStringLiteral("assets/svg/warningIcon.svg"), {.height = 40, .width = 50});
  warning->setObjectName(QStringLiteral("warningIcon"));
  inner->addWidget(warning, 0, Qt::AlignHCenter);
  inner->addSpacing(17);
  auto* titleLabel = centredText(title, AppTextStyles::style14600Sans(), textColor, body);
  titleLabel->setObjectName(QStringLiteral("dialogTitle"));
  inner->addWidget(titleLabel);
  if (message) {
    inner->addSpacing(4);
    auto* messageLabel = centredText(*message, AppTextStyles::style14400Sans(), textColor, body);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    inner->addWidget(messageLabel);
  }
  inner->addSpacing(19);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(40);
  buttons->addStretch(1);
  auto* cancel = new CommonButton(QStringLiteral("Cancel"),
                                  {.backgroundColor = theme.dialogCancelBackground,
                                   .height = 32,
                                   .width = buttonWidth,
                                   .textStyle = AppTextStyles::style12700SansForButton().copyWith(textColor)},
                                  body);
  cancel->setObjectName(QStringLiteral("dialogCancel"));
  TextStyle confirmStyle{AppTextStyles::kWorkSans, 12, 700, 1.0, theme.textOnDarkFill};
  auto* confirm = new CommonButton(
      confirmButtonText,
      {.backgroundColor = theme.destructiveButton, .height = 32, .width = buttonWidth, .textStyle = confirmStyle},
      body);
  confirm->setObjectName(QStringLiteral("dialogConfirm"));
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  buttons->addStretch(1);
  inner->addLayout(buttons);
  col->addLayout(inner);

  Frame frame;
  // Grows with the buttons and the 40 px gap between them: buttons of 200 give 400 + 40 + 48 =
  // 488, while buttons of 72 give 232 and fall back to 280.
  frame.preferredWidth = qMax(280, 2 * buttonWidth + 40 + 48);
  auto* overlay = openDialog(body, frame, window);
  // The handlers hold the overlay weakly, so a tap that arrives after it has been destroyed does
  // nothing.
  QPointer<widgets::ModalOverlay> guard(overlay);
  cancel->setOnTap([guard] {
    if (guard) guard->dismiss(false);
  });
  confirm->setOnTap([guard] {
    if (guard) guard->dismiss(true);
  });
  QObject::connect(close, &QAbstractButton::clicked, overlay, [guard] {
    if (guard) guard->dismiss(false);
  });
  if (onResult) {
    // An invalid QVariant converts to false, so a dismissal that carries no value counts as a no.
    QObject::connect(overlay, &widgets::ModalOverlay::finished, overlay,
                     [onResult = std::move(onResult)](const QVariant& r) { onResult(r.toBool()); });
  }
  return overlay;
}

// The strings are taken by value so that the coroutine keeps its own copies while it is suspended.
// No callback is passed on, since the answer comes from result().
QCoro::Task<bool> AppDialogs::showConfirmationDialog(QString title, std::optional<QString> message,
                                                     QString confirmButtonText, QWidget* context) {
  auto* dialog = openConfirmationDialog(title, message, confirmButtonText, {}, context);
  const QVariant r = co_await result(dialog);
  co_return r.toBool();
}

widgets::ModalOverlay* AppDialogs::openCustomDialog(QWidget* content, std::optional<QColor> backgroundColor,
                                                    bool barrierDismissible, QWidget* context) {
  Frame frame;
  frame.backgroundColor = backgroundColor;
  frame.barrierDismissible = barrierDismissible;
  return openDialog(content, frame, context);
}

// If no window is found, `content` has already been deleted by openDialog and the task completes
// at once with an invalid QVariant.
QCoro::Task<QVariant> AppDialogs::showCustomDialog(QWidget* content, std::optional<QColor> backgroundColor,
                                                   bool barrierDismissible, QWidget* context) {
  auto* dialog = openCustomDialog(content, backgroundColor, barrierDismissible, context);
  co_return co_await result(dialog);
}

#include "app_dialogs.moc"
