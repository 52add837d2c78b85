// A room type as a pill: tinted with accent text when selected, plain with a thin border otherwise.
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <functional>

namespace fenmark {

class RoomTypeCard : public QAbstractButton {
  Q_OBJECT
 public:
  RoomTypeCard(const QString& name, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool selected_;
  QVariantAnimation blend_;  // 0 plain .. 1 selected
};

}  // namespace fenmark
