// The page "/library": the user's generated images in a grid (4 columns from 1200 px, 3 from
// 600, else 2), each with a download and a delete button; a tap opens the full-screen viewer.
// While the list loads the spinner shows, then the grid, the empty text or "Something went
// wrong!"; a guest sees the sign-in state.
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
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
  // The cells of the grid, in the order of the images.
  QList<LibraryPicture*> pictures() const;
  widgets::SvgIconButton* downloadButton(int index) const;
  widgets::SvgIconButton* deleteButton(int index) const;
  // Opens the viewer on the image at `index`.
  widgets::ModalOverlay* openViewer(int index);

  static int columnsForWidth(double width);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refresh();
  void buildGrid();
  LibraryController* controller_;
  QStackedWidget* stack_;
  QWidget* loading_;
  QWidget* empty_;
  QLabel* error_;
  QWidget* gridPage_;
  QScrollArea* scroll_;
  QGridLayout* gridLayout_;
  SignInState* signIn_;
  int columns_ = 0;
  QList<QWidget*> cells_;
};
