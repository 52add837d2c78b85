#pragma once

#include <QWidget>

class QLabel;

// The first page: the brand logo, centred, half as high as the window.
class SplashView : public QWidget {
  Q_OBJECT
 public:
  explicit SplashView(QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QLabel* logo_;
};
