// The answer tabs and the "Related" follow-ups, offscreen: which chips a turn offers, what a chip
// does on wide layouts and on phone, where the turn shows its source cards and tabs, and a
// follow-up asked as the next question of the thread.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat/widgets/images/image_view.h"
#include "app/modules/chat/widgets/sources/source_link_block_widget.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/modules/chat/widgets/sources/source_link_view.h"
#include "app/modules/chat/widgets/tabs/chat_tab_bar.h"
#include "app/modules/chat/widgets/tabs/follow_up_expandable_list.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/app_texts_styles.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using reactive::Deps;

namespace {
// Upper limit for the waits in the test that sends real questions to the local server. The waits
// end as soon as their condition holds, so a generous limit costs time only on a failure.
const int kWaitMs = testing::scaledMs(15000);

// One inline source card. The card's title label shows the header's "Example Docs", not the "A
// guide" line, and turnPlacesCardsAndTabs() relies on that.
const QString kCards = QStringLiteral(
    "<div class=\"ai-source-link-block\"><a class=\"ai-sourcelink-card\" href=\"x\"><div "
    "class=\"ai-sourcelink-card-header\">"
    "<span>Example Docs</span></div><div class=\"ai-sourcelink-card-title\">A guide</div></a></div>");
// Holds one .scard and one card of the inline kind on purpose. The Sources tab lists only the
// first, so the expected entry count is 1; a parser that took both would give 2.
const QString kAllSources = QStringLiteral(
    "<div class=\"scard\"><a class=\"site-info\" href=\"x\"><div "
    "class=\"site-details\"><span>Docs</span><span>d</span></div></a>"
    "<div class=\"title\">Guide</div></div>"
    "<a class=\"ai-sourcelink-card\" href=\"y\"><div class=\"ai-sourcelink-card-header\"><span>Card</span></div></a>");

// The optionals keep "not there" (nullopt) apart from "there but empty" (an empty QString), and
// the tests use both. A turn counts as finished unless loading is passed as true.
MessageModelPtr turnWith(std::optional<QString> sourceHtml, std::optional<QString> allSources,
                         std::optional<QList<ImageModel>> images = std::nullopt, bool loading = false) {
  return std::make_shared<MessageModel>(QString("chat_1"), MessageModel::newContentKey(), MessageModel::newHeaderKey(),
                                        0, MessageModel::kNoFeedback, QString("<p>The answer.</p>"),
                                        QString("a question"), UserType::user,
                                        MessageModelOptions{.isLoading = loading,
                                                            .sourceHtml = std::move(sourceHtml),
                                                            .allsourceHtml = std::move(allSources),
                                                            .imageList = std::move(images)});
}

// The thumbnail is not a loadable address. That is enough here, since these tests ask whether a
// turn has pictures, not what they look like.
QList<ImageModel> oneImage() {
  ImageModel m;
  m.thumbnail = QStringLiteral("t");
  return {m};
}

// Lists the chip texts in the order of bar.tabs(), so a comparison checks both which chips exist
// and their sequence.
QStringList labels(const ChatTabBar& bar) {
  QStringList out;
  for (SelectedMessageTab t : bar.tabs()) out << bar.chip(t)->text();
  return out;
}

using testing::visibleIn;
}  // namespace

// The smaller tests build a bar, a list or a section directly around a hand-made turn. The last
// one goes through ChatView and the local server, so it also covers how the parts are wired
// together.
class TestAnswerTabs : public testing::BackendTest {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(backend.start(testing::Backend::Look::app)); }
  void init() { backend.reset(testing::Backend::Client::bare); }
  void cleanup() { backend.clear(testing::Backend::Drop::chat); }

  // Answers is offered in every row, and the other two appear only when the turn has something for
  // them. An empty source list counts the same as a missing one.
  void chipsFollowWhatTheTurnHas_data() {
    QTest::addColumn<std::optional<QString>>("allSources");
    QTest::addColumn<bool>("images");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("sources, no images") << std::optional<QString>(kAllSources) << false
                                        << QStringList{"Answers", "Sources"};
    QTest::newRow("images, empty source list")
        << std::optional<QString>(QString()) << true << QStringList{"Answers", "Images"};
    QTest::newRow("both") << std::optional<QString>(kAllSources) << true << QStringList{"Answers", "Sources", "Images"};
    QTest::newRow("neither") << std::optional<QString>() << false << QStringList{"Answers"};
  }
  void chipsFollowWhatTheTurnHas() {
    QFETCH(std::optional<QString>, allSources);
    QFETCH(bool, images);
    QFETCH(QStringList, expected);
    ChatTabBar bar(turnWith(kCards, allSources, images ? std::optional(oneImage()) : std::nullopt), {},
                   ViewEnum::desktop, "default");
    QCOMPARE(labels(bar), expected);
  }

  // On wide layouts the bar opens nothing itself: it reports the tab to its callback, one call for
  // each click and in the order of the clicks.
  void wideChipsHandTheirTabOver() {
    QList<SelectedMessageTab> chosen;
    ChatTabBar bar(
        turnWith(kCards, kAllSources, oneImage()), [&](SelectedMessageTab t) { chosen << t; }, ViewEnum::desktop,
        "default");
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    for (SelectedMessageTab t : {SelectedMessageTab::sources, SelectedMessageTab::images, SelectedMessageTab::answers})
      QTest::mouseClick(bar.chip(t), Qt::LeftButton);
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas,
    // which it would take for macro arguments.
    QCOMPARE(chosen, (QList<SelectedMessageTab>{SelectedMessageTab::sources, SelectedMessageTab::images,
                                                SelectedMessageTab::answers}));
  }

  // On phone the chips for sources and images open pages over the window, so the callback that the
  // wide layouts depend on must stay silent for all three chips.
  void phoneSourcesChipOpensItsPage() {
    QWidget window;
    window.resize(400, 700);
    int calls = 0;
    auto* bar = new ChatTabBar(
        turnWith(kCards, kAllSources, oneImage()), [&](SelectedMessageTab) { ++calls; }, ViewEnum::phone, "default",
        &window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(bar->chip(SelectedMessageTab::answers), Qt::LeftButton);
    QTest::mouseClick(bar->chip(SelectedMessageTab::images), Qt::LeftButton);
    QVERIFY(window.findChildren<SourceLinkView*>().isEmpty());
    // mouseClick delivers the event to the chip itself, so it works even while the page opened by
    // the Images chip lies over the bar.
    QTest::mouseClick(bar->chip(SelectedMessageTab::sources), Qt::LeftButton);
    QCOMPARE(calls, 0);
    const auto pages = window.findChildren<SourceLinkView*>();
    QCOMPARE(pages.size(), 1);
    // Watches the page so that the last line can see it being destroyed; going back removes the
    // page rather than hiding it.
    QPointer<SourceLinkView> page = pages.first();
    QCOMPARE(page->topBarTitle()->text(), QString("Sources"));
    QCOMPARE(page->entries().size(), 1);  // the .scard only
    QTest::mouseClick(page->backButton(), Qt::LeftButton);
    QTRY_VERIFY(!page);
  }

  // The entries keep the order of the questions, and a tap hands over the question's text, not its
  // index. The long second question checks that a wrapping entry still sits above its own divider
  // and still takes the click.
  void followUpsListEveryQuestion() {
    QStringList tapped;
    const QStringList questions{"First?", "A second, much longer question that wraps?", "Third?"};
    FollowUpExpandableList list(questions, [&](const QString& q) { tapped << q; });
    list.resize(500, 400);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.heading()->text(), QString("Related"));
    QCOMPARE(list.entries().size(), 3);
    // As many dividers as questions: the last entry has one below it too.
    QCOMPARE(list.dividers().size(), 3);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(list.entries()[i]->findChild<QLabel*>()->text(), questions[i]);
      QVERIFY(list.dividers()[i]->y() > list.entries()[i]->y());  // each entry is followed by its divider
    }
    QTest::mouseClick(list.entries()[1], Qt::LeftButton);
    QCOMPARE(tapped, QStringList{questions[1]});
  }

  // Each row gets the full source list from kAllSources, and still two rows expect no tabs. The
  // bar depends on inline sources or pictures, while the cards depend on inline sources alone,
  // with an empty string treated as none.
  void turnPlacesCardsAndTabs_data() {
    QTest::addColumn<std::optional<QString>>("sourceHtml");
    QTest::addColumn<bool>("images");
    QTest::addColumn<bool>("tabBar");
    QTest::addColumn<bool>("cards");
    QTest::newRow("inline sources") << std::optional<QString>(kCards) << true << true << true;
    // Image results alone keep the tabs, so that their tab can be reached.
    QTest::newRow("no inline sources, images") << std::optional<QString>() << true << true << false;
    QTest::newRow("no inline sources, no images") << std::optional<QString>() << false << false << false;
    QTest::newRow("empty inline sources") << std::optional<QString>(QString()) << false << false << false;
  }
  void turnPlacesCardsAndTabs() {
    QFETCH(std::optional<QString>, sourceHtml);
    QFETCH(bool, images);
    QFETCH(bool, tabBar);
    QFETCH(bool, cards);
    ChatBinding({});
    auto turn = turnWith(sourceHtml, kAllSources, images ? std::optional(oneImage()) : std::nullopt);
    ChatPromptSection s(turn, 0, ViewEnum::desktop, "default");
    s.resize(900, 600);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QCOMPARE(visibleIn(s.tabBar()), tabBar);
    QCOMPARE(visibleIn(s.sourceBlock()), cards);
    QVERIFY(visibleIn(s.answerView()));
    if (cards) {
      QCOMPARE(s.sourceBlock()->cards().first().title->text(), QString("Example Docs"));
      // The cards stand above the answer: their bottom edge may touch its top but not pass it.
      QVERIFY(s.sourceBlock()->geometry().bottom() <= s.answerView()->geometry().top());
    }
    // The remaining steps click chips, which a turn without a tab bar does not offer.
    if (!tabBar) return;

    QTest::mouseClick(s.tabBar()->chip(SelectedMessageTab::sources), Qt::LeftButton);
    // The choice is stored in the turn, and the section shows what the turn says. That is why
    // setting selectedTab directly, as followUpsOnlyUnderAFinishedAnswer() does, has the same
    // effect as a click.
    QCOMPARE(turn->selectedTab(), SelectedMessageTab::sources);
    QVERIFY(visibleIn(s.sourcesView()));
    QCOMPARE(s.sourcesView()->entries().size(), 1);  // only .scard inline
    // Inside the thread the list has no top bar of its own, unlike the page that phones open.
    QVERIFY(!s.sourcesView()->topBar());
    QVERIFY(!visibleIn(s.answerView()));
    QVERIFY(!visibleIn(s.sourceBlock()));
    // The action row belongs to the answer, so it leaves with it and has to return with it below.
    QVERIFY(!visibleIn(s.actionRow()));

    QTest::mouseClick(s.tabBar()->chip(SelectedMessageTab::images), Qt::LeftButton);
    QVERIFY(visibleIn(s.imagesView()));
    QVERIFY(!visibleIn(s.sourcesView()));
    QVERIFY(!visibleIn(s.answerView()));

    QTest::mouseClick(s.tabBar()->chip(SelectedMessageTab::answers), Qt::LeftButton);
    QVERIFY(visibleIn(s.answerView()));
    // Compares with the expected value instead of just true: in the row with pictures only,
    // returning to the answer must not bring up an empty card block.
    QCOMPARE(visibleIn(s.sourceBlock()), cards);
    QVERIFY(visibleIn(s.actionRow()));
    QVERIFY(!visibleIn(s.imagesView()));
  }

  // Two conditions must hold for the follow-ups to show: the answer has finished and the Answers
  // tab is selected. The test breaks first one and then the other.
  void followUpsOnlyUnderAFinishedAnswer() {
    ChatBinding({});
    auto turn = turnWith(kCards, kAllSources, std::nullopt, true);
    turn->followUpQuestions = QStringList{"Why?"};
    ChatPromptSection s(turn, 0, ViewEnum::desktop, "default");
    s.resize(900, 600);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QVERIFY(!visibleIn(s.followUps()));
    // A plain field, so writing it updates nothing on screen. The refresh() call with
    // loadingChanged makes the section read it again; selectedTab further down needs no such call
    // because the section reacts to it by itself.
    turn->isLoading = false;
    s.refresh(ChatController::loadingChanged);
    QVERIFY(visibleIn(s.followUps()));
    turn->selectedTab = SelectedMessageTab::sources;
    QVERIFY(!visibleIn(s.followUps()));
  }

  // Types a question, waits for the complete answer, taps its first follow-up and checks that the
  // tap went out as a second request and grew the thread by a second section.
  void aFollowUpIsAskedAsTheNextQuestion() {
    ChatBinding({});
    ChatView view("default");
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTextEdit* edit = view.promptField()->textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "How do I bake bread?");
    QTest::keyClick(edit, Qt::Key_Return);
    auto* c = Deps::find<ChatController>("default");
    // The section is awaited before the end of generating. Asked the other way round, "not
    // generating" would already be true before the question had started, and the checks would run
    // too early. The second question below waits in the same order.
    QTRY_COMPARE_WITH_TIMEOUT(view.sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!c->isGenerating(), kWaitMs);
    ChatPromptSection* first = view.sections().first();
    QTRY_VERIFY_WITH_TIMEOUT(visibleIn(first->followUps()), kWaitMs);
    QVERIFY(visibleIn(first->tabBar()));
    // The first answer from the local server brings three inline source cards, so the parsing is
    // checked with streamed HTML too.
    QCOMPARE(first->sourceBlock()->cardCount(), 3);
    const QString question = first->followUps()->questions().first();
    QCOMPARE(question, QString("What are common mistakes to avoid?"));

    QTest::mouseClick(first->followUps()->entries().first(), Qt::LeftButton);
    // Checked without waiting: the tap itself puts the question into promptText, before any reply
    // arrives.
    QCOMPARE(c->promptText.value(), question);
    // The two are the typed question and the follow-up. Waiting for the count makes sure that
    // back() on the next line is the follow-up's request.
    QTRY_COMPARE_WITH_TIMEOUT(server->requestsTo("/search").size(), size_t(2), kWaitMs);
    QCOMPARE(QString::fromStdString(server->requestsTo("/search").back().queryValue("prompt")), question);
    QTRY_COMPARE_WITH_TIMEOUT(view.sections().size(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!c->isGenerating(), kWaitMs);
    QCOMPARE(view.sections().last()->turn()->prompt, question);
  }
};

QTEST_MAIN(TestAnswerTabs)
#include "tst_answer_tabs.moc"
