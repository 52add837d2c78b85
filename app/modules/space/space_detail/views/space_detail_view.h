// The "/space-detail" page: the space's title and description, the prompt field that asks inside
// the space, the two thread tabs and, for a private space of the user's own, the edit, delete and
// invite buttons. From 1200 pixels of window width the wide layout, below it the narrow one with
// the threads above and the prompt field at the bottom.
#pragma once

#include <QPointer>
#include <QWidget>

class SpaceDetailController;
class PromptField;
class QLabel;
class QStackedWidget;
class LoadFailedView;
class QVBoxLayout;
class ThreadListWidget;
class SharedThreadListWidget;
namespace widgets {
class ModalOverlay;
}

// The question to an invited user: "Accept" or "Decline"; its X leaves the page as well.
class SpaceInvitationDialog : public QWidget {
  Q_OBJECT
 public:
  SpaceInvitationDialog(std::function<void()> onAccept, std::function<void()> onDecline, QWidget* parent = nullptr);
  static widgets::ModalOverlay* open(std::function<void()> onAccept, std::function<void()> onDecline,
                                     QWidget* context = nullptr);
};

class SpaceDetailView : public QWidget {
  Q_OBJECT
 public:
  explicit SpaceDetailView(SpaceDetailController* controller = nullptr, QWidget* parent = nullptr);

  SpaceDetailController* controller() const { return controller_; }
  bool showsWideLayout() const { return wide_; }
  bool showsOwnerButtons() const;
  PromptField* promptField() const { return prompt_; }
  ThreadListWidget* threadList() const { return threads_; }
  SharedThreadListWidget* sharedThreadList() const { return shared_; }
  QWidget* tab(int index) const;
  QWidget* ownerButton(const QString& name) const;

  void openEditDialog();
  void openDeleteDialog();
  void openInviteDialog();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void rebuildLists();
  void rebuildDescription();
  void updateTabs();
  QWidget* tabRow();
  QWidget* buildPrompt(bool wide);
  // A guest's "+" or tools choice: the speech output stops and the log-in dialog opens.
  void askToLogIn();
  void onUploadSelected(const QString& kind);
  void onToolSelected(int tool);
  void showInvitation();
  void applyTheme();

  SpaceDetailController* controller_;
  bool owner_ = false;
  bool wide_ = false;
  QVBoxLayout* root_;
  QWidget* content_ = nullptr;
  QLabel* title_ = nullptr;
  QWidget* descriptionHost_ = nullptr;
  QStackedWidget* tabs_ = nullptr;
  LoadFailedView* failed_ = nullptr;  // in place of the lists while the space failed to load
  QList<QWidget*> tabButtons_;
  QList<QWidget*> ownerButtons_;
  PromptField* prompt_ = nullptr;
  ThreadListWidget* threads_ = nullptr;
  SharedThreadListWidget* shared_ = nullptr;
  QPointer<widgets::ModalOverlay> invitation_;
};
