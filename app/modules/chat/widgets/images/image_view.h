// The Images tab of a turn: a grid of the turn's image results with each picture's source below
// it. Inline on tablet and desktop; on phone a page of its own with an "Images" top bar. A tap on
// a picture opens the full-screen viewer at it; a tap on its source opens the page it comes from.
#pragma once

#include <QList>
#include <QWidget>

#include "app/data/config/app_enums.h"
#include "app/modules/chat/models/message_model.h"

class ChatImageWidget;
class ClampedText;
class QLabel;
class SourceFavicon;
class SourceTapTarget;

// Children laid out as equal square cells, a fixed number per row; as tall as its rows.
class SquareGrid : public QWidget {
  Q_OBJECT
 public:
  SquareGrid(int columns, int spacing, QMargins insets, QWidget* parent = nullptr);
  void addCell(QWidget* cell);
  const QList<QWidget*>& cells() const { return cells_; }
  int columns() const { return columns_; }
  int cellSide(int width) const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int columns_;
  int spacing_;
  QMargins insets_;
  QList<QWidget*> cells_;
};

class ImageView : public QWidget {
  Q_OBJECT
 public:
  ImageView(MessageModelPtr turn, ViewEnum view, QString tag, QWidget* parent = nullptr);

  struct Cell {
    QWidget* box = nullptr;
    SourceTapTarget* picture = nullptr;
    ChatImageWidget* image = nullptr;
    SourceTapTarget* sourceRow = nullptr;
    SourceFavicon* icon = nullptr;
    ClampedText* source = nullptr;
  };
  const QList<Cell>& cells() const { return _cells; }
  SquareGrid* grid() const { return _grid; }
  QWidget* topBar() const { return _topBar; }
  QWidget* backButton() const { return _back; }
  ViewEnum view() const { return _view; }

  // A tap on the picture at `index`: the full-screen viewer opens at it.
  void openViewer(int index);

 signals:
  void backRequested();

 private:
  QWidget* _buildGridView(QWidget* parent);
  SourceFavicon* _buildIcon(const QString& favicon, QWidget* parent);
  void applyTheme();

  MessageModelPtr _turn;
  ViewEnum _view;
  QString _tag;
  SquareGrid* _grid = nullptr;
  QWidget* _topBar = nullptr;
  QWidget* _back = nullptr;
  QLabel* _title = nullptr;
  QList<Cell> _cells;
};

// The phone page of a turn's image results over the window of `context`; it closes with its back
// button.
ImageView* showImagesPage(QWidget* context, MessageModelPtr turn, QString tag);
