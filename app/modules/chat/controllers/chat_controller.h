// One conversation thread and everything the chat screen shows about it: the turns, the request
// in flight, the tool selection and the prompt. Sends a question as a streamed request, applies
// each event of the stream to the question's turn, asks again when an answer came back too short,
// and stops on demand.
//
// Views read the Rx members and connect to the signals; nothing here touches a widget:
// - `messages` notifies when turns are added, removed or replaced;
// - `turnChanged` tells which turn changed in place and what changed in it. While an answer
//   streams, its cleaned HTML (`MessageModel::answer`) is published at most once per frame and
//   once more at the end, so a view can lay out the changed tail of that one turn;
// - the prompt field, focus and scrolling are the view's; the controller asks for them through
//   `promptController`, `promptText` and the request signals below.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFlags>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/data/remote/streaming_services.h"
#include "app/modules/chat/controllers/streamed_answer_buffer.h"
#include "app/modules/chat/models/chat_args.h"
#include "app/modules/chat/models/keyword_link.h"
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

  // Starts an empty thread: turns, prompt, attachments and tool cleared; a running request is
  // left alone (it writes into its own turn).
  QCoro::Task<> newChat();

  // ---- saved-thread and answer actions -------------------------------------------------------
  // Deletes the thread on the backend; false (after telling the user) when it was not deleted or
  // `chatId` is empty. Never throws.
  QCoro::Task<bool> callDeleteChatByChatIdApi(QString chatId);
  // The share record of the thread (its public "chatId"), or nothing after telling the user why.
  // Never throws.
  QCoro::Task<std::optional<QJsonObject>> setSharedContentApi(QString chatId);
  // Has the backend render `answer` as a document of `format` ("pdf", "doc" or "txt") and offers
  // it in the save-as dialog. Throws only when the backend client was never initialised.
  QCoro::Task<> callDownloadPromptApi(QString answer, QString format, QString prompt);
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
  // of "global_chat_id", and shows its "chat_list" turns when the thread cannot be read.
  QCoro::Task<> onChatArgument();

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

  // The request for image tools and attachments (a multipart POST); called by handleSubmit with
  // the trimmed prompt. Until that request is built it ends the question with an error.
  virtual QCoro::Task<> callGetPromptApi(QString prompt, std::optional<QString> spaceId);
  // The saved form of the turn of `chatId` whose question is the last turn's prompt, read from
  // the saved thread; nothing when there is none.
  virtual QCoro::Task<std::optional<SavedAnswerInfo>> _getChatById(QString chatId, ToolTypesEnum tool);

 private:
  struct Request;
  struct Stream;
  enum class StreamOutcome { ended, dropped, timedOut, stopped };

  QCoro::Task<StreamOutcome> handleStreamResponse(std::shared_ptr<Request> request,
                                                  std::shared_ptr<StreamedResponse> response, ToolTypesEnum tool);
  void handleStreamLine(const std::shared_ptr<Stream>& stream, const QString& line);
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

  // The streaming answer: publish now or within the frame, and publish what is pending.
  void scheduleAnswer(Stream& stream);
  void publishAnswer(Stream& stream);
  void flushAnswer(Stream& stream);
  void endAtBound(Stream& stream, const AnswerBounds::Bound& bound);
  TurnChanges markTool(Stream& stream);  // the deep-research or canvas mark of the stream's tool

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
  QCoro::Task<> reopenThread(QList<MessageModelPtr> fallback = {});

  void _clearSpeakingMarks(const MessageModelPtr& turn);
  std::weak_ptr<MessageModel> _speakingTurn;   // the turn being read aloud
  QMetaObject::Connection _speakingListener;  // on the utterance's end; one at a time
  int _speechGeneration = 0;

  StreamingServices _streaming;
  std::shared_ptr<Request> _current;                      // the request the controller is generating for
  std::shared_ptr<int> _life = std::make_shared<int>(0);  // gone when the controller is
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ChatController::TurnChanges)
