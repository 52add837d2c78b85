// An EngineHost over a plain top-level widget: what the Linux shell uses, and tests.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "platform/engine/engine_host.h"

namespace engine {

class WidgetHost : public EngineHost {
 public:
  WidgetHost(QWidget* window, QStringList arguments);
  QWidget* window() override { return window_; }
  QStringList arguments() const override { return arguments_; }
  void setRootView(QWidget* view) override;
  bool isReadyToShow() const override { return ready_; }
  void whenReadyToShow(std::function<void()> callback) override;

 private:
  QPointer<QWidget> window_;
  QStringList arguments_;
  bool ready_ = false;
  QList<std::function<void()>> waiting_;
};

}  // namespace engine
