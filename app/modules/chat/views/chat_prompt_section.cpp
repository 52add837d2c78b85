#include "app/modules/chat/views/chat_prompt_section.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "app/ui/components/theme_follow.h"
#include "app/data/config/env_config.h"
#include "app/data/config/theme_service.h"
#include "app/modules/chat/views/chat_thread_actions.h"
#include "app/modules/chat/widgets/answer/answer_html.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat/widgets/answer/typing_shimmer.h"
#include "app/modules/chat/widgets/cards/expandable_card_widget.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "app/modules/chat/widgets/map/map_element.h"
#include "app/modules/chat/widgets/shopping/shopping_collage_widget.h"
#include "app/modules/chat/widgets/sources/source_link_block_widget.h"
#include "app/modules/chat/widgets/sources/source_link_view.h"
#include "app/modules/chat/widgets/tabs/chat_tab_bar.h"
#include "app/modules/chat/widgets/tabs/follow_up_expandable_list.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "app/ui/components/common_see_more_text.h"
#include "app/utils/app_texts_styles.h"
#include "app/ui/components/image_preview/image_preview.h"
#include "app/utils/common_toast.h"
#include "app/utils/string_ext.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/svg_icon_button.h"

namespace {
constexpr int kMaxWidth = 1000;

QString icon(const QString& name) { return assetPath(QStringLiteral("assets/svg/") + name); }

// A question without breaks that is narrower than the line (with a pixel to spare) takes one line:
// it needs no text layout to say so (every turn built as it scrolls into view asks).
bool fitsOnOneLine(const QString& text, const QFont& font, int width) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) return false;
  return QFontMetricsF(font).horizontalAdvance(text) <= width - 1;
}

// The question: its height at a width is worked out once. The label measures rich text by laying
// it out at the width asked about and back, which repaints it; the turn's layout asks each time it
// grows (every frame of a streaming answer).
class PromptLabel : public QLabel {
 public:
  using QLabel::QLabel;
  int heightForWidth(int width) const override {
    if (text() != text_ || font() != font_) {
      heights_.clear();
      text_ = text();
      font_ = font();
    }
    auto found = heights_.constFind(width);
    if (found != heights_.constEnd()) return *found;
    // The layout asks about a few widths; a new window width brings new ones.
    if (heights_.size() > 8) heights_.clear();
    return heights_[width] = QLabel::heightForWidth(width);
  }

 private:
  mutable QHash<int, int> heights_;
  mutable QString text_;
  mutable QFont font_;
};
}  // namespace

ChatPromptSection::ChatPromptSection(MessageModelPtr turn, int position, ViewEnum layout, QString tag, QWidget* parent)
    : QWidget(parent), _turn(std::move(turn)), _position(position), _layout(layout), _tag(std::move(tag)) {
  setObjectName(QStringLiteral("chatPromptSection"));
  // The turn fills its own background, the one layer under its text (the list does not draw under
  // it), and a turn that grows (its answer streaming) repaints the strip it adds, not all of it.
  // Its parts are placed from the top: what grows below them leaves them as they are.
  setAttribute(Qt::WA_StaticContents);
  setAutoFillBackground(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  _buildHeader();
  _buildBody();
  // Both centred, at most kMaxWidth wide, filling the width below that.
  for (QWidget* w : {_header, _body}) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(w, 1000);
    row->addStretch(1);
    outer->addLayout(row);
  }
  followTheme(this, [this] { _applyTheme(); });
  connect(_turn->selectedTab.notifier(), &reactive::RxNotifier::changed, this, [this] {
    _updateTab();
    _updateActions();
  });
  _applyTheme();
  refresh(ChatController::TurnChanges(0xFFFF));
}

ChatController* ChatPromptSection::controller() const { return reactive::Deps::tryFind<ChatController>(_tag); }

void ChatPromptSection::_buildHeader() {
  _header = new QWidget(this);
  _header->setObjectName(QStringLiteral("promptHeader"));
  _header->setAttribute(Qt::WA_StaticContents);
  _header->setAutoFillBackground(true);
  _header->setMaximumWidth(kMaxWidth);
  _header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* l = new QVBoxLayout(_header);
  _headerLayout = l;
  l->setContentsMargins(24, 12, 24, 8);
  _prompt = new PromptLabel(_header);
  _prompt->setObjectName(QStringLiteral("promptText"));
  _prompt->setWordWrap(true);
  _prompt->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
  _prompt->setFont(TextStyle{AppTextStyles::kWorkSans, 18, 500, 1.5, std::nullopt}.font());
  _prompt->setTextFormat(Qt::RichText);
  connect(_prompt, &QLabel::linkActivated, this,
          [this](const QString& link) { setPromptExpanded(link == QLatin1String("#more")); });
  l->addWidget(_prompt);
  _header->installEventFilter(this);
}

void ChatPromptSection::_buildBody() {
  _body = new QWidget(this);
  _body->setObjectName(QStringLiteral("answerBody"));
  _body->setAttribute(Qt::WA_StaticContents);
  _body->setMaximumWidth(kMaxWidth);
  _body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  _bodyLayout = new QVBoxLayout(_body);
  _bodyLayout->setContentsMargins(0, 0, 0, 0);
  _bodyLayout->setSpacing(0);

  _answer = new AnswerHtmlView(_body);
  _answer->setViewForm(_layout);
  // A tap on a picture of the answer opens it whole in the preview.
  connect(_answer, &AnswerHtmlView::imageTapped, this,
          [this](const QString& src, const QByteArray& bytes) { ImagePreview::open(this, src, bytes); });
  _bodyLayout->addWidget(_answer);
  _cutOff =
      new QLabel(QStringLiteral("The answer was cut off: the connection was lost before it was complete."), _body);
  _cutOff->setObjectName(QStringLiteral("cutOffNote"));
  _cutOff->setWordWrap(true);
  _cutOff->setContentsMargins(28, 4, 28, 0);
  _cutOff->setFont(AppTextStyles::style14400Sans().font());
  _cutOff->hide();
  _bodyLayout->addWidget(_cutOff);
  // The Images tab's view is built when the tab is first shown (_updateTab), here.
  _tabsEnd = new QWidget(_body);
  _tabsEnd->setFixedHeight(0);
  _bodyLayout->addWidget(_tabsEnd);

  _actions = new QWidget(_body);
  _actions->setObjectName(QStringLiteral("actionRow"));
  auto* row = new QHBoxLayout(_actions);
  row->setContentsMargins(25, 10, 0, 10);
  row->setSpacing(0);
  _buttons.insert("copy", _iconButton(icon("copy.svg"), QStringLiteral("Copy to clipboard"), 16));
  _buttons.insert("like", _iconButton(icon("like.svg"), QStringLiteral("Like")));
  _buttons.insert("dislike", _iconButton(icon("dislike.svg"), QStringLiteral("Dislike")));
  _buttons.insert("share", _iconButton(icon("share.svg"), QStringLiteral("Share")));
  _buttons.insert("read", _iconButton(icon("speaker.svg"), QStringLiteral("Read aloud"), 17));
  _buttons.insert("download", _iconButton(icon("download.svg"), QStringLiteral("Download")));
  _buttons.insert("more", _iconButton(icon("moreHorizontal.svg"), QStringLiteral("More options"), 19));
  for (const char* name : {"copy", "like", "dislike", "share", "read", "download", "more"})
    row->addWidget(_buttons[name]);
  row->addStretch(1);
  _bodyLayout->addWidget(_actions);

  _actionsGap = new QWidget(_body);
  _actionsGap->setFixedHeight(23);
  _bodyLayout->addWidget(_actionsGap);
  // The follow-ups go here (see _updateFollowUps), between the gap and the shimmer.

  _shimmer = new TypingShimmer(_body);
  _shimmer->setContentsMargins(30, 0, 30, 0);
  _bodyLayout->addWidget(_shimmer);
  _bodyLayout->addStretch(1);

  connect(_buttons["copy"], &QAbstractButton::clicked, this, &ChatPromptSection::copyAnswer);
  connect(_buttons["like"], &QAbstractButton::clicked, this, [this] { reactive::spawn(like(), "like"); });
  connect(_buttons["dislike"], &QAbstractButton::clicked, this, [this] { reactive::spawn(dislike(), "dislike"); });
  connect(_buttons["more"], &QAbstractButton::clicked, this, &ChatPromptSection::openMoreOptions);
  connect(_buttons["share"], &QAbstractButton::clicked, this,
          [this] { reactive::spawn(ChatThreadActions::shareTurn(_tag, _position, this), "shareTurn"); });
  connect(_buttons["download"], &QAbstractButton::clicked, this, [this] {
    _showMenu(
        _buttons["download"],
        {{QStringLiteral("PDF"), QStringLiteral("pdf")},
         {QStringLiteral("Word"), QStringLiteral("doc")},
         {QStringLiteral("Text"), QStringLiteral("text")}},
        [this](const QString& v) { reactive::spawn(ChatThreadActions::downloadTurn(_tag, _turn, v), "downloadTurn"); });
  });
  connect(_buttons["read"], &QAbstractButton::clicked, this, [this] { reactive::spawn(readAloud(), "readAloud"); });
  if (ChatController* c = controller()) {
    c->isSpeaking.listen(this, [this](const bool&) { _updateReadAloud(); });
    c->speakingIndex.listen(this, [this](const int&) { _updateReadAloud(); });
  }
  _updateReadAloud();
}

bool ChatPromptSection::isBeingRead() const {
  ChatController* c = controller();
  return c && c->isSpeaking() && _turn->speaking;
}

void ChatPromptSection::_updateReadAloud() {
  const bool reading = isBeingRead();
  auto* b = _buttons.value("read");
  if (!b) return;
  b->setIconPath(icon(reading ? "speaker_off.svg" : "speaker.svg"));
  b->setToolTip(reading ? QStringLiteral("Stop reading") : QStringLiteral("Read aloud"));
  b->setAccessibleName(b->toolTip());
}

QCoro::Task<> ChatPromptSection::readAloud() {
  ChatController* c = controller();
  if (!c) co_return;
  if (c->isSpeaking() && c->speakingIndex() != _turn->turnIndex) {
    MyToast::myShowToast(QStringLiteral("Already reading another prompt"));
    co_return;
  }
  if (_turn->speaking) {
    _turn->speaking = false;
    c->isSpeaking.set(false);
    co_await c->stopSpeaking();
    co_return;
  }
  _turn->speaking = true;
  c->isSpeaking.set(true);
  c->speakingIndex.set(_turn->turnIndex);
  _updateReadAloud();
  co_await c->speak(AnswerHtml::htmlToText(_turn->answer), _turn);
}

widgets::SvgIconButton* ChatPromptSection::_iconButton(const QString& path, const QString& tooltip, int iconSize) {
  auto* b = new widgets::SvgIconButton(path, this);
  b->setToolTip(tooltip);
  b->setAccessibleName(tooltip);
  b->setIconPixelSize(QSize(iconSize, iconSize));
  b->setFixedButtonSize(QSize(40, 40));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

widgets::SvgIconButton* ChatPromptSection::actionButton(const QString& name) const { return _buttons.value(name); }

bool ChatPromptSection::hasVisibleText() const {
  _facts.update(_turn->answer);
  return _facts.hasVisibleText();
}

bool ChatPromptSection::hasImage() const {
  _facts.update(_turn->answer);
  return _facts.hasImage();
}

void ChatPromptSection::setLayout(ViewEnum layout) {
  if (_layout == layout) return;
  _layout = layout;
  _answer->setViewForm(layout);
  _updateTabBar();
  delete _sourcesView;
  _sourcesView = nullptr;
  delete _imagesView;
  _imagesView = nullptr;
  _updateTab();
}

void ChatPromptSection::refresh(ChatController::TurnChanges changes) {
  if (changes & (ChatController::sourcesChanged | ChatController::imagesChanged)) _updateTabBar();
  if (changes & ChatController::sourcesChanged) _updateSources();
  if (changes & ChatController::imagesChanged) {
    // Built again from the new list when the tab is next shown.
    delete _imagesView;
    _imagesView = nullptr;
  }
  if (changes & ChatController::shoppingChanged) _updateShopping();
  if (changes & ChatController::mapChanged) _updateMap();
  if (changes & (ChatController::answerChanged | ChatController::loadingChanged | ChatController::toolChanged |
                 ChatController::sourcesChanged))
    _updateAnswer(_turn->isLoading);
  if (changes & (ChatController::answerChanged | ChatController::loadingChanged | ChatController::toolChanged))
    _updateCard();
  if (changes & (ChatController::followUpsChanged | ChatController::loadingChanged)) _updateFollowUps();
  _updateTab();
  _updateLoading();
  _updateActions();
  _updatePrompt();
  _header->setVisible(!_turn->isNotice);
}

void ChatPromptSection::setPromptExpanded(bool expanded) {
  if (_promptExpanded == expanded) return;
  _promptExpanded = expanded;
  _updatePrompt();
  emit headerResized();  // the pinned copy shows the same text
}

void ChatPromptSection::_updatePrompt() {
  // At most two lines; a longer question ends in "… more", and "less" folds it again.
  const QString text = _turn->prompt;
  const int width = qMax(100, _prompt->width() > 0 ? _prompt->width() : qMin(kMaxWidth, 600) - 48);
  const QFont font = _prompt->font();
  auto lines = [&](const QString& t) { return SeeMoreText::lineCount(t, font, width); };
  QString shown;
  if (fitsOnOneLine(text, font, width) || lines(text) <= 2) {
    shown = text.toHtmlEscaped();
  } else if (_promptExpanded) {
    shown =
        text.toHtmlEscaped() + QStringLiteral(" <a href=\"#less\" style=\"color:%1; text-decoration:none\">less</a>")
                                   .arg(appTheme().accent.name());
  } else {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    QList<qsizetype> cuts;
    for (qsizetype p = finder.toNextBoundary(); p > 0; p = finder.toNextBoundary()) cuts.append(p);
    int lo = 0, hi = int(cuts.size()) - 1;
    while (lo < hi) {  // the longest prefix that still fits with its link
      const int mid = (lo + hi + 1) / 2;
      if (lines(text.left(cuts[mid]) + QStringLiteral("\u2026 more")) <= 2)
        lo = mid;
      else
        hi = mid - 1;
    }
    shown = text.left(cuts.isEmpty() ? 0 : cuts[lo]).toHtmlEscaped() +
            QStringLiteral("\u2026 <a href=\"#more\" style=\"color:%1; text-decoration:none\">more</a>")
                .arg(appTheme().accent.name());
  }
  if (_prompt->text() != shown) _prompt->setText(shown);
}

void ChatPromptSection::_updateAnswer(bool streaming) {
  const bool tool = _turn->isDeepResearch || _turn->isCanvas;
  const bool show = (!tool && hasVisibleText()) || hasImage();
  _answer->setFullImages(!_turn->sourceHtml || _turn->sourceHtml->isEmpty());
  _answer->setImageBytes(_turn->imageBytes);
  // The answer as the renderer takes it: backslash escapes decoded (a growing answer only at its end).
  if (show) _answer->setHtml(_decoded.decode(_turn->answer), streaming);
  _answerShown = show;
  _answer->setVisible(show && _turn->selectedTab() == SelectedMessageTab::answers);
}

void ChatPromptSection::_updateTabBar() {
  // Image results alone also get the tabs: without them the Images tab could not be reached.
  const bool wanted =
      (_turn->sourceHtml && !_turn->sourceHtml->isEmpty()) || (_turn->imageList && !_turn->imageList->isEmpty());
  delete _tabBar;
  _tabBar = nullptr;
  if (!wanted) return;
  _tabBar = new ChatTabBar(_turn, ChatTabBar::selectingTabOf(_turn), _layout, _tag, _header);
  _headerLayout->addWidget(_tabBar);
}

void ChatPromptSection::_updateSources() {
  delete _sourceBlock;
  _sourceBlock = nullptr;
  if (_turn->sourceHtml && !_turn->sourceHtml->isEmpty()) {
    _sourceBlock = new SourceLinkBlockWidget(*_turn->sourceHtml, _body);
    _bodyLayout->insertWidget(_bodyLayout->indexOf(_answer), _sourceBlock);
  }
  // The Sources tab is built again from the new list when it is next shown.
  delete _sourcesView;
  _sourcesView = nullptr;
}

void ChatPromptSection::_updateMap() {
  delete _map;
  _map = nullptr;
  if (!_turn->mapList || _turn->mapList->isEmpty()) return;
  // Only places with both coordinates go on the map.
  QList<MapData> places;
  for (const MapData& p : *_turn->mapList)
    if (p.coordinates && p.coordinates->latitude && p.coordinates->longitude) places << p;
  _map = new MapElement(places, _tag, _turn->contentKey, _body);
  _bodyLayout->insertWidget(0, _map);
}

void ChatPromptSection::_updateCard() {
  const bool wanted = (_turn->isDeepResearch || _turn->isCanvas) && !_turn->isLoading;
  if (!wanted) {
    delete _card;
    _card = nullptr;
    return;
  }
  // A research turn shows the report's title and description, any other the canvas ones; they
  // may arrive after the answer (from the saved thread) and fill the card in then.
  const bool research = _turn->isDeepResearch;
  auto title = research ? _turn->deepResearchTitle : _turn->canvasTitle;
  auto description = research ? _turn->deepResearchDescription : _turn->canvasDescription;
  if (_card) {
    _card->setContent(std::move(title), std::move(description), _turn->answer, _turn->isCanvas);
    return;
  }
  _card = new ExpandableCardWidget(std::move(title), std::move(description), _turn->answer, _turn->isCanvas, _body);
  // "Save and Close" keeps the edited document in the turn, so the card opens it next time.
  _card->setOnSaved([turn = _turn, tag = _tag](const QString& html) {
    turn->answer = html;
    if (auto* c = reactive::Deps::tryFind<ChatController>(tag)) c->messages.refresh();
  });
  _bodyLayout->insertWidget(_bodyLayout->indexOf(_answer) + 1, _card);
}

void ChatPromptSection::_updateShopping() {
  delete _shopping;
  _shopping = nullptr;
  if (!_turn->shoppingBannerHtml || _turn->shoppingBannerHtml->isEmpty()) return;
  _shopping = new ShoppingCollageWidget(*_turn->shoppingBannerHtml, _body);
  _bodyLayout->insertWidget(_bodyLayout->indexOf(_tabsEnd), _shopping);
}

void ChatPromptSection::_updateFollowUps() {
  delete _followUps;
  _followUps = nullptr;
  if (_turn->isLoading || !_turn->followUpQuestions || _turn->followUpQuestions->isEmpty()) return;
  _followUps = new FollowUpExpandableList(
      *_turn->followUpQuestions, [this](const QString& question) { askFollowUp(question); }, _body);
  _bodyLayout->insertWidget(_bodyLayout->indexOf(_shimmer), _followUps);
}

void ChatPromptSection::_updateTab() {
  const SelectedMessageTab tab = _turn->selectedTab();
  const bool answers = tab == SelectedMessageTab::answers;
  if (_sourceBlock) _sourceBlock->setVisible(answers && _sourceBlock->cardCount() > 0);
  _answer->setVisible(answers && _answerShown);
  _cutOff->setVisible(answers && _turn->isCutOff && !_turn->isLoading);
  if (tab == SelectedMessageTab::sources && !_sourcesView) {
    _sourcesView = SourceLinkView::fromHtml(_turn->allsourceHtml.value_or(QString()), _layout, false, _body);
    _bodyLayout->insertWidget(_bodyLayout->indexOf(_tabsEnd), _sourcesView);
  }
  if (_sourcesView) _sourcesView->setVisible(tab == SelectedMessageTab::sources);
  if (tab == SelectedMessageTab::images && !_imagesView) {
    _imagesView = new ImageView(_turn, _layout, _tag, _body);
    _bodyLayout->insertWidget(_bodyLayout->indexOf(_tabsEnd), _imagesView);
  }
  if (_imagesView) _imagesView->setVisible(tab == SelectedMessageTab::images);
  if (_shopping) _shopping->setVisible(answers && !_shopping->isEmptyBlock());
  if (_map) _map->setVisible(answers);
  if (_card) _card->setVisible(answers);
  if (_followUps) _followUps->setVisible(answers && !_turn->isLoading);
}

void ChatPromptSection::askFollowUp(const QString& question) {
  ChatController* c = controller();
  if (!c) return;
  c->promptText.set(question);
  c->promptController.set(question);
  // Sent from the event loop: the new turn may rebuild the list, this section included, and the
  // tap that got here is still being delivered.
  QPointer<ChatController> target(c);
  QMetaObject::invokeMethod(
      c,
      [target] {
        if (target) reactive::spawn(askAfterReading(target), "follow-up question");
      },
      Qt::QueuedConnection);
}

QCoro::Task<> ChatPromptSection::askAfterReading(QPointer<ChatController> c) {
  // The answer being read aloud stops before the next question goes out.
  co_await c->stopSpeaking();
  if (c) co_await c->handleSubmit();
}

void ChatPromptSection::_updateLoading() {
  _shimmer->setVisible(_turn->isLoading);
  // While the answer is being written the turn reaches down the whole page. A finished turn that
  // shows nothing below its question (its answer was a notice given after it) takes no room there.
  int pageHeight = window() ? window()->height() : 0;
  const int finished = _turn->isNotice || _showsNothing() ? 0 : 100;
  _body->setMinimumHeight(_turn->isLoading ? qMax(100, pageHeight - _header->sizeHint().height()) : finished);
}

bool ChatPromptSection::_showsNothing() const {
  if (_turn->isLoading || _answerShown || _card || _map || _shopping || _followUps || _turn->isCutOff) return false;
  if (_sourceBlock && _sourceBlock->cardCount() > 0) return false;
  return _turn->selectedTab() == SelectedMessageTab::answers;
}

void ChatPromptSection::_updateActions() {
  const bool image = hasImage();
  const bool shown =
      (hasVisibleText() || image) && !_turn->isLoading && _turn->selectedTab() == SelectedMessageTab::answers;
  // A notice is no answer: nothing to copy, rate, read or download.
  _actions->setVisible(shown && !_turn->isNotice);
  _actionsGap->setVisible(!shown && !_turn->isNotice && !_showsNothing());
  const int fb = _turn->feedbackState;
  _buttons["copy"]->setVisible(!image);
  _buttons["like"]->setVisible(fb == MessageModel::kNoFeedback || fb == MessageModel::kLiked);
  _buttons["like"]->setIconPath(icon(fb == MessageModel::kLiked ? "like_filled.svg" : "like.svg"));
  _buttons["dislike"]->setVisible(fb == MessageModel::kNoFeedback || fb == MessageModel::kDisliked);
  _buttons["dislike"]->setIconPath(icon(fb == MessageModel::kDisliked ? "dislike_filled.svg" : "dislike.svg"));
  _buttons["share"]->setVisible(!image);
  _buttons["read"]->setVisible(!image);
  _buttons["download"]->setVisible(!image);
}

void ChatPromptSection::_applyTheme() {
  const AppTheme& theme = appTheme();
  const QColor iconColor = theme.chatActionIcon;
  for (auto* b : std::as_const(_buttons)) {
    b->setIconColor(iconColor);
    b->setHoverColor(theme.chatActionHover);
  }
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, theme.pageBackground);
  setPalette(palette);
  _header->setStyleSheet(QStringLiteral("#promptText { color: %1; }").arg(theme.textColor.name()));
  _cutOff->setStyleSheet(QStringLiteral("#cutOffNote { color: %1; }").arg(theme.cutOffNote.name()));
}

bool ChatPromptSection::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _header && event->type() == QEvent::Resize) {
    _updatePrompt();
    emit headerResized();
  }
  return QWidget::eventFilter(watched, event);
}

void ChatPromptSection::copyAnswer() {
  QApplication::clipboard()->setText(AnswerHtml::readableText(_turn->rawMessage()));
  MyToast::myShowToast(QStringLiteral("Copied to clipboard"));
}

QCoro::Task<> ChatPromptSection::like() {
  if (_turn->feedbackState == MessageModel::kLiked) {
    MyToast::myShowToast(QStringLiteral("Feedback already submitted"));
    co_return;
  }
  co_await _feedback(QStringLiteral("like"));
}

QCoro::Task<> ChatPromptSection::dislike() {
  if (_turn->feedbackState == MessageModel::kDisliked) {
    MyToast::myShowToast(QStringLiteral("Feedback already submitted"));
    co_return;
  }
  co_await _feedback(QStringLiteral("dislike"));
}

QCoro::Task<> ChatPromptSection::_feedback(QString type) {
  if (_busy) co_return;
  ChatController* c = controller();
  if (!c) co_return;
  _busy = true;
  QPointer<ChatPromptSection> self(this);
  // The controller keeps the result in the turn and announces it (turnChanged); the buttons
  // show it at once, also where no thread view passes the announcement on.
  co_await c->setFeedback(_turn, type);
  if (!self) co_return;
  self->_busy = false;
  self->_updateActions();
}

void ChatPromptSection::_showMenu(QWidget* anchor, const QList<QPair<QString, QString>>& entries,
                                  std::function<void(const QString&)> chosen) {
  QList<AppPopupMenuEntry> items;
  for (const auto& [label, value] : entries) items.append(AppPopupMenuItem::build(label, value));
  QPointer<ChatPromptSection> self(this);
  AppPopupMenu::showBelow(anchor, items, [self, chosen](const QVariant& v) {
    if (self) chosen(v.toString());
  });
}

void ChatPromptSection::openMoreOptions() {
  _showMenu(_buttons["more"],
            {{QStringLiteral("Report as spam"), QStringLiteral("report as spam")},
             {QStringLiteral("Report as Inappropriate"), QStringLiteral("report as inappropriate")}},
            [this](const QString& v) { report(v); });
}

void ChatPromptSection::report(const QString& value) {
  // The backend offers no way to receive a report: say so rather than claim it was sent.
  Q_UNUSED(value);
  MyToast::myShowToast(QStringLiteral("Reporting is not available yet; nothing was sent"));
}
