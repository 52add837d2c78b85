/*
 * Runs one shared loader out of a function-local state record, two static observables and a modal
 * overlay. show() resets the observables and, if the loader is not up yet, starts the patience
 * timer and opens the overlay; dismiss() stops and closes both. The LoaderWidget inside the
 * overlay listens to the observables, so a further show() only changes the text. Calls are not
 * counted: one dismiss() closes the loader after however many show() calls.
 */
#include "app/ui/components/app_loader.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/theme_service.h"
#include "app/ui/components/overlay_host.h"
#include "app/utils/app_utils.h"
#include "platform/widgets/gradient_spinner.h"
#include "platform/widgets/modal_overlay.h"

namespace {

constexpr int kLoaderLayer = 100;

// The QPointers become null by themselves when Qt deletes the overlay or the timer, for instance
// together with a parent, so they are checked before use.
struct LoaderState {
  LoaderStyle style;
  bool showing = false;
  QPointer<widgets::ModalOverlay> overlay;
  QPointer<QTimer> patienceTimer;
  std::chrono::milliseconds patienceDelay{20000};
};

LoaderState& state() {
  static LoaderState s;
  return s;
}

// The content with the style's background behind it (transparent by default: no box).
class LoaderContent : public QWidget {
 public:
  explicit LoaderContent(const LoaderStyle& style) : style_(style) {
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(new LoaderWidget(&Loader::messageRx, &Loader::isTakingMoreThan20Sec, this));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (style_.background.alpha() == 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(style_.background);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
  }

 private:
  LoaderStyle style_;
};

// Built on first use as a child of qApp, so the application object must exist by then. Single
// shot: each start raises the flag at most once.
QTimer* patienceTimer() {
  auto& s = state();
  if (!s.patienceTimer) {
    auto* t = new QTimer(qApp);
    t->setSingleShot(true);
    QObject::connect(t, &QTimer::timeout, t, [] { Loader::isTakingMoreThan20Sec.mutate([](bool& v) { v = true; }); });
    s.patienceTimer = t;
  }
  return s.patienceTimer;
}

}  // namespace

reactive::Rx<QString> Loader::messageRx{QString()};
reactive::Rx<bool> Loader::isTakingMoreThan20Sec{false};

void Loader::configure(const LoaderStyle& style) { state().style = style; }
const LoaderStyle& Loader::style() { return state().style; }

bool Loader::isShowing() { return state().showing; }
widgets::ModalOverlay* Loader::overlay() { return state().overlay; }
void Loader::setPatienceDelay(std::chrono::milliseconds delay) { state().patienceDelay = delay; }

void Loader::show(const std::optional<QString>& msg) {
  hideKeyboard();
  // Both observables are reset before the `showing` check, so a call made while the overlay is up
  // still replaces the message, or clears it when none is given. The timer is not restarted by
  // such a call.
  messageRx.set(msg.value_or(QString()));
  isTakingMoreThan20Sec.mutate([](bool& v) { v = false; });
  auto& s = state();
  if (s.showing) return;
  s.showing = true;
  patienceTimer()->start(s.patienceDelay);

  QWidget* window = overlayHostWindow();
  // With no window the loader still counts as showing: isShowing() is true and overlay() is null
  // until dismiss().
  if (!window) return;
  widgets::ModalOverlay::Options o;
  o.maskColor = s.style.maskColor;
  o.fadeMs = 200;
  o.barrierDismissible = false;
  o.backDismissible = false;  // the back action cannot close it
  o.blocksInput = !s.style.userInteractions;
  o.restoreFocus = false;  // text entry ended when it opened
  o.layer = kLoaderLayer;
  o.insets = [](const QSize&) { return QMargins(24, 24, 24, 24); };
  auto* overlay = new widgets::ModalOverlay(window, new LoaderContent(s.style), o);
  overlay->setObjectName(QStringLiteral("loaderOverlay"));
  s.overlay = overlay;
  // The window went away under a showing overlay: the loader is no longer up.
  QObject::connect(overlay, &widgets::ModalOverlay::finished, overlay, [overlay] {
    auto& st = state();
    // dismiss() clears `overlay` at once, and a new show() may store another while the old one
    // fades out. A late signal from the old overlay fails this comparison and cannot end the new
    // showing.
    if (st.overlay == overlay && st.showing) {
      st.showing = false;
      if (st.patienceTimer) st.patienceTimer->stop();
    }
  });
  overlay->open();
}

void Loader::dismiss() {
  auto& s = state();
  if (!s.showing) return;
  // Cleared before the overlay is told to close, so a finished signal sent during that call
  // changes nothing.
  s.showing = false;
  // A timer left running would set the patience flag during a later, younger showing.
  if (s.patienceTimer) s.patienceTimer->stop();
  if (s.overlay) s.overlay->dismiss();
  s.overlay = nullptr;
}

LoaderWidget::LoaderWidget(reactive::Rx<QString>* message, reactive::Rx<bool>* takingLong, QWidget* parent)
    : QWidget(parent) {
  // The owned fallbacks let refresh() read both pointers without null checks. Observables passed
  // in are not owned and must stay alive while this widget reads them.
  if (!message) {
    ownMessage_ = std::make_unique<reactive::Rx<QString>>(QString());
    message = ownMessage_.get();
  }
  if (!takingLong) {
    ownFlag_ = std::make_unique<reactive::Rx<bool>>(false);
    takingLong = ownFlag_.get();
  }
  message_ = message;
  takingLong_ = takingLong;
  setAttribute(Qt::WA_TranslucentBackground);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  layout->setAlignment(Qt::AlignCenter);

  spinner_ = new widgets::GradientSpinner(this);
  spinner_->setObjectName(QStringLiteral("loaderSpinner"));
  spinner_->setFixedSize(45, 45);
  spinner_->setPeriod(1500);
  spinner_->setStrokeWidth(5);
  // The colours are read once, here. Each opened overlay builds a new LoaderWidget, so the next
  // showing picks up a changed theme.
  const AppTheme& theme = appTheme();
  spinner_->setGradientStops({{0.0, theme.brandStart}, {0.5, theme.brandMiddle}, {1.0, theme.brandEnd}});
  layout->addWidget(spinner_, 0, Qt::AlignHCenter);

  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("loaderText"));
  label_->setAlignment(Qt::AlignCenter);
  label_->setWordWrap(true);
  // Markup in a message is shown as typed instead of being interpreted.
  label_->setTextFormat(Qt::PlainText);
  QFont f = label_->font();
  f.setPixelSize(16);
  f.setWeight(QFont::Medium);
  label_->setFont(f);
  QPalette pal = label_->palette();
  pal.setColor(QPalette::WindowText, theme.loaderText);
  label_->setPalette(pal);
  label_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  layout->addWidget(label_, 0, Qt::AlignHCenter);

  message_->listen(this, [this](const QString&) { refresh(); });
  takingLong_->listen(this, [this](const bool&) { refresh(); });
  refresh();
}

LoaderWidget::~LoaderWidget() = default;

QString LoaderWidget::shownText() const { return label_->text(); }

// While the flag is set the patience text hides the message; clearing the flag brings the current
// message back. An empty text hides the label, so no gap is left under the spinner.
void LoaderWidget::refresh() {
  label_->setText(takingLong_->value() ? patienceText() : message_->value());
  label_->setVisible(!label_->text().isEmpty());
  updateGeometry();
}
