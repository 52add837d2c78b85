/*
 * Drives the page of one space: loads it, answers its invitation, opens and manages its threads,
 * shares and edits it, and holds the attachment for the next question. onInit fills the page from
 * the route's space and starts fetchSpaces, whose reply in viewSpaceResponse then serves the
 * sharing check, the chat and the invitation. Successful changes are followed by a reload of the
 * space, of the space list or of both. The work runs in coroutines, and the controller may be
 * destroyed during a wait, so several hold a QPointer and test it before touching members again.
 */
#include "app/modules/space/space_detail/controllers/space_detail_controller.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QVariant>
#include <qcoro/qcorothread.h>

#include "app/data/config/app_logger.h"
#include "app/data/local/user_provider.h"
#include "app/data/services/image_picker_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/modules/chat/models/chat_args.h"
#include "app/modules/space/main/controllers/space_controller.h"
#include "app/modules/space/repository/space_repository.h"
#include "app/routes/app_routes.h"
#include "app/utils/busy_overlay.h"
#include "app/utils/common_toast.h"
#include "app/utils/dialog_requests.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"

namespace {

// The pointer to member lets one function serve uid, userId and email. A missing user and an unset
// field both give "", as the request records expect for unknown values.
QString userField(std::optional<QString> UserEntity::*field) {
  const auto& user = UserProvider::user();
  return user ? (*user.*field).value_or(QString()) : QString();
}

// Does nothing when no SpaceController is registered. The load is spawned, so the caller neither
// waits for it nor sees its outcome.
void refetchSpaceList() {
  if (auto* spaces = reactive::Deps::tryFind<SpaceController>()) {
    reactive::spawn(spaces->fetchSpaces(), "SpaceController.fetchSpaces");
  }
}

// The whole file, or nothing when it can't be read or is larger than `cap` (read on a worker).
struct ReadFile {
  // Both flags have to be tested before `bytes` is used: a file that grew during the read sets
  // this one and still leaves data behind.
  bool tooLarge = false;
  bool failed = false;
  QByteArray bytes;
};
QCoro::Task<ReadFile> readCapped(QString path, qint64 cap) {
  // Shared between the coroutine and the worker. The worker writes it and the coroutine reads it
  // only after the thread has finished, so no lock is needed.
  auto result = std::make_shared<ReadFile>();
  std::unique_ptr<QThread> worker(QThread::create([path, cap, result] {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      result->failed = true;
    } else if (file.size() > cap) {
      result->tooLarge = true;
    } else {
      // Asks for one byte more than allowed, to notice a file that grew after the size check. With
      // a cap of 100 and a file now at 150, it gets 101 bytes, and 101 > 100 marks it too large.
      result->bytes = file.read(cap + 1);
      result->tooLarge = result->bytes.size() > cap;
    }
  }));
  worker->start();
  // Suspends the coroutine instead of blocking, so the interface stays responsive while the file
  // is read.
  co_await qCoro(worker.get()).waitForFinished();
  co_return *result;
}

// The attachment's bytes, or nothing after saying why (unreadable, or over the cap).
QCoro::Task<std::optional<QByteArray>> readAttachment(QString path) {
  const ReadFile read = co_await readCapped(path, SpaceDetailController::kMaxAttachmentBytes);
  if (read.failed) {
    MyToast::myShowToast(QStringLiteral("Something went wrong, please try again."), 2);
    co_return std::nullopt;
  }
  if (read.tooLarge) {
    MyToast::myShowToast(QStringLiteral("File size must be less than 2MB"), 2);
    co_return std::nullopt;
  }
  co_return read.bytes;
}

}  // namespace

// The speech and picker services are optional and looked up once, so one registered later isn't
// noticed by this controller.
SpaceDetailController::SpaceDetailController(SpaceRepository* repository)
    : repository_(repository),
      textToSpeech_(reactive::Deps::tryFind<TextToSpeechService>()),
      imagePicker_(reactive::Deps::tryFind<ImagePickerService>()) {}

QString SpaceDetailController::chatTag(const QString& encryptedSpaceId, qint64 microseconds) {
  // For the space "abc" and 5000 microseconds this gives "space_abc_5000". The time keeps the tags
  // of two chats opened from the same space apart.
  return QStringLiteral("space_") + encryptedSpaceId + u'_' + QString::number(microseconds);
}

void SpaceDetailController::onInit() {
  const QVariant arguments = reactive::Navigator::routeArguments();
  // Only an argument that is exactly a Space is used. Otherwise the texts stay as they were, and
  // the load still starts, with an empty space id.
  if (arguments.metaType() == QMetaType::fromType<Space>()) {
    const Space s = arguments.value<Space>();
    space.set(s);
    title.set(s.title.value_or(QString()));
    description.set(s.description.value_or(QString()));
    instructions.set(s.instructions.value_or(QString()));
  }
  reactive::spawn(fetchSpaces(), "SpaceDetailController.fetchSpaces");
}

// The id from the view reply, empty until a space is loaded. It isn't interchangeable with
// space().spaceId, which loading and sharing send.
QString SpaceDetailController::spaceRecordId() const {
  const auto& data = viewSpaceResponse().data;
  return data ? data->id.value_or(QString()) : QString();
}

bool SpaceDetailController::canShare() const {
  const auto& data = viewSpaceResponse().data;
  if (!data) return false;
  // An owner may share whatever the status says. Anyone else needs "approved" in any letter case,
  // so "Approved" passes while "pending" or no status doesn't.
  if (data->isOwner == 1) return true;
  return data->shareUserStatus && data->shareUserStatus->toLower() == QLatin1String("approved");
}

QCoro::Task<> SpaceDetailController::fetchSpaces() {
  ViewSpaceRequest request{userField(&UserEntity::uid), userField(&UserEntity::userId),
                           space().spaceId.value_or(QString()), userField(&UserEntity::email)};
  // Loads can overlap, since several actions start one. The ticket tells whether this is still the
  // latest, so a slow older reply is dropped and can't overwrite a newer one.
  const LatestRequest::Ticket ticket = loads_.start();
  // A failure shows only while there is no space loaded: a later failed reload keeps what showed.
  const auto failed = [&] {
    if (ticket.current() && !viewSpaceResponse().data) loadFailed.set(true);
  };
  try {
    std::optional<ViewSpaceResponse> reply = co_await repository_->viewSpace(std::move(request));
    if (!ticket.current()) co_return;
    if (!succeeded(reply)) {
      failed();
      co_return;
    }
    loadFailed.set(false);
    // Stored before the signal below, because answering the invitation takes its ids from here.
    viewSpaceResponse.set(*reply);
    if (reply->data && reply->data->shareUserStatus &&
        reply->data->shareUserStatus->toLower() == QLatin1String("pending")) {
      // Emitted by each load that finds the invitation pending, so a reload asks again until it is
      // answered.
      emit invitationRequired();
    }
  } catch (const std::exception& e) {
    logE(QStringLiteral("SpaceDetailController Exception: ") + QString::fromUtf8(e.what()));
    logE(QStringLiteral("SpaceDetailController StackTrace: ") + QStringLiteral("(not available)"));
    failed();
  }
}

QCoro::Task<> SpaceDetailController::answerInvitation(QString action) {
  QPointer<SpaceDetailController> self(this);
  // Without a loaded space an empty record stands in, and the request carries empty ids.
  const ViewSpaceData data = viewSpaceResponse().data.value_or(ViewSpaceData{});
  // closeTop names no dialog, so this relies on the invitation being the topmost one.
  DialogRequests::closeTop();
  BusyOverlay::show();
  ShareActionPerformRequest request{data.shareReqId.value_or(QString()), data.id.value_or(QString()),
                                    userField(&UserEntity::email), action};
  std::optional<ShareActionPerformResponse> reply;
  try {
    reply = co_await repository_->shareActionPerform(std::move(request));
  } catch (...) {
    // The overlay must come down on this way out too. The error then goes on to whoever awaits the
    // task.
    BusyOverlay::dismiss();
    throw;
  }
  BusyOverlay::dismiss();
  if (!succeeded(reply)) co_return;
  // Done for either answer, and even if this controller is gone, since it uses none of its
  // members.
  refetchSpaceList();
  if (action == QLatin1String("accept")) {
    // The user is a member now: the page stays and shows the space as a member sees it.
    if (self) reactive::spawn(fetchSpaces(), "SpaceDetailController.fetchSpaces");
    co_return;
  }
  // A declined space closes; the page below it (the shell) stays.
  auto* root = reactive::Navigator::root();
  // Goes back only while the space page is still the current route. If the user has moved on
  // during the request, back() would close a different page.
  if (self && root && root->currentRoute() == AppRoutes::spaceDetail) root->back();
}

QCoro::Task<> SpaceDetailController::openChat(QString prompt, std::optional<QString> chatId, bool asked) {
  const auto& data = viewSpaceResponse().data;
  // Both the arguments and the tag need encryptedSpaceId, so nothing opens before a space is
  // loaded.
  if (!data || !data->encryptedSpaceId) co_return;
  QPointer<SpaceDetailController> self(this);
  ChatArgs args;
  args.prompt = std::move(prompt);
  args.chatId = std::move(chatId);
  args.spaceId = *data->encryptedSpaceId;
  args.tool = selectedTool();
  args.imagePaths = selectedImagePaths;
  args.imagesBase64 = selectedImagesBase64;
  args.pdfBytes = pdfBytes;
  args.pdfPaths = pdfPaths;
  // The clock counts milliseconds, so it is scaled to the microseconds chatTag takes; the last
  // three digits are always 0.
  args.tag = chatTag(*data->encryptedSpaceId, QDateTime::currentMSecsSinceEpoch() * 1000);
  auto* root = reactive::Navigator::root();
  if (!root) co_return;
  co_await root->toNamed(AppRoutes::chat, QVariant::fromValue(args));
  if (!self) co_return;
  // The prompt and the tool are reset however the chat was opened. The attachment is cleared only
  // after a question with text, so looking into an existing thread doesn't lose it.
  promptController.set(QString());
  promptText.set(QString());
  selectedTool.set(ToolTypesEnum::none);
  // The attachment went out with the question: it is not sent again with the next one.
  if (asked && !args.prompt.isEmpty()) {
    selectedImagePaths->set({});
    selectedImagesBase64->set({});
    pdfBytes->set({});
    pdfPaths->set({});
  }
  reactive::spawn(fetchSpaces(), "SpaceDetailController.fetchSpaces");
}

QCoro::Task<> SpaceDetailController::onAskAnythingTap() { return openChat(promptController(), std::nullopt, true); }

// The thread opens as it is: a prompt in the arguments would be asked in a new thread instead.
QCoro::Task<> SpaceDetailController::onThreadTap(QString chatId) {
  return openChat(QString(), std::move(chatId), false);
}

// The common body of the three thread operations. `op` picks the request here and the success text
// further down; anything but "remove" or "share" counts as making the thread private, so a new
// operation needs a branch in both places.
QCoro::Task<> SpaceDetailController::threadAction(QString op, QString spaceRecordId, QString chatId) {
  QPointer<SpaceDetailController> self(this);
  BusyOverlay::show();
  ShareSpaceChatRequest request{std::move(spaceRecordId), std::move(chatId), userField(&UserEntity::userId)};
  std::optional<CreateSpaceResponse> reply;
  try {
    if (op == QLatin1String("remove")) {
      reply = co_await repository_->removeChatFromSpace(std::move(request));
    } else if (op == QLatin1String("share")) {
      reply = co_await repository_->shareSpaceChat(std::move(request));
    } else {
      reply = co_await repository_->makeChatPrivate(std::move(request));
    }
  } catch (const std::exception& e) {
    // Unlike answerInvitation, the error ends here with a toast and isn't passed on.
    BusyOverlay::dismiss();
    logE(QStringLiteral("SpaceDetailController Exception: ") + QString::fromUtf8(e.what()));
    MyToast::myShowToast(QStringLiteral("Something went wrong"), 2);
    co_return;
  }
  BusyOverlay::dismiss();
  // The user is told how it went, in the backend's words where it gives them.
  const QString message = reply ? reply->message.value_or(QString()) : QString();
  if (!succeeded(reply)) {
    MyToast::myShowToast(message.isEmpty() ? QStringLiteral("Something went wrong") : message, 2);
    co_return;
  }
  const QString done = op == QLatin1String("remove")  ? QStringLiteral("Thread removed from the space")
                       : op == QLatin1String("share") ? QStringLiteral("Thread shared with the space")
                                                      : QStringLiteral("Thread is now private");
  MyToast::myShowToast(message.isEmpty() ? done : message, 1);
  // Only the reload needs the controller; the toasts above appear even when the page has been
  // closed meanwhile.
  if (self) reactive::spawn(fetchSpaces(), "SpaceDetailController.fetchSpaces");
}

QCoro::Task<> SpaceDetailController::removeFromSpace(QString spaceRecordId, QString chatId) {
  return threadAction(QStringLiteral("remove"), std::move(spaceRecordId), std::move(chatId));
}
QCoro::Task<> SpaceDetailController::shareThreadWithSpace(QString spaceRecordId, QString chatId) {
  return threadAction(QStringLiteral("share"), std::move(spaceRecordId), std::move(chatId));
}
QCoro::Task<> SpaceDetailController::makeThreadPrivate(QString spaceRecordId, QString chatId) {
  return threadAction(QStringLiteral("private"), std::move(spaceRecordId), std::move(chatId));
}

QCoro::Task<> SpaceDetailController::onShareTap(QString email) {
  // The dialog passes the text as typed, so blanks are removed before both the comparison and the
  // request.
  const QString address = email.trimmed();
  const auto& data = viewSpaceResponse().data;
  if (data) {
    for (const QString& shared : data->shareEmails) {
      // The backend tells addresses apart by letter case: another case is a new invitation.
      if (shared == address) {
        MyToast::myShowToast(QStringLiteral("This space has already been shared with ") + address, 3);
        co_return;
      }
    }
  }
  // Comes after the duplicate check, so an address already shared with leaves the dialog open for
  // another try.
  DialogRequests::closeTop();
  BusyOverlay::show();
  try {
    ShareSpaceRequest request{userField(&UserEntity::userId), space().spaceId.value_or(QString()), address,
                              userField(&UserEntity::email)};
    std::optional<ShareSpaceResponse> reply = co_await repository_->shareSpace(std::move(request));
    BusyOverlay::dismiss();
    if (!succeeded(reply)) {
      // The backend says why (already invited, not the owner, ...).
      if (reply && reply->message && !reply->message->isEmpty()) MyToast::myShowToast(*reply->message, 2);
      co_return;
    }
    MyToast::myShowToast(reply->message.value_or(QStringLiteral("Space has been shared successfully!")), 1);
    refetchSpaceList();
  } catch (...) {
    BusyOverlay::dismiss();
    MyToast::myShowToast(QStringLiteral("Something went wrong. Please try again."), 2);
  }
}

QCoro::Task<> SpaceDetailController::onEditTap(QString spaceRecordId, QString newTitle, QString newDescription,
                                               QString newInstructions) {
  // A second tap while an edit is under way is dropped. The flag has to be lowered on success,
  // refusal and error alike, or editing would stay blocked.
  if (editInFlight_) co_return;
  editInFlight_ = true;
  QPointer<SpaceDetailController> self(this);
  // The id is moved but the texts are copied, because they are set on the page after the reply.
  EditSpaceRequest request{std::move(spaceRecordId), newTitle, newDescription, newInstructions};
  std::optional<CreateSpaceResponse> reply;
  try {
    reply = co_await repository_->editSpace(std::move(request));
  } catch (...) {
    if (self) editInFlight_ = false;
    throw;
  }
  // Leaving here also skips closeTop, which could otherwise close a dialog of another page.
  if (!self) co_return;
  editInFlight_ = false;
  if (!succeeded(reply)) co_return;
  // Closed only once the backend has accepted, so a refusal keeps the typed texts in view.
  DialogRequests::closeTop();
  MyToast::myShowToast(reply->data ? reply->data->message.value_or(QString()) : QString(), 1);
  // The page takes the texts that were sent, not those of the reply. `space` isn't updated and
  // keeps the title it was opened with.
  title.set(newTitle);
  description.set(newDescription);
  instructions.set(newInstructions);
  logI(QStringLiteral("Response from Title is: ") + space().title.value_or(QString()));
  refetchSpaceList();
}

QCoro::Task<> SpaceDetailController::showImagePicker() {
  // An image and a PDF exclude each other. The PDF goes before the picker opens, so it is gone
  // even if no image is chosen.
  pdfBytes->set({});
  pdfPaths->set({});
  QPointer<SpaceDetailController> self(this);
  static ImagePickerService fallback;
  // The static picker serves when none was registered; it is created on first use and shared by
  // all controllers.
  ImagePickerService* picker = imagePicker_ ? imagePicker_ : &fallback;
  const std::optional<QString> path = co_await picker->pickImage();
  if (self && path && !path->isEmpty()) co_await selectImage(*path);
}

QCoro::Task<> SpaceDetailController::selectImage(QString path) {
  QPointer<SpaceDetailController> self(this);
  const std::optional<QByteArray> bytes = co_await readAttachment(path);
  // The user already knows why a read failed. The lists are untouched so far, so the previous
  // image stays.
  if (!self || !bytes) co_return;
  // Both lists are replaced together, so at most one image is attached and its path and data share
  // index 0.
  selectedImagesBase64->set({});
  selectedImagePaths->set({});
  selectedImagePaths->set({path});
  // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. It grows the data by a third:
  // 300 bytes become 400 characters.
  selectedImagesBase64->set({QString::fromLatin1(bytes->toBase64())});
}

QCoro::Task<> SpaceDetailController::showFilePicker() {
  // The counterpart of showImagePicker: any image is dropped before the dialog opens, and
  // cancelling doesn't bring it back.
  selectedImagesBase64->set({});
  selectedImagePaths->set({});
  QPointer<SpaceDetailController> self(this);
  const QString title = QStringLiteral("Upload File");
  const QStringList filters{QStringLiteral("PDF documents (*.pdf)")};
  const std::optional<QString> path = co_await plugins::FilePicker::instance().pickFile(title, filters);
  if (!self) co_return;
  if (!path || path->isEmpty()) {
    MyToast::myShowToast(QStringLiteral("No file selected"), 3);
    co_return;
  }
  co_await selectPdf(*path);
}

QCoro::Task<> SpaceDetailController::selectPdf(QString path) {
  QPointer<SpaceDetailController> self(this);
  const std::optional<QByteArray> bytes = co_await readAttachment(path);
  if (!self || !bytes) co_return;
  // Kept as raw bytes, not as Base64 like the image.
  pdfBytes->set({*bytes});
  pdfPaths->set({path});
}

QCoro::Task<> SpaceDetailController::stopSpeaking() {
  // Without a speech service there is nothing to stop, and the task completes at once.
  if (textToSpeech_) co_await textToSpeech_->stop();
}

void SpaceDetailController::onSpeechResult(const QString& words) {
  // An empty result keeps the earlier words: after "hello" and then "", the prompt is still
  // "hello". The next line copies the text over, so both members agree.
  if (!words.isEmpty()) promptText.set(words);
  promptController.set(promptText());
}
