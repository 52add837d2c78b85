// The prompt box: the user writes a question, attaches one image or one PDF, picks a tool and
// sends or stops a request. It knows nothing of the chat: the owner hands it the text document,
// the attachments, the generating flag and the callbacks, and updates those values in place
// through the setters. The field's only state of its own is the tool whose chip it shows.
//
// Callbacks are plain std::function members of `PromptField::Options`; a missing one does
// nothing. `textChanged` is also emitted as a signal for owners that prefer connecting.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>

#include "app/data/config/app_enums.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "platform/reactive/rx.h"

class QAbstractButton;
class QHBoxLayout;
class SpeechToTextService;
class QVBoxLayout;

namespace prompt_field_detail {
class PromptIconButton;
class ToolsMenuButton;
class SelectedToolChip;
class AttachmentPreview;
}  // namespace prompt_field_detail

// The four corner radii of the box.
struct PromptCorners {
  qreal topLeft = 20, topRight = 20, bottomRight = 20, bottomLeft = 20;
  static PromptCorners all(qreal r) { return {r, r, r, r}; }
  // Rounded top corners, square bottom ones (the field docked at the bottom of a conversation).
  static PromptCorners top(qreal r) { return {r, r, 0, 0}; }
  bool operator==(const PromptCorners&) const = default;
};

// The text edit of the field: Enter sends, Shift+Enter and the keypad's Enter break the line.
class PromptTextEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit PromptTextEdit(QWidget* parent = nullptr);

  // Runs before the edit handles a key press; returns true when it consumed the event.
  std::function<bool(QKeyEvent*)> keyHandler;

  // Visible lines: at least one, at most three; longer text scrolls inside.
  static constexpr int kMaxVisibleLines = 3;
  int visibleLineCount() const { return visibleLines_; }
  void updateHeight();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int visibleLines_ = 1;
  int lastWidth_ = -1;
};

// What the owner gives the field.
struct PromptFieldOptions {
  // The owner's text document (not taken over); none: the field keeps one of its own.
  QTextDocument* controller = nullptr;
  // Object name given to the text edit.
  QString textFieldKey;
  // Receives the text after each edit by the user, trimmed.
  std::function<void(const QString&)> onChanged;
  PromptCorners borderRadius = PromptCorners::all(20);
  QStringList images;      // picked images; the first one is previewed
  QList<QByteArray> pdfs;  // picked PDF documents; the first one is previewed
  bool isGenerating = false;
  // Send the question, or stop the running request.
  std::function<void()> onSubmit;
  // A choice of the "+" menu: "image" or "file".
  std::function<void(const QString&)> onUploadSelected;
  // A tool chosen in the "Tools" menu, or `none` when the chip was closed.
  std::function<void(ToolTypesEnum)> onToolSelected;
  std::function<void()> onImageTap;
  std::function<void()> onRemoveImage;
  std::function<void()> onRemovePdf;
  // The words of a dictation through the microphone button; none: no microphone button.
  std::function<void(const QString&)> onSpeechResult;
  // Opens voice mode; none: no voice-mode button.
  std::function<void()> onVoiceMode;
};

class PromptField : public QWidget {
  Q_OBJECT
 public:
  using Options = PromptFieldOptions;

  explicit PromptField(Options options = {}, QWidget* parent = nullptr);
  ~PromptField() override;

  // The text.
  QString text() const;
  // Replaces the text (does not call onChanged: that one reports the user's edits).
  void setText(const QString& text);
  QTextDocument* document() const;
  PromptTextEdit* textEdit() const { return edit_; }
  void focusPrompt();
  void unfocusPrompt();

  // Values the owner changes later; each one updates the field in place.
  void setGenerating(bool generating);
  bool isGenerating() const { return options_.isGenerating; }
  void setImages(const QStringList& images);
  void setPdfs(const QList<QByteArray>& pdfs);
  void setBorderRadius(const PromptCorners& corners);
  const PromptCorners& borderRadius() const { return options_.borderRadius; }
  const Options& options() const { return options_; }

  // The tool whose chip the field shows (its own state, not the owner's).
  ToolTypesEnum shownTool() const { return shownTool_.value(); }
  // Removes the chip without telling the owner: for an owner whose request has put its own tool
  // back to none (an image tool is used once), so the chip never shows a tool that is not in use.
  void clearShownTool();

  // The texts and icons of the tools menu and of the chip.
  static QString toolMenuLabel(ToolTypesEnum tool);
  static QString toolChipLabel(ToolTypesEnum tool);
  static QString toolIconAsset(ToolTypesEnum tool);
  static QString hintText() { return QStringLiteral("Ask anything..."); }

  // Parts the owner's tests look at.
  QAbstractButton* submitButton() const;
  QAbstractButton* uploadButton() const;
  QAbstractButton* toolsButton() const;
  // The microphone (dictation) and voice-mode buttons; nullptr when the owner gave no callback.
  QAbstractButton* micButton() const;
  QAbstractButton* voiceModeButton() const;
  // Starts dictation, or stops it while it listens.
  void toggleDictation();
  // The "+" or "Tools" menu while it is open (nullptr when none is).
  widgets::PopupMenuPanel* openMenu() const { return openMenu_; }
  // The entries of the two menus, in their order.
  static QList<AppPopupMenuEntry> _fileUploadPopupMenu();
  static QList<AppPopupMenuEntry> _toolsPopupMenu();
  // The asset the send/stop button shows now.
  QString submitIconAsset() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  // The text after each edit by the user, trimmed.
  void textChanged(const QString& trimmed);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool _handleKeyEvent(QKeyEvent* event);
  void _onSubmitTapped();
  void _onSelectTool(ToolTypesEnum tool);
  void _popupMenu(const QList<AppPopupMenuEntry>& entries, QWidget* anchor,
                  std::function<void(const QVariant&)> onSelected);
  void _selectedToolChipView();
  void _applyTheme();
  void _applyResponsive();
  void _syncHeight(bool animate);
  void _placeContent();
  void _followWindow();
  void _textEdited();
  // Follows the recogniser's listening state on the mic button (once it is made).
  void _watchSpeech(SpeechToTextService* stt);
  void _updateSpeechButtons();
  QCoro::Task<> _startDictation(QPointer<SpeechToTextService> stt);

  Options options_;
  reactive::Rx<ToolTypesEnum> shownTool_{ToolTypesEnum::none};
  bool settingText_ = false;
  QString lastText_;

  QWidget* content_;
  QVBoxLayout* column_;
  prompt_field_detail::AttachmentPreview* preview_;
  PromptTextEdit* edit_;
  prompt_field_detail::PromptIconButton* uploadButton_;
  prompt_field_detail::ToolsMenuButton* toolsButton_;
  prompt_field_detail::SelectedToolChip* chip_;
  prompt_field_detail::PromptIconButton* submitButton_;
  prompt_field_detail::PromptIconButton* micButton_ = nullptr;
  prompt_field_detail::PromptIconButton* voiceButton_ = nullptr;
  QPointer<widgets::PopupMenuPanel> openMenu_;

  QVariantAnimation heightAnimation_;
  int targetHeight_ = -1;
  QPointer<QWidget> watchedWindow_;
  QPointer<SpeechToTextService> watchedSpeech_;
};
