#pragma once

#include <QImage>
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
  QImage logoSource_;    // the logo as read, while the window takes its size
  int logoHeight_ = -1;  // the height the logo was scaled to, in device pixels
};
