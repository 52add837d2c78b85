#pragma once

#include <QPixmap>
#include <QWidget>

// The brand logo at a height in device pixels. It is read when it is first painted at that height,
// so that the sizes the window passes through while it opens cost nothing, and it lays no text
// out: the first frame waits for neither the font set-up nor a logo scaled to a size never shown.
class SplashLogo : public QWidget {
  Q_OBJECT
 public:
  explicit SplashLogo(QWidget* parent = nullptr);
  void setDeviceHeight(int height);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  // The logo as drawn at `height` device pixels: the copy stored at that height where there is
  // one (smaller and already scaled), else the full-size logo scaled smoothly.
  static QImage render(int height);
  // The heights a copy of the logo is stored at, and the file of each (a Qt resource path).
  static QList<int> storedHeights();
  static QString storedFile(int height);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int height_ = 0;
  QPixmap pixmap_;  // at height_, made at the first paint
};

// The first page: the brand logo, centred, half as high as the window.
class SplashView : public QWidget {
  Q_OBJECT
 public:
  explicit SplashView(QWidget* parent = nullptr);
  SplashLogo* logo() const { return logo_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  SplashLogo* logo_;
};
