// A plain area that answers a click: a card, a row or a tab drawn by the widgets inside it.
#pragma once

#include <QWidget>
#include <functional>

// Runs `onTap` on a left click released inside it. Style sheets (background, border, radius) apply
// to it as to a plain QWidget. It sets no cursor: an owner whose area opens something shows the
// pointing hand itself.
class TapArea : public QWidget {
  Q_OBJECT
 public:
  explicit TapArea(std::function<void()> onTap, QWidget* parent = nullptr);
  void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> onTap_;
};
