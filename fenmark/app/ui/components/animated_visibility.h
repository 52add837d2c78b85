// Shows its child while visible; hidden, it is an empty box of the available width and no height.
// Each change animates the height over 300 ms, easing in and out.
#pragma once

#include <QPropertyAnimation>
#include <QWidget>

namespace fenmark {

class AnimatedVisibility : public QWidget {
  Q_OBJECT
 public:
  AnimatedVisibility(QWidget* child, bool visible, QWidget* parent = nullptr);
  void setShown(bool visible);
  bool isShown() const { return shown_; }
  QWidget* child() const { return child_; }

  static constexpr int kDurationMs = 300;

 private:
  QWidget* child_;
  bool shown_;
  QPropertyAnimation animation_;
};

}  // namespace fenmark
