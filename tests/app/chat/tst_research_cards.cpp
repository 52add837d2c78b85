// The deep-research and canvas cards, offscreen: what a card shows, the panel sliding in from the
// right and closing, the read-only report, the canvas editor with restore, copy and "Save and
// Close", and the card of a real research answer in the thread.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <cmath>

#include "app/data/config/app_logger.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/data/services/html_editor_service.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat/widgets/answer/answer_text_segment.h"
#include "app/modules/chat/widgets/answer/custom_scrollable_table_extension.h"
#include "app/modules/chat/widgets/cards/expandable_card_widget.h"
#include "app/modules/chat/widgets/cards/research_document_view.h"
#include "app/modules/chat/widgets/sources/source_link_parts.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/app_texts_styles.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/widgets/rich_text_editor.h"
#include "platform/widgets/svg_icon_button.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using reactive::Deps;
using testing::visibleIn;

namespace {
// An upper limit rather than a delay: the QTRY checks end as soon as their condition holds.
const int kWaitMs = testing::scaledMs(15000);
const QString kLetter = QStringLiteral(
    "<h1>A letter</h1><p>Dear <strong>neighbours</strong>,</p><ul><li>Bring a cup.</li><li>Cakes.</li></ul>");
// Contains one table with text on both sides, so the report must show a table part and still go on
// to its end.
const QString kReport = QStringLiteral(
    "<h1>Roasting</h1><p>A short report.</p><table><tr><th>Level</th><th>Time</th></tr>"
    "<tr><td>Light</td><td>9 min</td></tr></table><p>The end.</p>");

// A window of the given width holding one card, shown.
struct Host {
  QWidget window;
  // A child of `window`, which deletes it; Host must stay alive as long as a test uses the card or
  // its panel.
  ExpandableCardWidget* card;
  Host(std::optional<QString> title, std::optional<QString> description, QString document, bool canvas,
       int width = 1000) {
    window.resize(width, 600);
    card = new ExpandableCardWidget(std::move(title), std::move(description), std::move(document), canvas, &window);
    card->setGeometry(0, 0, width, 120);
    window.show();
  }
  // The panel is returned while it is still sliding in. Tests that check its final geometry or
  // click outside it wait for isSliding() to turn false first.
  SidePanel* open() {
    QTest::mouseClick(card->fullScreenButton(), Qt::LeftButton);
    return card->panel();
  }
};

// Reads through the shared service and not through the panel, so it gives the HTML the rest of the
// app would see. It needs the service that initTestCase registers.
QString editorHtml() { return Deps::find<HtmlEditorService>()->htmlController()->html(); }
}  // namespace

// The first tests host a card alone in a plain window; the last two run it inside a chat, with a
// ChatController behind it. The editor service is registered once and serves all canvas tests.
class TestResearchCards : public testing::BackendTest {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(backend.start(testing::Backend::Look::app));
    Deps::put(new HtmlEditorService, {}, true);
  }
  void init() { backend.reset(testing::Backend::Client::bare); }
  void cleanup() { backend.clear(testing::Backend::Drop::chat); }

  void theCardShowsTitleAndDescription_data() {
    QTest::addColumn<std::optional<QString>>("title");
    QTest::addColumn<std::optional<QString>>("description");
    QTest::newRow("both") << std::optional<QString>("Roasting") << std::optional<QString>("What it takes");
    QTest::newRow("no description") << std::optional<QString>("Roasting") << std::optional<QString>();
    QTest::newRow("neither") << std::optional<QString>() << std::optional<QString>();
  }
  void theCardShowsTitleAndDescription() {
    QFETCH(std::optional<QString>, title);
    QFETCH(std::optional<QString>, description);
    Host h(title, description, kReport, false);
    // An absent title is shown as empty text, so it looks the same as an empty one.
    QCOMPARE(h.card->titleText()->text(), title.value_or(QString()));
    QCOMPARE(h.card->descriptionText()->text(), description.value_or(QString()));
    // An absent description still keeps its line.
    QVERIFY(h.card->descriptionText()->height() > 0);
    // The saved title arrives later and fills the card in.
    h.card->setContent(QStringLiteral("Later"), QStringLiteral("Filled in"), kReport, false);
    QCOMPARE(h.card->titleText()->text(), QString("Later"));
    QCOMPARE(h.card->descriptionText()->text(), QString("Filled in"));
  }

  void thePanelSlidesInFromTheRightAndTakesSeventyPercent() {
    Host h(QStringLiteral("Roasting"), std::nullopt, kReport, false, 1000);
    SidePanel* panel = h.open();
    QVERIFY(panel);
    QVERIFY(panel->isSliding());
    // It starts beyond the window's right edge.
    QVERIFY(panel->mapTo(&h.window, panel->surfaceRect().topLeft()).x() > 300);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isSliding(), testing::scaledMs(1000));
    const QRect surface(panel->mapTo(&h.window, panel->surfaceRect().topLeft()), panel->surfaceRect().size());
    // 70 percent of 1000 px is 700, which leaves 300 px free on the left. After the resize to 800
    // px the same share is 560.
    QCOMPARE(surface, QRect(300, 0, 700, 600));
    QCOMPARE(panel->overlay()->accessibleName(), QString("ResponsiveDialog"));
    // It follows the window.
    h.window.resize(800, 600);
    QTRY_COMPARE(panel->surfaceRect().width(), 560);
  }

  void aReportOpensReadOnlyWithItsTitle() {
    Host h(QStringLiteral("Roasting at home"), std::nullopt, kReport, false);
    SidePanel* panel = h.open();
    auto* research = qobject_cast<ResearchPanel*>(panel->content());
    QVERIFY(research);
    // The label may shorten its text to fit, so the full title is checked in the tooltip and only
    // the beginning in the label.
    QCOMPARE(research->titleLabel()->toolTip(), QString("Roasting at home"));
    QVERIFY(research->titleLabel()->text().startsWith("Roasting"));
    // A report must offer no way to edit: neither an editor, nor a restore button, nor the save
    // button.
    QVERIFY(!panel->findChild<widgets::RichTextEditor*>());
    QVERIFY(!panel->findChild<widgets::SvgIconButton*>("restoreButton"));
    QVERIFY(!panel->findChild<AppButton*>());
    ResearchDocumentView* view = research->documentView();
    QVERIFY(view->plainText().contains("A short report."));
    // The panel hides what lies beneath it: the card's frame does not show through the report.
    QTRY_VERIFY(!panel->isSliding());
    const QImage shot = h.window.grab().toImage();
    // Samples a column 4 px from the window's right edge, starting below the title bar. The card
    // beneath is as wide as the window and 120 px high, so its right border runs close to this
    // column down to about y 119.
    for (int y = 60; y < 590; y += 5) QCOMPARE(shot.pixelColor(996, y), QColor(Qt::white));
    QVERIFY(view->plainText().contains("The end."));
    // The one table in the report becomes its own widget and is not laid out as part of the text.
    QCOMPARE(view->findChildren<DelayedTableRenderer*>().size(), 1);
    // Stored as it is: no answer theme block, its own type sizes.
    const QString css = ResearchDocumentView::styleSheet(false);
    QVERIFY(css.contains("p { font-size: 16px; }"));
    QVERIFY(css.contains("h1 { font-size: 24px; }"));
    QVERIFY(!css.contains("!important"));
    QVERIFY(!css.contains("div {"));
  }

  // A long report is laid out in several runs of text; where one run ends and the next begins, two
  // paragraphs stand as far apart as two inside one run.
  void aLongReportReadsAsOneAcrossItsRuns() {
    QString report;
    for (int i = 0; i < 40; ++i)
      report += QString(
                    "<p>Paragraph %1 of a long report, with words enough to wrap once or twice at the width of the "
                    "panel, and <b>bold</b> ones.</p>")
                    .arg(i);
    ResearchDocumentView view(report);
    view.resize(600, 400);
    const QList<QWidget*> parts = view.parts();
    // With three runs or more there are at least two joins between runs to measure.
    QVERIFY(parts.size() >= 3);
    // Where the first and the last line of each paragraph start on the page, and the run it is in.
    QList<qreal> firsts, lasts;
    QList<int> runOf;
    for (int i = 0; i < parts.size(); ++i) {
      auto* run = qobject_cast<AnswerTextSegment*>(parts[i]);
      // The report has only paragraphs, so each part has to be a text run; a table would make a
      // part of another type.
      QVERIFY(run);
      QTextDocument* doc = run->document();
      for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // A block's position is relative to its run's document, so the run's own top is added to
        // bring all paragraphs onto one common scale.
        const qreal top = run->geometry().top() + doc->documentLayout()->blockBoundingRect(b).top();
        const QTextLayout* layout = b.layout();
        QVERIFY(layout && layout->lineCount() > 0);
        firsts << top + layout->lineAt(0).y();
        // Gaps are measured from the last line of one paragraph to the first line of the next, so
        // they do not depend on how many lines a paragraph wraps into.
        lasts << top + layout->lineAt(layout->lineCount() - 1).y();
        runOf << i;
      }
    }
    // One block per paragraph, so index k in these lists is paragraph k.
    QCOMPARE(firsts.size(), 40);
    // Paragraph 1 has to share run 0 with paragraph 0; only then is the distance taken below
    // really one inside a run and fit to serve as the measure for the rest.
    QCOMPARE(runOf[1], 0);
    const qreal inside = firsts[1] - lasts[0];
    // One pixel of tolerance is allowed, since widgets sit on whole pixels while text lines have
    // fractional positions.
    for (qsizetype k = 1; k < firsts.size(); ++k)
      QVERIFY2(std::abs(firsts[k] - lasts[k - 1] - inside) <= 1,
               qPrintable(QString("paragraph %1 (run %2): %3 px under the one above, %4 px inside a run")
                              .arg(k)
                              .arg(runOf[k])
                              .arg(firsts[k] - lasts[k - 1])
                              .arg(inside)));
  }

  void thePanelClosesByTheBarTheBarrierAndEscape_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "close";
    QTest::newRow("tap outside") << "barrier";
    QTest::newRow("escape") << "escape";
  }
  void thePanelClosesByTheBarTheBarrierAndEscape() {
    QFETCH(QString, how);
    Host h(QStringLiteral("T"), std::nullopt, kLetter, true);
    // A QPointer turns null when its object is deleted, which is how the test sees that closing
    // also destroys the panel.
    QPointer<SidePanel> panel = h.open();
    QVERIFY(panel);
    QTRY_VERIFY(!panel->isSliding());
    QSignalSpy closed(panel.data(), &SidePanel::closed);
    if (how == "close") {
      QTest::mouseClick(panel->findChild<widgets::SvgIconButton*>("closeButton"), Qt::LeftButton);
    } else if (how == "barrier") {
      // The overlay covers the window and the panel starts at x 300, so x 100 falls on the barrier
      // beside it.
      QTest::mouseClick(panel->overlay(), Qt::LeftButton, {}, QPoint(100, 300));
    } else {
      // The key goes to whichever widget has the focus, as a real key press would, so Escape has
      // to work from inside the editor.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }
    // Checked at once and for exactly one: the signal comes with the action itself, while the
    // deletion may follow later. Afterwards the card must have let go of its panel.
    QCOMPARE(closed.size(), 1);
    QTRY_VERIFY(!panel);
    QVERIFY(!h.card->panel());
  }

  void theCanvasEditorHoldsTheDocumentAndRestoresItExactly() {
    Host h(QStringLiteral("Letter"), std::nullopt, kLetter, true);
    SidePanel* panel = h.open();
    auto* canvas = qobject_cast<CanvasEditorPanel*>(panel->content());
    QVERIFY(canvas);
    QCOMPARE(Deps::find<HtmlEditorService>()->currentHtml(), kLetter);
    QTextEdit* area = canvas->editor()->textArea();
    QVERIFY(area->toPlainText().contains("Dear neighbours,"));
    QCOMPARE(area->placeholderText(), QString("Edit content..."));
    // The editor writes its HTML in its own form, which need not equal kLetter, so restore is
    // compared with what the editor gave right after opening.
    const QString opened = editorHtml();
    QVERIFY(!canvas->button("undo")->isEnabled());

    area->moveCursor(QTextCursor::End);
    QTest::keyClicks(area, " And more.");
    // A second kind of edit, a change of format after typed text, so that restore has more than
    // one step to take back.
    canvas->editor()->toggle(widgets::RichTextToolButton::Kind::numberedList);
    QVERIFY(canvas->button("undo")->isEnabled());
    QVERIFY(editorHtml() != opened);
    QTest::mouseClick(canvas->button("undo"), Qt::LeftButton);
    QVERIFY(canvas->button("redo")->isEnabled());
    // Undo and redo cancel out, so the typed words are present again before restore is tried.
    QTest::mouseClick(canvas->button("redo"), Qt::LeftButton);
    QVERIFY(area->toPlainText().contains("And more."));

    QTest::mouseClick(canvas->button("restore"), Qt::LeftButton);
    QCOMPARE(editorHtml(), opened);
  }

  // `ownLine` says whether the save button moves to a line of its own, which is how a narrow panel
  // avoids squeezing its label.
  void saveAndCloseIsNeverShrunk_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ownLine");
    QTest::newRow("400-px window") << 400 << true;
    QTest::newRow("1000-px window") << 1000 << false;
  }
  void saveAndCloseIsNeverShrunk() {
    QFETCH(int, width);
    QFETCH(bool, ownLine);
    Host h(QStringLiteral("Letter"), std::nullopt, kLetter, true, width);
    SidePanel* panel = h.open();
    QTRY_VERIFY(!panel->isSliding());
    auto* canvas = qobject_cast<CanvasEditorPanel*>(panel->content());
    QCOMPARE(canvas->saveOnItsOwnLine(), ownLine);
    AppButton* save = canvas->saveButton();
    QTRY_COMPARE(save->labelScale(), 1.0);
    // Not shrinking is not enough: the button, mapped into the panel's coordinates, must also lie
    // fully inside it.
    QVERIFY(QRect(QPoint(0, 0), canvas->size()).contains(QRect(save->mapTo(canvas, QPoint(0, 0)), save->size())));
  }

  void copyPutsTheHtmlOnTheClipboardUnlessEmpty() {
    Host h(QStringLiteral("Letter"), std::nullopt, kLetter, true);
    auto* canvas = qobject_cast<CanvasEditorPanel*>(h.open()->content());
    // A known text goes onto the clipboard before each copy, so a copy that does nothing can be
    // told from one that worked.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    testing::runTask(canvas->copy());
    QCOMPARE(QApplication::clipboard()->text(), editorHtml());
    QVERIFY(QApplication::clipboard()->text().contains("neighbours"));

    // With an empty document copy leaves the clipboard alone, so the user does not lose what was
    // there.
    canvas->editor()->textArea()->clear();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    testing::runTask(canvas->copy());
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
  }

  void saveAndCloseKeepsTheEditsAndCloses() {
    Host h(QStringLiteral("Letter"), std::nullopt, kLetter, true);
    QString saved;
    // The saved HTML is handed to this callback, and the callback gives it back to the card
    // through setContent, as the owner of the document would.
    h.card->setOnSaved([&saved, &h](const QString& html) {
      saved = html;
      h.card->setContent(QStringLiteral("Letter"), std::nullopt, html, true);
    });
    QPointer<SidePanel> panel = h.open();
    auto* canvas = qobject_cast<CanvasEditorPanel*>(panel->content());
    QTextEdit* area = canvas->editor()->textArea();
    area->moveCursor(QTextCursor::End);
    QTest::keyClicks(area, " Edited.");
    QTest::mouseClick(canvas->saveButton(), Qt::LeftButton);
    // Closing deletes the panel and with it the editor, so `canvas` and `area` must not be used
    // after this; `canvas` is fetched again from the reopened panel.
    QTRY_VERIFY(!panel);
    QVERIFY(saved.contains("Edited."));
    QCOMPARE(h.card->document(), saved);

    // Reopened, the editor starts from the saved document; restore goes back to it.
    canvas = qobject_cast<CanvasEditorPanel*>(h.open()->content());
    QVERIFY(canvas->editor()->textArea()->toPlainText().contains("Edited."));
    QTest::mouseClick(canvas->button("restore"), Qt::LeftButton);
    // Restore returns to the document the panel was opened with, which is now the saved one and no
    // longer kLetter.
    QVERIFY(canvas->editor()->textArea()->toPlainText().contains("Edited."));
  }

  void aResearchAnswerShowsItsCardOnceLoaded() {
    ChatBinding({});
    ChatView view("default");
    view.resize(1000, 700);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* c = Deps::find<ChatController>("default");
    c->selectedTool.set(ToolTypesEnum::deepResearch);
    QTextEdit* edit = view.promptField()->textEdit();
    edit->setFocus();
    // A guest's question carries no tool flags: the scenario is named by the question.
    QTest::keyClicks(edit, "deep_research");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(view.sections().size(), 1, kWaitMs);
    ChatPromptSection* s = view.sections().first();
    // The turn learns that it is a research answer while the reply comes in, so this can be true
    // well before the report is complete.
    QTRY_VERIFY_WITH_TIMEOUT(s->turn()->isDeepResearch, kWaitMs);
    // No card while the report loads (on a busy machine it may have loaded whole by now).
    QVERIFY(!s->turn()->isLoading || !s->card());
    QTRY_VERIFY_WITH_TIMEOUT(!s->turn()->isLoading, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(visibleIn(s->card()), kWaitMs);
    // The card takes the place of the normal answer view, and its document is the turn's answer
    // itself.
    QVERIFY(!visibleIn(s->answerView()));
    QCOMPARE(s->card()->document(), s->turn()->answer);
    QVERIFY(!s->card()->isCanvas());

    // The saved thread's title fills the same card in.
    ExpandableCardWidget* card = s->card();
    s->turn()->deepResearchTitle = QStringLiteral("Coffee roasting at home");
    s->refresh(ChatController::toolChanged);
    // The same pointer shows that refresh updates the card in place instead of building another.
    QCOMPARE(s->card(), card);
    QCOMPARE(card->titleText()->text(), QString("Coffee roasting at home"));
    // The Sources tab hides it.
    s->turn()->selectedTab = SelectedMessageTab::sources;
    QVERIFY(!visibleIn(s->card()));
  }

  void savingACanvasTurnWritesItsAnswer() {
    ChatBinding({});
    auto* c = Deps::find<ChatController>("default");
    MessageModelOptions named;
    named.isCanvas = true;
    named.canvasTitle = QStringLiteral("Letter");
    // The turn is shared by the controller's list, the section and this test, so an edit saved
    // through the panel can be read back from `turn`.
    auto turn = std::make_shared<MessageModel>(QString("chat_1"), MessageModel::newContentKey(),
                                               MessageModel::newHeaderKey(), 0, MessageModel::kNoFeedback, kLetter,
                                               QString("a letter"), UserType::bot, named);
    c->messages.set({turn});
    QWidget window;
    window.resize(1000, 700);
    // Built directly for index 0 of the list set above and under the same controller tag, so no
    // question has to be asked first. The window owns it.
    auto* s = new ChatPromptSection(turn, 0, ViewEnum::desktop, "default", &window);
    s->resize(1000, 600);
    window.show();
    QVERIFY(visibleIn(s->card()));
    QVERIFY(s->card()->isCanvas());
    QTest::mouseClick(s->card()->fullScreenButton(), Qt::LeftButton);
    auto* canvas = qobject_cast<CanvasEditorPanel*>(s->card()->panel()->content());
    QTextEdit* area = canvas->editor()->textArea();
    area->moveCursor(QTextCursor::End);
    QTest::keyClicks(area, " Signed.");
    // Saving is a task, so it is run to its end before the answer is read.
    testing::runTask(canvas->saveAndClose());
    QVERIFY(turn->answer.contains("Signed."));
    // Sets the low sixteen flag bits at once, so the section refreshes for all of those changes
    // together and the card has to take over the new answer.
    s->refresh(ChatController::TurnChanges(0xFFFF));
    QCOMPARE(s->card()->document(), turn->answer);
  }
};

// These tests use widgets and the clipboard, so they need the full QApplication that this macro
// creates.
QTEST_MAIN(TestResearchCards)
#include "tst_research_cards.moc"
