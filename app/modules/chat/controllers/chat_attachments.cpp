// Questions with an image tool or an attachment: the multipart request, the reply that fills the
// turn at once (an image given as a data URI included), and the pickers that fill the attachment
// lists. The file goes into the request streamed from disk, never read whole into memory.
#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <exception>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/models/json_number.h"
#include "app/data/remote/api_service/multipart_body.h"
#include "app/data/remote/api_service/redirect_guard.h"
#include "app/data/services/image_picker_service.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/controllers/chat_controller_internal.h"
#include "app/data/models/json_read.h"
#include "app/modules/chat/models/search_request.h"
#include "app/ui/components/prompt_field/document_helper.h"
#include "app/utils/common_toast.h"
#include "app/utils/string_ext.h"
#include "platform/html/dom.h"
#include "platform/reactive/deps.h"

using namespace chat_internal;

namespace {

// Compared as a whole with the reply's text, so a change of even one character here would show the
// limit message as an ordinary answer.
const QString kGuestLimit = QStringLiteral("IP Restricted due to request limit exceeded");

// The thread id of a reply as text: the backend sends it as a text or as a number.
QString threadIdText(const QJsonValue& id) {
  if (id.isString()) return id.toString();
  if (id.isDouble()) return jsonNumberText(id.toDouble());
  // Caught in callGetPromptApi(), which removes the turn and shows the general toast. A null id
  // ends here too.
  throw JsonFormatError("the thread id is neither a text nor a number");
}

// The picture of an answer: the first img element's source, else the reply's "image_url".
QString answerImageSource(const QString& answer, const QJsonObject& reply) {
  const html::Document doc = html::Document::parse(answer);
  if (const html::Node* img = doc.querySelector(QStringLiteral("img"))) {
    const QString src = img->attribute(QStringLiteral("src"));
    // An img element without a source does not count, and the search goes on to "image_url".
    if (!src.isEmpty()) return src;
  }
  const QJsonValue url = reply.value(QStringLiteral("image_url"));
  return url.isString() ? url.toString() : QString();
}

// The bytes of a "data:image/...;base64,..." source; nothing for any other source.
std::optional<QByteArray> dataUriBytes(const QString& source) {
  if (!source.startsWith(QLatin1StringView("data:image"))) return std::nullopt;
  // The data follows the last comma, which Base64 itself never contains:
  // "data:image/png;base64,AAAA" gives "AAAA". Without a comma lastIndexOf() returns -1, the whole
  // source is decoded, and that fails at the ":".
  const QByteArray encoded = source.mid(source.lastIndexOf(u',') + 1).toLatin1();
  // Without this option Qt skips invalid characters, and a damaged picture would pass as decoded
  // bytes.
  const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) throw std::runtime_error("the picture is not valid Base64");
  return *decoded;
}

// The content type a file goes out with: its own, by name and contents.
ImagePickerService& imagePicker() {
  // A registered service takes precedence. Otherwise one static instance is created at first need
  // and reused.
  if (auto* service = reactive::Deps::tryFind<ImagePickerService>()) return *service;
  static ImagePickerService fallback;
  return fallback;
}

}  // namespace

// Uses the API client's network manager when there is one. Otherwise the controller creates its
// own at the first request and keeps it, since a reply must not outlive the manager that made it.
QNetworkAccessManager* ChatController::multipartTransport() {
  if (ApiClient::isInitialized()) return ApiClient::instance().transport();
  if (!_ownTransport) _ownTransport = std::make_unique<QNetworkAccessManager>();
  return _ownTransport.get();
}

// Sends the question with its tool flags and attachment, then writes the whole reply into the turn
// that was last when the call began. A failure or the guest limit removes that turn again. The
// wrap-up at the end runs after success and failure alike, but not when the controller has gone or
// the thread was replaced: the request state then no longer belongs to this call.
QCoro::Task<> ChatController::callGetPromptApi(QString prompt, std::optional<QString> spaceId) {
  // Expires with the controller. After a wait it has to be checked before anything else, because
  // even replaced() reads a member.
  const std::weak_ptr<int> life = _life;
  const MessageModelPtr turn = messages().isEmpty() ? nullptr : messages().last();
  const int thread = _threadGeneration;
  // A new chat started meanwhile: the reply belongs to a thread that is no longer shown.
  auto replaced = [this, thread] { return _threadGeneration != thread; };
  try {
    const bool loggedIn = signedIn();
    const ToolTypesEnum tool = selectedTool();
    auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    SearchRequest request;
    request.prompt = prompt;
    request.key = GeneralProvider::encryptedIpAddress();
    request.auth = StringExt::encrypted(flag(loggedIn));
    request.currentChatId = globalChatId();
    const auto& user = UserProvider::user();
    // A guest sends an empty uid even if a user object is present.
    request.uid = loggedIn && user ? user->uid.value_or(QString()) : QString();
    request.spaceId = spaceId;
    request.isImage = flag(tool == ToolTypesEnum::createAnImage || tool == ToolTypesEnum::editAnImage);
    request.isDeepResearch = flag(tool == ToolTypesEnum::deepResearch);
    request.isCanvas = flag(tool == ToolTypesEnum::canvas);
    // One file goes out per question: the first image, else the first PDF. With neither, the path
    // is empty and searchPromptApiCall() adds no file.
    request.file = !selectedImagePaths().isEmpty() ? selectedImagePaths().first()
                   : !selectedPdfPaths().isEmpty() ? selectedPdfPaths().first()
                                                   : QString();
    if (ChatLog::enabled()) logD(QStringLiteral("Search Req: ") + request.toString());

    // searchPromptApiCall() catches its own errors, so an empty result stands for any failed
    // request; the catch below deals with what goes wrong while the reply is read.
    const std::optional<QJsonObject> reply = co_await searchPromptApiCall(request.toJson(), request.toFileJson());
    if (life.expired()) co_return;
    if (replaced()) {
      debugOut(QStringLiteral("The reply of a replaced thread is dropped"));
      co_return;
    }
    // Cleared only now, so a reply that arrives for a replaced thread does not wipe what is being
    // typed in the new one.
    promptText.set(QString());
    promptController.set(QString());
    if (!reply) {
      debugOut(QStringLiteral("error"));
      removeTurn(turn);
      MyToast::myShowToast(QStringLiteral("Something went wrong"));
    } else {
      const SearchResponse response = SearchResponse::fromJson(*reply);
      searchResponse.set(response);
      if (response.response == kGuestLimit) {
        // The same as the streamed path's guest limit: the turn goes and the sign-in is offered.
        guestAllowance.set(0);
        removeTurn(turn);
        emit limitReached();
      } else {
        const QString chatId = threadIdText(response.chatId);
        globalChatId.set(chatId);
        debugOut(QStringLiteral("globalChatId  :::::: ") + chatId);
        const QString answer = response.response;
        // The turn may have left the list during the wait. The answer then goes to the last
        // message, or to a new one if the list is empty.
        MessageModelPtr target = indexOfTurn(turn) >= 0 ? turn : messages().isEmpty() ? nullptr : messages().last();
        const bool appended = !target;
        if (target) {
          logI(QStringLiteral("Last message is not null"));
        } else {
          logI(QStringLiteral("Last message is null"));
          target = std::make_shared<MessageModel>(chatId, MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                                  int(messages().size()), MessageModel::kNoFeedback, answer, prompt,
                                                  UserType::bot, loadingOptions(false));
        }
        target->answer = answer;
        target->prompt = prompt;
        target->chatId = chatId;
        promptText.set(QString());
        if (ChatLog::enabled()) debugOut(QStringLiteral("rawHtml: ") + answer);
        // A picture that cannot be decoded costs only the picture: the exception stops here and
        // the text of the answer is still shown.
        try {
          if (auto bytes = dataUriBytes(answerImageSource(answer, *reply))) target->imageBytes = *bytes;
        } catch (const std::exception&) {
          debugOut(QStringLiteral("Error parsing image from response"));
        }
        // A new turn becomes visible through the change of the list; one already in the list is
        // announced with the flags of what changed.
        if (appended) {
          messages.mutate([&](QList<MessageModelPtr>& list) { list.append(target); });
        } else {
          emitTurnChanged(target, TurnChanges(answerChanged | chatIdChanged));
        }
      }
    }
  } catch (const std::exception& e) {
    // An error of a replaced thread stays silent, as the user has moved on to another one.
    if (life.expired() || replaced()) co_return;
    debugOut(QStringLiteral("error in search api ") + errorText(e));
    removeTurn(turn);
    MyToast::myShowToast(QStringLiteral("Something went wrong"));
  }
  if (life.expired()) co_return;
  // Wrap-up, always.
  if (!messages().isEmpty() && messages().last()->isLoading) {
    messages().last()->isLoading = false;
    emitTurnChanged(messages().last(), loadingChanged);
  }
  resetRequestState();
  // The history is refreshed only while the thread holds at most two messages; later questions
  // leave it alone.
  if (signedIn() && messages().size() <= 2) refreshChatHistory();
}

// Posts the fields and files as one multipart form and returns the reply's JSON object. Everything
// thrown on the way is caught and logged here, so the caller sees only an empty result.
QCoro::Task<std::optional<QJsonObject>> ChatController::searchPromptApiCall(QList<QPair<QString, QString>> fields,
                                                                            QList<QPair<QString, QString>> files) {
  const QString url = ApiUrl::baseUrl() + QStringLiteral("app/search");
  try {
    MultipartBody multipart;
    // Serves the log below only; the request itself is built from `multipart`.
    QJsonObject fieldMap;
    for (const auto& [name, value] : fields) {
      multipart.addField(name, value);
      fieldMap.insert(name, value);
    }
    for (const auto& [name, path] : files) {
      const QFileInfo info(path);
      // Opening the file tests that it can be read, which isFile() does not tell. A file that
      // fails is left out and the question goes out without it.
      if (path.isEmpty() || !info.isFile() || !QFile(path).open(QIODevice::ReadOnly)) {
        debugOut(QStringLiteral("File not found at: ") + path);
        continue;
      }
      multipart.addFile(name, info.fileName(), path, MultipartBody::contentTypeOf(path));  // read as it goes out
    }

    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(AppSettings::httpTimeoutMs());
    redirects::verifyEach(request);
    QNetworkAccessManager* manager = multipartTransport();
    // The content type has to come from the body object, because it names the boundary that
    // separates the parts.
    request.setHeader(QNetworkRequest::ContentTypeHeader, multipart.contentType());
    QIODevice* upload = multipart.open(nullptr);
    request.setHeader(QNetworkRequest::ContentLengthHeader, upload->size());
    QNetworkReply* reply = manager->post(request, upload);
    // post() reads from the device while the upload runs, so it must live as long as the reply. As
    // the reply's child it is deleted along with it by deleteLater().
    upload->setParent(reply);
    redirects::guard(reply);
    co_await reply;
    // Checked before the status, so that a refused redirect is reported as such and not as a
    // general network error.
    if (const QUrl refused = redirects::refusedTarget(reply); refused.isValid()) {
      reply->deleteLater();
      throw std::runtime_error(redirects::refusalText(refused).toStdString());
    }
    // Without an HTTP response the attribute is missing and toInt() gives 0; the error text of the
    // reply then says what happened.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    const QString errorString = reply->errorString();
    reply->deleteLater();
    if (ChatLog::enabled()) {
      debugOut(QStringLiteral("apiUrl: ") + url);
      debugOut(QStringLiteral("Request Body: ") +
               QString::fromUtf8(QJsonDocument(fieldMap).toJson(QJsonDocument::Compact)));
      debugOut(QStringLiteral("Response Status: %1").arg(status));
      debugOut(QStringLiteral("Response Body: ") + QString::fromUtf8(body));
    }
    // A 429 is read like a 200, so its JSON body still reaches the caller, which recognises the
    // guest limit by its text.
    if (status != 200 && status != 429) {
      if (status == 0) throw std::runtime_error(errorString.toStdString());
      throw std::runtime_error(QStringLiteral("Failed to load data: %1").arg(status).toStdString());
    }
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Valid JSON with an array at the top is refused as well, since the caller reads named values.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
      throw std::runtime_error("FormatException: the reply is not a JSON object");
    co_return doc.object();
  } catch (const std::exception& e) {
    debugOut(QStringLiteral("Error in POST API call: ") + errorText(e));
  }
  co_return std::nullopt;
}

// The PDF lists are emptied before the picker opens, so an image and a PDF are not both attached.
// They stay empty if the user cancels, while an image picked earlier remains.
QCoro::Task<> ChatController::showImagePicker() {
  const std::weak_ptr<int> life = _life;
  selectedPdfBytes.set({});
  selectedPdfPaths.set({});
  const std::optional<QString> path = co_await imagePicker().pickImage();
  if (life.expired() || !path) co_return;
  _base64SelectedImage(*path);
}

void ChatController::_base64SelectedImage(const QString& path) {
  // The picture is sent streamed from its file and previewed from its path: it is not read into
  // memory here, so the Base64 list stays empty for a picked file.
  selectedImagesBase64.set({});
  // Replaces the list instead of adding to it; callGetPromptApi() sends only the first entry.
  selectedImagePaths.set({path});
}

// The counterpart of showImagePicker(): the image lists are emptied before the dialog opens, and a
// cancelled choice leaves the PDF lists as they were.
QCoro::Task<> ChatController::showFilePicker() {
  const std::weak_ptr<int> life = _life;
  try {
    selectedImagePaths.set({});
    selectedImagesBase64.set({});
    const std::optional<DocumentHelper::PickedPdf> pdf = co_await DocumentHelper::choosePdf();
    if (life.expired() || !pdf) co_return;
    DocumentHelper::_storePdfBytes(*pdf, selectedPdfBytes, selectedPdfPaths);
  } catch (const std::exception& e) {
    // The failure may arrive after the controller has gone; then no toast is shown.
    if (life.expired()) co_return;
    logE(QStringLiteral("Error while picking a PDF: ") + errorText(e));
    MyToast::myShowToast(QStringLiteral("Something went wrong, please try again."), 2);
  }
}
