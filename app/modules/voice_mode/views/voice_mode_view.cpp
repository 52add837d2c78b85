/*
 * Carries one spoken exchange from the microphone to the read-out reply. A tap starts
 * `_onSpeechToText`, the recognised words start `_callAPI`, and its reply goes through
 * `_onTextToSpeech` to the speech output. These coroutines can still be waiting when the page goes
 * away, so they keep guarded pointers and check `closed_` before going on. The buttons keep no
 * state of their own: `_updateButtons` reads it from the two services whenever one of them reports
 * a change.
 */
#include "app/modules/voice_mode/views/voice_mode_view.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QMovie>
#include <QVBoxLayout>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/modules/voice_mode/controllers/voice_mode_controller.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_texts_styles.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
QString svg(const char* name) { return assetPath(QStringLiteral("assets/svg/") + QLatin1String(name)); }
}  // namespace

// Frames the reply with a fixed opening and closing sentence; `_callAPI` passes the result on to
// be spoken.
QString VoiceModeView::spokenReply(const QString& reply) {
  return QStringLiteral("I'm Looking for the answer.") + reply +
         QStringLiteral("Thank you for a question, Let me know if you need anything else.");
}

VoiceModeView::VoiceModeView(VoiceModeController* controller, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("voiceModeView"));
  setAttribute(Qt::WA_StyledBackground);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(16, 16, 16, 16);
  page->addStretch(1);

  picture_ = new QLabel(this);
  picture_->setFixedSize(200, 200);
  picture_->setAlignment(Qt::AlignCenter);
  page->addWidget(picture_, 0, Qt::AlignHCenter);
  page->addSpacing(16);

  // The number in the hint is the controller's own limit, so text and behaviour agree; 5 stands in
  // when there is no controller.
  const int seconds = controller_ ? controller_->listenSeconds : 5;
  hint_ = new QLabel(QStringLiteral("Enable microphone access in settings.\nTap mic to speak (") +
                         QString::number(seconds) + QStringLiteral("s)"),
                     this);
  hint_->setObjectName(QStringLiteral("voiceHint"));
  hint_->setAlignment(Qt::AlignCenter);
  hint_->setFont(AppTextStyles::style14400Sans().font());
  page->addWidget(hint_);
  page->addSpacing(20);

  auto* row = new QHBoxLayout;
  row->setSpacing(24);
  row->addStretch(1);
  // Adds each button to the row as it is made, so the order of the calls below is the order on
  // screen.
  const auto button = [this, row](const char* icon, const QString& tip, const char* name) {
    auto* b = new widgets::SvgIconButton(svg(icon), this);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setFixedButtonSize(QSize(56, 56));
    b->setIconPixelSize(QSize(28, 28));
    b->setCornerRadius(-1);
    b->setCursor(Qt::PointingHandCursor);
    row->addWidget(b);
    return b;
  };
  mic_ = button("mic_off.svg", QStringLiteral("Speak"), "voiceMic");
  stop_ = button("stop_sign.svg", QStringLiteral("Stop"), "voiceStop");
  close_ = button("close.svg", QStringLiteral("Close"), "voiceClose");
  row->addStretch(1);
  page->addLayout(row);

  // A signed-out user cannot ask the voice endpoint: the page says so and offers the sign-in.
  signIn_ = new QWidget(this);
  signIn_->setObjectName(QStringLiteral("voiceSignIn"));
  auto* signCol = new QVBoxLayout(signIn_);
  auto* signText = new QLabel(QStringLiteral("Please Log In to Use Voice Mode"), signIn_);
  signText->setAlignment(Qt::AlignCenter);
  signText->setFont(AppTextStyles::style16600Sans().font());
  signCol->addWidget(signText);
  CommonButtonOptions o;
  o.height = 44;
  o.textStyle = TextStyle{AppTextStyles::kWorkSans, 16, 600, 1.0, {}};
  auto* login = new CommonButton(QStringLiteral("Login"), o, signIn_);
  login->setObjectName(QStringLiteral("voiceSignInButton"));
  login->setOnTap([] { AppNavigation::openLogin(); });
  signCol->addWidget(login, 0, Qt::AlignHCenter);
  page->addWidget(signIn_);
  page->addStretch(1);

  // Decided once, while the page is built: a signed-in user gets the hint, microphone and stop
  // button, a signed-out one the sign-in box. The close button shows in both cases.
  const bool signedIn = UserProvider::isLoggedIn();
  signIn_->setVisible(!signedIn);
  hint_->setVisible(signedIn);
  mic_->setVisible(signedIn);
  stop_->setVisible(signedIn);

  connect(mic_, &QAbstractButton::clicked, this, [this] {
    SpeechToTextService* stt = controller_ ? controller_->speechToText() : nullptr;
    // The state is read at the moment of the tap and handed over as a value, so the coroutine
    // stops or starts according to what the user saw. A missing service counts as not listening.
    reactive::spawn(_onSpeechToText(stt && stt->listening()), "voice mode microphone");
  });
  connect(stop_, &QAbstractButton::clicked, this, [this] {
    TextToSpeechService* tts = controller_ ? controller_->textToSpeech() : nullptr;
    reactive::spawn(_onSpeakStop(tts && tts->speaking()), "voice mode stop");
  });
  connect(close_, &QAbstractButton::clicked, this, [this] { reactive::spawn(_close(), "voice mode close"); });
  if (controller_) {
    // The callbacks ignore the value they get, because `_updateButtons` reads both flags anew.
    // This also covers recognition or speech that ends without a tap.
    if (auto* stt = controller_->speechToText()) stt->listening.listen(this, [this](const bool&) { _updateButtons(); });
    if (auto* tts = controller_->textToSpeech()) tts->speaking.listen(this, [this](const bool&) { _updateButtons(); });
  }
  followTheme(this, [this] { _applyTheme(); });
  // Comes after all widgets are made, since it uses the picture, the sign-in button and the row's
  // buttons without checking them.
  _applyTheme();
}

// Raises the same flag as `_close`, for a page that is destroyed without its close button.
VoiceModeView::~VoiceModeView() { closed_ = true; }

void VoiceModeView::_applyTheme() {
  const AppTheme& t = currentTheme();
  setStyleSheet(QStringLiteral("#voiceModeView { background: %1; } #voiceModeView QLabel { color: %2; }")
                    .arg(t.pageBackground.name(), t.textColor.name()));
  const QString gif = t.dark ? QStringLiteral(":/assets/gifs/voice_mode_dark.gif")
                             : QStringLiteral(":/assets/gifs/voice_mode_light.gif");
  // The animation is replaced only when the theme calls for the other file; otherwise it would
  // jump back to its first frame at each theme change.
  if (!movie_ || movie_->fileName() != gif) {
    // On the first run there is no movie yet, and deleting a null pointer does nothing.
    delete movie_;
    movie_ = new QMovie(gif, QByteArray(), this);
    movie_->setScaledSize(QSize(200, 200));
    picture_->setMovie(movie_);
    movie_->start();
  }
  close_->setIconColor(t.icons);
  // Found by name and used unchecked, so the name and type given in the constructor must stay as
  // they are.
  signIn_->findChild<CommonButton*>(QStringLiteral("voiceSignInButton"))
      ->setColors(t.raisedBackground, t.raisedForeground);
  // The colours of the microphone and stop buttons depend on theme and state together, so they are
  // set there and not here.
  _updateButtons();
}

void VoiceModeView::_updateButtons() {
  const AppTheme& t = currentTheme();
  // A missing controller or service reads as false, which leaves the buttons in their idle look.
  const bool listening = controller_ && controller_->speechToText() && controller_->speechToText()->listening();
  const bool speaking = controller_ && controller_->textToSpeech() && controller_->textToSpeech()->speaking();
  mic_->setIconPath(svg(listening ? "mic.svg" : "mic_off.svg"));
  mic_->setIconColor(listening ? t.primary : t.icons);
  mic_->setToolTip(listening ? QStringLiteral("Stop listening") : QStringLiteral("Speak"));
  stop_->setIconColor(speaking ? t.voiceStop : t.icons);
}

QCoro::Task<> VoiceModeView::_onSpeechToText(bool listening) {
  if (!controller_) co_return;
  SpeechToTextService* stt = controller_->speechToText();
  TextToSpeechService* tts = controller_->textToSpeech();
  if (!stt) co_return;
  if (tts && tts->speaking()) co_return;  // a reply is being read: the stop button ends it first
  // A second tap while listening ends the recognition and starts nothing new.
  if (listening) {
    co_await stt->stop();
    co_return;
  }
  // Taken before the first wait, because the page may be destroyed during any of them.
  QPointer<VoiceModeView> self(this);
  // `init` runs when permission is lacking or the service is not ready; with both in place the tap
  // goes straight on to listening.
  if (!(co_await stt->hasPermission()) || !stt->initialised()) co_await stt->init();
  // The user may have closed the page while the permission was being settled, and then listening
  // must not start.
  if (!self || closed_) co_return;
  // Seconds to milliseconds: 5 becomes 5000.
  const int ms = controller_->listenSeconds * 1000;
  // Named: g++ 12 mishandles a temporary callable inside a co_await expression.
  const std::function<void(const QString&)> onWords = [self](const QString& words) {
    // The callback may come after the page has gone, hence the guarded pointer. Silence or blanks
    // send no request.
    if (!self || words.trimmed().isEmpty()) return;
    reactive::spawn(self->_callAPI(words), "voice mode request");
  };
  // `onWords` lives in this coroutine's frame, so it stays valid until listening has finished.
  co_await stt->listen(ms, onWords, ms);
}

// `text` is taken by value: the coroutine keeps its own copy, while a reference could outlive the
// caller's string during the wait.
QCoro::Task<> VoiceModeView::_callAPI(QString text) {
  if (!controller_) co_return;
  QPointer<VoiceModeView> self(this);
  // A local copy of the guarded pointer, so that after the wait the controller can be checked
  // without touching the page's fields.
  QPointer<VoiceModeController> controller = controller_;
  const std::optional<QJsonObject> reply = co_await controller->callGetVoicePromptApi(text);
  // The page may have been closed while the request ran: then the reply is not read aloud.
  if (!self || self->closed_ || !controller) co_return;
  // A reply is spoken only when its `status` is "success"; `success: true` alone is not enough
  // here. The user has already been told of a failed request by the controller, so this only logs.
  if (!reply || reply->value(QStringLiteral("status")).toString() != QLatin1String("success")) {
    logE(QStringLiteral("Failed or no response from get from voice API"));
    co_return;
  }
  logD(QStringLiteral("Voice Prompt: ") + reply->value(QStringLiteral("prompt")).toString());
  logD(QStringLiteral("Voice Response: ") + reply->value(QStringLiteral("reply")).toString());
  // A missing or null `reply` ends the exchange in silence. An empty text passes, and then just
  // the opening and closing sentences are spoken.
  if (reply->contains(QStringLiteral("reply")) && !reply->value(QStringLiteral("reply")).isNull())
    co_await _onTextToSpeech(spokenReply(reply->value(QStringLiteral("reply")).toString()));
}

QCoro::Task<> VoiceModeView::_onTextToSpeech(QString text) {
  // Recorded before speaking, and even when there is no speech service.
  lastSpoken_ = text;
  if (TextToSpeechService* tts = controller_ ? controller_->textToSpeech() : nullptr) co_await tts->speak(text);
}

// `dispose` is what ends the reading. When nothing is being read the tap does nothing, so an idle
// service is left as it is.
QCoro::Task<> VoiceModeView::_onSpeakStop(bool speaking) {
  if (!speaking || !controller_) co_return;
  if (TextToSpeechService* tts = controller_->textToSpeech()) co_await tts->dispose();
}

QCoro::Task<> VoiceModeView::_close() {
  QPointer<VoiceModeView> self(this);
  // Set before the wait, so that a reply arriving while the services shut down is no longer read
  // aloud.
  closed_ = true;
  if (controller_) co_await controller_->disposeServices();
  // The services are released before the page is left. After that wait only the navigator is used,
  // none of the page's fields.
  if (auto* nav = reactive::Navigator::root()) nav->back();
}
