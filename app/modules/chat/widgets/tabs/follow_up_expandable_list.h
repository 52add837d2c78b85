// The "Related" box under a finished answer: the follow-up questions the backend suggested, each
// one a tap target that asks it.
#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;

class FollowUpExpandableList : public QWidget {
  Q_OBJECT
 public:
  using Callback = std::function<void(const QString&)>;
  FollowUpExpandableList(const QStringList& questions, Callback onTap, QWidget* parent = nullptr);

  QStringList questions() const { return _questions; }
  QLabel* heading() const { return _heading; }
  // One tap target per question, in order, and the dividers after them.
  QList<QWidget*> entries() const { return _entries; }
  QList<QFrame*> dividers() const { return _dividers; }

 private:
  void applyTheme();

  QStringList _questions;
  Callback _onTap;
  QWidget* _box = nullptr;
  QLabel* _heading = nullptr;
  QList<QWidget*> _entries;
  QList<QLabel*> _texts;
  QList<QFrame*> _dividers;
};
