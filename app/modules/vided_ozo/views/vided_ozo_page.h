// The base of the questionnaire's pages: bound to the controller, re-measured when the window
// crosses the 600 and 1200 widths.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/modules/vided_ozo/controllers/vided_ozo_controller.h"

class VidedOzoMainCard;
class QScrollArea;

class VidedOzoPage : public QWidget {
  Q_OBJECT
 public:
  explicit VidedOzoPage(VidedOzoController* controller, QWidget* parent = nullptr);
  VidedOzoController* controller() const { return controller_; }
  // The page's sizes for the current window width.
  virtual void updateSize();

 protected:
  // Watches `content` (the scroll area's widget): each new layout of it refits the cards.
  void watchContent(QWidget* content);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A page whose card sits in its vertical middle (scrolling when the window is too low).
  VidedOzoMainCard* centredCard();
  QPointer<VidedOzoController> controller_;
  QScrollArea* scroll_ = nullptr;

 private:
  void fitCards();
  bool fitPending_ = false;
};

// The gap under a question (20, 40 from a window of 1200).
QWidget* questionGap(QWidget* parent);
