/*
 * Shows a document as a small card and opens it in a side panel on a click: a research document at
 * once, a canvas document after the editor service has loaded its HTML. The card remembers the
 * panel it opened and closes it before opening the next. The canvas panel edits through the
 * service's controller, so text and undo history do not belong to the panel. Saving reads the HTML
 * back asynchronously, gives it to the save handler and then asks to be closed. The coroutines
 * hold a QPointer to their widget, which may be deleted while they wait.
 */
#include "app/modules/chat/widgets/cards/expandable_card_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/data/config/answer_widget_colors.h"
#include "app/data/config/env_config.h"
#include "app/data/services/html_editor_service.h"
#include "app/modules/chat/widgets/cards/research_document_view.h"
#include "app/modules/chat/widgets/cards/side_panel.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/theme_follow.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/rich_text_editor.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
QString icon(const char* name) { return assetPath(QStringLiteral("assets/svg/") + QLatin1String(name)); }

// Asked while a panel is being built, so its text sizes do not follow a later change of the
// window's width.
bool desktop() { return formFactorForWidth(appWindowWidth()) == FormFactor::desktop; }

widgets::SvgIconButton* iconButton(const QString& path, const QString& tooltip, int iconSize, QWidget* parent) {
  auto* b = new widgets::SvgIconButton(path, parent);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setIconPixelSize(QSize(iconSize, iconSize));
  // 8 px around the icon on each side: an icon of 20 gives a button of 36.
  b->setFixedButtonSize(QSize(iconSize + 16, iconSize + 16));
  return b;
}

void tint(widgets::SvgIconButton* b) {
  const AnswerWidgetColors& c = answerColors();
  b->setIconColor(c.text);
  b->setHoverColor(c.toolbarHover);
}

HtmlEditorService* editorService() {
  if (auto* s = reactive::Deps::tryFind<HtmlEditorService>()) return s;
  // Start-up registers it; a card built without start-up (a test) brings it along.
  return reactive::Deps::put(new HtmlEditorService, {}, true);
}
}  // namespace

// ---- ExpandableCardWidget ----------------------------------------------------------------------

ExpandableCardWidget::ExpandableCardWidget(std::optional<QString> title, std::optional<QString> description,
                                           QString document, bool isCanvas, QWidget* parent)
    : QWidget(parent),
      _title(std::move(title)),
      _description(std::move(description)),
      _document(std::move(document)),
      _isCanvas(isCanvas),
      _editorService(editorService()) {
  setObjectName(QStringLiteral("expandableCard"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(25, 0, 25, 0);
  _frame = new QFrame(this);
  // The style sheet in _applyTheme() selects the frame by this name, which keeps the border off
  // the widgets inside it.
  _frame->setObjectName(QStringLiteral("expandableCardFrame"));
  _frame->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(_frame);

  auto* column = new QVBoxLayout(_frame);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  _headerRow = new QHBoxLayout;
  _headerRow->setSpacing(4);
  auto* doc = new AppSvgWidget(QStringLiteral("assets/svg/document.svg"), AppSvgWidget::Options{15, 15}, _frame);
  doc->setFixedSize(15, 15);
  _headerRow->addWidget(doc);
  _fullScreen = iconButton(icon("fullscreen.svg"), QStringLiteral("Open"), 21, _frame);
  // iconButton() has made it 21 + 16 = 37 px; the card's header uses a smaller one.
  _fullScreen->setFixedButtonSize(QSize(29, 29));
  _headerRow->addWidget(_fullScreen);
  column->addLayout(_headerRow);
  // _isCanvas and _document are read at the click, so whatever setContent() stored last is what
  // opens.
  connect(_fullScreen, &QAbstractButton::clicked, this, [this] {
    if (_isCanvas)
      reactive::spawn(_onHtmlEditorView(), "open the canvas editor");
    else
      _onDeepResearchTap(_document);
  });
  // Needs the header row with the document icon and the open button in place: the title goes
  // between them at index 1, and the call ends in _applyTheme(), which tints the button.
  _fillTexts();
  followTheme(this, [this] { _applyTheme(); });
  _applyTheme();
}

void ExpandableCardWidget::setContent(std::optional<QString> title, std::optional<QString> description,
                                      QString document, bool isCanvas) {
  // Compared before the moves below overwrite the old values. A new document alone leaves the
  // labels as they are, and a panel already open keeps the document it was opened with.
  const bool textsChanged = title != _title || description != _description;
  _title = std::move(title);
  _description = std::move(description);
  _document = std::move(document);
  _isCanvas = isCanvas;
  if (textsChanged) _fillTexts();
}

// Builds both labels anew instead of changing them. On the first call there is nothing to delete;
// later, deleting a label also takes it out of its layout, so index 1 is free again.
void ExpandableCardWidget::_fillTexts() {
  delete _titleText;
  delete _descriptionText;
  const TextStyle style = AppTextStyles::style13500Sans();
  _titleText = new ClampedText(title(), style, 1, true, _frame);
  _titleText->setObjectName(QStringLiteral("cardTitle"));
  // The title's own length is left out of the layout, so a long one is clamped and does not widen
  // the card; the stretch gives it the rest of the row.
  _titleText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _headerRow->insertWidget(1, _titleText, 1);
  _descriptionText = new ClampedText(description(), style, 2, true, _frame);
  _descriptionText->setObjectName(QStringLiteral("cardDescription"));
  // An absent description still takes its line.
  _descriptionText->setMinimumHeight(QFontMetrics(style.font()).lineSpacing());
  static_cast<QVBoxLayout*>(_frame->layout())->addWidget(_descriptionText);
  // The new labels have no theme colour yet.
  _applyTheme();
}

void ExpandableCardWidget::_applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  // HexArgb keeps the border's transparency, which a plain colour name would drop.
  _frame->setStyleSheet(QStringLiteral("#expandableCardFrame { border: 1px solid %1; border-radius: 8px; }")
                            .arg(c.researchCardBorder.name(QColor::HexArgb)));
  if (_titleText) _titleText->setColor(c.text);
  if (_descriptionText) _descriptionText->setColor(c.text);
  tint(_fullScreen);
}

void ExpandableCardWidget::_openPanel(QWidget* content) {
  // Closed first, so that one card does not leave an earlier panel open beside the new one.
  if (_panel) _panel->close();
  _panel = SidePanel::open(this, content);
}

void ExpandableCardWidget::_onDeepResearchTap(const QString& html) {
  auto* content = new ResearchPanel(title(), html);
  _openPanel(content);
  // The bar only reports the click and the side panel does the closing. The connection ends when
  // either of them is destroyed.
  if (SidePanel* panel = _panel) connect(content->bar(), &CardPanelBar::closeRequested, panel, &SidePanel::close);
}

QCoro::Task<> ExpandableCardWidget::_onHtmlEditorView() {
  QPointer<ExpandableCardWidget> self(this);
  // Looks the service up again if the one found at construction is gone.
  HtmlEditorService* service = _editorService ? _editorService.data() : editorService();
  // Copied before the wait, in which setContent() may replace _document: the text that is loaded
  // and the one the panel restores to must be the same.
  const QString document = _document;
  co_await service->loadHtml(document);
  // The card was deleted during the load; from here on its members would be touched.
  if (!self) co_return;
  auto* content = new CanvasEditorPanel(service, document, _onSaved);
  _openPanel(content);
  if (SidePanel* panel = _panel) connect(content, &CanvasEditorPanel::closeRequested, panel, &SidePanel::close);
}

// ---- CardPanelBar ------------------------------------------------------------------------------

CardPanelBar::CardPanelBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("cardPanelBar"));
  _row = new QHBoxLayout(this);
  _row->setContentsMargins(8, 8, 0, 8);
  _row->setSpacing(0);
  _close = _toolItem(icon("close.svg"), QStringLiteral("Close"), [this] { emit closeRequested(); });
  _close->setObjectName(QStringLiteral("closeButton"));
  _row->addWidget(_close);
}

// Makes a button that follows the theme and runs the action on a click. It is a child of the bar
// but not yet in its row: the caller puts it where it belongs.
widgets::SvgIconButton* CardPanelBar::_toolItem(const QString& path, const QString& tooltip,
                                                std::function<void()> action) {
  auto* b = iconButton(path, tooltip, 20, this);
  tint(b);
  followTheme(b, [b] { tint(b); });
  connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
  return b;
}

// ---- ResearchPanel -----------------------------------------------------------------------------

ResearchPanel::ResearchPanel(const QString& title, const QString& html, QWidget* parent)
    : QWidget(parent), _fullTitle(title) {
  setObjectName(QStringLiteral("researchPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _bar = new CardPanelBar(this);
  _title = new QLabel(_bar);
  _title->setObjectName(QStringLiteral("researchTitle"));
  _title->setFont((desktop() ? AppTextStyles::style18500TextFieldSans() : AppTextStyles::style16500Sans()).font());
  // A plain label cannot become narrower than its text. Ignored lets it shrink, and _elide() then
  // cuts the title to the width that is left.
  _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _title->setContentsMargins(4, 0, 8, 0);
  _bar->row()->addWidget(_title, 1);
  // The width for the title is known only once the layout has sized the label, so its resize
  // events are watched.
  _title->installEventFilter(this);
  column->addWidget(_bar);
  _view = new ResearchDocumentView(html, this);
  column->addWidget(_view, 1);
  auto apply = [this] {
    QPalette pal = _title->palette();
    pal.setColor(QPalette::WindowText, answerColors().text);
    _title->setPalette(pal);
  };
  followTheme(this, apply);
  apply();
  _elide();
}

bool ResearchPanel::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _title && event->type() == QEvent::Resize) _elide();
  return QWidget::eventFilter(watched, event);
}

void ResearchPanel::_elide() {
  // The text has the label's width less its insets: 300 px leave 300 - 4 - 8 = 288. The lower
  // bound of 0 covers a label narrower than its insets.
  const int width = std::max(0, _title->width() - _title->contentsMargins().left() - _title->contentsMargins().right());
  // Cut from the full title each time, so a wider panel brings back what was cut before. The
  // label's width does not depend on its text, so setting it here starts no chain of resizes.
  _title->setText(_title->fontMetrics().elidedText(_fullTitle, Qt::ElideRight, width));
  _title->setToolTip(_fullTitle);
}

// ---- CanvasEditorPanel -------------------------------------------------------------------------

CanvasEditorPanel::CanvasEditorPanel(HtmlEditorService* service, QString document,
                                     ExpandableCardWidget::SaveHandler onSaved, QWidget* parent)
    : QWidget(parent), _service(service), _document(std::move(document)), _onSaved(std::move(onSaved)) {
  setObjectName(QStringLiteral("canvasEditorPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  _bar = new CardPanelBar(this);
  connect(_bar, &CardPanelBar::closeRequested, this, &CanvasEditorPanel::closeRequested);
  QHBoxLayout* row = _bar->row();
  // Close was added by the bar itself and stays on the left; the stretch pushes the tools added
  // after it to the right.
  row->addStretch(1);
  // Shared with the service. The undo, redo and history lambdas use this pointer directly, so the
  // controller has to live as long as the panel.
  widgets::RichTextEditorController* controller = service->htmlController();
  // Stores each button under its plain name, the key that button() and showHistory look up, while
  // the object name gets a suffix: "undo" becomes "undoButton".
  auto add = [&](const QString& name, const char* file, const QString& tooltip, std::function<void()> action) {
    auto* b = _bar->_toolItem(icon(file), tooltip, std::move(action));
    b->setObjectName(name + QStringLiteral("Button"));
    row->addWidget(b);
    _buttons.insert(name, b);
  };
  add(QStringLiteral("restore"), "restore.svg", QStringLiteral("Restore"), [this] { restore(); });
  add(QStringLiteral("undo"), "undo.svg", QStringLiteral("Undo"), [controller] { controller->undo(); });
  add(QStringLiteral("redo"), "redo.svg", QStringLiteral("Redo"), [controller] { controller->redo(); });
  add(QStringLiteral("copy"), "copy.svg", QStringLiteral("Copy HTML"),
      [this] { reactive::spawn(copy(), "copy the canvas HTML"); });
  row->addSpacing(4);

  AppButtonOptions o;
  o.onTap = [this] { reactive::spawn(saveAndClose(), "save the canvas document"); };
  auto* play = new AppSvgWidget(QStringLiteral("assets/svg/play_circle.svg"), AppSvgWidget::Options{16, 16});
  o.leadingIcon = play;
  o.minimumSize = QSize(0, 36);
  // Half the minimum height of 36, which makes the ends of the button round.
  o.radius = 18;
  o.elevation = 0;
  o.textStyle = desktop() ? AppTextStyles::style14500Sans() : AppTextStyles::style12500Sans();
  _save = new AppButton(QStringLiteral("Save and Close"), o, _bar);
  _save->setObjectName(QStringLiteral("saveAndCloseButton"));
  row->addWidget(_save, 0);
  // Kept in a field because resizeEvent() changes its width and finds the button's place in the
  // row by it.
  _saveEnd = new QSpacerItem(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
  // A narrow panel gives the button a line of its own rather than shrinking its label.
  _wideWidth = row->sizeHint().width() + 8 + 16;
  _saveRow = new QWidget(this);
  auto* second = new QHBoxLayout(_saveRow);
  second->setContentsMargins(8, 0, 8, 8);
  second->addStretch(1);
  _saveRow->hide();
  // The icon in the label's colour, in either theme.
  auto tintPlay = [this, play] { play->setColor(_save->currentTextColor()); };
  followTheme(play, tintPlay);
  tintPlay();
  // Added after _wideWidth was measured, which is why that sum adds the 8 px by itself. From here
  // on the layout owns the spacer.
  row->addItem(_saveEnd);
  column->addWidget(_bar);
  column->addWidget(_saveRow);

  // The same text that restore() goes back to.
  controller->setHtml(_document);
  _editor = new widgets::RichTextEditor(controller, this);
  _editor->setHint(QStringLiteral("Edit content..."));
  _editor->setEditingEnabled(true);
  _editor->setSpellCheck(false);
  QFont font(QStringLiteral("Inter"));
  font.setPixelSize(15);
  _editor->textArea()->setFont(font);
  auto* holder = new QWidget(this);
  auto* inset = new QVBoxLayout(holder);
  inset->setContentsMargins(8, 0, 8, 8);
  inset->addWidget(_editor);
  column->addWidget(holder, 1);

  auto showHistory = [this, controller] {
    _buttons.value(QStringLiteral("undo"))->setEnabled(controller->canUndo());
    _buttons.value(QStringLiteral("redo"))->setEnabled(controller->canRedo());
  };
  connect(controller, &widgets::RichTextEditorController::undoAvailable, this, showHistory);
  connect(controller, &widgets::RichTextEditorController::redoAvailable, this, showHistory);
  // The signals report changes only, so the buttons need their first state from here.
  showHistory();
  followTheme(this, [this] { _applyTheme(); });
  _applyTheme();
  _editor->textArea()->setFocus(Qt::OtherFocusReason);
}

widgets::SvgIconButton* CanvasEditorPanel::button(const QString& name) const { return _buttons.value(name); }

// Asks whether the row would show if the panel did. isVisible() would be false for a panel not yet
// on screen, and resizeEvent() would then misjudge where the button is.
bool CanvasEditorPanel::saveOnItsOwnLine() const { return _saveRow->isVisibleTo(this); }

void CanvasEditorPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < _wideWidth;
  // The button is already where this width wants it. With a _wideWidth of 400, for example, 399 px
  // moves it to its own line and 400 brings it back.
  if (narrow == saveOnItsOwnLine()) return;
  QHBoxLayout* row = _bar->row();
  auto* second = static_cast<QHBoxLayout*>(_saveRow->layout());
  // The gap after the button stays in the bar, empty while the button is on its own line: a
  // spacer taken out of its layout would belong to no one.
  if (narrow) {
    row->removeWidget(_save);
    _saveEnd->changeSize(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    second->addWidget(_save);
  } else {
    second->removeWidget(_save);
    _saveEnd->changeSize(8, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // In front of the spacer, so that the gap stays at the right end.
    row->insertWidget(row->indexOf(_saveEnd), _save);
  }
  // changeSize() does not tell the layout, which would go on using the spacer's old width.
  row->invalidate();
  _saveRow->setVisible(narrow);
}

void CanvasEditorPanel::_applyTheme() {
  const AnswerWidgetColors& c = answerColors();
  widgets::RichTextEditor::Colors colors;
  colors.text = c.text;
  colors.background = c.panelBackground;
  colors.frame = c.editorFrame;
  colors.placeholder = c.mutedText;
  colors.toolHover = c.toolbarHover;
  colors.toolChecked = c.toolbarChecked;
  _editor->setColors(colors);
}

// Goes back to the document the panel was opened with, not to the last save: _document is not
// changed after construction.
void CanvasEditorPanel::restore() {
  if (!_service) return;
  _service->htmlController()->setHtml(_document);
}

QCoro::Task<> CanvasEditorPanel::copy() {
  QPointer<CanvasEditorPanel> self(this);
  if (!_service) co_return;
  const QString html = co_await _service->getHtml();
  // An empty result leaves the clipboard as it was.
  if (!self || html.isEmpty()) co_return;
  QApplication::clipboard()->setText(html);
  qDebug().noquote() << QStringLiteral("Copied HTML:\n") + html;
}

QCoro::Task<> CanvasEditorPanel::saveAndClose() {
  // A second click while the HTML is still being read ends here; otherwise the save handler could
  // run twice.
  if (_saving || !_service) co_return;
  _saving = true;
  QPointer<CanvasEditorPanel> self(this);
  const QString html = co_await _service->getHtml();
  if (!self) co_return;
  // Reset before the return below, so that saving can be tried again after a failed read. It is a
  // member, so the check for a deleted panel comes first.
  _saving = false;
  qDebug().noquote() << QStringLiteral("Exported HTML: ") + html;
  // An empty answer from an editor that still holds something is a failed read, not an
  // emptied document: keep the panel open rather than lose the edits.
  if (html.isEmpty() && !_service->htmlController()->isEmpty()) co_return;
  // The handler runs before the signal, since closing may take the panel, and _onSaved with it,
  // away.
  if (_onSaved) _onSaved(html);
  emit closeRequested();
}
