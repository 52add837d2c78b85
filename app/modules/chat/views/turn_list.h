// The turns of a thread as the content of the chat screen's scroll area. It builds the widget of a
// turn (a ChatPromptSection) only while the turn is in view or near it, so that a thread of a
// thousand turns opens and scrolls like one of ten: a turn's answer is rendered when it is about
// to show, the height each turn had when it was last built is kept for placing the others, and
// what leaves the view (with its margin) is released. Turns never built yet are placed by an
// estimate from the length of their answer; when the estimate of a turn above the view turns into
// its real height, the view is kept where it was (scrollAdjustNeeded).
//
// The turns on screen are built at once, from the heights known at that moment (so what is built
// where does not depend on how far other answers got with rendering); those of the margin one
// after the other, nearest first, one a frame, and not while the view flies past them. A short thread keeps every turn
// built. The turn whose answer holds the text selection, or the answer text the keyboard is in, is kept built wherever
// it is.
#pragma once

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "app/modules/chat/models/message_model.h"

class ChatPromptSection;

class TurnList : public QWidget {
  Q_OBJECT
 public:
  // Makes the section of a turn at a position, as a child of the list.
  using Factory = std::function<ChatPromptSection*(const MessageModelPtr& turn, int position, QWidget* parent)>;

  explicit TurnList(Factory factory, QWidget* parent = nullptr);
  ~TurnList() override;

  // Threads of at most this many turns keep every turn built.
  static constexpr int kAlwaysBuilt = 8;
  // Space between two turns.
  static constexpr int kGap = 30;

  // The thread's turns, oldest first. Sections of the turns that stay are kept, told their new
  // position and refreshed; the heights of turns that stay are kept.
  void setTurns(const QList<MessageModelPtr>& turns);
  int count() const { return int(entries_.size()); }
  int indexOf(const MessageModelPtr& turn) const;
  const MessageModelPtr& turnAt(int index) const { return entries_.at(index).turn; }

  // The part of the list on screen, in list coordinates.
  void setWindow(int top, int height);
  // Blank space above the first turn and below the last.
  void setMargins(int top, int bottom);
  int bottomMargin() const { return bottom_; }

  // The built sections, top to bottom.
  QList<ChatPromptSection*> sections() const;
  ChatPromptSection* sectionFor(const MessageModelPtr& turn) const;
  // The section of turn `index`, built (and placed) now if it was not.
  ChatPromptSection* build(int index);
  // Top of turn `index` in the list.
  int topOf(int index) const;
  // Height of the whole list content.
  int contentHeight() const { return total_; }

  // Places every turn again now (sizes of built sections measured afresh).
  void relayout();

  // Turns that stay built however far from the view (the turn a scroll on its way is heading
  // for, whose section it measures from).
  void setKeep(std::function<bool(const MessageModelPtr& turn)> keep) { keep_ = std::move(keep); }

 signals:
  // Heights above the view changed from an estimate to the real height: scrolling to `top`
  // keeps what is on screen where it was.
  void scrollAdjustNeeded(int top);
  // Turns were placed again (positions or the set of built sections changed).
  void laidOut();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Entry {
    MessageModelPtr turn;
    int height = 0;
    bool measured = false;  // height is the section's own at the current width
    QPointer<ChatPromptSection> section;
  };

  int estimate(const Entry& e) const;
  int measure(ChatPromptSection* s) const;
  void place();         // tops and total from the heights; geometry of built sections
  void updateWindow();  // builds what is in range, releases what is not
  bool keepsBuilt(const ChatPromptSection* s) const;
  void release(ChatPromptSection* s);
  void scheduleRelayout();

  Factory factory_;
  std::function<bool(const MessageModelPtr& turn)> keep_;
  QList<Entry> entries_;
  QList<int> tops_;
  int total_ = 0;
  int top_ = 8;
  int bottom_ = 200;
  int windowTop_ = 0;
  int windowHeight_ = 0;
  bool inUpdate_ = false;
  QTimer relayoutTimer_;
  QTimer marginTimer_;       // builds the next turn of the margin
  int marginBuilds_ = 0;     // turns of the margin the update may build
  int marginWindowTop_ = 0;  // the view's top when the margin was last looked at
};
