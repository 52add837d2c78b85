// What the empty conversation shows under the prompt field: the quick-tool chips while the prompt
// is empty, and the chosen tool's suggestions while the prompt still reads as a tool's title. A
// suggestion asks "<title> <suggestion>" at once; for a guest and a tool that needs sign-in it asks
// to log in instead and keeps the suggestion pending until the chat is ready after the sign-in.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/widgets/modal_overlay.h"

class ChatController;
class QAbstractButton;
class QVBoxLayout;
class QuickToolsChips;

class QuickToolsWidget : public QWidget {
  Q_OBJECT
 public:
  explicit QuickToolsWidget(QString tag, QWidget* parent = nullptr);

  QuickToolsChips* chips() const { return chips_; }
  QWidget* suggestionList() const { return list_; }
  // The suggestion rows in their order (empty while the list is hidden).
  const QList<QAbstractButton*>& suggestionRows() const { return rows_; }
  // The sign-in dialog while it shows.
  widgets::ModalOverlay* loginDialog() const { return login_; }

  void selectTool(int index);
  void selectSuggestion(int index);

 private:
  ChatController* controller() const;
  void _setPrompt(const QString& text);
  void _rebuildChips();
  void _rebuildSuggestions();
  void _askToLogIn();

  QString tag_;
  QVBoxLayout* column_ = nullptr;
  QuickToolsChips* chips_ = nullptr;
  QWidget* list_ = nullptr;
  QList<QAbstractButton*> rows_;
  QPointer<widgets::ModalOverlay> login_;
};
