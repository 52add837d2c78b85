#include "app/modules/chat/views/chat_view.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "app/data/config/env_config.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_app_bar.h"
#include "app/modules/chat/views/chat_drawer.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_scroller.h"
#include "app/modules/chat/views/chat_thread_actions.h"
#include "app/modules/chat/views/turn_list.h"
#include "app/modules/chat/widgets/quick_tools/quick_tools_widget.h"
#include "app/modules/voice_mode/views/voice_mode_intro_screen.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/app_svg_widget.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/limit_reach_dialog.h"
#include "app/ui/dialogs/login_dialog.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "app/utils/link_policy.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
constexpr int kMaxWidth = 1000;

QString svg(const QString& name) { return assetPath(QStringLiteral("assets/svg/") + name); }

bool signedIn() {
  try {
    return UserProvider::isLoggedIn();
  } catch (...) {
    return false;
  }
}

// A centred column of at most kMaxWidth.
QWidget* centred(QWidget* child, QWidget* parent) {
  auto* holder = new QWidget(parent);
  auto* l = new QHBoxLayout(holder);
  l->setContentsMargins(0, 0, 0, 0);
  child->setMaximumWidth(kMaxWidth);
  l->addStretch(1);
  l->addWidget(child, 1000);
  l->addStretch(1);
  return holder;
}
}  // namespace

ChatView::ChatView(QString tag, QWidget* parent) : QWidget(parent), _tag(std::move(tag)) {
  setObjectName(QStringLiteral("chatView"));
  _controller = reactive::Deps::find<ChatController>(_tag);
  _scaffold();
  followBottomOverlap(this, [this](int) { _placeOverlays(); });

  connect(_controller->messages.notifier(), &reactive::RxNotifier::changed, this, [this] {
    _syncTurns();
    _updateRegions();
  });
  connect(
      _controller, &ChatController::turnChanged, this,
      [this](const MessageModelPtr& turn, ChatController::TurnChanges changes) { _onTurnChanged(turn, int(changes)); });
  connect(_controller->isGenerating.notifier(), &reactive::RxNotifier::changed, this, [this] {
    if (_prompt) _prompt->setGenerating(_controller->isGenerating());
    // The answer is there: the next question is typed straight away.
    if (!_controller->isGenerating()) _keepPromptFocus();
    _updateAppBar();
  });
  connect(_controller->isTemporaryChat.notifier(), &reactive::RxNotifier::changed, this, [this] { _updateRegions(); });
  // Signed out under an open chat (an expired session lands here before the sign-out ends): the
  // guest's bar and Login button come back.
  // The controller may go before this view does (its route's registrations removed while the
  // page waits for deletion): then there is nothing to show.
  connect(UserProvider::loggedInRx().notifier(), &reactive::RxNotifier::changed, this,
          [this, controller = QPointer<ChatController>(_controller)] {
            if (!controller) return;
            _drawer->updateAccountCard();
            _updateRegions();
          });
  connect(_controller->isAtBottom.notifier(), &reactive::RxNotifier::changed, this, [this] { _updateFloating(); });
  connect(_controller->promptController.notifier(), &reactive::RxNotifier::changed, this, [this] {
    if (_prompt && _prompt->text() != _controller->promptController())
      _prompt->setText(_controller->promptController());
  });
  auto updateAttachments = [this] {
    if (!_prompt) return;
    _prompt->setImages(_controller->selectedImagePaths());
    _prompt->setPdfs(_controller->selectedPdfBytes());
  };
  connect(_controller->selectedImagePaths.notifier(), &reactive::RxNotifier::changed, this, updateAttachments);
  connect(_controller->selectedPdfBytes.notifier(), &reactive::RxNotifier::changed, this, updateAttachments);
  // The field's chip goes with the controller's tool when a request or a new chat resets it.
  connect(_controller->selectedTool.notifier(), &reactive::RxNotifier::changed, this, [this] {
    if (_prompt && _controller->selectedTool() == ToolTypesEnum::none) _prompt->clearShownTool();
  });
  connect(_controller, &ChatController::promptFocusRequested, this, [this] {
    if (_prompt) _prompt->focusPrompt();
  });
  // The controller lets go of the field when a question goes out and when an answer or a thread
  // ends; the keyboard stays in the field all the same (Enter in it stops a running answer, and
  // the next question follows without a click), unless the user has moved on elsewhere.
  connect(_controller, &ChatController::promptUnfocusRequested, this, [this] { _keepPromptFocus(); });
  connect(_controller, &ChatController::scrollToPromptRequested, this, [this](const QString& key) {
    // Once the new turn is laid out.
    QTimer::singleShot(0, this, [this, key] { scrollToPrompt(key); });
  });
  connect(_controller, &ChatController::limitReached, this, [this] {
    auto dialog = std::make_shared<QPointer<widgets::ModalOverlay>>();
    *dialog = showLimitReachDialog(_signInAction(dialog), this);
  });
  followTheme(this, [this] { _applyTheme(); });

  _syncTurns();
  _updateLayout();
  _updateRegions();
  _applyTheme();
}

// The children go after this part of the page is gone: none of their signals may reach it then.
ChatView::~ChatView() {
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

bool ChatView::isOpenedFromSpace() const {
  return _controller->chatArgs && _controller->chatArgs->spaceId && !_controller->chatArgs->spaceId->isEmpty();
}

// ---- app bar -----------------------------------------------------------------------------

void ChatView::_scaffold() {
  _root = new QVBoxLayout(this);
  _root->setContentsMargins(0, 0, 0, 0);
  _root->setSpacing(0);
  _buildAppBar();
  _buildBody();
  _buildBottom();
  _floatingActionButton();
  _buildDrawer();
}

void ChatView::_buildAppBar() {
  _appBar = new ChatAppBar(_controller, this);
  connect(_appBar, &ChatAppBar::drawerToggled, this, [this] {
    _drawer->setVisible(!_drawer->isVisible());
    _placeOverlays();
  });
  connect(_appBar, &ChatAppBar::backRequested, this, [this] {
    if (auto* nav = qobject_cast<reactive::Navigator*>(parentWidget()); nav && nav->currentWidget() == this)
      nav->back();
  });
  connect(_appBar, &ChatAppBar::menuRequested, this, &ChatView::_onMenu);
  _root->addWidget(_appBar);
}

void ChatView::_updateAppBar() {
  const auto* nav = qobject_cast<reactive::Navigator*>(parentWidget());
  const bool phone = _layout == ViewEnum::phone;
  _appBar->refresh(!signedIn(), phone, isOpenedFromSpace(),
                   nav && nav->stack().size() > 1 && nav->currentWidget() == this);
  // The drawer belongs to the phone layout of a signed-in chat: a window widened past it (or a
  // sign-out) closes it, or it would stay over the page beside the navigation rail.
  if (_drawer && !(phone && signedIn() && !isOpenedFromSpace())) _drawer->hide();
}

void ChatView::_onMenu() {
  const QColor red = appTheme().destructive;
  QList<AppPopupMenuEntry> items{
      AppPopupMenuItem::build(QStringLiteral("Share"), QStringLiteral("share"), {.svgAsset = "assets/svg/share.svg"}),
      AppPopupMenuItem::build(QStringLiteral("Delete"), QStringLiteral("delete"),
                              {.optionColor = red, .svgAsset = "assets/svg/delete.svg"})};
  QPointer<ChatView> self(this);
  const QString tag = _tag;
  AppPopupMenu::showBelow(_appBar->moreButton(), items, [self, tag](const QVariant& v) {
    if (!self) return;
    if (v.toString() == QLatin1String("share")) {
      reactive::spawn(ChatThreadActions::shareThread(tag, self.data()), "shareThread");
    } else if (v.toString() == QLatin1String("delete")) {
      reactive::spawn(ChatThreadActions::deleteThread(tag, self.data()), "deleteThread");
    }
  });
}

// ---- drawer (phone, signed in) ------------------------------------------------------------

void ChatView::_buildDrawer() { _drawer = new ChatDrawer(_controller, this); }

// ---- body ---------------------------------------------------------------------------------

void ChatView::_buildBody() {
  _content = new QWidget(this);
  _content->setObjectName(QStringLiteral("chatContent"));
  _stack = new QStackedLayout(_content);
  _stack->setStackingMode(QStackedLayout::StackOne);

  _welcome = new QWidget(_content);
  _welcome->setObjectName(QStringLiteral("welcome"));
  auto* outer = new QVBoxLayout(_welcome);
  outer->addStretch(1);
  auto* column = new QWidget(_welcome);
  _welcomeColumn = new QVBoxLayout(column);
  _welcomeColumn->setContentsMargins(16, 0, 16, 0);
  _welcomeColumn->setSpacing(16);
  _heading = new QLabel(column);
  _heading->setObjectName(QStringLiteral("welcomeHeading"));
  _heading->setAlignment(Qt::AlignCenter);
  _heading->setWordWrap(true);
  _heading->setFont(TextStyle{AppTextStyles::kWorkSans, 26, 600, 1.2, std::nullopt}.font());
  _welcomeColumn->addWidget(_heading);
  // The prompt field goes between the heading and the quick tools.
  _welcomeColumn->addWidget(new QuickToolsWidget(_tag, column));
  outer->addWidget(centred(column, _welcome));
  outer->addStretch(1);
  _stack->addWidget(_welcome);

  _scroller = new ChatScroller(_controller, _tag, _layout, _content);
  _stack->addWidget(_scroller);
  _root->addWidget(_content, 1);
  _content->installEventFilter(this);
}

void ChatView::_buildBottom() {
  _bottom = new QWidget(_content);
  _bottom->setObjectName(QStringLiteral("chatBottomBar"));
  _bottom->setAttribute(Qt::WA_StyledBackground);
  _bottomLayout = new QVBoxLayout(_bottom);
  _bottomLayout->setContentsMargins(0, 0, 0, 0);
  // The bar is placed by hand: when the field in it grows or shrinks, place it again.
  _bottom->installEventFilter(this);
  _scroller->setBottomBar(_bottom);
  _legal = new QLabel(_bottom);
  _legal->setObjectName(QStringLiteral("legalLine"));
  _legal->setAlignment(Qt::AlignCenter);
  _legal->setWordWrap(true);
  _legal->setTextFormat(Qt::RichText);
  _legal->setOpenExternalLinks(false);
  _legal->setFont(AppTextStyles::style14400Sans().font());
  connect(_legal, &QLabel::linkActivated, this,
          [this](const QString& link) { reactive::spawn(_openLegalLink(QUrl(link)), "openLegalLink"); });
  _bottomLayout->addWidget(_legal);
}

void ChatView::_promptField(bool docked) {
  if (_prompt && _promptDocked == docked) return;
  const bool round = !docked || _layout == ViewEnum::desktop;
  const PromptCorners corners = round ? PromptCorners::all(20) : PromptCorners::top(20);
  const bool hadFocus = _prompt && _prompt->isAncestorOf(QApplication::focusWidget());
  if (!_prompt) {
    PromptField::Options o;
    o.textFieldKey = QStringLiteral("prompt_%1").arg(QDateTime::currentMSecsSinceEpoch() * 1000);
    o.onChanged = [this](const QString& trimmed) {
      _controller->promptText.set(trimmed);
      if (_prompt) _controller->promptController.set(_prompt->text());
    };
    o.borderRadius = corners;
    o.images = _controller->selectedImagePaths();
    o.pdfs = _controller->selectedPdfBytes();
    o.isGenerating = _controller->isGenerating();
    o.onSubmit = [this] {
      if (_prompt) _controller->promptController.set(_prompt->text());
      reactive::spawn(_controller->handleSubmit(), "handleSubmit");
    };
    o.onUploadSelected = [this](const QString& kind) { _onUploadSelected(kind); };
    o.onToolSelected = [this](ToolTypesEnum tool) { _onToolSelected(tool); };
    o.onSpeechResult = [this](const QString& words) {
      _controller->promptText.set(words);
      _controller->promptController.set(words);
    };
    o.onVoiceMode = [this] { _openVoiceMode(); };
    // Tapping the picked image picks another one in its place.
    o.onImageTap = [this] {
      if (!_controller->isGenerating()) reactive::spawn(_pickAttachment(QStringLiteral("image")), "pickAttachment");
    };
    o.onRemoveImage = [this] { _controller->removeImage(); };
    o.onRemovePdf = [this] { _controller->removePdf(); };
    _prompt = new PromptField(o, this);
    _prompt->setObjectName(QStringLiteral("promptField"));
    // The page keys scroll the thread while the keyboard is in the field.
    _prompt->textEdit()->installEventFilter(this);
  } else {
    // Moved between the welcome and the bottom bar: the same field, started afresh (no tool chip).
    _prompt->clearShownTool();
    _prompt->setBorderRadius(corners);
  }
  _prompt->setText(_controller->promptController());
  _promptDocked = docked;
  // The field leaves its old place before that place goes.
  QWidget* oldHolder = _promptHolder;
  _promptHolder = nullptr;
  if (docked) {
    _promptHolder = centred(_prompt, _bottom);
    _bottomLayout->insertWidget(0, _promptHolder);
    _promptHolder->show();
  } else {
    _prompt->setMaximumWidth(QWIDGETSIZE_MAX);
    _welcomeColumn->insertWidget(1, _prompt);
  }
  if (oldHolder) oldHolder->deleteLater();
  _prompt->show();
  _placeOverlays();
  if (hadFocus) _prompt->focusPrompt();
}

QCoro::Task<> ChatView::_openLegalLink(QUrl link) {
  // The terms are opened once the reading has stopped; the privacy page at once.
  if (link.path() == QLatin1String("/terms")) {
    const QPointer<ChatController> controller(_controller);
    co_await _controller->stopSpeaking();
    if (!controller) co_return;
  } else {
    reactive::spawn(_controller->stopSpeaking(), "stopSpeaking");
  }
  openLink(link);
}

void ChatView::_keepPromptFocus() {
  if (!_prompt || !isVisible()) return;
  // Only when the keyboard is nowhere else the user chose: not in a dialog, another page or
  // another field.
  QWidget* focus = QApplication::focusWidget();
  if (focus && !isAncestorOf(focus)) return;
  if (focus && focus != _prompt->textEdit() && focus->testAttribute(Qt::WA_InputMethodEnabled)) return;
  _prompt->focusPrompt();
}

void ChatView::_onUploadSelected(const QString& kind) {
  if (!signedIn()) {
    _askToLogIn();
    return;
  }
  reactive::spawn(_pickAttachment(kind), "pickAttachment");
}

QCoro::Task<> ChatView::_pickAttachment(QString kind) {
  QPointer<ChatView> self(this);
  if (kind == QLatin1String("image"))
    co_await _controller->showImagePicker();
  else
    co_await _controller->showFilePicker();
  // The open-file dialog took the keyboard: the question about the file is typed next.
  if (self) self->_keepPromptFocus();
}

void ChatView::_onToolSelected(ToolTypesEnum tool) {
  if (!signedIn()) {
    _askToLogIn();
    return;
  }
  _controller->selectedTool.set(tool);
  if (_prompt) _prompt->focusPrompt();
}

void ChatView::_openVoiceMode() {
  if (signedIn()) {
    VoiceModeIntroScreen::open();
    return;
  }
  _askToLogIn(true);
}

std::function<void()> ChatView::_signInAction(std::shared_ptr<QPointer<widgets::ModalOverlay>> dialog) {
  return [self = QPointer<ChatView>(this), dialog] {
    if (self) reactive::spawn(self->_controller->stopSpeaking(), "stopSpeaking");
    if (*dialog) (*dialog)->dismiss();
    AppNavigation::openLogin();
  };
}

void ChatView::_askToLogIn(bool voiceMode) {
  reactive::spawn(_controller->stopSpeaking(), "stopSpeaking");
  auto dialog = std::make_shared<QPointer<widgets::ModalOverlay>>();
  *dialog = showLogInDialog(_signInAction(dialog), this, voiceMode, _layout);
}

void ChatView::_floatingActionButton() {
  _floating = new QWidget(_content);
  _floating->setObjectName(QStringLiteral("floatingControls"));
  auto* row = new QHBoxLayout(_floating);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  _toEnd = new widgets::SvgIconButton(svg("arrow_down.svg"), _floating);
  _toEnd->setToolTip(QStringLiteral("Scroll to the end"));
  _toEnd->setAccessibleName(_toEnd->toolTip());
  _toEnd->setIconPixelSize(QSize(20, 20));
  _toEnd->setFixedButtonSize(QSize(40, 40));
  connect(_toEnd, &QAbstractButton::clicked, this, [this] { scrollToEnd(true); });
  row->addWidget(_toEnd);
  _promptsButton = new QPushButton(QStringLiteral("Prompts"), _floating);  // its icon follows the theme
  _promptsButton->setObjectName(QStringLiteral("promptsButton"));
  _promptsButton->setFixedHeight(36);  // a pill: the corner radius is half the height
  _promptsButton->setCursor(Qt::PointingHandCursor);
  connect(_promptsButton, &QPushButton::clicked, this, &ChatView::_openPromptsMenu);
  row->addWidget(_promptsButton);
}

void ChatView::_openPromptsMenu() {
  const auto& turns = _controller->messages();
  AppPopupMenuPlacement place;
  place.maxWidth = 300;
  place.maxHeight = 300;
  QList<AppPopupMenuEntry> items;
  QFont bold = AppTextStyles::style14600Sans().font();
  const QFontMetrics fm(bold);
  // The room a row has for its text: the card less its padding, and its scroll bar when the rows
  // are more than it holds.
  const widgets::PopupMenuPanel::Look look = AppPopupMenu::look(place);
  int questions = 0;
  for (const auto& t : turns) questions += t->isNotice ? 0 : 1;
  const bool scrolls = questions * 40 + 2 * look.verticalPadding > place.maxHeight;
  const int room = place.maxWidth - 2 * look.horizontalPadding -
                   (scrolls ? _scroller->verticalScrollBar()->sizeHint().width() : 0) - 4;
  int number = 0;
  for (int i = 0; i < turns.size(); ++i) {
    if (turns.at(i)->isNotice) continue;  // no question of its own
    // The number that tells the entries apart always shows; the question is cut to what is left.
    const QString lead = QString::number(++number) + QStringLiteral(". ");
    const QString prompt = turns.at(i)->prompt.simplified();
    const QString text = lead + fm.elidedText(prompt, Qt::ElideRight, qMax(0, room - fm.horizontalAdvance(lead)));
    AppPopupMenuEntry e = AppPopupMenuItem::build(text, i);
    e.font = bold;
    e.toolTip = turns.at(i)->prompt;
    e.height = 40;
    e.textColor = std::nullopt;
    items.append(e);
  }
  QPointer<ChatView> self(this);
  // Above its button, which sits over the prompt field at the window's bottom.
  AppPopupMenu::showAbove(
      _promptsButton, items,
      [self](const QVariant& v) {
        if (!self) return;
        const auto& all = self->_controller->messages();
        const int i = v.toInt();
        if (i < 0 || i >= all.size()) return;
        const MessageModelPtr turn = all.at(i);
        self->scrollToPrompt(turn->headerKey);
        // The second step only when the list is still the scroller's: a move of the user's in
        // between is where the user wants to be.
        const int moves = self->_scroller->userMoves();
        QTimer::singleShot(610, self, [self, turn, moves] {
          if (self && self->_scroller->userMoves() == moves) self->scrollToContent(turn->contentKey);
        });
      },
      {}, place);
}

// ---- turns --------------------------------------------------------------------------------

QWidget* ChatView::appBar() const { return _appBar; }
QWidget* ChatView::drawer() const { return _drawer; }
QPushButton* ChatView::accountCard() const { return _drawer->accountCard(); }
AppButton* ChatView::loginButton() const { return _appBar->loginButton(); }
widgets::SvgIconButton* ChatView::temporaryChatToggle() const { return _appBar->temporaryChatToggle(); }
widgets::SvgIconButton* ChatView::moreButton() const { return _appBar->moreButton(); }
widgets::SvgIconButton* ChatView::backButton() const { return _appBar->backButton(); }
QScrollArea* ChatView::scrollArea() const { return _scroller; }
TurnList* ChatView::turnList() const { return _scroller->turnList(); }
QWidget* ChatView::pinnedHeader() const { return _scroller->pinnedHeader(); }
QLabel* ChatView::pinnedPrompt() const { return _scroller->pinnedPrompt(); }
ChatTabBar* ChatView::pinnedTabBar() const { return _scroller->pinnedTabBar(); }
ChatPromptSection* ChatView::pinnedSection() const { return _scroller->pinnedSection(); }

QList<ChatPromptSection*> ChatView::sections() const { return _scroller->turnList()->sections(); }

QWidget* ChatView::scrollToEndButton() const { return _toEnd; }

void ChatView::scrollToPrompt(const QString& headerKey) { _scroller->scrollToPrompt(headerKey); }
void ChatView::scrollToContent(const QString& contentKey) { _scroller->scrollToContent(contentKey); }
void ChatView::scrollToEnd(bool animated) { _scroller->scrollToEnd(animated); }

void ChatView::_syncTurns() { _scroller->setTurns(_controller->messages()); }

void ChatView::_onTurnChanged(const MessageModelPtr& turn, int changes) {
  if (auto* s = _scroller->turnList()->sectionFor(turn)) s->refresh(ChatController::TurnChanges(changes));
}

// ---- regions ------------------------------------------------------------------------------

void ChatView::_updateLayout() {
  const ViewEnum next = appWindowWidth() >= 600 ? ViewEnum::desktop : ViewEnum::phone;
  const bool changed = next != _layout;
  _layout = next;
  if (changed) {
    _scroller->setViewLayout(_layout);
    if (_prompt && _promptDocked)
      _prompt->setBorderRadius(_layout == ViewEnum::desktop ? PromptCorners::all(20) : PromptCorners::top(20));
  }
  _updateAppBar();
}

void ChatView::_updateRegions() {
  const bool empty = _controller->messages().isEmpty();
  const bool guest = !signedIn();
  _heading->setText(_controller->isTemporaryChat() ? QStringLiteral("Temporary Chat")
                                                   : QStringLiteral("What can I help you with?"));
  _stack->setCurrentWidget(empty ? static_cast<QWidget*>(_welcome) : _scroller);
  _promptField(!empty);
  const QString domain = EnvConfig::extension().toLower();
  // In a block of the line's style, so that its two or three lines stand the style's line height apart.
  _legal->setText(QStringLiteral("<div style=\"%3\">By messaging %1, you agree to our <a href=\"https://%1/privacy\" "
                                 "style=\"color:%2; text-decoration:none\">Privacy Policy</a>"
                                 " and have read our <a href=\"https://%1/terms\" style=\"color:%2; "
                                 "text-decoration:none\">Terms of Service</a>.</div>")
                      .arg(domain.toHtmlEscaped(), appTheme().accent.name(), AppTextStyles::style14400Sans().css()));
  _legal->setVisible(guest && empty);
  _bottom->setVisible(!empty || guest);
  _updateAppBar();
  _updateFloating();
  _placeOverlays();
}

void ChatView::_updateFloating() {
  const bool show = !_controller->messages().isEmpty();
  _floating->setVisible(show);
  _toEnd->setVisible(!_controller->isAtBottom());
  _placeOverlays();
}

void ChatView::_placeOverlays() {
  const QScopedValueRollback<bool> guard(_placingOverlays, true);
  const QRect area = _content->rect();
  // The bottom bar floats over the list's bottom; the list extends under it.
  // Under the phone shell's docked coin button it also keeps the room the button takes.
  const int bottomOffset = (_promptDocked && _layout == ViewEnum::desktop ? 20 : 0) + bottomOverlap(this);
  const int w = area.width();
  _bottom->setFixedWidth(w);
  _bottom->adjustSize();
  // The bar reaches the bottom edge on the page's colour: no answer text shows under the field.
  if (_bottomLayout->contentsMargins().bottom() != bottomOffset)
    _bottomLayout->setContentsMargins(0, 0, 0, bottomOffset);
  const int h = _bottom->sizeHint().height();
  _bottom->setGeometry(0, area.height() - h, w, h);
  _bottom->raise();
  _floating->adjustSize();
  const QSize fs = _floating->sizeHint();
  _floating->setGeometry(area.width() - fs.width() - 16, _bottom->y() - fs.height() - 8, fs.width(), fs.height());
  _floating->raise();
  // Scrolled to the end, the last turn comes clear of the field and the floating controls.
  _scroller->setTail(qMax(ChatScroller::kListTail, area.height() - _floating->y() + 16));
  if (_drawer->isVisible()) {
    _drawer->setGeometry(0, _appBar->isVisible() ? _appBar->height() : 0, qMin(300, width() - 40),
                         height() - (_appBar->isVisible() ? _appBar->height() : 0));
    _drawer->raise();
  }
  _scroller->updatePinnedHeader();
}

void ChatView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _updateLayout();
  _placeOverlays();
}

void ChatView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  _updateLayout();
  _updateRegions();
  if (_prompt)
    QTimer::singleShot(0, _prompt, [p = QPointer<PromptField>(_prompt)] {
      if (p) p->focusPrompt();
    });
}

bool ChatView::_threadKey(const QKeyEvent* key) {
  if (_stack->currentWidget() != _scroller) return false;  // no thread to move
  const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  const bool page = key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown;
  const bool edge = key->key() == Qt::Key_Home || key->key() == Qt::Key_End;
  if (page && mods == Qt::NoModifier) {
    _scroller->scrollPage(key->key() == Qt::Key_PageDown);
    return true;
  }
  // With text in the field these keys move its cursor.
  if (edge && mods == Qt::ControlModifier && _prompt && _prompt->text().isEmpty()) {
    _scroller->scrollToEdge(key->key() == Qt::Key_Home);
    return true;
  }
  return false;
}

bool ChatView::eventFilter(QObject* watched, QEvent* event) {
  if (_prompt && watched == _prompt->textEdit() && event->type() == QEvent::KeyPress &&
      _threadKey(static_cast<QKeyEvent*>(event)))
    return true;
  if (watched == _content && event->type() == QEvent::Resize) _placeOverlays();
  if (watched == _bottom && event->type() == QEvent::LayoutRequest && !_placingOverlays) _placeOverlays();
  return QWidget::eventFilter(watched, event);
}

void ChatView::_applyTheme() {
  const AppTheme& theme = appTheme();
  const QString page = AppTheme::css(theme.pageBackground);
  const QString text = AppTheme::css(theme.textColor);
  const QString muted = AppTheme::css(theme.chatMuted);
  setStyleSheet(
      QStringLiteral(
          "#chatView, #chatContent, #turnList, #turnListContent { background: %1; }"
          "#chatAppBar { background: %1; }"
          "#welcomeHeading { color: %2; }"
          "#legalLine { color: %2; background: transparent; }"
          "#pinnedHeader, #chatBottomBar { background: %1; } #pinnedPrompt { color: %2; }"
          "#chatDrawer { background: %1; border-right: 1px solid %3; }"
          "#accountCard { text-align: left; border: none; background: transparent; }"
          "#accountLabel { color: %2; } #accountInitial { color: %2; background: %3; border-radius: 14px; }"
          "#promptsButton { background: %3; color: %2; border-radius: 18px; padding: 8px 14px; border: none; }"
          "#turnList QScrollBar:vertical { width: 8px; background: transparent; margin: 0px; }"
          "#turnList QScrollBar::handle:vertical { background: %4; border-radius: 4px; "
          "min-height: 30px; }"
          "#turnList QScrollBar::add-line:vertical, #turnList QScrollBar::sub-line:vertical { height: 0px; }"
          "#turnList QScrollBar::add-page:vertical, #turnList QScrollBar::sub-page:vertical { background: none; }")
          .arg(page, text, muted, AppTheme::css(theme.scrollThumb)));
  const QColor icon = theme.textColor;
  _appBar->applyTheme(theme);
  const QSize listIcon(16, 16);
  _promptsButton->setIconSize(listIcon);
  _promptsButton->setIcon(
      QIcon(AppSvgWidget::pixmap(QStringLiteral("assets/svg/list.svg"), listIcon, icon, devicePixelRatioF())));
  _toEnd->setIconColor(theme.toEndIcon);
  _toEnd->setBackground(theme.toEndBackground);
}
