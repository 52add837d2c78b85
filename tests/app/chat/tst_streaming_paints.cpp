// What the chat screen paints while an answer streams in: the window is painted at most once per
// frame, and a growing answer paints what it adds, not the question above it or the part of the
// answer that is done. Counted, not timed: the events themselves are looked at.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>
#include <QTest>
#include <QTextEdit>

#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/frame_clock.h"
#include "platform/reactive/deps.h"
#include "tests/support/backend.h"

namespace {
constexpr int kWaitMs = 20000;
constexpr int kParagraphs = 60;

// An answer of kParagraphs paragraphs, a chunk every 20 ms (50 updates a second), then nothing
// more: the answer is still being written when the test looks.
QString growingScenario() {
  QString s = QStringLiteral("@pace 20\n\n");
  for (int i = 0; i < kParagraphs; ++i)
    for (int half = 0; half < 2; ++half)
      s += QStringLiteral("event: message\ndata: \"%1\"\n\n")
               .arg(half == 0 ? QStringLiteral("<p>Paragraph %1 tells about the city and its parks,").arg(i)
                              : QStringLiteral(" long enough to wrap on the line of a wide window, and more.<\\/p>"));
  return s + QStringLiteral("@stall\n");
}

// Paint events in one window: how many passes (a delivery of the window's update request that
// painted something) and how often each widget was painted.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintLog() override { qApp->removeEventFilter(this); }
  bool on = false;
  int passes = 0;
  QHash<const QObject*, int> paintsOf;
  QHash<const QObject*, qint64> areaOf;  // pixels painted

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!on) return false;
    if (event->type() == QEvent::UpdateRequest && watched == window_) {
      passStarted_ = true;
    } else if (event->type() == QEvent::Paint) {
      ++paintsOf[watched];
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
        areaOf[watched] += qint64(r.width()) * r.height();
      if (passStarted_) ++passes;
      passStarted_ = false;
    }
    return false;
  }

 private:
  QPointer<QWidget> window_;
  bool passStarted_ = false;
};

}  // namespace

class TestStreamingPaints : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<ChatView> view;

  ChatController* controller() { return reactive::Deps::find<ChatController>("default"); }

 private slots:
  void initTestCase() {
    QVERIFY(backend.scenarios().write("growing", growingScenario().toUtf8()));
    QVERIFY(backend.start(testing::Backend::Look::app));
    QApplication::setCursorFlashTime(0);  // no blinking caret: nothing else paints on its own
  }
  void init() { backend.reset(testing::Backend::Client::bare); }
  void cleanup() {
    if (view && controller() && controller()->isGenerating())
      QTest::mouseClick(view->promptField()->submitButton(), Qt::LeftButton);
    view.reset();
    backend.clear(testing::Backend::Drop::chat);
  }

  void aGrowingAnswerPaintsWhatItAdds_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 360;
  }
  void aGrowingAnswerPaintsWhatItAdds() {
    QFETCH(int, width);
    ChatBinding({});
    view = std::make_unique<ChatView>("default");
    view->resize(width, 700);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    QTextEdit* edit = view->promptField()->textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "growing");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!view->sections().isEmpty(), kWaitMs);
    ChatPromptSection* section = view->sections().first();
    AnswerHtmlView* answer = section->answerView();
    // Once the first run of text is done (a second one began) and the answer reaches past the
    // window (all of the run that can show has been shown), painting is watched.
    QTRY_VERIFY_WITH_TIMEOUT(answer->segmentCount() >= 2 && answer->height() > view->height(), kWaitMs);
    const QPointer<QWidget> firstRun = answer->segmentWidget(0);
    PaintLog log(view.get());
    const quint64 framesBefore = FrameClock::instance().frameCount();
    log.on = true;
    QTRY_VERIFY_WITH_TIMEOUT(answer->plainText().contains(QString("Paragraph %1 tells").arg(kParagraphs - 1)), kWaitMs);
    log.on = false;
    const int frames = int(FrameClock::instance().frameCount() - framesBefore);
    QVERIFY(firstRun);
    // The question stays as it was drawn, and the finished part of the answer is not drawn again
    // (all its paints together cover less than half of what of it shows: strips where something
    // passed over it, at most, a few more of them on a busy machine, never the whole of it once).
    QCOMPARE(log.paintsOf.value(section->promptLabel()), 0);
    const QRect shown = firstRun->visibleRegion().boundingRect();
    QVERIFY(!shown.isEmpty());
    const qint64 painted = log.areaOf.value(firstRun.data());
    QVERIFY2(painted * 2 < qint64(shown.width()) * shown.height(),
             qPrintable(QString("%1 px painted of %2x%3 shown").arg(painted).arg(shown.width()).arg(shown.height())));
    // Something was painted, and never more than once a frame: the stream's publication, the
    // answer's update, its growth, the turn's layout and the typing bars share one.
    QVERIFY(log.passes > 0);
    QVERIFY2(log.passes <= frames + 1, qPrintable(QString("%1 passes in %2 frames").arg(log.passes).arg(frames)));
  }
};

QTEST_MAIN(TestStreamingPaints)
#include "tst_streaming_paints.moc"
