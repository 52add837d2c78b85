// One turn of the conversation: the question as a header, the rendered answer, the typing
// placeholder while it is written, and the row of answer actions.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/models/message_model.h"
#include "app/modules/chat/widgets/answer/answer_html.h"
#include "app/utils/string_ext.h"

class AnswerHtmlView;
class ExpandableCardWidget;
class ChatTabBar;
class FollowUpExpandableList;
class ImageView;
class MapElement;
class ShoppingCollageWidget;
class SourceLinkBlockWidget;
class SourceLinkView;
class QLabel;
class QHBoxLayout;
class QVBoxLayout;
class TypingShimmer;
namespace widgets {
class SvgIconButton;
}

class ChatPromptSection : public QWidget {
  Q_OBJECT
 public:
  ChatPromptSection(MessageModelPtr turn, int position, ViewEnum layout, QString tag, QWidget* parent = nullptr);

  const MessageModelPtr& turn() const { return _turn; }
  int position() const { return _position; }
  void setPosition(int position) { _position = position; }
  void setLayout(ViewEnum layout);
  // Shows what changed in the turn (the controller's turnChanged).
  void refresh(ChatController::TurnChanges changes);

  QWidget* header() const { return _header; }
  // The question as the header shows it (folded to two lines with "… more", or unfolded).
  QLabel* promptLabel() const { return _prompt; }
  bool promptExpanded() const { return _promptExpanded; }
  void setPromptExpanded(bool expanded);
  QWidget* body() const { return _body; }
  AnswerHtmlView* answerView() const { return _answer; }
  // The action buttons by name: "copy", "like", "dislike", "share", "read", "download", "more".
  widgets::SvgIconButton* actionButton(const QString& name) const;
  QWidget* actionRow() const { return _actions; }
  TypingShimmer* shimmer() const { return _shimmer; }
  // The note under an answer whose stream broke off before it was complete.
  QLabel* cutOffNote() const { return _cutOff; }
  // The answer tabs (only when the turn has inline sources), the source cards above the answer,
  // the Sources and Images tab bodies (while shown) and the "Related" follow-ups.
  ChatTabBar* tabBar() const { return _tabBar; }
  SourceLinkBlockWidget* sourceBlock() const { return _sourceBlock; }
  SourceLinkView* sourcesView() const { return _sourcesView; }
  ImageView* imagesView() const { return _imagesView; }
  ShoppingCollageWidget* shopping() const { return _shopping; }
  MapElement* mapElement() const { return _map; }
  FollowUpExpandableList* followUps() const { return _followUps; }
  // The card of a finished deep-research or canvas answer (nullptr otherwise).
  ExpandableCardWidget* card() const { return _card; }

  // What the turn shows, derived from it.
  bool hasVisibleText() const;
  bool hasImage() const;

  // The answer actions.
  void copyAnswer();
  QCoro::Task<> like();
  QCoro::Task<> dislike();
  void openMoreOptions();
  void report(const QString& value);
  // Reads the answer aloud, or stops reading it (the "read" button).
  QCoro::Task<> readAloud();
  // The controller is reading this turn aloud.
  bool isBeingRead() const;
  // Asks a follow-up question as the thread's next turn (the reading aloud stops first).
  void askFollowUp(const QString& question);
  static QCoro::Task<> askAfterReading(QPointer<ChatController> c);
  // Finished, and nothing shows below the question: no answer, card, places, offers or follow-ups.
  bool _showsNothing() const;

 signals:
  // The pinned header's height changed (the list lays the pinned copy out again).
  void headerResized();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ChatController* controller() const;
  void _buildHeader();
  void _buildBody();
  void _updateAnswer(bool streaming);
  void _updatePrompt();
  void _updateActions();
  void _updateLoading();
  void _updateTabBar();
  void _updateSources();
  void _updateFollowUps();
  void _updateShopping();
  void _updateMap();
  void _updateCard();
  void _updateTab();
  void _applyTheme();
  void _updateReadAloud();
  widgets::SvgIconButton* _iconButton(const QString& icon, const QString& tooltip, int iconSize = 18);
  void _showMenu(QWidget* anchor, const QList<QPair<QString, QString>>& entries,
                 std::function<void(const QString&)> chosen);
  QCoro::Task<> _feedback(QString type);

  MessageModelPtr _turn;
  int _position;
  ViewEnum _layout;
  QString _tag;
  QWidget* _header = nullptr;
  QLabel* _prompt = nullptr;
  QWidget* _body = nullptr;
  QVBoxLayout* _bodyLayout = nullptr;
  AnswerHtmlView* _answer = nullptr;
  QLabel* _cutOff = nullptr;
  QVBoxLayout* _headerLayout = nullptr;
  ChatTabBar* _tabBar = nullptr;
  SourceLinkBlockWidget* _sourceBlock = nullptr;
  SourceLinkView* _sourcesView = nullptr;
  ImageView* _imagesView = nullptr;
  ShoppingCollageWidget* _shopping = nullptr;
  MapElement* _map = nullptr;
  ExpandableCardWidget* _card = nullptr;
  QWidget* _tabsEnd = nullptr;  // the tab bodies and the offers go before it
  FollowUpExpandableList* _followUps = nullptr;
  bool _answerShown = false;
  QWidget* _actions = nullptr;
  QWidget* _actionsGap = nullptr;
  TypingShimmer* _shimmer = nullptr;
  QMap<QString, widgets::SvgIconButton*> _buttons;
  bool _busy = false;  // a feedback call is running
  bool _promptExpanded = false;
  mutable AnswerFacts _facts;            // of _turn->answer
  StringExt::BackslashDecoder _decoded;  // _turn->answer as the renderer takes it
};
