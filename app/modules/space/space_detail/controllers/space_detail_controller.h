// One space's page: its texts, its threads and the threads shared into it, the question asked in
// it, the owner's edit and invitation, and the invited user's answer. Every operation reads the
// space's ids from the last successful load.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QStringList>
#include <memory>

#include "app/data/config/app_enums.h"
#include "app/modules/space/models/space.h"
#include "app/modules/space/space_detail/models/view_space_model.h"
#include "app/utils/latest_request.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class ImagePickerService;
class SpaceRepository;
class TextToSpeechService;

class SpaceDetailController : public reactive::Controller {
  Q_OBJECT
 public:
  // The speech output and the image picker are the registered ones (the picker falls back to
  // a default one when none is registered; without a speech output there is nothing to stop).
  explicit SpaceDetailController(SpaceRepository* repository);
  SpaceRepository* repository() const { return repository_; }

  // The space in full, as the last successful load gave it.
  reactive::Rx<ViewSpaceResponse> viewSpaceResponse;
  // The latest load failed and none had succeeded before: the page says so, with a Retry, in
  // place of lists that would look empty.
  reactive::Rx<bool> loadFailed{false};
  // The list entry the page was opened with.
  reactive::Rx<Space> space;
  reactive::Rx<QString> title, description, instructions;
  // 0 "My Thread", 1 "Shared Thread".
  reactive::Rx<int> selectedTabIndex{0};
  // The prompt field's text as typed, and trimmed.
  reactive::Rx<QString> promptController;
  reactive::Rx<QString> promptText;
  // The attachment of the next question: one image (path and base64) or one PDF (bytes and path).
  // The lists themselves go to the chat, which works on the same lists.
  std::shared_ptr<reactive::RxList<QString>> selectedImagePaths = std::make_shared<reactive::RxList<QString>>();
  std::shared_ptr<reactive::RxList<QString>> selectedImagesBase64 = std::make_shared<reactive::RxList<QString>>();
  std::shared_ptr<reactive::RxList<QByteArray>> pdfBytes = std::make_shared<reactive::RxList<QByteArray>>();
  std::shared_ptr<reactive::RxList<QString>> pdfPaths = std::make_shared<reactive::RxList<QString>>();
  reactive::Rx<ToolTypesEnum> selectedTool{ToolTypesEnum::none};

  // An attachment larger than this is refused ("File size must be less than 2MB").
  static constexpr qint64 kMaxAttachmentBytes = 2'097'152;

  // Copies the route's Space and starts the first load.
  void onInit() override;

  // Loads the space; a successful reply replaces the shown one and, while the user's invitation
  // waits, asks for an answer (invitationRequired). Failures are logged and change nothing. When
  // loads overlap, only the one started last is shown: an older reply arriving after it is dropped.
  QCoro::Task<> fetchSpaces();
  // Accepts ("accept") or declines ("decline") the invitation behind the loader; either reloads
  // the space list. An accept stays on the page and loads the space again; a decline closes it.
  QCoro::Task<> answerInvitation(QString action);
  // Asks the prompt in the space: the chat opens on the main navigator with the space's id; on
  // the way back the field and the tool are reset, an attachment that went with the question is
  // dropped, and the space reloads.
  QCoro::Task<> onAskAnythingTap();
  // Opens a thread of the space in the chat. The typed text is not handed over (the chat would
  // ask it instead of opening the thread); on the way back the field and the tool are reset and
  // the space reloads.
  QCoro::Task<> onThreadTap(QString chatId);
  QCoro::Task<> removeFromSpace(QString spaceRecordId, QString chatId);
  QCoro::Task<> shareThreadWithSpace(QString spaceRecordId, QString chatId);
  QCoro::Task<> makeThreadPrivate(QString spaceRecordId, QString chatId);
  // Invites an address (trimmed; an address the space is shared with already, in any case, is
  // not sent again).
  QCoro::Task<> onShareTap(QString email);
  // Saves the edit dialog's texts; one request at a time.
  QCoro::Task<> onEditTap(QString spaceRecordId, QString title, QString description, QString instructions);
  // The attachment pickers; an image and a PDF exclude each other. The image comes from the
  // image picker service, the PDF from the platform's file picker.
  QCoro::Task<> showImagePicker();
  QCoro::Task<> showFilePicker();
  // Reads the image off the UI thread and keeps it (capped like a PDF).
  QCoro::Task<> selectImage(QString path);
  QCoro::Task<> selectPdf(QString path);
  // Stops reading aloud (whoever started it) and waits until it has stopped.
  QCoro::Task<> stopSpeaking();
  // The field's dictation: non-empty words become the prompt, and the field shows the prompt.
  void onSpeechResult(const QString& words);

  // The view-space "id" ("" before the first load).
  QString spaceRecordId() const;
  // Threads of the user's own may be shared into the space: the owner's, or an accepted member's.
  bool canShare() const;
  // The controller tag of a visit to the chat from this space.
  static QString chatTag(const QString& encryptedSpaceId, qint64 microseconds);

 signals:
  // The user's invitation to this space waits for an answer.
  void invitationRequired();

 private:
  QCoro::Task<> threadAction(QString op, QString spaceRecordId, QString chatId);
  QCoro::Task<> openChat(QString prompt, std::optional<QString> chatId, bool asked);

  SpaceRepository* repository_;
  TextToSpeechService* textToSpeech_ = nullptr;
  ImagePickerService* imagePicker_ = nullptr;
  bool editInFlight_ = false;
  LatestRequest loads_;  // only the load started last is shown
};
