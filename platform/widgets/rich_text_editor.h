// A rich-text HTML editor: a formatting bar in one sideways-scrolling line above a text area.
// The document lives in a controller of its own, so that one controller can outlive the editors
// that show it; the controller reads and sets the HTML and undoes and redoes edits.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QTextDocument>

class QComboBox;
class QScrollArea;
class QTextCharFormat;
class QTextEdit;

namespace widgets {

class RichTextEditorController : public QObject {
  Q_OBJECT
 public:
  struct Options {
    // The HTML handed in is taken as markup (off: as plain text).
    bool processInputHtml = true;
    // html() gives the document's content alone, without the page wrapper the text engine writes
    // (off: the engine's whole page).
    bool processOutputHtml = true;
    // Line breaks in the HTML handed in become <br> (off: they are white space, as in HTML).
    bool processNewLineAsBr = false;
  };

  explicit RichTextEditorController(QObject* parent = nullptr);
  RichTextEditorController(Options options, QObject* parent = nullptr);

  const Options& options() const { return options_; }
  QTextDocument* document() const { return doc_; }

  // The current HTML; the empty text when the document holds nothing (no text, no picture).
  QString html() const;
  // Replaces the document; the edits before it can no longer be undone.
  void setHtml(const QString& html);
  bool isEmpty() const;

  void undo();
  void redo();
  bool canUndo() const;
  bool canRedo() const;

 signals:
  void undoAvailable(bool available);
  void redoAvailable(bool available);

 private:
  Options options_;
  QTextDocument* doc_;
};

// One control of the formatting bar: a glyph or a small drawn picture, checkable where it shows
// a state (bold, a list, an alignment).
class RichTextToolButton : public QAbstractButton {
  Q_OBJECT
 public:
  enum class Kind {
    bold,
    italic,
    underline,
    strikethrough,
    bulletList,
    numberedList,
    outdent,
    indent,
    alignLeft,
    alignCenter,
    alignRight,
    alignJustify,
    clearFormat,
  };
  RichTextToolButton(Kind kind, QWidget* parent = nullptr);
  Kind kind() const { return kind_; }
  void setColors(const QColor& ink, const QColor& hover, const QColor& checked);
  QSize sizeHint() const override { return {32, 32}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Kind kind_;
  QColor ink_ = Qt::black;
  QColor hover_ = QColor(0, 0, 0, 18);
  QColor checked_ = QColor(0, 0, 0, 36);
  bool hovered_ = false;
};

class RichTextEditor : public QFrame {
  Q_OBJECT
 public:
  struct Colors {
    QColor text = Qt::black;
    QColor background = Qt::white;
    QColor frame = QColor(0xECECEC);
    QColor placeholder = QColor(0x9E9E9E);
    QColor toolHover = QColor(0, 0, 0, 18);
    QColor toolChecked = QColor(0, 0, 0, 36);
  };

  // Shows the document of `controller` (which must outlive the editor).
  explicit RichTextEditor(RichTextEditorController* controller, QWidget* parent = nullptr);

  RichTextEditorController* controller() const { return controller_; }
  QTextEdit* textArea() const { return edit_; }
  QScrollArea* toolbar() const { return toolbarScroll_; }
  QComboBox* blockStyleBox() const { return blockStyle_; }
  RichTextToolButton* toolButton(RichTextToolButton::Kind kind) const;

  void setHint(const QString& hint);
  void setColors(const Colors& colors);
  void setSpellCheck(bool on) { spellCheck_ = on; }  // no spell checker is offered yet
  void setEditingEnabled(bool enabled);

  // The formatting operations the bar offers, on the selection (or the word at the cursor).
  void toggle(RichTextToolButton::Kind kind);
  // 0: paragraph, 1 to 3: a heading of that level.
  void setBlockStyle(int level);

 private:
  void mergeFormat(const QTextCharFormat& format);
  void toggleList(bool numbered);
  void changeIndent(int delta);
  void clearFormatting();
  void showCursorState();

  RichTextEditorController* controller_;
  QScrollArea* toolbarScroll_;
  QComboBox* blockStyle_;
  QList<RichTextToolButton*> tools_;
  QTextEdit* edit_;
  Colors colors_;
  bool spellCheck_ = false;
};

}  // namespace widgets
