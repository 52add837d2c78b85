// The card of a deep-research or canvas answer: the document's title and description, and a
// full-screen button that opens the document in a panel sliding in from the right. A report opens
// read-only; a canvas document opens in the rich-text editor, with restore, undo, redo, copy and
// "Save and Close", which hands the edited HTML to the card's owner.
#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QMap>
#include <QPointer>
#include <functional>
#include <optional>

#include "app/modules/chat/widgets/cards/side_panel.h"

class AppButton;
class ClampedText;
class HtmlEditorService;
class QHBoxLayout;
class QLabel;
class QSpacerItem;
class ResearchDocumentView;
namespace widgets {
class RichTextEditor;
class SvgIconButton;
}  // namespace widgets

class ExpandableCardWidget : public QWidget {
  Q_OBJECT
 public:
  // Receives the edited document of "Save and Close".
  using SaveHandler = std::function<void(const QString& html)>;

  ExpandableCardWidget(std::optional<QString> title, std::optional<QString> description, QString document,
                       bool isCanvas, QWidget* parent = nullptr);

  // The turn's values changed (the saved title arrived, the document was saved): show them.
  void setContent(std::optional<QString> title, std::optional<QString> description, QString document, bool isCanvas);
  void setOnSaved(SaveHandler handler) { _onSaved = std::move(handler); }

  QString title() const { return _title.value_or(QString()); }
  QString description() const { return _description.value_or(QString()); }
  const QString& document() const { return _document; }
  bool isCanvas() const { return _isCanvas; }
  ClampedText* titleText() const { return _titleText; }
  ClampedText* descriptionText() const { return _descriptionText; }
  widgets::SvgIconButton* fullScreenButton() const { return _fullScreen; }
  // The panel this card opened, while it is open.
  SidePanel* panel() const { return _panel; }

  // The read-only panel of `html`.
  void _onDeepResearchTap(const QString& html);
  // The editor panel of the card's document.
  QCoro::Task<> _onHtmlEditorView();

 private:
  void _applyTheme();
  void _fillTexts();
  void _openPanel(QWidget* content);

  std::optional<QString> _title;
  std::optional<QString> _description;
  QString _document;
  bool _isCanvas;
  QPointer<HtmlEditorService> _editorService;
  SaveHandler _onSaved;
  QFrame* _frame = nullptr;
  QHBoxLayout* _headerRow = nullptr;
  ClampedText* _titleText = nullptr;
  ClampedText* _descriptionText = nullptr;
  widgets::SvgIconButton* _fullScreen = nullptr;
  QPointer<SidePanel> _panel;
};

// The top bar of a panel: the close button, then the panel's own controls.
class CardPanelBar : public QWidget {
  Q_OBJECT
 public:
  explicit CardPanelBar(QWidget* parent = nullptr);
  widgets::SvgIconButton* closeButton() const { return _close; }
  QHBoxLayout* row() const { return _row; }
  // One icon button of the bar.
  widgets::SvgIconButton* _toolItem(const QString& icon, const QString& tooltip, std::function<void()> action);

 signals:
  void closeRequested();

 private:
  QHBoxLayout* _row;
  widgets::SvgIconButton* _close;
};

// The read-only panel of a report: the close button and the card's title above the report.
class ResearchPanel : public QWidget {
  Q_OBJECT
 public:
  ResearchPanel(const QString& title, const QString& html, QWidget* parent = nullptr);
  CardPanelBar* bar() const { return _bar; }
  QLabel* titleLabel() const { return _title; }
  ResearchDocumentView* documentView() const { return _view; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void _elide();
  CardPanelBar* _bar;
  QLabel* _title;
  QString _fullTitle;
  ResearchDocumentView* _view;
};

// The editor panel of a canvas document.
class CanvasEditorPanel : public QWidget {
  Q_OBJECT
 public:
  CanvasEditorPanel(HtmlEditorService* service, QString document, ExpandableCardWidget::SaveHandler onSaved,
                    QWidget* parent = nullptr);
  CardPanelBar* bar() const { return _bar; }
  widgets::RichTextEditor* editor() const { return _editor; }
  widgets::SvgIconButton* button(const QString& name) const;  // "restore", "undo", "redo", "copy"
  AppButton* saveButton() const { return _save; }
  // On a narrow panel "Save and Close" has a line of its own below the bar.
  bool saveOnItsOwnLine() const;

  void restore();
  QCoro::Task<> copy();
  // Writes the edited document back and closes the panel.
  QCoro::Task<> saveAndClose();

 signals:
  void closeRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _applyTheme();

  QPointer<HtmlEditorService> _service;
  QString _document;
  ExpandableCardWidget::SaveHandler _onSaved;
  CardPanelBar* _bar;
  widgets::RichTextEditor* _editor;
  QMap<QString, widgets::SvgIconButton*> _buttons;
  AppButton* _save;
  QSpacerItem* _saveEnd;
  QWidget* _saveRow;
  int _wideWidth = 0;
  bool _saving = false;
};
