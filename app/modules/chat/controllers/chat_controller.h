// One conversation thread and everything the chat screen shows about it: the turns, the request
// in flight, the tool selection, the attachments and the prompt. Sends a question as a streamed
// request, applies each event of the stream to the question's turn, asks again when an answer
// came back too short, and stops on demand.
//
// The controller is the only writer of its state and of its turns; views read the Rx members,
// connect to the signals and call the operations. Nothing here touches a widget:
// - `messages` notifies when turns are added, removed or replaced;
// - `turnChanged` tells which turn changed in place and what changed in it. While an answer
//   streams, its cleaned HTML (`MessageModel::answer`) is published at most once per frame and
//   once more at the end, so a view can lay out the changed tail of that one turn;
// - the prompt field, focus and scrolling are the view's; the controller asks for them through
//   `promptController`, `promptText` and the request signals below.
//
// Where it lives, by concern: chat_controller.cpp (state, turns, submit and Stop),
// chat_request.cpp (the streamed request, its re-requests and wrap-up), chat_stream.cpp (the
// events of a stream and their handlers), chat_attachments.cpp (image tools, attachments and
// their pickers), chat_saved_threads.cpp (the calls on a saved thread or answer),
// chat_lifecycle.cpp (how the chat was opened, new chat, reopening).
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFlags>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/data/remote/streaming_services.h"
#include "app/modules/chat/controllers/answer_finisher.h"
#include "app/modules/chat/controllers/streamed_answer_buffer.h"
#include "app/modules/chat/models/chat_args.h"
#include "app/modules/chat/controllers/keyword_linking.h"
#include "app/modules/chat/models/message_model.h"
#include "app/modules/chat/models/search_response.h"
#include "app/utils/html_cleaner.h"
#include "platform/reactive/controller.h"
#include "platform/reactive/rx.h"

class ChatController : public reactive::Controller {
  Q_OBJECT
 public:
  // What changed in a turn (`turnChanged`).
  enum TurnChange {
    answerChanged = 0x1,      // answer
    loadingChanged = 0x2,     // isLoading
    sourcesChanged = 0x4,     // sourceHtml, allsourceHtml
    shoppingChanged = 0x8,    // shoppingBannerHtml
    imagesChanged = 0x10,     // imageList
    mapChanged = 0x20,        // mapList
    followUpsChanged = 0x40,  // followUpQuestions
    chatIdChanged = 0x80,     // chatId
    toolChanged = 0x100,      // isDeepResearch, isCanvas and their titles and descriptions
    feedbackChanged = 0x200,  // feedbackState
  };
  Q_DECLARE_FLAGS(TurnChanges, TurnChange)
  Q_FLAG(TurnChanges)

  // Shortest interval between two publications of a streaming answer (one frame).
  static constexpr int kPublishIntervalMs = 16;

  explicit ChatController(QObject* parent = nullptr);
  ~ChatController() override;

  // ---- state -------------------------------------------------------------------------------
  reactive::Rx<bool> isAtBottom{true};         // the thread list is within 100 px of its end
  reactive::Rx<QString> globalChatId;          // the thread's id on the backend ("" before one is known)
  reactive::Rx<QString> tempSessionId;         // guest session id of the last guest request
  reactive::Rx<int> guestAllowance{7};         // 0 once the guest limit was hit
  int retryCount = 0;                          // re-requests of the current question's short answers
  reactive::Rx<QString> promptController;      // the prompt field's text (the field binds to it)
  reactive::Rx<QString> promptText;            // mirror the field writes on every change; a new turn's prompt
  reactive::RxList<MessageModelPtr> messages;  // the turns, oldest first
  reactive::Rx<std::optional<SearchResponse>> searchResponse;  // last reply of the non-streamed request
  reactive::RxList<QString> selectedImagePaths;
  reactive::RxList<QString> selectedImagesBase64;
  reactive::RxList<QByteArray> selectedPdfBytes;
  reactive::RxList<QString> selectedPdfPaths;
  reactive::Rx<ToolTypesEnum> selectedTool{ToolTypesEnum::none};  // tool of the next request
  reactive::Rx<bool> isGenerating{false};                         // a request is in flight; the send button shows Stop
  bool isImageRequest = false;  // the request in flight uses an image tool; Stop is ignored
  reactive::Rx<bool> isSpeaking{false};
  reactive::Rx<int> speakingIndex{0};
  reactive::Rx<int> selectedImageIndex{0};
  std::optional<ChatArgs> chatArgs;
  reactive::Rx<bool> isTemporaryChat{false};  // signed-in "Temporary Chat": the short query form

  // ---- operations --------------------------------------------------------------------------
  // Sends the prompt field's text, or stops the running request when one is in flight. Completes
  // when the request has ended (at once for Stop).
  QCoro::Task<> handleSubmit(std::optional<QString> spaceId = std::nullopt);
  // Runs one streamed request for `prompt` into the last turn, asking again (depth + 1) while the
  // answer comes back too short; completes when the request and its re-requests have ended.
  QCoro::Task<> newCallPrompt(QString prompt, int depth, std::optional<QString> spaceId = std::nullopt);
  // The query of a streamed request: keys in their fixed order, values percent-encoded. A guest
  // request gets a new guest session id, kept in `tempSessionId`.
  QString buildSearchQuery(const QString& prompt, int depth, const std::optional<QString>& spaceId);
  // The thread list's scroll position changed.
  void scrollControllerListener(double offset, double maxScrollExtent);

  // Position of `turn` in `messages`, or -1.
  int indexOfTurn(const MessageModelPtr& turn) const;
  StreamingServices& streamingServices() { return _streaming; }

  static QString hyperlinkKeywordsInHtml(const QString& html, const QList<KeywordLink>& links);

  // The attachments: removing the picked image or PDF (ignored while a request runs), and all
  // four lists emptied at once.
  void removeImage();
  void removePdf();
  void clearAttachments();

  // The image picker (gallery): a picked image replaces the attachment (a picked PDF goes).
  QCoro::Task<> showImagePicker();
  // The PDF picker: a picked PDF of at most 2 MiB replaces the attachment (a picked image goes).
  QCoro::Task<> showFilePicker();
  // Takes the picture at `path` as the attachment.
  void _base64SelectedImage(const QString& path);

  // Starts an empty thread: turns, prompt, attachments, tool and speaking mark cleared; a
  // running request is cancelled, so nothing of it reaches the new thread.
  QCoro::Task<> newChat();
  // Replaces the thread with `turns` (rebuilt by the history module) in one go, after newChat.
  QCoro::Task<> loadChatFromHistory(QList<MessageModelPtr> turns);

  // ---- saved-thread and answer actions -------------------------------------------------------
  // Deletes the thread on the backend; false (after telling the user) when it was not deleted or
  // `chatId` is empty. Never throws.
  QCoro::Task<bool> callDeleteChatByChatIdApi(QString chatId);
  // The share record of the thread (its public "chatId"), or nothing after telling the user why.
  // Never throws.
  QCoro::Task<std::optional<QJsonObject>> setSharedContentApi(QString chatId);
  // Has the backend render `answer` as a document of `format` ("pdf", "doc" or "txt") and offers
  // it in the save-as dialog; says "Cannot download the chat at the moment" when the backend made
  // none. Throws only when the backend client was never initialised.
  QCoro::Task<> callDownloadPromptApi(QString answer, QString format, QString prompt);
  // Like or dislike feedback ("like" or "dislike") on `turn`: sends it and, when the backend took
  // it, keeps it in the turn's feedbackState. False when it was not taken (the user was told
  // why) or the turn is no longer in the thread. Never throws.
  QCoro::Task<bool> setFeedback(MessageModelPtr turn, QString feedbackType);
  // The like/dislike request itself; true when the backend took it. Never throws.
  static QCoro::Task<bool> callLikeDislikeApi(QString answer, QString threadId, QString feedbackType, int position,
                                              QString prompt);
  // The public link of a thread: "https://" + the web site + "/share/" + the share id; for one
  // answer followed by "?sprom=" and the Base64 of its question's UTF-8 bytes. Both values are
  // percent-encoded.
  static QString shareLink(const QString& shareId, const std::optional<QString>& prompt = std::nullopt);
  // The share id of a share record, or nothing when the record has none.
  static std::optional<QString> shareIdOf(const QJsonObject& record);
  // Every saved thread of the user was deleted (Settings' Delete All): the history is read again
  // and the main chat, when it was on a saved thread, starts a new one.
  static void allThreadsDeleted();
  // After a sign-in: hands the thread the guest started to the account. Does nothing when the
  // thread or the guest session is unknown. Never throws.
  QCoro::Task<> assignSessionChatToUser();

  // The controller is being dropped: the running request ends without re-requests.
  void onClose() override;
  // A quick-tool suggestion a guest tapped before signing in goes back into the prompt.
  void onReady() override;

  // ---- reading aloud (chat_speech.cpp) -------------------------------------------------------
  // Reads `text` aloud for `turn` (which the read-aloud action has marked); completes when the
  // utterance has ended. The marks are cleared when it ends or is stopped.
  QCoro::Task<> speak(QString text, MessageModelPtr turn = nullptr);
  QCoro::Task<> stopSpeaking();

  // ---- how the chat was opened ----------------------------------------------------------------
  // Starts onChatArgument without waiting.
  void onInit() override;
  // Acts on the route's arguments: ChatArgs with a prompt asks it; ChatArgs with only a thread id
  // reopens that thread (with the loading overlay); the sign-in hand-over map reopens the thread
  // of "global_chat_id" together with its "chat_list" turns, the ones the guest had on screen
  // (see carriedOver).
  QCoro::Task<> onChatArgument();
  // Reopens the saved thread `chatId` in this chat, with the loading overlay (what a ChatArgs
  // with only a thread id does). The thread is empty when it cannot be read.
  QCoro::Task<> openThread(QString chatId);
  // The thread a guest had on screen (`shown`) after the sign-in, joined with the same thread as
  // the backend gives it back (`saved`): the guest's turns stay as they were shown, with the
  // parts a saved thread does not keep (the keyword links of the answer, the shopping offers,
  // the follow-up questions, the tab shown), and take the account's like or dislike from the
  // saved turn of the same question. A guest's question is filed in a thread of its own, so
  // the backend gives back only some of them; the saved turns that match none the guest had
  // keep their place among them.
  static QList<MessageModelPtr> carriedOver(const QList<MessageModelPtr>& shown, const QList<MessageModelPtr>& saved);

 signals:
  // `turn` (an element of `messages`) changed in place.
  void turnChanged(const MessageModelPtr& turn, ChatController::TurnChanges changes);
  // The prompt field should take the focus / give it up (and close an on-screen keyboard).
  void promptFocusRequested();
  void promptUnfocusRequested();
  // A question's turn was appended: once it is laid out, scroll its header (key) into view.
  void scrollToPromptRequested(const QString& headerKey);
  // The guest has used up the free questions: the screen offers the sign-in.
  void limitReached();

 protected:
  // What a saved deep-research or canvas turn adds to the answer.
  struct SavedAnswerInfo {
    std::optional<QString> deepResearchTitle;
    std::optional<QString> deepResearchDescription;
    std::optional<QString> canvasTitle;
    std::optional<QString> canvasDescription;
  };

  // The request for image tools and attachments (a multipart POST of "app/search" with the
  // attachment streamed from its file); called by handleSubmit with the trimmed prompt. Fills the
  // last turn with the whole answer at once, or removes it after telling the user.
  virtual QCoro::Task<> callGetPromptApi(QString prompt, std::optional<QString> spaceId);
  // The multipart POST itself: the text fields in their order, the file parts by field name and
  // path (a missing file is left out). The decoded JSON reply of a 200 or 429, or nothing.
  QCoro::Task<std::optional<QJsonObject>> searchPromptApiCall(QList<QPair<QString, QString>> fields,
                                                              QList<QPair<QString, QString>> files);
  // The saved form of the turn of `chatId` whose question is the last turn's prompt, read from
  // the saved thread; nothing when there is none.
  virtual QCoro::Task<std::optional<SavedAnswerInfo>> _getChatById(QString chatId, ToolTypesEnum tool);

 private:
  struct Request;
  struct Stream;
  enum class StreamOutcome { ended, dropped, timedOut, stopped };

  QCoro::Task<StreamOutcome> handleStreamResponse(std::shared_ptr<Request> request,
                                                  std::shared_ptr<StreamedResponse> response, ToolTypesEnum tool);
  void handleStreamLine(const std::shared_ptr<Stream>& stream, QString line);
  // The event dispatch: one row per event name.
  enum class EventInput;
  struct EventRow;
  static const QHash<QString, EventRow>& eventTable();
  void dispatchEvent(Stream& stream, const StreamEvent& event);

  // Callbacks of a request.
  void onMessage(Request& request);
  void onStop(Stream& stream, const QString& data);

  // Event handlers; each writes into the stream's turn.
  void handleMessage(Stream& stream, const QString& chunk);
  void handleMessageComplete(Stream& stream);
  void handleAllSourceLink(Stream& stream, const QString& cleaned);
  void handleSourceLinks(Stream& stream, const QString& cleaned);
  void handleFollowUpQuestions(Stream& stream, const QString& data);
  void handleKeywords(Stream& stream, const QString& data);
  void handleShoppingBannerHtml(Stream& stream, const QString& cleaned);
  void handImageTabImages(Stream& stream, const QString& cleaned);
  void handleMapData(Stream& stream, const QString& cleaned);
  void handleChatHistoryId(Stream& stream, const QString& cleaned);
  void handleNotSafe(Stream& stream, const QString& data);
  void handleIPLimitExceeded(Stream& stream);
  QCoro::Task<> applySavedAnswer(MessageModelPtr turn, ToolTypesEnum tool);

  // The streaming answer: published through the stream's frame throttle.
  void publishAnswer(Stream& stream);
  void flushAnswer(Stream& stream);
  void endAtBound(Stream& stream, const AnswerBounds::Bound& bound);
  TurnChanges markTool(Stream& stream);  // the deep-research or canvas mark of the stream's tool
  // The answer replaced by `transform` of it, through the stream's finisher; true when that was done at once.
  bool finishAnswer(Stream& stream, AnswerFinisher::Transform transform, TurnChanges changes, qsizetype work = -1);

  void stopGenerating();
  void endAfterSendFailure(const std::shared_ptr<Request>& request, const QString& error);
  void endAfterStall(const std::shared_ptr<Request>& request, const QString& error);
  void endCutOff(const std::shared_ptr<Request>& request, const QString& error);
  void wrapUp(const std::shared_ptr<Request>& request);
  void resetRequestState();
  void refreshChatHistory();
  void emitTurnChanged(const MessageModelPtr& turn, TurnChanges changes);
  void removeTurn(const MessageModelPtr& turn);
  void emptyTurn(const MessageModelPtr& turn);
  // Reads the thread `globalChatId` back from the backend into `messages`; with `shown` (the
  // guest's turns of the sign-in hand-over), the two as carriedOver joins them.
  QCoro::Task<> reopenThread(QList<MessageModelPtr> shown = {});

  QNetworkAccessManager* multipartTransport();

  void _clearSpeakingMarks(const MessageModelPtr& turn);
  std::weak_ptr<MessageModel> _speakingTurn;  // the turn being read aloud
  QMetaObject::Connection _speakingListener;  // on the utterance's end; one at a time
  int _speechGeneration = 0;

  StreamingServices _streaming;
  std::unique_ptr<QNetworkAccessManager> _ownTransport;   // when there is no API client
  std::shared_ptr<Request> _current;                      // the request the controller is generating for
  int _threadGeneration = 0;                              // counts newChat: a reply for an older thread is dropped
  std::shared_ptr<int> _life = std::make_shared<int>(0);  // gone when the controller is
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ChatController::TurnChanges)
