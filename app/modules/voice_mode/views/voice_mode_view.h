// The voice page: an animated picture, the hint, and three buttons: the microphone (listens for
// up to five seconds and sends the words to the voice endpoint), Stop (ends the reply being read
// aloud) and Close. The buttons follow the speech services' flags. A signed-out user sees a
// sign-in state instead. A reply that comes back after the page was closed is dropped.
#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QMovie;
class VoiceModeController;
namespace widgets {
class SvgIconButton;
}

class VoiceModeView : public QWidget {
  Q_OBJECT
 public:
  explicit VoiceModeView(VoiceModeController* controller, QWidget* parent = nullptr);
  ~VoiceModeView() override;

  widgets::SvgIconButton* micButton() const { return mic_; }
  widgets::SvgIconButton* stopButton() const { return stop_; }
  widgets::SvgIconButton* closeButton() const { return close_; }
  QLabel* hint() const { return hint_; }
  QWidget* signInState() const { return signIn_; }
  // The text the page last handed to speech output (empty when none).
  QString lastSpoken() const { return lastSpoken_; }

  // The page's handlers.
  QCoro::Task<> _onSpeechToText(bool listening);
  QCoro::Task<> _callAPI(QString text);
  QCoro::Task<> _onTextToSpeech(QString text);
  QCoro::Task<> _onSpeakStop(bool speaking);
  QCoro::Task<> _close();

  // What is spoken for a reply.
  static QString spokenReply(const QString& reply);

 private:
  void _applyTheme();
  void _updateButtons();

  QPointer<VoiceModeController> controller_;
  QLabel* picture_ = nullptr;
  QMovie* movie_ = nullptr;
  QLabel* hint_ = nullptr;
  widgets::SvgIconButton* mic_ = nullptr;
  widgets::SvgIconButton* stop_ = nullptr;
  widgets::SvgIconButton* close_ = nullptr;
  QWidget* signIn_ = nullptr;
  QString lastSpoken_;
  bool closed_ = false;
};
