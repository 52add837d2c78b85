// The quick tools on the empty conversation, driven offscreen against devserver: the chips and
// "More", a tool's suggestions while the prompt reads as a title, asking a suggestion at once, and
// for a guest a tool that needs sign-in: the login dialog, the prompt emptied, and the suggestion
// put back into the prompt of the chat that becomes ready after the sign-in.
#include <QAbstractButton>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/modules/chat/widgets/quick_tools/quick_tools_chips.h"
#include "app/modules/chat/widgets/quick_tools/quick_tools_widget.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/app_texts_styles.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"

using reactive::Deps;
using testing::visibleIn;

// Each test opens its own view and drives it through the controller registered under the same
// "default" tag.
class TestQuickTools : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<ChatView> view;

  // Looked up on every call instead of being kept, because the guest test removes the controller
  // and open() then registers another.
  ChatController* controller() { return Deps::find<ChatController>("default"); }
  QuickToolsWidget* tools() { return view->findChild<QuickToolsWidget*>(); }
  QStringList chipTexts() {
    QStringList out;
    for (auto* c : tools()->chips()->chips()) out << c->text();
    return out;
  }
  // The binding runs first, so that the controller is registered under "default" before the view
  // with that tag is built.
  void open() {
    ChatBinding({});
    view = std::make_unique<ChatView>("default");
    view->resize(1000, 700);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QVERIFY(tools());
  }
  void type(const QString& text) {
    // As the prompt field reports an edit.
    controller()->promptController.set(text);
    // The prompt text is trimmed while the field's controller keeps the text as typed, so both
    // have to be set to imitate an edit.
    controller()->promptText.set(text.trimmed());
  }

 private slots:
  void initTestCase() { QVERIFY(backend.start(testing::Backend::Look::app)); }
  void init() {
    backend.reset(testing::Backend::Client::bare);
    // The pending suggestion is kept outside the view and the controller, so it would otherwise
    // carry over into the next test.
    QuickToolUtils::reset();
  }
  // The view goes before the chat objects it works with. deleteLater only queues a deletion, so
  // the queued events are sent by hand to remove leftover windows, such as dialogs, before the
  // next test.
  void cleanup() {
    view.reset();
    for (QWidget* w : QApplication::topLevelWidgets()) w->deleteLater();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    backend.clear(testing::Backend::Drop::chat);
  }

  void theTableHasNineToolsWithTheirSuggestions() {
    const auto& config = QuickToolUtils::config();
    QCOMPARE(config.size(), 9);
    for (const auto& t : config) {
      QCOMPARE(t.title, t.label);
      QCOMPARE(t.suggestions->size(), *t.title == "Brainstorm" ? 3 : 4);
    }
    // The first and the eighth tool share one icon.
    QCOMPARE(config[0].svgAsset, config[7].svgAsset);
  }

  void fiveChipsAndMoreThenAllNine() {
    open();
    QCOMPARE(chipTexts(), (QStringList{"Brainstorm", "Get Advice", "Analyze data", "Code", "Analyze images", "More"}));
    QVERIFY(visibleIn(tools()->chips()));
    tools()->chips()->moreChip()->click();
    QTRY_COMPARE(chipTexts().size(), 9);
    // The first five chips make up the collapsed row; from index 5 on come the four that "More"
    // had hidden, and "More" itself is gone.
    QCOMPARE(chipTexts().mid(5), (QStringList{"Help me write", "Surprise me", "Make a plan", "Summarize Text"}));
    QVERIFY(!tools()->chips()->moreChip());
  }

  // Selecting writes the tool's title into the prompt, and the prompt then swaps the chips for
  // suggestions. A click on a suggestion sends the full question without a further step.
  void aToolWritesItsTitleAndItsSuggestionAsksAtOnce() {
    open();
    tools()->selectTool(0);
    QCOMPARE(controller()->promptText(), QString("Brainstorm"));
    QCOMPARE(view->promptField()->text(), QString("Brainstorm"));
    QTRY_VERIFY(!tools()->chips());
    QCOMPARE(tools()->suggestionRows().size(), 3);
    tools()->suggestionRows()[0]->click();
    QTRY_VERIFY(!controller()->messages().isEmpty());
    QCOMPARE(controller()->messages().first()->prompt, QString("Brainstorm ideas for my next vacation"));
  }

  void suggestionsFollowThePromptAndTheChipsComeBackCollapsed() {
    open();
    tools()->selectTool(3);  // Code
    QCOMPARE(tools()->suggestionRows().size(), 4);
    // Suggestions stay while the text is a beginning of the tool's title: "Cod" still matches
    // "Code", but "Code x" goes beyond it.
    type("Code x");
    QVERIFY(tools()->suggestionRows().isEmpty());
    type("Cod");
    QCOMPARE(tools()->suggestionRows().size(), 4);
    type("");
    QTRY_VERIFY(tools()->chips());
    // Five tools and "More" again: an empty prompt ends the choice of the tool.
    QCOMPARE(chipTexts().size(), 6);
  }

  void typingWithoutAToolShowsNeitherChipsNorSuggestions() {
    open();
    // "Brain" is the beginning of a title too, but no tool was selected, so matching text alone
    // brings up no suggestions.
    type("Brain");
    QTRY_VERIFY(!tools()->chips());
    QVERIFY(tools()->suggestionRows().isEmpty());
  }

  void aSignedInUserAsksALoginToolSuggestion() {
    // Signed in before the view opens, so the tool that needs a login finds a user. The question
    // sent is the tool's title followed by the suggestion.
    UserProvider::onLogin(testing::someone(), AuthToken("tok"), RefreshToken("ref"));
    open();
    tools()->selectTool(2);  // Analyze data
    tools()->suggestionRows()[0]->click();
    QVERIFY(!tools()->loginDialog());
    QTRY_VERIFY(!controller()->messages().isEmpty());
    QCOMPARE(controller()->messages().first()->prompt, QString("Analyze data Help me understand trends in my data"));
  }

  // Follows one suggestion across two chats. The click sends nothing for a guest; the row's index
  // is remembered in QuickToolUtils, which outlives both the view and the controller, and the next
  // chat picks it up.
  void aGuestIsAskedToLogInAndGetsTheSuggestionBackAfterwards() {
    open();
    tools()->selectTool(2);
    tools()->suggestionRows()[0]->click();
    QTRY_VERIFY(tools()->loginDialog());
    QVERIFY(controller()->messages().isEmpty());
    // Closing the dialog, however, empties the prompt; the suggestion stays pending.
    tools()->loginDialog()->dismiss();
    QTRY_COMPARE(controller()->promptText(), QString());
    QCOMPARE(QuickToolUtils::pendingSuggestionIndex(), std::optional<int>(0));
    // After the sign-in the shell's chat becomes ready and puts the suggestion back.
    view.reset();
    // The old controller is removed after its view and before open(), so the suggestion must come
    // back through a new chat and not from text left in the old one.
    Deps::remove<ChatController>("default", true);
    UserProvider::onLogin(testing::someone(), AuthToken("tok"), RefreshToken("ref"));
    open();
    QTRY_COMPARE(controller()->promptText(), QString("Analyze data Help me understand trends in my data"));
    QTRY_COMPARE(view->promptField()->text(), QString("Analyze data Help me understand trends in my data"));
    // The pending index is used up when the suggestion is put back, so it cannot appear a second
    // time.
    QVERIFY(!QuickToolUtils::pendingSuggestionIndex());
    QVERIFY(controller()->messages().isEmpty());  // the user sends it
  }
};

QTEST_MAIN(TestQuickTools)
#include "tst_quick_tools.moc"
