// The history list: one row per bucket title and per thread, in a list view that only lays out
// and paints the rows on screen, so that thousands of threads open and scroll at once. Each bucket
// is drawn as a rounded card: its title, then its threads with a gap between them. A thread row
// shows its first prompt; under the pointer it is highlighted and shows a "more" button.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "app/modules/chat_history/models/new_user_history_response.h"

class ChatHistoryListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { KindRole = Qt::UserRole + 1, ItemRole, PositionRole };
  enum Kind { Title, Thread };
  // Where a row stands in its card.
  enum Position { First, Middle, Last };

  using QAbstractListModel::QAbstractListModel;
  void setGroups(const ChatGroups& groups);
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  // The thread of a row (nullptr for a title row).
  const ChatItem* itemAt(int row) const;

  // "today" -> "Today", ..., "previous30days" -> "Previous 30 Days"; other keys get each word's
  // first letter in upper case and the rest in lower case.
  static QString formatSectionTitle(const QString& key);
  // The first prompt as a row shows it: first character upper case, the rest lower case.
  static QString rowText(const QString& firstMessage);

 private:
  struct Row {
    Kind kind;
    int group;
    int item;  // -1 for a title
  };
  ChatGroups groups_;
  QList<Row> rows_;
};

class ChatHistoryListView : public QListView {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 40;  // a 32-high row and the 8 px gap

  explicit ChatHistoryListView(QWidget* parent = nullptr);
  ChatHistoryListModel* historyModel() const { return model_; }
  // The row under the pointer, -1 when none.
  int hoveredRow() const { return hovered_; }
  // The "more" button of `row` in viewport coordinates (shown only on the hovered thread row).
  QRect moreButtonRect(int row) const;
  bool moreButtonVisible(int row) const;

 signals:
  void threadChosen(const ChatItem& item);
  // The "more" button of a thread row was pressed; `anchor` is the global point below it.
  void moreRequested(const ChatItem& item, const QPoint& anchor);

 protected:
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHovered(int row);
  ChatHistoryListModel* model_;
  int hovered_ = -1;
};

class ChatHistoryRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit ChatHistoryRowDelegate(ChatHistoryListView* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ChatHistoryListView* view_;
};
