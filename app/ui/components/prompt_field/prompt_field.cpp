/*
 * Draws a rounded message box that grows with its text and attachments, and reports what the user
 * does through the callbacks in options_. PromptTextEdit sizes itself to its lines; this changes
 * the size hint of content_, whose layout request reaches PromptField::eventFilter(), and
 * _syncHeight() then moves the box to its new height. Key presses go to the field's handler before
 * the editor, so plain Enter submits. The chosen tool lives in shownTool_, whose listener updates
 * the chip and the tools button. Some callbacks may destroy the field, so a QPointer is checked
 * before members are used again.
 */
#include "app/ui/components/prompt_field/prompt_field.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include "app/ui/components/theme_follow.h"
#include "app/data/config/app_themes.h"
#include "app/data/config/theme_service.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/utils/common_toast.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "app/ui/components/prompt_field/prompt_field_parts.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/widgets/painting.h"

using namespace prompt_field_detail;

namespace {

const QString kArrowUp = QStringLiteral("assets/images/arrow_up.svg");
const QString kStop = QStringLiteral("assets/images/stop.svg");
const QString kAddIcon = QStringLiteral("assets/svg/add_icon.svg");
const QString kUploadImage = QStringLiteral("assets/svg/upload_image.svg");
const QString kUploadFile = QStringLiteral("assets/svg/upload_file.svg");
const QString kMic = QStringLiteral("assets/svg/mic.svg");
const QString kMicOff = QStringLiteral("assets/svg/mic_off.svg");
const QString kVoiceMode = QStringLiteral("assets/svg/voice_mode.svg");
// Dictation listens this long at most, and ends after a pause of kDictationPauseMs.
constexpr int kDictationMs = 30000;
constexpr int kDictationPauseMs = 5000;

// The recogniser service, made at its first use (a tap on the microphone).
SpeechToTextService* speechToText() {
  // With no service registered this is nullptr, and a tap on the microphone then does nothing.
  return reactive::Deps::isRegistered<SpeechToTextService>() ? reactive::Deps::find<SpeechToTextService>() : nullptr;
}
// The recogniser service if something made it already: until then nothing listens.
SpeechToTextService* madeSpeechToText() { return reactive::Deps::findIfMade<SpeechToTextService>(); }

constexpr int kUploadSide = 35;
constexpr int kUploadIcon = 20;
constexpr int kAnimationMs = 100;

}  // namespace

// ---- PromptTextEdit

PromptTextEdit::PromptTextEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setTabChangesFocus(true);
  // The vertical policy is Fixed because updateHeight() alone decides the height.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PromptTextEdit::keyPressEvent(QKeyEvent* event) {
  // The handler has the first say: when it returns true the editor never sees the key, so Enter
  // can submit without leaving a line break behind.
  if (keyHandler && keyHandler(event)) {
    event->accept();
    return;
  }
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & Qt::ShiftModifier)) {
    // Shift+Enter breaks the line like Enter would in a plain editor: a new paragraph, so that the
    // text holds a plain "\n" and no soft line separator.
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), event->count());
    QTextEdit::keyPressEvent(&plain);
    // The editor handled a copy, so its verdict is carried back to the real event; otherwise Qt
    // could not tell whether to offer the key to the parent.
    event->setAccepted(plain.isAccepted());
    return;
  }
  QTextEdit::keyPressEvent(event);
}

void PromptTextEdit::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  // Only the width changes how the text wraps. updateHeight() changes the height and so causes
  // another resize event, which must not start the measuring again.
  if (width() != lastWidth_) {
    lastWidth_ = width();
    updateHeight();
  }
}

void PromptTextEdit::updateHeight() {
  QTextDocument* doc = document();
  doc->documentLayout()->documentSize();  // lays the whole text out
  // A line that is not laid out yet is as high as a laid-out line of the document's font.
  QTextLayout probe(QStringLiteral(" "), doc->defaultFont());
  probe.beginLayout();
  QTextLine probeLine = probe.createLine();
  probe.endLayout();  // lays the line out
  const qreal fallback = probeLine.height();
  int lines = 0;
  qreal shown = 0;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QTextLayout* layout = block.layout();
    int count = layout ? layout->lineCount() : 0;
    if (count == 0) {
      // An empty block may not be laid out yet; its line is as high as a line of text.
      doc->documentLayout()->blockBoundingRect(block);
      layout = block.layout();
      count = layout ? layout->lineCount() : 0;
    }
    // A block that still has no layout counts as one line of the probe's height, so a fresh empty
    // paragraph makes the box grow at once.
    if (count == 0) {
      if (lines < kMaxVisibleLines) shown += fallback;
      ++lines;
      continue;
    }
    for (int i = 0; i < count; ++i, ++lines)
      if (lines < kMaxVisibleLines) shown += layout->lineAt(i).height();
  }
  if (lines == 0) {
    lines = 1;
    shown = fallback;
  }
  visibleLines_ = std::min(lines, kMaxVisibleLines);
  // Rounded up, because line heights can be fractions: 43.2 pixels become 44, and cutting them to
  // 43 would clip the last line.
  const int h = int(std::ceil(shown + 2 * doc->documentMargin())) + 2 * frameWidth();
  // The minimum is compared too: the editor may happen to have the right height without being
  // fixed to it yet. When both match, the call is skipped and the layout is left alone.
  if (h != height() || minimumHeight() != h) setFixedHeight(h);
  // Up to the visible line count the text fits the box: no scroll bar, nothing to scroll (the
  // scroll area may still hold a range from before the box grew).
  const bool fits = lines <= kMaxVisibleLines;
  setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  if (fits) verticalScrollBar()->setRange(0, 0);
}

// ---- PromptField

PromptField::PromptField(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("promptField"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("promptFieldContent"));
  // The filter is how the field learns that its content wants another height; see eventFilter().
  content_->installEventFilter(this);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  // The attachment preview.
  preview_ = new AttachmentPreview(content_);
  // The preview gets wrappers that look into options_ at the time of the tap, so a callback that
  // was not given is simply skipped.
  preview_->onImageTap = [this] {
    if (options_.onImageTap) options_.onImageTap();
  };
  preview_->onRemoveImage = [this] {
    if (options_.onRemoveImage) options_.onRemoveImage();
  };
  preview_->onRemovePdf = [this] {
    if (options_.onRemovePdf) options_.onRemovePdf();
  };
  column_->addWidget(preview_);

  // The text field.
  edit_ = new PromptTextEdit(content_);
  // A document given in the options replaces the editor's own and stays with its owner. This must
  // come before the margin below is set, which applies to the document in use.
  if (options_.controller) edit_->setDocument(options_.controller);
  edit_->setObjectName(options_.textFieldKey.isEmpty() ? QStringLiteral("promptTextField") : options_.textFieldKey);
  // No margin inside the document: three lines fill the view exactly, the padding is the row's.
  edit_->document()->setDocumentMargin(0);
  edit_->setFont(AppTextStyles::style18500TextFieldSans().font());
  edit_->setPlaceholderText(hintText());
  edit_->keyHandler = [this](QKeyEvent* e) { return _handleKeyEvent(e); };
  edit_->setReadOnly(options_.isGenerating);
  // Taken before any edit is reported, so that text already in a given document is not announced
  // as a change.
  lastText_ = edit_->toPlainText();
  connect(edit_, &QTextEdit::textChanged, this, &PromptField::_textEdited);
  auto* textRow = new QHBoxLayout;
  textRow->setContentsMargins(15, 14, 15, 4);
  textRow->addWidget(edit_);
  column_->addLayout(textRow);
  column_->addSpacing(5);

  // The control row.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(10, 0, 10, 10);
  row->setSpacing(0);
  uploadButton_ = new PromptIconButton(kAddIcon, appTheme().promptIconBackground, appTheme().promptIcon, kUploadSide,
                                       kUploadIcon, content_);
  uploadButton_->setObjectName(QStringLiteral("uploadButton"));
  uploadButton_->setToolTip(QStringLiteral("Upload"));
  uploadButton_->setAccessibleName(QStringLiteral("Upload"));
  toolsButton_ = new ToolsMenuButton(content_);
  chip_ = new SelectedToolChip(content_);
  // Closing the chip goes through _onSelectTool(), so the owner is told that no tool is chosen,
  // which clearShownTool() does not do.
  chip_->onClose = [this] { _onSelectTool(ToolTypesEnum::none); };
  chip_->hide();
  submitButton_ = new PromptIconButton(kArrowUp, appTheme().promptSubmit, appTheme().textOnDarkFill, 40, 20, content_);
  submitButton_->setObjectName(QStringLiteral("submitButton"));
  row->addWidget(uploadButton_);
  row->addSpacing(5);
  row->addWidget(toolsButton_);
  row->addSpacing(5);
  row->addWidget(chip_);
  row->addStretch(1);
  // The microphone and voice buttons exist only when their callbacks are given, so other code must
  // expect them to be absent.
  if (options_.onSpeechResult) {
    micButton_ = new PromptIconButton(kMicOff, appTheme().promptIconBackground, appTheme().promptIcon, kUploadSide,
                                      kUploadIcon, content_);
    micButton_->setObjectName(QStringLiteral("micButton"));
    row->addSpacing(6);
    row->addWidget(micButton_, 0, Qt::AlignBottom);
    connect(micButton_, &QAbstractButton::clicked, this, &PromptField::toggleDictation);
    // A service that exists already is watched from the start, so the button also follows a
    // dictation begun elsewhere. Otherwise toggleDictation() starts the watching.
    if (SpeechToTextService* stt = madeSpeechToText()) _watchSpeech(stt);
  }
  if (options_.onVoiceMode) {
    voiceButton_ = new PromptIconButton(kVoiceMode, appTheme().promptIconBackground, appTheme().promptIcon, kUploadSide,
                                        kUploadIcon, content_);
    voiceButton_->setObjectName(QStringLiteral("voiceModeButton"));
    voiceButton_->setToolTip(QStringLiteral("Voice mode"));
    voiceButton_->setAccessibleName(QStringLiteral("Voice mode"));
    row->addSpacing(6);
    row->addWidget(voiceButton_, 0, Qt::AlignBottom);
    connect(voiceButton_, &QAbstractButton::clicked, this, [this] {
      if (options_.onVoiceMode) options_.onVoiceMode();
    });
  }
  row->addSpacing(6);
  row->addWidget(submitButton_, 0, Qt::AlignBottom);
  column_->addLayout(row);

  connect(submitButton_, &QAbstractButton::clicked, this, &PromptField::_onSubmitTapped);
  connect(uploadButton_, &QAbstractButton::clicked, this, [this] {
    _popupMenu(_fileUploadPopupMenu(), uploadButton_, [this](const QVariant& value) {
      if (options_.onUploadSelected) options_.onUploadSelected(value.toString());
    });
  });
  connect(toolsButton_, &QAbstractButton::clicked, this, [this] {
    // The menu carries each tool as an int, put in by _toolsPopupMenu() and turned back into the
    // enum here.
    _popupMenu(_toolsPopupMenu(), toolsButton_,
               [this](const QVariant& value) { _onSelectTool(ToolTypesEnum(value.toInt())); });
  });

  shownTool_.listen(this, [this](const ToolTypesEnum&) { _selectedToolChipView(); });
  followTheme(this, [this] { _applyTheme(); });

  heightAnimation_.setDuration(kAnimationMs);
  heightAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&heightAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // Each step moves the content as well as the height, which keeps it on the bottom edge while
    // the box grows or shrinks.
    setFixedHeight(v.toInt());
    _placeContent();
  });

  // Everything that can change the content's height is applied first: the attachments, the chip,
  // the button sizes and the text. _syncHeight(false) comes last and takes the sum without
  // animating.
  setGenerating(options_.isGenerating);
  preview_->showAttachments(options_.images, options_.pdfs);
  _selectedToolChipView();
  _applyTheme();
  _applyResponsive();
  edit_->updateHeight();
  _syncHeight(false);
}

PromptField::~PromptField() = default;

namespace {

// The tools the tools menu offers, in its order: the menu's label, the chip's label and the icon.
struct ToolEntry {
  ToolTypesEnum tool;
  const char* menuLabel;
  const char* chipLabel;
  const char* icon;
};
// The order here is the order in the menu. A new tool needs just a row here to get its menu entry,
// its chip label and its icon.
constexpr ToolEntry kTools[] = {
    {ToolTypesEnum::createAnImage, "Create an Image", "Create an Image", "assets/svg/upload_image.svg"},
    {ToolTypesEnum::editAnImage, "Edit an Image", "Edit an Image", "assets/svg/edit_image.svg"},
    {ToolTypesEnum::deepResearch, "Deep research", "Deep Research", "assets/svg/deep_search_tool.svg"},
};

// The entry's text in `field`; "" for a tool the menu does not offer.
QString toolText(ToolTypesEnum tool, const char* ToolEntry::*field) {
  for (const ToolEntry& entry : kTools)
    if (entry.tool == tool) return QString::fromUtf8(entry.*field);
  return {};
}

}  // namespace

QString PromptField::toolMenuLabel(ToolTypesEnum tool) { return toolText(tool, &ToolEntry::menuLabel); }
QString PromptField::toolChipLabel(ToolTypesEnum tool) { return toolText(tool, &ToolEntry::chipLabel); }
QString PromptField::toolIconAsset(ToolTypesEnum tool) { return toolText(tool, &ToolEntry::icon); }

QString PromptField::text() const { return edit_->toPlainText(); }

// Sets the text without telling the owner: while settingText_ is true, _textEdited() still adjusts
// the height but neither calls onChanged nor emits textChanged. lastText_ is read back from the
// editor, so that later edits are compared with the text in the form the editor returns it.
void PromptField::setText(const QString& text) {
  settingText_ = true;
  edit_->setPlainText(text);
  edit_->moveCursor(QTextCursor::End);
  lastText_ = edit_->toPlainText();
  settingText_ = false;
}

QTextDocument* PromptField::document() const { return edit_->document(); }

void PromptField::focusPrompt() { edit_->setFocus(Qt::OtherFocusReason); }

void PromptField::unfocusPrompt() { edit_->clearFocus(); }

QAbstractButton* PromptField::submitButton() const { return submitButton_; }
QAbstractButton* PromptField::uploadButton() const { return uploadButton_; }
QAbstractButton* PromptField::toolsButton() const { return toolsButton_; }
QAbstractButton* PromptField::micButton() const { return micButton_; }
QAbstractButton* PromptField::voiceModeButton() const { return voiceButton_; }

void PromptField::toggleDictation() {
  if (!options_.onSpeechResult) return;
  SpeechToTextService* stt = speechToText();
  if (!stt) return;
  // Watching begins before listening does, so the button hears of the change this tap causes.
  _watchSpeech(stt);
  if (stt->listening()) {
    reactive::spawn(stt->stop(), "dictation stop");
    return;
  }
  reactive::spawn(_startDictation(stt), "dictation");
}

// The service and the field may both go away while the coroutine waits, so each is held by a
// QPointer and checked after the wait. The service is passed by value because the coroutine
// outlives the call that started it.
QCoro::Task<> PromptField::_startDictation(QPointer<SpeechToTextService> stt) {
  QPointer<PromptField> self(this);
  // Without a microphone nothing could be heard: the user is told so and the button stays idle.
  const bool microphone = co_await stt->hasPermission();
  if (!self || !stt) co_return;
  if (!microphone) {
    MyToast::myShowToast(QStringLiteral("No microphone found"), 2);
    co_return;
  }
  // Words may arrive after the field is gone, hence the check of `self`. They are passed on
  // trimmed, and a result of spaces alone is dropped.
  std::function<void(const QString&)> onWords = [self](const QString& words) {
    if (self && self->options_.onSpeechResult && !words.trimmed().isEmpty())
      self->options_.onSpeechResult(words.trimmed());
  };
  co_await stt->listen(kDictationMs, onWords, kDictationPauseMs);
}

void PromptField::_watchSpeech(SpeechToTextService* stt) {
  // Called at every tap on the microphone; without this check each tap would add one more listener
  // to the same service.
  if (watchedSpeech_ == stt) return;
  watchedSpeech_ = stt;
  stt->listening.listen(this, [this](const bool&) { _updateSpeechButtons(); });
}

void PromptField::_updateSpeechButtons() {
  if (!micButton_) return;
  SpeechToTextService* stt = madeSpeechToText();
  // The state is read from the service, not remembered here, so it is right whoever started or
  // stopped the dictation.
  const bool listening = stt && stt->listening();
  micButton_->setAsset(listening ? kMic : kMicOff);
  micButton_->setToolTip(listening ? QStringLiteral("Stop dictation") : QStringLiteral("Dictate"));
  micButton_->setAccessibleName(micButton_->toolTip());
}
QString PromptField::submitIconAsset() const { return submitButton_->asset(); }

// The same button sends and stops: only its icon and names change, and a tap calls onSubmit in
// both states. The text cannot be edited meanwhile.
void PromptField::setGenerating(bool generating) {
  options_.isGenerating = generating;
  edit_->setReadOnly(generating);
  submitButton_->setAsset(generating ? kStop : kArrowUp);
  submitButton_->setToolTip(generating ? QStringLiteral("Stop") : QStringLiteral("Send"));
  submitButton_->setAccessibleName(submitButton_->toolTip());
}

void PromptField::setImages(const QStringList& images) {
  options_.images = images;
  // The preview takes images and PDFs together, so the PDFs must be passed again here or they
  // would vanish from it.
  preview_->showAttachments(options_.images, options_.pdfs);
}

void PromptField::setPdfs(const QList<QByteArray>& pdfs) {
  options_.pdfs = pdfs;
  preview_->showAttachments(options_.images, options_.pdfs);
}

void PromptField::setBorderRadius(const PromptCorners& corners) {
  if (options_.borderRadius == corners) return;
  options_.borderRadius = corners;
  update();
}

void PromptField::_textEdited() {
  // Done before the early returns, because text set by setText() needs the new height too.
  edit_->updateHeight();
  if (settingText_) return;
  const QString now = edit_->toPlainText();
  if (now == lastText_) return;  // a change of format only
  // Stored before the callback runs: if the owner calls setText() from it, the value stored there
  // must not be overwritten afterwards. The comparison is on the untrimmed text, so adding a space
  // to "hi" reports "hi" once more.
  lastText_ = now;
  const QString trimmed = now.trimmed();
  QPointer<PromptField> self(this);
  if (options_.onChanged) options_.onChanged(trimmed);
  if (self) emit textChanged(trimmed);
}

// Returns true when the key is used up. Shift+Enter is left to PromptTextEdit, which makes a line
// break of it. Enter calls onSubmit even while the text is read-only.
bool PromptField::_handleKeyEvent(QKeyEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // The main Enter key only: the keypad's Enter is another key and breaks the line.
  const bool mainEnter = event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier);
  if (!mainEnter) return false;
  if (event->modifiers() & Qt::ShiftModifier) return false;
  // Holding Enter sends once; the repeats neither send again nor break the line.
  if (event->isAutoRepeat()) return true;
  if (options_.onSubmit) options_.onSubmit();
  return true;
}

void PromptField::_onSubmitTapped() {
  QPointer<PromptField> self(this);
  if (options_.onSubmit) options_.onSubmit();
  // The callback may have destroyed the field. If not, the chip is cleared without a call to
  // onToolSelected, after onSubmit has run.
  if (!self) return;
  shownTool_.set(ToolTypesEnum::none);
}

void PromptField::clearShownTool() {
  if (shownTool_.value() != ToolTypesEnum::none) shownTool_.set(ToolTypesEnum::none);
}

// The shown tool changes first, so the owner's callback runs when the field already holds the new
// choice. ToolTypesEnum::none is reported like any other tool.
void PromptField::_onSelectTool(ToolTypesEnum tool) {
  QPointer<PromptField> self(this);
  shownTool_.mutate([tool](ToolTypesEnum& v) { v = tool; });
  if (!self) return;
  if (options_.onToolSelected) options_.onToolSelected(tool);
}

void PromptField::_selectedToolChipView() {
  const ToolTypesEnum tool = shownTool_.value();
  // The tools button shrinks while a chip is shown, which leaves the row room for it.
  toolsButton_->setCompact(tool != ToolTypesEnum::none);
  chip_->setTool(tool);
  chip_->setVisible(tool != ToolTypesEnum::none);
}

QList<AppPopupMenuEntry> PromptField::_fileUploadPopupMenu() {
  return {AppPopupMenuItem::build(QStringLiteral("Upload Image"), QStringLiteral("image"), {.svgAsset = kUploadImage}),
          AppPopupMenuItem::build(QStringLiteral("Upload File"), QStringLiteral("file"), {.svgAsset = kUploadFile})};
}

QList<AppPopupMenuEntry> PromptField::_toolsPopupMenu() {
  QList<AppPopupMenuEntry> entries;
  for (const ToolEntry& entry : kTools)
    entries << AppPopupMenuItem::build(QString::fromUtf8(entry.menuLabel), int(entry.tool),
                                       {.svgAsset = QString::fromUtf8(entry.icon)});
  return entries;
}

void PromptField::_popupMenu(const QList<AppPopupMenuEntry>& entries, QWidget* anchor,
                             std::function<void(const QVariant&)> onSelected) {
  // The field keeps one menu open at a time.
  if (openMenu_) openMenu_->close();
  const int gap = 6;
  auto* menu = AppPopupMenu::showAt(anchor->mapToGlobal(QPoint(0, anchor->height() + gap)), entries,
                                    std::move(onSelected), {}, {}, this);
  // The field mostly sits at the bottom of the window: the menu opens upwards when it fits there.
  const int card = menu->sizeHint().height() - 2 * menu->margin();
  const QPoint above = anchor->mapToGlobal(QPoint(0, -card - gap));
  if (above.y() >= window()->mapToGlobal(QPoint(0, 0)).y()) menu->popupAt(above);
  openMenu_ = menu;
}

void PromptField::_applyTheme() {
  const AppTheme& theme = appTheme();
  const QColor text = theme.textColor;
  // The names are written as #rrggbb, so a translucent colour would come out opaque. %1 is used
  // twice, for the text and for the selected text, which keeps its colour when selected.
  edit_->setStyleSheet(
      QStringLiteral("QTextEdit { border: none; background: transparent; color: %1;"
                     " selection-background-color: %2; selection-color: %1; }"
                     "QScrollBar:vertical { width: 6px; background: transparent; margin: 0px; }"
                     "QScrollBar::handle:vertical { background: %3; border-radius: 3px; min-height: 20px; }"
                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
          .arg(text.name(), theme.promptSelection.name(), appTheme().promptHint.name()));
  // The placeholder's colour is not in the style sheet, so it is set through the palette.
  QPalette pal = edit_->palette();
  pal.setColor(QPalette::PlaceholderText, appTheme().promptHint);
  pal.setColor(QPalette::Text, text);
  edit_->setPalette(pal);
  update();
  for (QWidget* w : findChildren<QWidget*>()) w->update();
}

void PromptField::_applyResponsive() {
  // The width of the application window decides, not the field's own, so a narrow field in a wide
  // window still gets the larger button.
  const bool desktop = formFactorForWidth(appWindowWidth()) == FormFactor::desktop;
  submitButton_->setSide(desktop ? 45 : 40, desktop ? 22 : 20);
  chip_->setMaximumChipWidth(desktop ? 200 : 130);
}

void PromptField::_syncHeight(bool animate) {
  // The two extra pixels are the border, one above and one below: content 120 high makes a box of
  // 122.
  const int target = content_->sizeHint().height() + 2;
  // Layout requests also come when the height stays the same; stopping here keeps them from
  // restarting a running animation.
  if (target == targetHeight_) return;
  targetHeight_ = target;
  if (animate && isVisible()) {
    heightAnimation_.stop();
    // Starting from the present height lets a change in the middle of an animation go on from
    // where the box is, without a jump.
    heightAnimation_.setStartValue(height());
    heightAnimation_.setEndValue(target);
    heightAnimation_.start();
  } else {
    heightAnimation_.stop();
    setFixedHeight(target);
    _placeContent();
  }
  updateGeometry();
}

void PromptField::_placeContent() {
  // Anchored at the bottom: while the box grows, the content shows from its bottom edge upwards.
  const int h = content_->sizeHint().height();
  // One pixel is left for the border on each side. With content 120 high, a full box of 122 puts
  // it at y = 1; at a height of 100 on the way there it sits at -21, and its top is cut off until
  // the box has grown.
  content_->setGeometry(1, height() - 1 - h, std::max(0, width() - 2), h);
}

// Moves the event filter to the window the field is in now. It is called on a change of parent and
// again at each show, because moving an ancestor to another window sends the field itself no
// ParentChange event.
void PromptField::_followWindow() {
  QWidget* w = window();
  if (w == watchedWindow_) return;
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
  watchedWindow_ = w;
  if (w && w != this) w->installEventFilter(this);
}

QSize PromptField::sizeHint() const {
  // While the height animates this is the height it will end at, not the present one. Before the
  // first _syncHeight() it comes from the content.
  return {content_->sizeHint().width() + 2, targetHeight_ > 0 ? targetHeight_ : content_->sizeHint().height() + 2};
}

QSize PromptField::minimumSizeHint() const { return {content_->minimumSizeHint().width() + 2, sizeHint().height()}; }

void PromptField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Half a pixel inwards, the middle of the one-pixel line falls on pixel centres, so its straight
  // parts are drawn sharp.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const PromptCorners& c = options_.borderRadius;
  // No radius may pass half the shorter side, or neighbouring arcs would overlap: in a field 300
  // by 60 the limit is 29.5, and a radius of 40 is cut to that.
  const qreal limit = std::min(r.width(), r.height()) / 2;
  auto clamp = [limit](qreal v) { return std::clamp(v, 0.0, limit); };
  const qreal tl = clamp(c.topLeft), tr = clamp(c.topRight), br = clamp(c.bottomRight), bl = clamp(c.bottomLeft);
  QPainterPath path;
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  // The outline runs clockwise. Qt counts angles anticlockwise from the right, so each arc sweeps
  // by -90: this one goes from the top (90) to the right (0). A radius of 0 skips the arc and
  // leaves a square corner.
  if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  p.setPen(QPen(appTheme().promptBorder, 1));
  p.setBrush(appTheme().pageBackground);
  p.drawPath(path);
}

void PromptField::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _placeContent();
}

void PromptField::mousePressEvent(QMouseEvent* event) {
  // A press on the box around the text starts typing.
  focusPrompt();
  QWidget::mousePressEvent(event);
}

void PromptField::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _followWindow();
  _applyResponsive();
  // The height may have been worked out for another window size or before the field was laid out;
  // it is put right without an animation.
  _syncHeight(false);
}

bool PromptField::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) _followWindow();
  return QWidget::event(event);
}

bool PromptField::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends this when the size hint of something in the content's layout changed, such as the
  // editor's fixed height or the chip. The event is only observed and still goes on to the
  // content.
  if (watched == content_ && event->type() == QEvent::LayoutRequest) {
    _syncHeight(true);
  } else if (watched == watchedWindow_ && event->type() == QEvent::Resize) {
    _applyResponsive();
  }
  return QWidget::eventFilter(watched, event);
}
