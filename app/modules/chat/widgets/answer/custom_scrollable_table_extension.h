// Tables of an answer: each table element becomes a grid of plain cell texts in a sideways
// scrolling area, shown half a second after it appears ("Generating table..." until then) and
// faded in.
#pragma once

#include <QColor>
#include <QList>
#include <QScrollArea>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include "app/data/config/app_themes.h"

namespace html {
class Node;
}
class QGraphicsOpacityEffect;

// The cells drawn as a grid: columns as wide as their widest text, a grey line around every cell.
// Clicking it and pressing the copy keys puts the table on the clipboard (cells split by tabs).
class TableGridWidget : public QWidget {
  Q_OBJECT
 public:
  explicit TableGridWidget(QWidget* parent = nullptr);
  void setRows(const QList<QStringList>& rows);
  void setColors(const QColor& text, const QColor& border);
  // Part of the answer's text selection: drawn highlighted, as the selected text is.
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  QString plainText() const;
  QSize sizeHint() const override { return size_; }
  QSize minimumSizeHint() const override { return size_; }
  // Left edges of the columns and top edges of the rows, each with the far edge at the end.
  const QList<int>& columnEdges() const { return columns_; }
  const QList<int>& rowEdges() const { return rowsY_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void measure();

  QList<QStringList> rows_;
  QList<int> columns_, rowsY_;
  QSize size_{0, 0};
  bool selected_ = false;
  QColor textColor_ = AppThemes::lightTheme().textColor;
  QColor borderColor_ = AppThemes::lightTheme().tableBorder;
};

// A scroll area that moves sideways only and leaves vertical wheel turns to the page around it.
class HorizontalScrollArea : public QScrollArea {
  Q_OBJECT
 public:
  using QScrollArea::QScrollArea;

 protected:
  void wheelEvent(QWheelEvent* event) override;
};

class DelayedTableRenderer : public QWidget {
  Q_OBJECT
 public:
  // Parses the table's cells now; the grid shows 500 ms later.
  explicit DelayedTableRenderer(const html::Node* table, QWidget* parent = nullptr);

  // The table grew or changed (a streamed answer): its cells are read again. The half-second wait
  // is not restarted, and a shown table stays shown.
  void updateElement(const html::Node* table);

  static constexpr int kRowHeight = 40;
  static constexpr int kEmptyHeight = 120;
  static constexpr int kDelayMs = 500;
  static constexpr int kFadeMs = 400;

  const QList<QStringList>& rows() const { return _rows; }
  bool isReady() const { return _ready; }
  // 40 px per row, 120 px without rows.
  int tableHeight() const;
  QString plainText() const;
  // The table is part of the answer's text selection.
  void setSelected(bool selected);
  bool isSelected() const;
  void setDark(bool dark);
  QScrollArea* scrollArea() const { return _scroll; }
  TableGridWidget* grid() const { return _grid; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _becomeReady();
  void _applyRows();

  QList<QStringList> _rows;
  bool _ready = false;
  bool _dark = false;
  QTimer _delay;
  QVariantAnimation _fadeController;
  qreal _fade = 0;  // 0: placeholder, 1: table
  HorizontalScrollArea* _scroll;
  TableGridWidget* _grid;
  QGraphicsOpacityEffect* _opacity = nullptr;
};

class CustomScrollableTableExtension {
 public:
  static const QSet<QString>& supportedTags();
  // The table view of one element; nullptr without an element.
  static DelayedTableRenderer* build(const html::Node* element, QWidget* parent = nullptr);
};
