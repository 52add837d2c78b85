// The FAQ page: questions about cashback as an accordion in which at most one answer is open.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "app/ui/components/scroll_page.h"

struct Faq {
  QString question;
  QString answer;
};

// The entries, in their order on the page.
const QList<Faq>& allFaqList();

class QLabel;
class QVBoxLayout;

class FAQView : public ScrollPage {
  Q_OBJECT
 public:
  explicit FAQView(QWidget* parent = nullptr);

  // The open entry, or -1 when every entry is closed.
  int expandedIndex() const { return expandedIndex_; }
  // Opens entry `index`, or closes it when it is the open one (the tap on its header).
  void toggle(int index);
  // The header button and the answer of entry `index`.
  QWidget* header(int index) const;
  QLabel* answer(int index) const;
  // "+" or "-" as the entry's icon shows it.
  QString iconOf(int index) const;

 private:
  void rebuild();
  void applyTheme();

  int expandedIndex_ = -1;
  QVBoxLayout* list_{};
  QList<QWidget*> headers_;
  QList<QLabel*> answers_;
  QList<QLabel*> icons_;
  QList<QWidget*> dividers_;
};
