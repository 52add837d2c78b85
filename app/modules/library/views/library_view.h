// The page "/library": the user's generated images in a grid (4 columns from 1200 px, 3 from
// 600, else 2), each with a download and a delete button; a tap opens the full-screen viewer.
// While the list loads the spinner shows, then the grid, the empty text or "Something went
// wrong!"; a guest sees the sign-in state. Only the cells in view and a screen above and below
// exist: a library of thousands of images scrolls as lightly as one of ten.
#pragma once

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class QLabel;
class LoadFailedView;
class QScrollArea;
class QStackedWidget;
class LibraryController;
class LibraryPicture;
class SignInState;
namespace widgets {
class ModalOverlay;
class SvgIconButton;
}  // namespace widgets

class LibraryView : public QWidget {
  Q_OBJECT
 public:
  explicit LibraryView(QWidget* parent = nullptr);
  LibraryController* controller() const { return controller_; }
  int columns() const { return columns_; }
  QWidget* currentContent() const;
  QWidget* loading() const { return loading_; }
  QWidget* emptyState() const { return empty_; }
  QWidget* errorState() const;
  QWidget* grid() const { return gridPage_; }
  SignInState* signInState() const { return signIn_; }
  // The pictures of the cells built now, in the order of the images.
  QList<LibraryPicture*> pictures() const;
  // The buttons of the image at `index`; nullptr while its cell is out of view and not built.
  widgets::SvgIconButton* downloadButton(int index) const;
  widgets::SvgIconButton* deleteButton(int index) const;
  QScrollArea* scrollArea() const { return scroll_; }
  // Opens the viewer on the image at `index`.
  widgets::ModalOverlay* openViewer(int index);

  static int columnsForWidth(double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kPictureHeight = 120, kPictureGap = 4, kButtonRow = 32;
  static constexpr int kColumnSpacing = 12, kRowSpacing = 16;
  void refresh();
  void buildGrid();
  // Builds the cells that come into view (with their margin), drops those that left it, and
  // places them all.
  void layoutCells();
  QWidget* makeCell(int index);
  static void release(QWidget* cell);
  int cellHeight() const;
  int rowPitch() const;
  QPointer<LibraryController> controller_;  // a test or a sign-out may remove it before the page goes
  QStackedWidget* stack_;
  QWidget* loading_;
  QWidget* empty_;
  LoadFailedView* error_;
  QWidget* gridPage_;
  QScrollArea* scroll_;
  QWidget* content_;  // as tall as all the rows; holds only the cells built now
  SignInState* signIn_;
  int columns_ = 0;
  QMap<int, QWidget*> cells_;  // by image index
};
