// One turn of a conversation: the question and its whole answer in one object. The chat
// controller keeps turns as shared pointers and changes them in place (the answer grows while it
// streams), then refreshes the thread list.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/image_model.h"
#include "app/modules/chat/models/map_data.h"
#include "platform/reactive/rx.h"

// An observable value that its owner copies by value: a copy starts with the same value and has
// a notifier of its own, so copying a turn does not tie two views together.
template <typename T>
class CopyableRx {
 public:
  CopyableRx(T initial = T{}) : rx_(std::make_unique<reactive::Rx<T>>(std::move(initial))) {}
  CopyableRx(const CopyableRx& other) : CopyableRx(other.value()) {}
  CopyableRx& operator=(const CopyableRx& other) {
    rx_->set(other.value());
    return *this;
  }

  const T& value() const { return rx_->value(); }
  const T& operator()() const { return rx_->value(); }
  void set(T v) { rx_->set(std::move(v)); }
  CopyableRx& operator=(T v) {
    rx_->set(std::move(v));
    return *this;
  }
  reactive::Rx<T>& rx() const { return *rx_; }
  reactive::RxNotifier* notifier() const { return rx_->notifier(); }

 private:
  std::unique_ptr<reactive::Rx<T>> rx_;
};

// The named construction values of a turn; the rest start empty.
struct MessageModelOptions {
  bool isLoading = false;
  std::optional<QString> sourceHtml;
  std::optional<QString> allsourceHtml;
  std::optional<QList<ImageModel>> imageList;
  std::optional<QList<MapData>> mapList;
  std::optional<QString> shoppingBannerHtml;
  bool isDeepResearch = false;
  std::optional<QString> deepResearchTitle;
  std::optional<QString> deepResearchDescription;
  bool isCanvas = false;
  std::optional<QString> canvasTitle;
  std::optional<QString> canvasDescription;
};

class MessageModel {
 public:
  // feedbackState values
  static constexpr int kLiked = 0;
  static constexpr int kDisliked = 1;
  static constexpr int kNoFeedback = 2;

  MessageModel(QString chatId, QString contentKey, QString headerKey, int turnIndex, int feedbackState, QString answer,
               QString prompt, UserType userType, MessageModelOptions named = {});

  // Fresh view keys: "chat_content_" / "chat_header_" + the current time in microseconds. Keys
  // are never repeated within a run (a second key in the same microsecond takes the next one).
  static QString newContentKey();
  static QString newHeaderKey();

  QString chatId;      // thread id on the backend ("" before it is known)
  QString contentKey;  // id of the turn's content
  QString headerKey;   // id of the turn's prompt header (scroll target)
  int turnIndex = 0;   // number of turns in the thread when this one was created
  int feedbackState = kNoFeedback;
  QString answer;  // HTML; grows while it streams
  QString prompt;
  UserType userType = UserType::user;
  bool isLoading = false;
  bool speaking = false;
  bool isCutOff = false;  // the answer's stream broke off before it was complete (view state only)
  // A notice given in place of the answer to the question above it (a question that is not
  // answered, "not_safe"): drawn where that answer would be, without a question or answer actions.
  bool isNotice = false;
  std::optional<QString> sourceHtml;     // inline source cards
  std::optional<QString> allsourceHtml;  // full source list
  std::optional<QStringList> followUpQuestions;
  std::optional<QList<ImageModel>> imageList;
  std::optional<QList<MapData>> mapList;
  std::optional<QString> shoppingBannerHtml;
  std::optional<QByteArray> imageBytes;  // image of a multipart answer given as a data URI
  bool isDeepResearch = false;
  std::optional<QString> deepResearchTitle;
  std::optional<QString> deepResearchDescription;
  bool isCanvas = false;
  std::optional<QString> canvasTitle;
  std::optional<QString> canvasDescription;
  CopyableRx<SelectedMessageTab> selectedTab{SelectedMessageTab::answers};

  // The answer as a whole HTML document without its source cards, source list, ads block and
  // shopping banner (copying and downloading an answer).
  QString rawMessage() const;
  // The inline source HTML followed by the answer as a whole document without its source cards
  // (the source list, the ads block and the shopping banner stay): sent with feedback.
  QString rawMessageWithHtml() const;
};

using MessageModelPtr = std::shared_ptr<MessageModel>;
