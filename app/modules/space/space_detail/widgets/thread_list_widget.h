// The two thread lists of a space's page: the user's own threads ("My Thread") with their remove
// and share entries, and the threads shared into the space ("Shared Thread") with the entry that
// makes one private again. Below 600 pixels of window width the lists start at the bottom.
#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

#include "app/modules/space/space_detail/models/view_space_model.h"
#include "app/ui/components/common_popup_menu_builder.h"
#include "app/utils/app_texts_styles.h"

class QVBoxLayout;
class QScrollArea;
class LazyRows;

// The preview of a thread's answer: its plain words, or "" for an answer that is an image.
QString modifyDescription(const QString& text);

// One list of threads; ThreadListWidget and SharedThreadListWidget fill it.
class ThreadListBase : public QWidget {
  Q_OBJECT
 public:
  struct Entry {
    QString prompt, humanised, response;
    QList<PopupMenuOption> menu;
  };
  std::function<void(int index)> onTap;
  std::function<void(int index, const QString& value)> onMenuSelected;

  // The entries built now (those in view and near it) in list order (index 0 is the first thread),
  // how many threads the list holds, and whether the first is at the bottom.
  QList<QWidget*> entries() const;
  int entryCount() const;
  bool startsAtTheBottom() const { return reversed_; }
  QList<PopupMenuOption> menuOf(int index) const {
    return index < menus_.size() ? menus_[index] : QList<PopupMenuOption>{};
  }

 protected:
  ThreadListBase(const QList<Entry>& entries, bool isScrollable, const TextStyle& emptyStyle, QWidget* parent);

 private:
  LazyRows* rows_ = nullptr;
  QList<QList<PopupMenuOption>> menus_;
  bool reversed_ = false;
};

class ThreadListWidget : public ThreadListBase {
  Q_OBJECT
 public:
  ThreadListWidget(const QList<ThreadDatum>& threads, bool canShare, const QStringList& sharedChats, bool isScrollable,
                   QWidget* parent = nullptr);
  // The menu of one thread: "Remove from Space", and "Share thread with Space" when it may be shared.
  static QList<PopupMenuOption> menuFor(const ThreadDatum& thread, bool canShare, const QStringList& sharedChats);
};

class SharedThreadListWidget : public ThreadListBase {
  Q_OBJECT
 public:
  SharedThreadListWidget(const QList<SharedThreadDatum>& threads, bool isScrollable, QWidget* parent = nullptr);
};
