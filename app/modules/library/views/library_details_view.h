// The full-screen viewer of the library: a close button, the image's prompt and a download
// button above the image, and a strip of every image below, the current one undimmed. The strip
// scrolls sideways by dragging, the wheel or the trackpad; a tap on a thumbnail makes it current.
#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QHBoxLayout;
class LibraryController;
class LibraryPicture;
namespace widgets {
class SvgIconButton;
}

class LibraryDetailsView : public QWidget {
  Q_OBJECT
 public:
  LibraryDetailsView(LibraryController* controller, int index, QWidget* parent = nullptr);
  QLabel* prompt() const { return prompt_; }
  LibraryPicture* image() const { return image_; }
  QList<LibraryPicture*> thumbnails() const { return thumbs_; }
  widgets::SvgIconButton* closeButton() const { return close_; }
  widgets::SvgIconButton* downloadButton() const { return download_; }

 protected:
  QSize sizeHint() const override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The viewer's own entries, dark in both looks.
  void applyTheme();
  void rebuildStrip();
  void follow();
  LibraryController* controller_;
  widgets::SvgIconButton* close_;
  QLabel* prompt_;
  widgets::SvgIconButton* download_;
  LibraryPicture* image_;
  QScrollArea* strip_;
  QHBoxLayout* stripRow_;
  QList<LibraryPicture*> thumbs_;
  QPoint dragFrom_;
  int dragStartValue_ = 0;
  bool dragging_ = false;
};
