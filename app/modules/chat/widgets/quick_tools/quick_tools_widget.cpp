/*
 * Shows either the quick-tool pills or the chosen tool's suggestions and turns a click on one of
 * them into prompt text. Three reactive values drive it: the controller's promptText and
 * promptController, and the shared selected tool. Their listeners drop and recreate the chips and
 * the list. A pill writes the tool's title into the prompt and then selects the tool, which brings
 * up its suggestion rows. A row notes its index as pending, writes title and suggestion into the
 * prompt, and then either submits or opens the login dialog.
 */
#include "app/modules/chat/widgets/quick_tools/quick_tools_widget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "app/data/local/user_provider.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/data/config/app_themes.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/modules/chat/widgets/quick_tools/quick_tools_chips.h"
#include "app/ui/components/common_button.h"
#include "app/ui/components/theme_follow.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/utils/app_navigation.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"

namespace {
// One dense row: "<title> " in grey, then the suggestion, on one line cut with an ellipsis.
class SuggestionRow : public QAbstractButton {
 public:
  SuggestionRow(QString title, QString suggestion, QWidget* parent)
      : QAbstractButton(parent), title_(std::move(title)), suggestion_(std::move(suggestion)) {
    // Built from the members because the parameters have already been moved from. paintEvent draws
    // the two parts itself, so this text serves text() and the accessible name.
    setText(title_ + u' ' + suggestion_);
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
  QSize sizeHint() const override { return {300, 40}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The hover state is read while painting, which is why enterEvent and leaveEvent ask for a
    // repaint.
    if (underMouse()) p.fillRect(rect(), currentTheme().hoverOverlay);
    const QFont titleFont = AppTextStyles::style14400Sans().font();
    const TextStyle style = AppTextStyles::style14600DarkBlueSans();
    const QFont bodyFont = style.font();
    const QRect box = rect().adjusted(16, 0, -16, 0);
    const QString head = title_ + u' ';
    // The whole title when it fits: a width rounded down would cut it to "Brainstor...".
    const int headWidth = std::min(int(std::ceil(QFontMetricsF(titleFont).horizontalAdvance(head))) + 1, box.width());
    // An advance of 71.2 px gives the title 73 px. A title wider than the box takes all of it,
    // which leaves the suggestion a width of 0.
    p.setFont(titleFont);
    p.setPen(currentTheme().quickToolTitle);
    p.drawText(QRect(box.left(), 0, headWidth, height()), Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(titleFont).elidedText(head, Qt::ElideRight, headWidth));
    const QRect rest(box.left() + headWidth, 0, box.width() - headWidth, height());
    p.setFont(bodyFont);
    p.setPen(style.color ? *style.color : currentTheme().textColor);
    p.drawText(rest, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(bodyFont).elidedText(suggestion_, Qt::ElideRight, rest.width()));
  }
  void enterEvent(QEnterEvent*) override { update(); }
  void leaveEvent(QEvent*) override { update(); }

 private:
  QString title_, suggestion_;
};

// A thin divider: 5 px high with a hairline in the middle, indented 8 px at both ends.
class Divider : public QWidget {
 public:
  explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(5); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(currentTheme().quickToolDivider, 1));
    p.drawLine(8, 2, width() - 8, 2);
  }
};
}  // namespace

// Without a registered controller no listener is attached and the widget stays empty. Otherwise
// the two rebuilds at the end set the first state, since the listeners are there for later
// changes.
QuickToolsWidget::QuickToolsWidget(QString tag, QWidget* parent) : QWidget(parent), tag_(std::move(tag)) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);
  ChatController* c = controller();
  if (!c) return;
  c->promptText.listen(this, [this](const QString&) {
    _rebuildChips();
    _rebuildSuggestions();
  });
  c->promptController.listen(this, [this](const QString&) { _rebuildSuggestions(); });
  QuickToolUtils::selectedQuickToolsItem().listen(this, [this](const QuickToolModel&) { _rebuildSuggestions(); });
  _rebuildChips();
  _rebuildSuggestions();
}

// Looked up by tag on each call instead of being stored, so the result can be null at a later call
// and callers check it.
ChatController* QuickToolsWidget::controller() const {
  return reactive::Deps::isRegistered<ChatController>(tag_) ? reactive::Deps::find<ChatController>(tag_) : nullptr;
}

void QuickToolsWidget::_rebuildChips() {
  ChatController* c = controller();
  const bool show = c && c->promptText().isEmpty();
  // Nothing to do when the chips already match the prompt. Rebuilding them here would replace the
  // living chip set and lose its expanded state.
  if (show == (chips_ != nullptr)) return;
  if (!show) {
    // Hidden, the chip set is gone: it comes back collapsed.
    chips_->deleteLater();
    chips_ = nullptr;
    return;
  }
  chips_ = new QuickToolsChips(
      [this](const QuickToolModel& tool) {
        // Takes the keyboard focus from whichever widget of the application holds it before the
        // title is filled in.
        if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
        _setPrompt(tool.title.value_or(QString()));
        QuickToolUtils::selectedQuickToolsItem().set(tool);
      },
      this);
  // Index 0 keeps the chips above the suggestion list, which is appended at the end of the column.
  column_->insertWidget(0, chips_);
}

// Writes both copies of the prompt. A suggestion rebuild between the two sets can see the new
// controller text beside the old promptText; one after the second set sees both in step.
void QuickToolsWidget::_setPrompt(const QString& text) {
  ChatController* c = controller();
  if (!c) return;
  c->promptController.set(text);
  c->promptText.set(text);
}

// Drops the list and builds it anew from the selected tool. It shows while a titled tool is
// selected, the prompt field has text, and promptText is a case-sensitive part of some configured
// title, not necessarily the selected one. With a title "Brainstorm", typing "Brain" keeps the
// list, while "Brain x" hides it unless another title contains that.
void QuickToolsWidget::_rebuildSuggestions() {
  ChatController* c = controller();
  const QuickToolModel& tool = QuickToolUtils::selectedQuickToolsItem().value();
  bool show = c && tool.title && !c->promptController().isEmpty();
  if (show) {
    const QString typed = c->promptText();
    show = std::any_of(QuickToolUtils::config().begin(), QuickToolUtils::config().end(),
                       [&](const QuickToolModel& t) { return t.title && t.title->contains(typed); });
  }
  const QStringList wanted = show ? tool.suggestions.value_or(QStringList()) : QStringList();
  if (list_) {
    // Deletion is deferred because a click on one of these rows changes the prompt and can lead
    // back here while that row is still handling its click.
    list_->deleteLater();
    list_ = nullptr;
  }
  // Cleared before the early return, so suggestionRows() does not hand out rows that are about to
  // be deleted.
  rows_.clear();
  if (!show) return;
  list_ = new QWidget(this);
  auto* rows = new QVBoxLayout(list_);
  rows->setContentsMargins(0, 8, 0, 0);
  rows->setSpacing(0);
  for (int i = 0; i < wanted.size(); ++i) {
    if (i > 0) rows->addWidget(new Divider(list_));
    auto* row = new SuggestionRow(*tool.title, wanted[i], list_);
    connect(row, &QAbstractButton::clicked, this, [this, i] { selectSuggestion(i); });
    rows->addWidget(row);
    rows_ << row;
  }
  column_->addWidget(list_);
}

// The index counts the pills as they show, "More" included, so it can expand the set instead of
// choosing a tool. It goes through click() and thus the same path as a user's tap; an index out of
// range is ignored.
void QuickToolsWidget::selectTool(int index) {
  if (chips_ && index >= 0 && index < chips_->chips().size()) chips_->chips()[index]->click();
}

void QuickToolsWidget::selectSuggestion(int index) {
  ChatController* c = controller();
  // A copy, because the tool is still read after _setPrompt has changed values that others listen
  // to.
  const QuickToolModel tool = QuickToolUtils::selectedQuickToolsItem().value();
  if (!c || !tool.title || !tool.suggestions || index < 0 || index >= tool.suggestions->size()) return;
  QuickToolUtils::pendingSuggestionIndex() = index;
  // Set before the submit, since handleSubmit is given no text of its own.
  _setPrompt(*tool.title + u' ' + tool.suggestions->at(index));
  // A tool that leaves needsLogin unset counts as open to guests.
  if (tool.needsLogin.value_or(false) && !UserProvider::isLoggedIn()) {
    _askToLogIn();
    return;
  }
  reactive::spawn(c->handleSubmit(), "handleSubmit");
}

// Opens the login dialog over this widget. Closing it empties the prompt, which also makes
// _rebuildChips show the pills again.
void QuickToolsWidget::_askToLogIn() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("quickToolLoginDialog"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(20, 30, 20, 18);
  col->setSpacing(0);
  auto* text = new QLabel(QStringLiteral("Please Log In to Upload a File or Use Gen AI"), body);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  text->setFont(TextStyle{AppTextStyles::kWorkSans, 16, 600, 1.2, std::nullopt}.font());
  col->addWidget(text);
  col->addSpacing(15);
  CommonButtonOptions o;
  o.height = 40;
  const double w = appWindowWidth();
  // Narrow windows get a relatively wider button: 480 px gives 320, while 1400 px gives 400.
  o.width = int(w < 600 ? w / 1.5 : w / 3.5);
  o.backgroundColor = currentTheme().raisedBackground;
  o.textStyle = TextStyle{AppTextStyles::kWorkSans, 14, 600, 1.0, currentTheme().raisedForeground};
  // The button's handler can outlive this widget, so it holds a guarded pointer and skips
  // stopSpeaking once the widget is gone. The dialog still closes and the login page still opens.
  QPointer<QuickToolsWidget> self(this);
  auto* button = new CommonButton(QStringLiteral("Create Account or Login"), o, body);
  button->setObjectName(QStringLiteral("quickToolLoginButton"));
  button->setOnTap([self, body] {
    AppDialogs::closeDialog(body);
    ChatController* c = self ? self->controller() : nullptr;
    if (c) reactive::spawn(c->stopSpeaking(), "stopSpeaking");
    AppNavigation::openLogin();
  });
  col->addWidget(button, 0, Qt::AlignHCenter);
  login_ = AppDialogs::openCustomDialog(body, std::nullopt, true, this);
  if (!login_) return;
  // However the dialog closes, the prompt is emptied; the suggestion stays pending.
  connect(login_, &widgets::ModalOverlay::finished, this, [this] { _setPrompt(QString()); });
}
