// An iOS-style switch at 60 % of its natural size, bound to an observable flag: it shows the
// flag's value and follows it; a tap stores the new value into the flag, then reports it.
#pragma once

#include <QAbstractButton>
#include <QVariantAnimation>
#include <functional>

#include "platform/reactive/rx.h"

class AppSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  AppSwitch(reactive::Rx<bool>& value, std::function<void(bool)> onChanged = {}, QWidget* parent = nullptr);

  bool value() const { return value_.value(); }
  static QColor activeTrack();
  static QColor inactiveThumb();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override {}

 private:
  reactive::Rx<bool>& value_;
  std::function<void(bool)> onChanged_;
  qreal position_;  // 0 off, 1 on
  QVariantAnimation animation_;
};
