// The prompt box driven as a user would: typing, Enter and its variants, the send/stop button,
// the "+" and "Tools" menus, the tool chip, the attachment preview and the PDF thumbnail.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <memory>

#include "app/data/config/theme_service.h"
#include "app/ui/components/prompt_field/document_helper.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/ui/components/prompt_field/prompt_field_parts.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "platform/pdf/pdf_module.h"
#include "platform/widgets/painting.h"
#include "platform/widgets/popup_menu_panel.h"
#include "tests/support/test_support.h"

using prompt_field_detail::AttachmentPreview;
using prompt_field_detail::ElidedLabel;
using prompt_field_detail::SelectedToolChip;
using prompt_field_detail::ToolsMenuButton;

// ToolTypesEnum travels as a QVariant in the columns of toolMenuShowsTheChip, and addColumn and
// QFETCH accept a type of our own only once it is declared here.
Q_DECLARE_METATYPE(ToolTypesEnum)

namespace {

// What the owner saw of the field.
struct Calls {
  // Counts onSubmit from Enter and from the button alike. While the field is generating, the same
  // callback means "stop", so that is counted here too.
  int submit = 0;
  // Holds the value handed to the owner ("image" or "file"), not the label of the menu entry.
  QStringList uploads;
  // Kept in order, so that a test can see a choice followed by `none`, which the chip's close icon
  // reports.
  QList<ToolTypesEnum> tools;
  int imageTaps = 0;
  int removeImage = 0;
  int removePdf = 0;
  // One entry for each reported edit, already trimmed. Text set by the owner adds nothing here.
  QStringList changes;
};

// The callbacks hold `calls` by reference, so it has to outlive the field. The tests declare Calls
// before Host, and the Host is therefore destroyed first.
PromptField::Options optionsFor(Calls& calls) {
  PromptField::Options o;
  o.onSubmit = [&calls] { ++calls.submit; };
  o.onUploadSelected = [&calls](const QString& v) { calls.uploads << v; };
  o.onToolSelected = [&calls](ToolTypesEnum t) { calls.tools << t; };
  o.onImageTap = [&calls] { ++calls.imageTaps; };
  o.onRemoveImage = [&calls] { ++calls.removeImage; };
  o.onRemovePdf = [&calls] { ++calls.removePdf; };
  o.onChanged = [&calls](const QString& t) { calls.changes << t; };
  return o;
}

// A window holding one field, as a screen would.
struct Host {
  QWidget window;
  // A child of `window`, deleted along with it. Nobody else may delete it.
  PromptField* field;
  // `width` sizes the real window and no more. Tests that care about the breakpoint also call
  // setAppWindowWidthOverride before they build the Host.
  explicit Host(PromptField::Options options, int width = 1000) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(16, 16, 16, 16);
    // The stretch takes the spare height and pushes the field to the bottom of the window, which
    // is why a menu is expected to open above its button.
    column->addStretch(1);
    field = new PromptField(std::move(options), &window);
    column->addWidget(field);
    window.resize(width, 600);
    window.show();
    // Sizes, positions and isVisible() mean something only once the window is shown and laid out,
    // so the wait is done here for each test that uses a Host.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
  }
};

// Makes one page with its upper half red and its lower half unpainted. That lets pdfFirstPage tell
// the right way up from upside down, and painted areas from bare paper.
QByteArray makePdf(const QSizeF& pagePoints) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block matters: the painter, declared last, ends first, then the writer goes, and
    // the document is complete in `bytes` before it is returned.
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(pagePoints, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dots per inch one painter unit is one point, so the rectangle below can use page sizes
    // directly: on a 595 by 842 page the red ends at y = 421. The zero margins put the origin at
    // the page corner.
    writer.setResolution(72);
    QPainter p(&writer);
    p.fillRect(QRect(0, 0, int(pagePoints.width()), int(pagePoints.height() / 2)), Qt::red);
  }
  return bytes;
}

// An A4 page as a text document is made: a heading bar near the top in black ink and nothing
// painted under it (no background), so the page is transparent where the ink is not.
QByteArray makeTextPdf() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter p(&writer);
    // Covers x 40 to 440 and y 40 to 80 of a page 595 points wide. A thumbnail 85 px wide shrinks
    // it seven times, which leaves a bar less than 6 px high for pdfThumbnailShowsThePage to find.
    p.fillRect(QRect(40, 40, 400, 40), Qt::black);
  }
  return bytes;
}

// Opens the menu of `button` and returns the texts of its entries.
QStringList openMenu(PromptField* field, QAbstractButton* button) {
  // The menu stays open afterwards, and a caller that only wanted the list closes it. With no
  // menu, or one that never shows, the list is empty and the caller's comparison fails.
  QTest::mouseClick(button, Qt::LeftButton);
  QStringList texts;
  if (widgets::PopupMenuPanel* menu = field->openMenu()) {
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) return {};
    for (const auto& e : menu->entries()) texts << e.text;
  }
  return texts;
}

// Opens the menu of `button` and clicks the entry with `text`.
void choose(PromptField* field, QAbstractButton* button, const QString& text) {
  // The match is exact, capitals included. A missing entry and a menu that did not open both give
  // -1. The index doubles as the row number, so entries() and row() must keep the same order.
  const int index = int(openMenu(field, button).indexOf(text));
  QVERIFY2(index >= 0, qPrintable("no entry " + text));
  // The panel may be deleted once an entry is chosen. The QPointer then turns null, and the wait
  // below accepts either a deleted or a hidden menu.
  QPointer<widgets::PopupMenuPanel> menu = field->openMenu();
  QTest::mouseClick(menu->row(index), Qt::LeftButton);
  QTRY_VERIFY(!menu || !menu->isVisible());
}

}  // namespace

// Tests build their own field and throw it away. What outlives a test is process-wide: the theme
// mode and the window width override, put back by cleanup(), and the PDF module's path, put back
// by the test that changes it.
class TestPromptField : public QObject {
  Q_OBJECT
 private:
  // Created first in initTestCase(), before fonts and theme are touched, and held until the test
  // object itself is destroyed.
  std::unique_ptr<testing::IsolatedStore> store_;

  // A grab of the host, saved where PROMPT_FIELD_GRAB_DIR points (for looking at it).
  static QImage grabAndKeep(QWidget& w, const QString& name) {
    QImage image = w.grab().toImage();
    const QString dir = qEnvironmentVariable("PROMPT_FIELD_GRAB_DIR");
    // The folder must already exist, since save() does not create it. A failed save is ignored:
    // the pictures are for people, and the checks use the returned image.
    if (!dir.isEmpty()) image.save(QDir(dir).filePath(name + ".png"));
    return image;
  }

 private slots:
  void initTestCase() {
    store_ = std::make_unique<testing::IsolatedStore>();
    // Comes before any field is built, because line heights, wrapping and the cut of the chip's
    // label depend on the font.
    AppTextStyles::registerFonts();
    themeService()->setThemeMode(AppThemeMode::light);
  }
  void cleanup() {
    // Done here and not at the end of each test, because a failing QVERIFY or QCOMPARE leaves the
    // test function at once, while cleanup() still runs.
    setAppWindowWidthOverride(std::nullopt);
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void enterKeys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("autoRepeat");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("submits");
    QTest::addColumn<QString>("textAfter");
    // The text is still "hello" afterwards: sending calls the owner and leaves the clearing to it.
    QTest::newRow("enter sends and types nothing")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << "hello" << 1 << "hello";
    QTest::newRow("enter on an empty field still asks the owner")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << false << "" << 1 << "";
    QTest::newRow("shift+enter breaks the line")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << false << "hello" << 0 << "hello\n";
    // Qt gives the two keys different codes, Key_Return for the main one and Key_Enter for the
    // keypad, so the keypad key can break the line without Shift.
    QTest::newRow("keypad enter breaks the line")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << false << "hello" << 0 << "hello\n";
    QTest::newRow("shift+keypad enter breaks the line")
        << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier | Qt::ShiftModifier) << false << "hello" << 0
        << "hello\n";
    QTest::newRow("a repeated enter neither sends nor breaks the line")
        << int(Qt::Key_Return) << Qt::KeyboardModifiers() << true << "hello" << 0 << "hello";
  }
  void enterKeys() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, autoRepeat);
    QFETCH(QString, typed);
    QFETCH(int, submits);
    QFETCH(QString, textAfter);
    Calls calls;
    Host host(optionsFor(calls));
    QTextEdit* edit = host.field->textEdit();
    host.field->focusPrompt();
    QTest::keyClicks(edit, typed);
    const QString text = QStringLiteral("\r");
    // Built by hand because QTest::keyClick has no argument for auto-repeat, which the last row
    // needs.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text, autoRepeat);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    QCOMPARE(calls.submit, submits);
    // Plain text shows a soft line separator as "\n" as well, so this comparison cannot tell it
    // from a real line break. That is why the raw text is looked at next.
    QCOMPARE(host.field->text(), textAfter);
    // The plain text never holds a soft line separator.
    QVERIFY(!edit->document()->toRawText().contains(QChar::LineSeparator));
  }

  void holdingEnterSendsOnce() {
    Calls calls;
    Host host(optionsFor(calls));
    QTextEdit* edit = host.field->textEdit();
    QTest::keyClicks(edit, "question");
    QTest::keyPress(edit, Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
      // The last argument marks the press as an auto-repeat. The keyPress above is the one real
      // press, so the count must end at 1 and not at 6.
      QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
      QApplication::sendEvent(edit, &repeat);
    }
    QTest::keyRelease(edit, Qt::Key_Return);
    QCOMPARE(calls.submit, 1);
    QCOMPARE(host.field->text(), QString("question"));
  }

  void typingReportsTheTrimmedText() {
    Calls calls;
    Host host(optionsFor(calls));
    QTest::keyClicks(host.field->textEdit(), "  hi ");
    // Five keystrokes give five reports, even where trimming makes neighbours equal: "", "", "h",
    // "hi", "hi".
    QCOMPARE(calls.changes.size(), 5);
    QCOMPARE(calls.changes.last(), QString("hi"));
    // Attached only now, so it sees the next keystroke alone. The field then holds "  hi a", and
    // trimming takes the outer spaces but leaves the inner one.
    QSignalSpy spy(host.field, &PromptField::textChanged);
    QTest::keyClick(host.field->textEdit(), Qt::Key_A);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.first().first().toString(), QString("hi a"));
    // Text set by the owner is not an edit of the user.
    calls.changes.clear();
    host.field->setText("from the owner");
    QCOMPARE(host.field->text(), QString("from the owner"));
    // If setText() reported a change, the owner would get its own text back as though the user had
    // typed it.
    QVERIFY(calls.changes.isEmpty());
  }

  void theOwnersDocumentHoldsTheText() {
    QTextDocument doc;
    doc.setPlainText("kept");
    Calls calls;
    auto options = optionsFor(calls);
    // The field works on this document without owning it. `doc` is declared outside the inner
    // block so that it outlives the field.
    options.controller = &doc;
    options.textFieldKey = "chatPrompt";
    {
      Host host(std::move(options));
      QCOMPARE(host.field->textEdit()->objectName(), QString("chatPrompt"));
      QCOMPARE(host.field->text(), QString("kept"));
      // Typing goes in at the caret. With the caret at the start of the existing text the result
      // would be " morekept".
      host.field->textEdit()->moveCursor(QTextCursor::End);
      QTest::keyClicks(host.field->textEdit(), " more");
      QCOMPARE(doc.toPlainText(), QString("kept more"));
      // The owner clears its document: the field shows it.
      doc.clear();
      QCOMPARE(host.field->text(), QString());
    }
    // The field is gone; the document lives on with the owner.
    doc.setPlainText("still here");
    // The document is edited after its editor has been destroyed, so a connection left behind to
    // the dead field would show up here.
    QCOMPARE(doc.toPlainText(), QString("still here"));
  }

  void oneToThreeVisibleLinesThenScrolling() {
    Calls calls;
    Host host(optionsFor(calls));
    auto* edit = host.field->textEdit();
    QCOMPARE(edit->visibleLineCount(), 1);
    QVERIFY(edit->placeholderText() == QString("Ask anything..."));
    const int oneLine = edit->height();
    QCOMPARE(edit->verticalScrollBar()->maximum(), 0);  // the empty line fits: no scroll bar
    // heights[i] is the height with i + 1 lines: index 0 is measured while empty, and the loop
    // adds those for two to five lines. Growth must therefore stop at index 2, the third line.
    QList<int> heights{oneLine};
    QTest::keyClicks(edit, "one");
    for (const char* line : {"two", "three", "four", "five"}) {
      // Shift+Enter, because a plain Enter would send. The submit count of 0 checked further down
      // confirms that none of these did.
      QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(edit, line);
      heights << edit->height();
    }
    QCOMPARE(edit->visibleLineCount(), 3);
    QVERIFY(heights[1] > heights[0]);
    QVERIFY(heights[2] > heights[1]);
    QCOMPARE(heights[3], heights[2]);
    QCOMPARE(heights[4], heights[2]);
    // Five lines in a box that shows three leave two to scroll to, so the scroll bar has a range.
    QVERIFY(edit->verticalScrollBar()->maximum() > 0);
    QCOMPARE(calls.submit, 0);
    // The box follows its content, after its short animation.
    QTRY_COMPARE(host.field->height(), host.field->sizeHint().height());
    grabAndKeep(*host.field, "prompt_field_lines");
    // A long line wraps and counts as several lines.
    host.field->setText(QString(400, QLatin1Char('w')).replace(QRegularExpression("(w{7})"), "\\1 "));
    // The space after each seven letters gives the text places to wrap: 57 groups and one letter
    // over, with no line break in it. The count therefore comes from laid-out lines, not from
    // paragraphs.
    QCOMPARE(edit->visibleLineCount(), 3);
    host.field->setText("short");
    QCOMPARE(edit->visibleLineCount(), 1);
    QTRY_COMPARE(edit->height(), oneLine);  // the height follows the document once it is laid out again
    QCOMPARE(edit->verticalScrollBar()->maximum(), 0);
  }

  void generatingRefusesTypingAndShowsStop() {
    Calls calls;
    Host host(optionsFor(calls));
    auto* edit = host.field->textEdit();
    QTest::keyClicks(edit, "ask");
    QCOMPARE(host.field->submitIconAsset(), QString("assets/images/arrow_up.svg"));
    host.field->setGenerating(true);
    QCOMPARE(host.field->submitIconAsset(), QString("assets/images/stop.svg"));
    QTest::keyClicks(edit, "more");
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    // Both the letters and the line break were dropped, not held back for later: once generating
    // ends, "!" lands straight after "ask".
    QCOMPARE(host.field->text(), QString("ask"));
    // Enter and the stop button ask the owner to stop.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(calls.submit, 1);
    // A click on a disabled button would do nothing, so the stop button must stay enabled for as
    // long as the answer is being generated.
    QVERIFY(host.field->submitButton()->isEnabled());
    QTest::mouseClick(host.field->submitButton(), Qt::LeftButton);
    QCOMPARE(calls.submit, 2);
    // The menus stay usable.
    choose(host.field, host.field->uploadButton(), "Upload File");
    QCOMPARE(calls.uploads, QStringList{"file"});
    host.field->setGenerating(false);
    QCOMPARE(host.field->submitIconAsset(), QString("assets/images/arrow_up.svg"));
    QTest::keyClicks(edit, "!");
    QCOMPARE(host.field->text(), QString("ask!"));
  }

  void uploadMenu_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("value");
    QTest::newRow("image") << "Upload Image"
                           << "image";
    QTest::newRow("file") << "Upload File"
                          << "file";
  }
  void uploadMenu() {
    QFETCH(QString, entry);
    QFETCH(QString, value);
    Calls calls;
    Host host(optionsFor(calls));
    QCOMPARE(openMenu(host.field, host.field->uploadButton()), (QStringList{"Upload Image", "Upload File"}));
    // choose() opens the menu itself by clicking the button, so the one opened for listing has to
    // be closed first.
    host.field->openMenu()->close();
    choose(host.field, host.field->uploadButton(), entry);
    QCOMPARE(calls.uploads, QStringList{value});
    QCOMPARE(host.field->shownTool(), ToolTypesEnum::none);
  }

  void toolMenuShowsTheChip_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<ToolTypesEnum>("tool");
    QTest::addColumn<QString>("chipLabel");
    QTest::newRow("create") << "Create an Image" << ToolTypesEnum::createAnImage << "Create an Image";
    QTest::newRow("edit") << "Edit an Image" << ToolTypesEnum::editAnImage << "Edit an Image";
    // The menu and the chip spell this one differently, which is why the chip's label has a column
    // of its own.
    QTest::newRow("deep research") << "Deep research" << ToolTypesEnum::deepResearch << "Deep Research";
  }
  void toolMenuShowsTheChip() {
    QFETCH(QString, entry);
    QFETCH(ToolTypesEnum, tool);
    QFETCH(QString, chipLabel);
    Calls calls;
    Host host(optionsFor(calls));
    auto* chip = host.field->findChild<SelectedToolChip*>();
    auto* tools = host.field->findChild<ToolsMenuButton*>();
    QVERIFY(!chip->isVisible());
    // The Tools button has two forms: full while no tool is chosen, compact once the chip stands
    // beside it.
    QVERIFY(!tools->isCompact());
    QCOMPARE(openMenu(host.field, tools), (QStringList{"Create an Image", "Edit an Image", "Deep research"}));
    host.field->openMenu()->close();
    choose(host.field, tools, entry);
    QCOMPARE(calls.tools, QList<ToolTypesEnum>{tool});
    QCOMPARE(host.field->shownTool(), tool);
    QVERIFY(chip->isVisible());
    QCOMPARE(chip->label()->text(), chipLabel);
    QVERIFY(tools->isCompact());
    // 130 is the chip's limit below the 1200 breakpoint, and the default host is 1000 wide.
    QVERIFY(chip->width() <= 130);
    QVERIFY(chip->height() <= 38);
  }

  void chipCloseReportsNone() {
    Calls calls;
    Host host(optionsFor(calls));
    choose(host.field, host.field->toolsButton(), "Deep research");
    auto* chip = host.field->findChild<SelectedToolChip*>();
    QTest::mouseClick(chip->closeButton(), Qt::LeftButton);
    QCOMPARE(calls.tools, (QList<ToolTypesEnum>{ToolTypesEnum::deepResearch, ToolTypesEnum::none}));
    QVERIFY(!chip->isVisible());
    QVERIFY(!host.field->findChild<ToolsMenuButton*>()->isCompact());
  }

  void sendingWithTheButtonClearsTheChipEnterKeepsIt() {
    Calls calls;
    Host host(optionsFor(calls));
    auto* chip = host.field->findChild<SelectedToolChip*>();
    choose(host.field, host.field->toolsButton(), "Edit an Image");
    QTest::keyClicks(host.field->textEdit(), "make it blue");
    QTest::keyClick(host.field->textEdit(), Qt::Key_Return);
    QCOMPARE(calls.submit, 1);
    QVERIFY(chip->isVisible());
    QCOMPARE(host.field->shownTool(), ToolTypesEnum::editAnImage);
    // Calls the same onSubmit as Enter, so the count goes from 1 to 2, but this path also drops
    // the chosen tool from the field.
    QTest::mouseClick(host.field->submitButton(), Qt::LeftButton);
    QCOMPARE(calls.submit, 2);
    QVERIFY(!chip->isVisible());
    QCOMPARE(host.field->shownTool(), ToolTypesEnum::none);
    // The owner is not told: only the chip's close icon reports `none`.
    QCOMPARE(calls.tools, QList<ToolTypesEnum>{ToolTypesEnum::editAnImage});
  }

  void theOwnerMayReplaceTheFieldFromSubmit() {
    // The chat screen moves the field to the bottom bar after the first question.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    QPointer<PromptField> field;
    PromptField::Options options;
    // Captured by reference because `field` is assigned only on the next line. deleteLater() is
    // needed because the callback runs inside the field's own click handling; the object goes once
    // the event loop runs, as it does in the wait below.
    options.onSubmit = [&field] { field->deleteLater(); };
    field = new PromptField(std::move(options), &window);
    column->addWidget(field);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::mouseClick(field->submitButton(), Qt::LeftButton);
    QTRY_VERIFY(field.isNull());
  }

  void previewShowsTheImageFirst() {
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QVERIFY(photo.save(path));
    Calls calls;
    auto options = optionsFor(calls);
    options.images = {path};
    options.pdfs = {makePdf({200, 300})};
    Host host(std::move(options));
    auto* preview = host.field->findChild<AttachmentPreview*>();
    QVERIFY(preview->isVisible());
    QVERIFY(preview->imageThumbnail()->isVisible());
    QVERIFY(!preview->imageThumbnail()->isBroken());
    // Both attachments are set, but the image wins: there is no PDF view at all until the images
    // are emptied.
    QVERIFY(!preview->pdfThumbnail());
    QCOMPARE(preview->imageThumbnail()->size(), QSize(85, 70));
    // The thumbnail sits 15 px from the start and 10 px from the top of the box.
    QTRY_COMPARE(host.field->height(), host.field->sizeHint().height());
    const QPoint at = preview->imageThumbnail()->mapTo(host.field, QPoint(0, 0));
    QCOMPARE(at, QPoint(16, 11));  // inside the 1 px border

    QTest::mouseClick(preview->imageThumbnail(), Qt::LeftButton, {}, QPoint(20, 50));
    QCOMPARE(calls.imageTaps, 1);
    QTest::mouseClick(preview->closeBadge(), Qt::LeftButton);
    QCOMPARE(calls.removeImage, 1);
    // Still 1: a click on the badge must not count as a tap on the image as well.
    QCOMPARE(calls.imageTaps, 1);
    QCOMPARE(calls.removePdf, 0);

    // The owner drops the image: the PDF shows; its badge removes the PDF, a tap does nothing.
    host.field->setImages({});
    QVERIFY(!preview->imageThumbnail()->isVisible());
    QVERIFY(preview->pdfThumbnail());
    // The page is rendered off this thread, so the view reaches this state a little later.
    QTRY_COMPARE(preview->pdfThumbnail()->state(), PdfThumbnailView::State::rendered);
    grabAndKeep(*host.field, "prompt_field_pdf");
    QTest::mouseClick(preview->pdfThumbnail(), Qt::LeftButton);
    QCOMPARE(calls.imageTaps, 1);
    QTest::mouseClick(preview->closeBadge(), Qt::LeftButton);
    QCOMPARE(calls.removePdf, 1);
    QCOMPARE(calls.removeImage, 1);

    // Nothing attached: no preview, and the box shrinks back.
    const int withPreview = host.field->height();
    host.field->setPdfs({});
    QVERIFY(!preview->isVisible());
    // The box shrinks by a short animation, so the new height is waited for and compared with the
    // one noted before the PDF was dropped.
    QTRY_VERIFY(host.field->height() < withPreview);
  }

  void unreadableImageShowsThePlaceholder_data() {
    QTest::addColumn<QString>("content");
    // A null string means that no file is written at all, which the test tells apart with
    // isNull().
    QTest::newRow("missing file") << QString();
    QTest::newRow("not an image") << QString("plain words");
  }
  void unreadableImageShowsThePlaceholder() {
    QFETCH(QString, content);
    QTemporaryDir dir;
    const QString path = dir.filePath("picked.jpg");
    if (!content.isNull()) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content.toUtf8());
    }
    Calls calls;
    auto options = optionsFor(calls);
    options.images = {path};
    Host host(std::move(options));
    auto* preview = host.field->findChild<AttachmentPreview*>();
    QVERIFY(preview->imageThumbnail()->isVisible());
    QVERIFY(preview->imageThumbnail()->isBroken());
    // The placeholder is grey, and it can be removed like any attachment.
    const QImage shot = preview->imageThumbnail()->grab().toImage();
    QCOMPARE(shot.pixelColor(42, 8), QColor(0xFFE0E0E0));
    QTest::mouseClick(preview->closeBadge(), Qt::LeftButton);
    QCOMPARE(calls.removeImage, 1);
    QTest::keyClicks(host.field->textEdit(), "still works");
    QCOMPARE(host.field->text(), QString("still works"));
  }

  void pdfFirstPage_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Carried as a plain int, since this status enum is not declared as a metatype.
    QTest::addColumn<int>("status");
    QTest::addColumn<QSize>("size");
    QTest::newRow("a4 page") << makePdf({595, 842}) << int(DocumentHelper::FirstPage::Status::rendered)
                             << QSize(595, 842);
    // The longer side is brought down to 2048 and the shape is kept: 2048 / 8000 = 0.256, and 4000
    // * 0.256 = 1024.
    QTest::newRow("huge page is scaled down")
        << makePdf({8000, 4000}) << int(DocumentHelper::FirstPage::Status::rendered) << QSize(2048, 1024);
    // The header is that of a PDF but no document follows, so looking at the first bytes would not
    // be enough to reject it.
    QTest::newRow("not a pdf") << QByteArray("%PDF-1.4 broken") << int(DocumentHelper::FirstPage::Status::failed)
                               << QSize(0, 0);
    QTest::newRow("empty") << QByteArray() << int(DocumentHelper::FirstPage::Status::failed) << QSize(0, 0);
  }
  void pdfFirstPage() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QSize, size);
    const QColor paper(Qt::white);
    const auto page = DocumentHelper::renderFirstPage(bytes, paper);
    QCOMPARE(int(page.status), status);
    QCOMPARE(page.image.size(), size);
    if (page.status == DocumentHelper::FirstPage::Status::rendered) {
      // The top half was painted red; the bottom half, left unpainted, is the paper.
      const QColor top = page.image.pixelColor(size.width() / 2, size.height() / 4);
      // For the A4 row the two samples are at (297, 210) and (297, 631). The red is checked within
      // limits, while the paper must match exactly.
      QVERIFY2(top.red() > 200 && top.green() < 60, qPrintable(top.name()));
      QCOMPARE(page.image.pixelColor(size.width() / 2, size.height() * 3 / 4), paper);
    }
  }

  // Qt Pdf is a module loaded at the first document, on whichever thread renders it; without the
  // module no document renders, as an unreadable one.
  void pdfModuleLoadsOnThePoolOrFailsTheRender() {
    const QByteArray document = makePdf({200, 300});
    pdf::PdfModule::setPath({});
    auto later = DocumentHelper::renderFirstPageAsync(document, Qt::white);
    // This blocks the thread without running its event loop, so the render has to finish on the
    // pool without help from here.
    later.waitForFinished();
    QCOMPARE(later.result().status, DocumentHelper::FirstPage::Status::rendered);
    QVERIFY(pdf::PdfModule::isLoaded());
    QTemporaryDir dir;
    // The temporary folder exists but its "missing" subfolder does not, so loading is bound to
    // fail. The new path must count even though the module was loaded a moment ago.
    pdf::PdfModule::setPath(dir.filePath("missing/libvarnel_pdf.so"));
    // Must be set before the render that warns. The test also fails if the expected warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the PDF module is missing"));
    const auto page = DocumentHelper::renderFirstPage(document, Qt::white);
    QCOMPARE(page.status, DocumentHelper::FirstPage::Status::failed);
    QVERIFY(page.image.isNull());
    // The path is process-wide, and the thumbnail tests that follow need the module. The render
    // after it shows that one failed load does not stick.
    pdf::PdfModule::setPath({});
    QCOMPARE(DocumentHelper::renderFirstPage(document, Qt::white).status, DocumentHelper::FirstPage::Status::rendered);
  }

  void pdfThumbnailSpinsThenShowsTheResult() {
    auto* good = DocumentHelper::buildPdfThumbnail(makePdf({200, 300}));
    auto* bad = DocumentHelper::buildPdfThumbnail(QByteArray("garbage"));
    // The views were built without a parent, so these pointers own them.
    std::unique_ptr<QWidget> a(good), b(bad);
    // The event loop has not run since the views were built, so they must still be loading,
    // however quick the pool is.
    QCOMPARE(good->state(), PdfThumbnailView::State::loading);
    QCOMPARE(good->size(), QSize(85, 70));
    QTRY_COMPARE(good->state(), PdfThumbnailView::State::rendered);
    QTRY_COMPARE(bad->state(), PdfThumbnailView::State::failed);
    grabAndKeep(*good, "pdf_thumbnail_rendered");
    grabAndKeep(*bad, "pdf_thumbnail_failed");
  }

  // The first page shows on white paper in either look, from its top (where a document's heading
  // is), never as an empty box.
  void pdfThumbnailShowsThePage_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void pdfThumbnailShowsThePage() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    QWidget page;
    page.setAutoFillBackground(true);
    page.resize(120, 100);
    PdfThumbnailView* thumbnail = DocumentHelper::buildPdfThumbnail(makeTextPdf(), &page);
    thumbnail->move(10, 10);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTRY_COMPARE(thumbnail->state(), PdfThumbnailView::State::rendered);
    // The grab is of the whole page widget. Cutting it to the thumbnail makes the coordinates
    // below count from the thumbnail's own corner.
    const QImage shot =
        grabAndKeep(page, dark ? "pdf_thumbnail_dark" : "pdf_thumbnail_light").copy(thumbnail->geometry());
    // A4 is 85 px wide here: the bar runs from about (6, 6) to (63, 11), the rest is paper.
    const QColor ink = shot.pixelColor(30, 8), paper = shot.pixelColor(42, 45);
    // Scaling blends the bar's edges with the paper, so dark enough will do for the ink. The paper
    // sample at (42, 45) lies at about (294, 315) on the page, well under the bar, and must match
    // exactly.
    QVERIFY2(ink.lightness() < 60, qPrintable(ink.name()));
    QCOMPARE(paper, appTheme().pdfPaper);
  }

  // A view that goes while its page is still rendering drops the page when it comes.
  void pdfThumbnailGoneBeforeThePage() {
    for (int i = 0; i < 5; ++i) delete DocumentHelper::buildPdfThumbnail(makeTextPdf());
    // Lets the renders of the five deleted views finish, and processEvents() then delivers
    // whatever they posted. A result still aimed at a dead view would do its damage here.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // One more view, kept this time, shows that dropping the earlier pages did not stop later ones
    // from arriving.
    auto* last = DocumentHelper::buildPdfThumbnail(makeTextPdf());
    std::unique_ptr<QWidget> keep(last);
    QTRY_COMPARE(last->state(), PdfThumbnailView::State::rendered);
  }

  void sizesFollowTheWindowWidth_data() {
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("chipMax");
    QTest::newRow("phone") << 400.0 << 40 << 130;
    // One below the breakpoint: 1199 still has the small sizes, and 1200 is the first width with
    // the large ones.
    QTest::newRow("tablet") << 1199.0 << 40 << 130;
    QTest::newRow("desktop") << 1200.0 << 45 << 200;
  }
  void sizesFollowTheWindowWidth() {
    QFETCH(double, windowWidth);
    QFETCH(int, button);
    QFETCH(int, chipMax);
    // Set before the Host is built, so the field starts out with the sizes for this width.
    setAppWindowWidthOverride(windowWidth);
    Calls calls;
    Host host(optionsFor(calls), int(windowWidth));
    QCOMPARE(host.field->submitButton()->size(), QSize(button, button));
    QCOMPARE(host.field->uploadButton()->size(), QSize(35, 35));
    QCOMPARE(host.field->findChild<SelectedToolChip*>()->maximumWidth(), chipMax);
    // Resizing the window across the breakpoint resizes the button.
    setAppWindowWidthOverride(windowWidth >= 1200 ? 1000.0 : 1300.0);
    // The override is only a stored number. The extra 10 px give the field a real resize to react
    // to.
    host.window.resize(host.window.width() + 10, 600);
    // The sizes swap sides: the 1200 row goes to 1000 and gets 40, while the 400 and 1199 rows go
    // to 1300 and get 45.
    QTRY_COMPARE(host.field->submitButton()->width(), windowWidth >= 1200 ? 40 : 45);
  }

  void nothingOverlapsAtTheNarrowestWindow() {
    setAppWindowWidthOverride(400);
    Calls calls;
    Host host(optionsFor(calls), 400);
    choose(host.field, host.field->toolsButton(), "Deep research");
    auto* chip = host.field->findChild<SelectedToolChip*>();
    QTRY_VERIFY(chip->isVisible());
    // Listed from left to right. Comparing neighbours is enough, since each one has to begin after
    // the one before it ends.
    QList<QWidget*> row{host.field->uploadButton(), host.field->toolsButton(), chip, host.field->submitButton()};
    for (int i = 0; i + 1 < row.size(); ++i) {
      const QRect a(row[i]->mapTo(host.field, QPoint(0, 0)), row[i]->size());
      const QRect b(row[i + 1]->mapTo(host.field, QPoint(0, 0)), row[i + 1]->size());
      // QRect::right() is the last column inside the rectangle, so two widgets that touch without
      // a gap still pass.
      QVERIFY2(a.right() < b.left(), qPrintable(QString("%1 overlaps %2").arg(i).arg(i + 1)));
    }
    const QRect send(host.field->submitButton()->mapTo(host.field, QPoint(0, 0)), host.field->submitButton()->size());
    // Without this the row could keep its widgets apart simply by pushing the send button out of
    // the field.
    QVERIFY(host.field->rect().contains(send));
    // The chip's label is cut with an ellipsis rather than pushed out of the chip.
    QVERIFY(chip->width() <= 130);
    // Whether the label needs cutting depends on the font's widths, so the full text is accepted
    // as well.
    QVERIFY(chip->label()->shownText().endsWith(QStringLiteral("…")) ||
            chip->label()->shownText() == QStringLiteral("Deep Research"));
  }

  void bothThemesAreReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("width");
    QTest::newRow("light 400") << false << 400;
    QTest::newRow("light 1000") << false << 1000;
    QTest::newRow("dark 400") << true << 400;
    QTest::newRow("dark 1000") << true << 1000;
    QTest::newRow("light 1300") << false << 1300;
    QTest::newRow("dark 1300") << true << 1300;
  }
  void bothThemesAreReadable() {
    QFETCH(bool, dark);
    QFETCH(int, width);
    setAppWindowWidthOverride(width);
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(0xFF3366CC));
    QVERIFY(photo.save(path));
    Calls calls;
    auto options = optionsFor(calls);
    options.images = {path};
    options.borderRadius = PromptCorners::top(20);
    Host host(std::move(options), width);
    // Switched after the field is built, so the dark rows check that a live field takes on the new
    // colours.
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const QString tag = QString("%1_%2").arg(dark ? "dark" : "light").arg(width);
    // Waits for the height animation to end, so that the grab shows the box at its final size.
    QTRY_COMPARE(host.field->height(), host.field->sizeHint().height());
    grabAndKeep(*host.field, "prompt_field_start_" + tag);
    choose(host.field, host.field->toolsButton(), "Create an Image");
    QTest::keyClicks(host.field->textEdit(), "A question about colours");
    QTRY_COMPARE(host.field->height(), host.field->sizeHint().height());
    const QImage shot = grabAndKeep(*host.field, "prompt_field_" + tag);

    const QColor background = dark ? QColor(0xFF0C0015) : QColor(Qt::white);
    const QColor text = dark ? QColor(Qt::white) : QColor(Qt::black);
    // A blank spot near the right edge: in a 400 px window the field is 368 wide and the sample is
    // at x = 328, far from the thumbnail, which ends near x = 101.
    QCOMPARE(shot.pixelColor(shot.width() - 40, 30), background);
    // The border on the left edge, away from the corners.
    QCOMPARE(shot.pixelColor(0, shot.height() / 2), QColor(0xFFD4D4D4));
    // The typed text is drawn in the theme's text colour.
    const QImage typed = host.field->textEdit()->viewport()->grab().toImage();
    // Smoothing blends the edges of letters into the background, so a single pixel in the exact
    // colour is enough, and the search stops there.
    bool found = false;
    for (int y = 0; y < typed.height() && !found; ++y)
      for (int x = 0; x < typed.width() / 2 && !found; ++x) found = typed.pixelColor(x, y) == text;
    QVERIFY2(found, "no pixel in the text colour");

    // The hint on an empty field, in its grey.
    host.field->setText("");
    const QImage hint = host.field->textEdit()->viewport()->grab().toImage();
    int hintPixels = 0;
    for (int y = 0; y < hint.height(); ++y)
      for (int x = 0; x < hint.width() / 2; ++x) {
        const QColor c = hint.pixelColor(x, y);
        // The hint's grey is 6E757C. Thin smoothed letters seldom reach it exactly, so each
        // channel may be off by up to 23, and more than 20 such pixels are required so that a
        // stray blend does not pass.
        if (qAbs(c.red() - 0x6E) < 24 && qAbs(c.green() - 0x75) < 24 && qAbs(c.blue() - 0x7C) < 24) ++hintPixels;
      }
    QVERIFY(hintPixels > 20);
    grabAndKeep(*host.field, "prompt_field_hint_" + tag);

    // The menus in the theme's popup colours.
    openMenu(host.field, host.field->uploadButton());
    widgets::PopupMenuPanel* menu = host.field->openMenu();
    QVERIFY(menu);
    const QImage menuShot = grabAndKeep(*menu, "prompt_field_menu_" + tag);
    // The panel's widget is larger than the visible card by this margin, which holds the shadow.
    // The card's colour is therefore read 4 px inside it, and the margin is taken off the bottom
    // edge further down.
    const int margin = widgets::shadowMargin(menu->look().elevation);
    const QColor card = menuShot.pixelColor(menuShot.width() / 2, margin + 4);
    QVERIFY2(dark ? card.lightness() < 30 : card == QColor(Qt::white), qPrintable(card.name()));
    // It opens above the button, which sits at the bottom of the window.
    QVERIFY(menu->geometry().bottom() - margin < host.field->uploadButton()->mapToGlobal(QPoint(0, 0)).y());
    // No entry is chosen here, so nothing else would close the menu before the field goes.
    menu->close();
  }
};

// The class has Q_OBJECT in a .cpp file, so its moc output is included right below. Without it the
// program would not link, and the test slots are found through it.
QTEST_MAIN(TestPromptField)
#include "tst_prompt_field.moc"
