// The rich-text editor and its controller, offscreen: the HTML it gives back, the formatting bar,
// undo and redo, and what the document may load.
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include "platform/widgets/rich_text_editor.h"

using widgets::RichTextEditor;
using widgets::RichTextEditorController;
using Kind = widgets::RichTextToolButton::Kind;

// Lets Kind travel in a QVariant, which addColumn and QFETCH need for the "kind" column of the bar
// test.
Q_DECLARE_METATYPE(widgets::RichTextToolButton::Kind)

namespace {
// textCursor() returns a copy, so selecting on it changes nothing on screen until setTextCursor
// hands it back to the text area.
void selectAll(RichTextEditor& editor) {
  QTextCursor c = editor.textArea()->textCursor();
  c.select(QTextCursor::Document);
  editor.textArea()->setTextCursor(c);
}
}  // namespace

// QTest runs the private slots as tests and feeds a test once per row of the slot with the same
// name plus "_data". The tests build their own controllers, so no document or undo history carries
// over. Where an editor is used it is declared after its controller and so destroyed before it.
class TestRichTextEditor : public QObject {
  Q_OBJECT

 private slots:
  void anEmptyDocumentAnswersTheEmptyText_data() {
    // The column name has to match the variable named in QFETCH.
    QTest::addColumn<QString>("html");
    QTest::newRow("nothing") << QString();
    QTest::newRow("empty paragraph") << QStringLiteral("<p></p>");
    QTest::newRow("empty list item") << QStringLiteral("<ul><li></li></ul>");
  }
  void anEmptyDocumentAnswersTheEmptyText() {
    QFETCH(QString, html);
    RichTextEditorController c;
    c.setHtml(html);
    // Markup without text counts as empty: "<ul><li></li></ul>" has to give the same empty string
    // as no input, with no leftover list tags.
    QVERIFY(c.isEmpty());
    QCOMPARE(c.html(), QString());
  }

  void theHtmlIsTheContentWithoutThePageWrapper() {
    RichTextEditorController c;
    c.setHtml(QStringLiteral("<h1>Title</h1><p>Some <b>bold</b> text</p>"));
    const QString html = c.html();
    QVERIFY(!html.contains("<html") && !html.contains("<body") && !html.contains("<head"));
    // The tag is left unclosed in the search because attributes may follow the name.
    QVERIFY(html.contains("<h1"));
    QVERIFY(html.contains("bold"));
    // Read back, it gives the same HTML again: a saved document reopens unchanged.
    RichTextEditorController again;
    again.setHtml(html);
    QCOMPARE(again.html(), html);

    RichTextEditorController::Options page;
    // With the processing off, the same call hands back the whole page, body tag included.
    page.processOutputHtml = false;
    RichTextEditorController whole(page);
    whole.setHtml(QStringLiteral("<p>x</p>"));
    QVERIFY(whole.html().contains("<body"));
  }

  void lineBreaksAreWhiteSpaceUnlessAsked() {
    RichTextEditorController plain;
    plain.setHtml(QStringLiteral("one\ntwo"));
    QCOMPARE(plain.document()->toPlainText(), QString("one two"));
    RichTextEditorController::Options br;
    br.processNewLineAsBr = true;
    RichTextEditorController breaks(br);
    breaks.setHtml(QStringLiteral("one\ntwo"));
    QCOMPARE(breaks.document()->toPlainText(), QString("one\ntwo"));
  }

  void theDocumentLoadsOnlyInlinePictures() {
    QTemporaryDir dir;
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString file = dir.filePath("red.png");
    // The picture has to exist on disk; otherwise a null resource below would prove nothing about
    // what the document refuses to load.
    QVERIFY(red.save(file));
    QByteArray png;
    {
      // The inner scope ends the buffer's life before the bytes in png are encoded below.
      QBuffer b(&png);
      b.open(QIODevice::WriteOnly);
      red.save(&b, "PNG");
    }
    RichTextEditorController c;
    QTextDocument* doc = c.document();
    QVERIFY(doc->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(file)).isNull());
    QVERIFY(doc->resource(QTextDocument::ImageResource, QUrl("http://127.0.0.1:1/x.png")).isNull());
    const QUrl inline_(QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
    // The size shows that the picture was really decoded from the data URL: 4 by 4, as painted
    // above.
    QCOMPARE(doc->resource(QTextDocument::ImageResource, inline_).value<QImage>().size(), QSize(4, 4));
  }

  void theBarFormatsTheSelectionAndTogglesBack_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("mark");
    // The marks are matched as plain text, so spacing counts: "font-weight:700" has no space after
    // the colon, while "text-decoration: underline" has one.
    QTest::newRow("bold") << Kind::bold << "font-weight:700";
    QTest::newRow("italic") << Kind::italic << "font-style:italic";
    QTest::newRow("underline") << Kind::underline << "text-decoration: underline";
    QTest::newRow("strikethrough") << Kind::strikethrough << "line-through";
    QTest::newRow("bulleted list") << Kind::bulletList << "<ul";
    QTest::newRow("numbered list") << Kind::numberedList << "<ol";
  }
  void theBarFormatsTheSelectionAndTogglesBack() {
    QFETCH(Kind, kind);
    QFETCH(QString, mark);
    RichTextEditorController c;
    c.setHtml(QStringLiteral("<p>Plain words</p>"));
    RichTextEditor editor(&c);
    editor.resize(500, 300);
    editor.show();
    selectAll(editor);
    // Formatting goes on through a real mouse click and comes off through toggle(), so both routes
    // to the same action are covered.
    QTest::mouseClick(editor.toolButton(kind), Qt::LeftButton);
    QVERIFY2(c.html().contains(mark), qPrintable(c.html()));
    QVERIFY(editor.toolButton(kind)->isChecked());
    // Selecting again makes the second toggle cover the whole text, whatever the first one left
    // selected.
    selectAll(editor);
    editor.toggle(kind);
    QVERIFY2(!c.html().contains(mark), qPrintable(c.html()));
    QCOMPARE(c.document()->toPlainText(), QString("Plain words"));
  }

  void headingsAlignmentAndIndent() {
    RichTextEditorController c;
    c.setHtml(QStringLiteral("<p>Line</p>"));
    RichTextEditor editor(&c);
    // The style number doubles as heading level and combo box index: 2 gives h2 and entry 2, and 0
    // goes back to a paragraph without a heading.
    editor.setBlockStyle(2);
    QVERIFY(c.html().contains("<h2"));
    QCOMPARE(editor.blockStyleBox()->currentIndex(), 2);
    editor.setBlockStyle(0);
    QVERIFY(!c.html().contains("<h2"));
    editor.toggle(Kind::alignCenter);
    QVERIFY(c.html().contains("align=\"center\""));
    QVERIFY(editor.toolButton(Kind::alignCenter)->isChecked());
    // Alignments exclude one another, so checking centre has to leave left unchecked.
    QVERIFY(!editor.toolButton(Kind::alignLeft)->isChecked());
    editor.toggle(Kind::indent);
    // The level goes from 0 to 1 here, then back to 0 with the first outdent; the second has to
    // leave it at 0.
    QCOMPARE(c.document()->firstBlock().blockFormat().indent(), 1);
    editor.toggle(Kind::outdent);
    editor.toggle(Kind::outdent);  // never below the margin
    QCOMPARE(c.document()->firstBlock().blockFormat().indent(), 0);
  }

  void undoRedoAndANewDocument() {
    RichTextEditorController c;
    c.setHtml(QStringLiteral("<p>Start</p>"));
    // Loading a document must not itself be an undoable step.
    QVERIFY(!c.canUndo());
    RichTextEditor editor(&c);
    editor.show();
    QTextEdit* area = editor.textArea();
    // Without this move the typed text would land at the cursor's place instead of after "Start".
    area->moveCursor(QTextCursor::End);
    QTest::keyClicks(area, " more");
    QCOMPARE(c.document()->toPlainText(), QString("Start more"));
    QVERIFY(c.canUndo());
    // One undo takes back the five typed characters together, since neighbouring insertions merge
    // into one step.
    c.undo();
    QCOMPARE(c.document()->toPlainText(), QString("Start"));
    QVERIFY(c.canRedo());
    c.redo();
    QCOMPARE(c.document()->toPlainText(), QString("Start more"));
    // A new document starts a new history.
    c.setHtml(QStringLiteral("<p>Other</p>"));
    QVERIFY(!c.canUndo() && !c.canRedo());
  }

  void theControllerOutlivesItsEditors() {
    RichTextEditorController c;
    c.setHtml(QStringLiteral("<p>Kept</p>"));
    {
      // The scope destroys the first editor before the document is looked at again.
      RichTextEditor first(&c);
      first.textArea()->moveCursor(QTextCursor::End);
      QTest::keyClicks(first.textArea(), "!");
    }
    QCOMPARE(c.document()->toPlainText(), QString("Kept!"));
    RichTextEditor second(&c);
    QCOMPARE(second.textArea()->toPlainText(), QString("Kept!"));
    // The undo history belongs to the document, so the typed "!" can still be undone after its
    // editor is gone.
    QVERIFY(c.canUndo());
  }
};

QTEST_MAIN(TestRichTextEditor)
#include "tst_rich_text_editor.moc"
