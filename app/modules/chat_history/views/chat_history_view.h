// The chat history panel: title, search and close buttons, and the past chats (they come with the
// history itself; until then the panel says so).
#pragma once

#include <QWidget>

class QLabel;
class AppSvgWidget;
class QAbstractButton;
namespace widgets {
class SvgIconButton;
}

class ChatHistoryView : public QWidget {
  Q_OBJECT
 public:
  // `inHoverPanel`: shown in the shell's hover panels or on "/chat-history" (false: the chat
  // screen's phone drawer).
  explicit ChatHistoryView(bool inHoverPanel, QWidget* parent = nullptr);
  bool inHoverPanel() const { return inHoverPanel_; }
  QAbstractButton* searchButton() const;
  QAbstractButton* closeButton() const;

 private:
  void applyTheme();
  bool inHoverPanel_;
  QLabel* title_;
  QLabel* empty_;
  widgets::SvgIconButton* search_;
  widgets::SvgIconButton* close_;
};
