// The chat screen driven as a user would, offscreen: type and send, Stop, the layouts by width,
// the actions each kind of turn offers, feedback, and the guest limit.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QWheelEvent>
#include <algorithm>
#include <limits>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/env_config.h"
#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/data/services/speech_to_text_service.h"
#include "app/data/services/text_to_speech_service.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/chat/bindings/chat_binding.h"
#include "app/modules/chat/controllers/chat_controller.h"
#include "app/modules/chat/views/chat_prompt_section.h"
#include "app/modules/chat/views/chat_view.h"
#include "app/modules/chat/views/turn_list.h"
#include "app/modules/chat/widgets/sources/source_link_block_widget.h"
#include "app/modules/chat/widgets/answer/answer_html_view.h"
#include "app/modules/chat/widgets/answer/answer_text_segment.h"
#include "app/modules/chat/widgets/answer/typing_shimmer.h"
#include "app/modules/chat/widgets/shopping/shopping_collage_widget.h"
#include "app/modules/chat/widgets/tabs/chat_tab_bar.h"
#include "app/modules/chat/widgets/tabs/follow_up_expandable_list.h"
#include "app/modules/chat/widgets/quick_tools/quick_tool_utils.h"
#include "app/modules/chat_history/controllers/chat_history_controller.h"
#include "app/modules/login/controllers/account_session.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/app_popup_menu_item.h"
#include "platform/widgets/popup_menu_panel.h"
#include "app/ui/components/prompt_field/prompt_field.h"
#include "app/utils/app_texts_styles.h"
#include "app/utils/app_utils.h"
#include "devserver/src/server.h"
#include "platform/plugins/file_picker/file_picker.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/speech/speech_recognizer.h"
#include "platform/speech/text_to_speech_engine.h"
#include "platform/widgets/modal_overlay.h"
#include "platform/widgets/svg_icon_button.h"
#include "tests/support/backend.h"
#include "tests/support/fakes.h"
#include "tests/support/time_scale.h"

using reactive::Deps;

namespace {
const int kWaitMs = testing::scaledMs(15000);

MessageModelPtr turnWith(const QString& answer, bool loading = false, int feedback = MessageModel::kNoFeedback) {
  MessageModelOptions options;
  options.isLoading = loading;
  auto t =
      std::make_shared<MessageModel>(QString("chat_1"), MessageModel::newContentKey(), MessageModel::newHeaderKey(), 0,
                                     feedback, answer, QString("a question"), UserType::user, options);
  return t;
}

// A finished turn with inline sources (so it has the answer tabs) and a long answer.
MessageModelPtr longTurnWithSources(int i) {
  QString answer;
  for (int p = 0; p < 14; ++p)
    answer += QString("<p>Paragraph %1 of answer %2, long enough to wrap.</p>").arg(p).arg(i);
  auto t = turnWith(answer);
  t->prompt = QString("question %1").arg(i + 1);
  t->sourceHtml =
      "<div class=\"ai-source-link-block\"><a class=\"ai-sourcelink-card\" href=\"https://a.example\">"
      "<div class=\"ai-sourcelink-card-title\">A</div></a></div>";
  t->allsourceHtml =
      "<div class=\"source-link-list\"><div class=\"scard\"><a href=\"https://a.example\">A</a></div></div>";
  return t;
}

QRect rectIn(QWidget* w, QWidget* in) { return QRect(w->mapTo(in, QPoint(0, 0)), w->size()); }

// Reads aloud until stopped; `failing`: it cannot start (no audio output) and says so.
class QuietEngine : public speech::TextToSpeechEngine {
 public:
  using TextToSpeechEngine::TextToSpeechEngine;
  bool failing = false;
  bool speaking = false;
  void setLanguage(const QString&) override {}
  void setPitch(double) override {}
  void setSpeechRate(double) override {}
  QList<QVariantMap> voices() const override { return {}; }
  void setVoice(const QVariantMap&) override {}
  void speak(const QString&) override {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (failing) {
            emit failed(QStringLiteral("no audio sink"));
            return;
          }
          speaking = true;
          emit started();
        },
        Qt::QueuedConnection);
  }
  void stop() override {
    if (!speaking) return;
    speaking = false;
    emit cancelled();
  }
};

// A recogniser on a machine with or without a microphone.
class DeafRecognizer : public speech::SpeechRecognizer {
 public:
  using SpeechRecognizer::SpeechRecognizer;
  bool microphone = false;
  int listens = 0;
  bool initialize(QString*) override { return true; }
  bool hasPermission() override { return microphone; }
  bool isListening() const override { return false; }
  void listen(int, int) override { ++listens; }
  void stop() override {}
  void cancel() override {}
};

// The open-file dialog answering with the next path of a list.
class ListPicker : public plugins::FilePicker {
 public:
  QStringList answers;
  int opened = 0;
  QCoro::Task<std::optional<QString>> pickFile(QString, QStringList) override {
    ++opened;
    if (answers.isEmpty()) co_return std::nullopt;
    co_return answers.takeFirst();
  }
};

// The addresses of the links an answer shows, in order.
QStringList linksOf(const AnswerHtmlView* answer) {
  QStringList out;
  for (int i = 0; i < answer->segmentCount(); ++i) {
    auto* text = qobject_cast<AnswerTextSegment*>(answer->segmentWidget(i));
    if (!text) continue;
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next())
      for (auto f = b.begin(); !f.atEnd(); ++f)
        if (f.fragment().charFormat().isAnchor()) out << f.fragment().charFormat().anchorHref();
  }
  return out;
}

using testing::visibleIn;
}  // namespace

class TestChatView : public testing::BackendTest {
  Q_OBJECT
  QList<QPair<QString, int>>& toasts = backend.toasts();
  std::unique_ptr<ChatView> view;

  QuietEngine* engine = nullptr;

  ChatController* controller() { return Deps::find<ChatController>("default"); }
  // The chat reads something aloud, as its read-aloud action does.
  void startReading() {
    controller()->isSpeaking.set(true);
    reactive::spawn(controller()->speak("An answer read aloud"), "speak");
    QTRY_VERIFY(engine->speaking);
  }
  void open(int width = 1000, int height = 700) {
    ChatBinding({});
    view = std::make_unique<ChatView>("default");
    view->resize(width, height);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view.get()));
  }
  void ask(const QString& question) {
    QTextEdit* edit = view->promptField()->textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, question);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  void signIn() { backend.fakeSignIn(); }
  // Every built turn's answer rendered and no longer growing.
  bool allSettled() {
    const QList<ChatPromptSection*> sections = view->sections();
    return std::all_of(sections.begin(), sections.end(), [](ChatPromptSection* s) {
      return s->answerView()->isSettled() && !s->answerView()->isGrowing();
    });
  }
  // A 1000 px chat holding as many long turns as are always built, each rendered and measured:
  // what moves the view afterwards is the test, never a turn trading its estimate for its height.
  QList<MessageModelPtr> openSettledThread() {
    setAppWindowWidthOverride(1000);
    open(1000, 700);
    QList<MessageModelPtr> turns;
    for (int i = 0; i < TurnList::kAlwaysBuilt; ++i) turns.append(longTurnWithSources(i));
    controller()->messages.set(turns);
    if (!QTest::qWaitFor([&] { return view->sections().size() == turns.size(); }, kWaitMs)) return {};
    if (!QTest::qWaitFor([&] { return allSettled(); }, kWaitMs)) return {};
    return turns;
  }

 private slots:
  void initTestCase() { QVERIFY(backend.start(testing::Backend::Look::app)); }
  void init() {
    backend.reset(testing::Backend::Client::bare);
    Deps::put(new TextToSpeechService([this](QObject* parent) { return engine = new QuietEngine(parent); }));
  }
  void cleanup() {
    view.reset();
    Deps::remove<TextToSpeechService>({}, true);
    Deps::remove<SpeechToTextService>({}, true);
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    backend.clear(testing::Backend::Drop::chat);
  }

  void aThemeSwitchRepaintsTheChatInTheThemesColours_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light to dark") << true;
    QTest::newRow("dark to light") << false;
  }
  void aThemeSwitchRepaintsTheChatInTheThemesColours() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    open();
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AppTheme& theme = dark ? AppThemes::darkTheme() : AppThemes::lightTheme();
    const QImage shot = view->grab().toImage();
    const QWidget* heading = view->findChild<QLabel*>("welcomeHeading");
    QCOMPARE(shot.pixelColor(4, view->height() / 2).rgb(), theme.pageBackground.rgb());
    QCOMPARE(heading->palette().color(QPalette::WindowText), theme.textColor);
    // The app bar's buttons and the field's frame are drawn in the theme's colours too.
    const auto buttons = view->findChildren<widgets::SvgIconButton*>();
    auto newChat = std::find_if(buttons.begin(), buttons.end(),
                                [](auto* b) { return b->toolTip() == QStringLiteral("New chat"); });
    QVERIFY(newChat != buttons.end());
    QCOMPARE((*newChat)->iconColor(), std::optional<QColor>(theme.textColor));
    auto* field = view->promptField();
    const QImage fieldShot = field->grab().toImage();
    QCOMPARE(fieldShot.pixelColor(fieldShot.width() / 2, fieldShot.height() / 2).rgb(), theme.pageBackground.rgb());
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void guestAsksAndWatchesTheAnswer() {
    open();
    QVERIFY(visibleIn(view->appBar()));
    QVERIFY(visibleIn(view->loginButton()));
    QVERIFY(!visibleIn(view->temporaryChatToggle()));
    QCOMPARE(view->welcomeHeading()->text(), QString("What can I help you with?"));
    QVERIFY(visibleIn(view->legalLine()));
    QVERIFY(view->legalLine()->text().contains("Privacy Policy"));

    ask("How do I bake bread?");
    QTRY_VERIFY_WITH_TIMEOUT(controller()->isGenerating(), kWaitMs);
    QCOMPARE(view->promptField()->submitIconAsset(), QString("assets/images/stop.svg"));
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    QCOMPARE(server->requestsTo("/search").size(), size_t(1));
    QCOMPARE(QString::fromStdString(server->requestsTo("/search").front().queryValue("prompt")),
             QString("How do I bake bread?"));

    ChatPromptSection* s = view->sections().first();
    QTRY_VERIFY_WITH_TIMEOUT(s->answerView()->isSettled(), kWaitMs);
    QVERIFY(visibleIn(s->answerView()));
    QVERIFY(s->answerView()->plainText().contains("Key points"));
    QVERIFY(visibleIn(s->actionRow()));
    QVERIFY(!visibleIn(s->shimmer()));
    QVERIFY(!visibleIn(view->legalLine()));
    QCOMPARE(view->promptField()->submitIconAsset(), QString("assets/images/arrow_up.svg"));
    QVERIFY(view->promptField()->text().isEmpty());

    s->copyAnswer();
    QVERIFY(QApplication::clipboard()->text().contains("Key points"));
    QCOMPARE(toasts.last().first, QString("Copied to clipboard"));
  }

  void stopEndsTheAnswerAtOnce() {
    open();
    ask("stalled");
    QTRY_VERIFY_WITH_TIMEOUT(controller()->isGenerating(), kWaitMs);
    QTest::mouseClick(view->promptField()->submitButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), testing::scaledMs(2000));
    QCOMPARE(view->promptField()->submitIconAsset(), QString("assets/images/arrow_up.svg"));
    // The stopped question is back in the field, to be edited or sent again.
    QCOMPARE(view->promptField()->text(), QString("stalled"));
    view->promptField()->textEdit()->clear();
    // Ready for the next question.
    ask("How do I bake bread?");
    QTRY_VERIFY_WITH_TIMEOUT(controller()->isGenerating(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
  }

  void aDroppedAnswerIsMarkedAsCutOff() {
    open();
    ask("dropped");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    ChatPromptSection* s = view->sections().first();
    QTRY_VERIFY(visibleIn(s->cutOffNote()));
    QVERIFY(s->answerView()->plainText().contains("Partial answer"));
    QCOMPARE(toasts.last(), qMakePair(QString("The connection was lost before the answer was complete"), 2));
    // A complete answer carries no such note.
    ask("default");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    QVERIFY(!visibleIn(view->sections().at(1)->cutOffNote()));
  }

  void shiftEnterBreaksTheLineWithoutSending() {
    open();
    QTextEdit* edit = view->promptField()->textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "first");
    QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(edit, "second");
    QCOMPARE(edit->toPlainText(), QString("first\nsecond"));
    QTest::qWait(100);
    QVERIFY(server->requestsTo("/search").empty());
    QVERIFY(controller()->messages().isEmpty());
  }

  void guestLimitOffersTheSignIn() {
    open();
    ask("ip_limit");
    QTRY_VERIFY_WITH_TIMEOUT(!view->findChildren<widgets::ModalOverlay*>().isEmpty(), kWaitMs);
    QString texts;
    for (auto* l : view->findChildren<widgets::ModalOverlay*>().first()->findChildren<QLabel*>())
      texts += l->text() + "\n";
    for (auto* b : view->findChildren<widgets::ModalOverlay*>().first()->findChildren<AppButton*>())
      texts += b->label() + "\n";
    QVERIFY2(texts.contains("Login"), qPrintable(texts));
  }

  // A guest's answer, carried into the account at the sign-in, shows what it showed before: its
  // keywords as links, the shopping offers and the follow-up questions.
  void aGuestsAnswerShowsItsKeywordLinksAfterTheSignIn() {
    open();
    ask("rich");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    const QString grinder = "https://search.example.com/?q=hand%20grinder";
    QTRY_VERIFY_WITH_TIMEOUT(linksOf(view->sections().first()->answerView()).contains(grinder), kWaitMs);

    QVERIFY(backend.signInDemo());
    testing::Backend::startClient(testing::Backend::Client::auth);
    testing::runTask(handGuestThreadToAccount());
    const QVariant handOver = shellArgumentsAfterSignIn();
    view.reset();
    QVERIFY(Deps::remove<ChatController>(QStringLiteral("default")));
    // The shell opens its chat with the hand-over.
    reactive::Navigator root(0, nullptr, false);
    root.pushPage("/chat", new QWidget, handOver);
    open();
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    reactive::Navigator::clearRouteArguments();
    QCOMPARE(server->requestsTo("/app/getchatcontent").size(), size_t(1));
    ChatPromptSection* s = view->sections().first();
    QTRY_VERIFY_WITH_TIMEOUT(s->answerView()->isSettled(), kWaitMs);
    const QStringList links = linksOf(s->answerView());
    QVERIFY2(links.contains(grinder), qPrintable(links.join('\n')));
    QVERIFY(links.contains("https://search.example.com/?q=espresso"));
    QVERIFY(s->shopping() && visibleIn(s->shopping()));
    QTRY_VERIFY(s->followUps() && visibleIn(s->followUps()));
    QCOMPARE(s->followUps()->questions().size(), 3);
  }

  void layoutFollowsTheWindowWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("appBar");
    QTest::addColumn<bool>("drawerButton");
    QTest::newRow("guest 1280") << 1280 << false << true << false;
    QTest::newRow("signed in 1280") << 1280 << true << false << false;
    QTest::newRow("signed in 1000") << 1000 << true << false << false;
    QTest::newRow("signed in 599") << 599 << true << true << true;
    QTest::newRow("guest 400") << 400 << false << true << false;
  }
  void layoutFollowsTheWindowWidth() {
    QFETCH(int, width);
    QFETCH(bool, signedIn);
    QFETCH(bool, appBar);
    QFETCH(bool, drawerButton);
    if (signedIn) this->signIn();
    setAppWindowWidthOverride(width);
    open(width);
    QCOMPARE(view->layout(), width >= 600 ? ViewEnum::desktop : ViewEnum::phone);
    QCOMPARE(visibleIn(view->appBar()), appBar);
    QCOMPARE(view->appBar()->findChildren<widgets::SvgIconButton*>().first()->isVisibleTo(view.get()), drawerButton);
    // The toggle sits in the app bar; inside the shell's desktop layout the shell carries it.
    QCOMPARE(visibleIn(view->temporaryChatToggle()), signedIn && appBar);
    // The prompt field fits the window at every width.
    QRect field(view->promptField()->mapTo(view.get(), QPoint()), view->promptField()->size());
    QVERIFY2(view->rect().contains(field),
             qPrintable(QString("%1,%2 %3x%4").arg(field.x()).arg(field.y()).arg(field.width()).arg(field.height())));
    setAppWindowWidthOverride(std::nullopt);
  }
  // The phone drawer left open when the window widens would stay over the page beside the
  // navigation rail.
  void theDrawerClosesWhenTheWindowWidens() {
    signIn();
    setAppWindowWidthOverride(400);
    open(400);
    QTest::mouseClick(view->appBar()->findChildren<widgets::SvgIconButton*>().first(), Qt::LeftButton);
    QTRY_VERIFY(view->drawer()->isVisible());
    setAppWindowWidthOverride(1000);
    view->resize(1000, 700);
    QTRY_COMPARE(view->layout(), ViewEnum::desktop);
    QVERIFY(!view->drawer()->isVisible());
    setAppWindowWidthOverride(std::nullopt);
  }

  void theDockedFieldGrowsUpwardsInsideTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("phone 400x600") << 400;
    QTest::newRow("desktop 1000x600") << 1000;
  }
  void theDockedFieldGrowsUpwardsInsideTheWindow() {
    QFETCH(int, width);
    setAppWindowWidthOverride(width);
    open(width, 600);
    ask("How do I bake bread?");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    auto fieldRect = [this] {
      return QRect(view->promptField()->mapTo(view.get(), QPoint()), view->promptField()->size());
    };
    const auto inside = [&] { return view->rect().contains(fieldRect()); };
    QTRY_VERIFY(inside());
    const QRect docked = fieldRect();
    QTextEdit* edit = view->promptField()->textEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "one");
    for (const char* line : {"two", "three"}) {
      QTest::keyClick(edit, Qt::Key_Return, Qt::ShiftModifier);
      QTest::keyClicks(edit, line);
    }
    // The box grows by two lines, its bottom edge stays where it was.
    QTRY_VERIFY(fieldRect().height() > docked.height() + 30);
    QTRY_COMPARE(fieldRect().bottom(), docked.bottom());
    QVERIFY(inside());
    setAppWindowWidthOverride(std::nullopt);
  }

  void loginSaysSoWhileThereIsNoSignInPage() {
    open();
    QTest::mouseClick(view->loginButton(), Qt::LeftButton);
    QVERIFY(!toasts.isEmpty());
    QCOMPARE(toasts.last().first, QString("Sign-in is not available in this version yet"));
  }

  void temporaryChatToggleSwitchesTheHeading() {
    signIn();
    setAppWindowWidthOverride(500);
    open(500);
    QTest::mouseClick(view->temporaryChatToggle(), Qt::LeftButton);
    QCOMPARE(view->welcomeHeading()->text(), QString("Temporary Chat"));
    QTest::mouseClick(view->temporaryChatToggle(), Qt::LeftButton);
    QCOMPARE(view->welcomeHeading()->text(), QString("What can I help you with?"));
    setAppWindowWidthOverride(std::nullopt);
  }

  void actionsShowByTheStateOfTheTurn_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("feedback");
    QTest::addColumn<QString>("shown");  // the action buttons shown, in order; "-" for no action row
    QTest::newRow("text answer") << "<p>Hello there</p>" << false << int(MessageModel::kNoFeedback)
                                 << "copy like dislike share read download more";
    QTest::newRow("liked") << "<p>Hello</p>" << false << int(MessageModel::kLiked)
                           << "copy like share read download more";
    QTest::newRow("disliked") << "<p>Hello</p>" << false << int(MessageModel::kDisliked)
                              << "copy dislike share read download more";
    QTest::newRow("image only") << "<img src=\"https://example.com/a.png\">" << false << int(MessageModel::kNoFeedback)
                                << "like dislike more";
    QTest::newRow("loading") << "<p>Hel</p>" << true << int(MessageModel::kNoFeedback) << "-";
    QTest::newRow("empty") << "" << false << int(MessageModel::kNoFeedback) << "-";
  }
  void actionsShowByTheStateOfTheTurn() {
    QFETCH(QString, answer);
    QFETCH(bool, loading);
    QFETCH(int, feedback);
    QFETCH(QString, shown);
    ChatBinding({});
    ChatPromptSection section(turnWith(answer, loading, feedback), 0, ViewEnum::desktop, "default");
    section.resize(800, 400);
    section.show();
    QStringList visible;
    if (visibleIn(section.actionRow()))
      for (const char* name : {"copy", "like", "dislike", "share", "read", "download", "more"})
        if (visibleIn(section.actionButton(name))) visible << name;
    QCOMPARE(visible.isEmpty() ? QString("-") : visible.join(' '), shown);
    QCOMPARE(visibleIn(section.shimmer()), loading);
  }

  void likeIsSentOnceAndHidesDislike() {
    signIn();
    ChatBinding({});
    auto* c = controller();
    MessageModelPtr turn = turnWith("<p>Hello</p>");
    c->messages.set({turn});
    c->globalChatId.set("chat_1");
    ChatPromptSection section(turn, 0, ViewEnum::desktop, "default");
    section.show();
    testing::runTask(section.like());
    QCOMPARE(turn->feedbackState, int(MessageModel::kLiked));
    QVERIFY(!visibleIn(section.actionButton("dislike")));
    QCOMPARE(server->requestsTo("/updateLikeDislikeStatus").size(), size_t(1));
    const QJsonObject sent =
        QJsonDocument::fromJson(QByteArray::fromStdString(server->requestsTo("/updateLikeDislikeStatus").front().body))
            .object();
    QCOMPARE(sent.value("feedbackType").toString(), QString("like"));
    QCOMPARE(sent.value("uid").toString(), QString("uid-7"));
    QCOMPARE(sent.value("id").toString(), QString("chat_1"));
    testing::runTask(section.like());
    QCOMPARE(toasts.last().first, QString("Feedback already submitted"));
    QCOMPARE(server->requestsTo("/updateLikeDislikeStatus").size(), size_t(1));
  }

  void promptsMenuListsEveryTurnInItsOwnHeight() {
    open();
    QList<MessageModelPtr> turns;
    for (int i = 0; i < 12; ++i) {
      auto t = turnWith(QString("<p>answer %1</p>").arg(i));
      t->prompt = QString("question %1").arg(i + 1);
      turns.append(t);
    }
    controller()->messages.set(turns);
    QTRY_VERIFY(visibleIn(view->promptsMenuButton()));
    QTest::mouseClick(view->promptsMenuButton(), Qt::LeftButton);
    QTRY_VERIFY(AppPopupMenu::current());
    const auto& entries = AppPopupMenu::current()->entries();
    QCOMPARE(entries.size(), 12);
    QCOMPARE(entries.first().text, QString("1. question 1"));
    QCOMPARE(entries.last().text, QString("12. question 12"));
    // At most 300 px of card (plus its shadow): the twelve 40-px rows scroll inside.
    QVERIFY2(AppPopupMenu::current()->height() <= 300 + 32,
             qPrintable(QString::number(AppPopupMenu::current()->height())));
    QCOMPARE(entries.first().height, 40);
    // Its scroll bar stays inside the card, clear of the rounded corners.
    widgets::PopupMenuPanel* menu = AppPopupMenu::current();
    const int m = menu->margin();
    const QRect card = menu->rect().adjusted(m, m, -m, -m);
    QScrollBar* bar = nullptr;
    auto findBar = [&] {
      for (auto* b : menu->findChildren<QScrollBar*>())
        if (b->orientation() == Qt::Vertical && b->isVisible()) bar = b;
      return bar != nullptr;
    };
    QTRY_VERIFY(findBar());
    const QRect barRect(bar->mapTo(menu, QPoint(0, 0)), bar->size());
    const int radius = int(menu->look().radius);
    QVERIFY2(card.adjusted(0, radius / 2, 0, -radius / 2).contains(barRect),
             qPrintable(QString("card %1,%2 %3x%4, bar %5,%6 %7x%8")
                            .arg(card.x())
                            .arg(card.y())
                            .arg(card.width())
                            .arg(card.height())
                            .arg(barRect.x())
                            .arg(barRect.y())
                            .arg(barRect.width())
                            .arg(barRect.height())));
    AppPopupMenu::current()->close();
  }

  // Each new question's header comes to the top of the thread, also for a question from "Related".
  void eachNewQuestionScrollsToItsHeader() {
    setAppWindowWidthOverride(1000);
    open(1000, 600);
    auto headerAtTop = [this](int i) {
      if (view->sections().size() <= i) return false;
      QWidget* header = view->sections().at(i)->header();
      return qAbs(rectIn(header, view->scrollArea()->viewport()).top()) <= 1;
    };
    for (int i = 0; i < 3; ++i) {
      if (i < 2) {
        ask(QString("question number %1").arg(i + 1));
      } else {
        QTRY_VERIFY_WITH_TIMEOUT(view->sections().at(1)->followUps(), kWaitMs);
        view->sections().at(1)->askFollowUp("a related question");
      }
      QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), i + 1, kWaitMs);
      QTRY_VERIFY2_WITH_TIMEOUT(
          headerAtTop(i),
          qPrintable(QString("turn %1 header at %2")
                         .arg(i)
                         .arg(rectIn(view->sections().at(i)->header(), view->scrollArea()->viewport()).top())),
          testing::scaledMs(3000));
      QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    }
    QCOMPARE(view->sections().at(2)->turn()->prompt, QString("a related question"));
    setAppWindowWidthOverride(std::nullopt);
  }

  // Wherever the thread is scrolled, the turn whose answer is under the top edge shows its question
  // and its answer tabs there, and the copy never reaches into the next turn.
  void thePinnedHeaderHoldsThePromptAndTheTabsAtEveryPosition() {
    setAppWindowWidthOverride(1000);
    open(1000, 600);
    controller()->messages.set({longTurnWithSources(0), longTurnWithSources(1), longTurnWithSources(2)});
    QTRY_COMPARE(view->sections().size(), 3);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 1500);
    QWidget* viewport = view->scrollArea()->viewport();
    int pinnedSeen = 0;
    for (int v = 0; v <= bar->maximum(); v += 13) {
      bar->setValue(v);
      ChatPromptSection* under = nullptr;  // the turn whose own header has scrolled off the top
      for (auto* s : view->sections()) {
        const QRect r = rectIn(s, viewport);
        if (r.top() < 0 && r.bottom() >= 0) under = s;
      }
      const QString where = QString("at %1").arg(v);
      QCOMPARE(visibleIn(view->pinnedHeader()), under != nullptr);
      if (!under) continue;
      ++pinnedSeen;
      QCOMPARE(view->pinnedSection(), under);
      QVERIFY2(view->pinnedPrompt()->text().contains(under->turn()->prompt), qPrintable(where));
      QVERIFY2(view->pinnedTabBar() && visibleIn(view->pinnedTabBar()), qPrintable(where));
      QCOMPARE(view->pinnedTabBar()->tabs(),
               (QList<SelectedMessageTab>{SelectedMessageTab::answers, SelectedMessageTab::sources}));
      const QRect pinned = rectIn(view->pinnedHeader(), viewport);
      QVERIFY2(pinned.top() <= 0, qPrintable(where));
      QVERIFY2(pinned.bottom() <= rectIn(under, viewport).bottom(), qPrintable(where));
      // Opaque where it lies over the answer: the copy is as tall as the turn's own header.
      QCOMPARE(pinned.height(), under->header()->height());
    }
    QVERIFY(pinnedSeen > 50);
    // A chip of the pinned copy switches the turn it belongs to.
    bar->setValue(view->sections().at(1)->y() + 300);
    view->pinnedTabBar()->chip(SelectedMessageTab::sources)->click();
    QCOMPARE(view->sections().at(1)->turn()->selectedTab(), SelectedMessageTab::sources);
    setAppWindowWidthOverride(std::nullopt);
  }

  void aLongPromptUnfoldsWithMoreAndFoldsWithLess() {
    ChatBinding({});
    auto turn = turnWith("<p>Hello</p>");
    turn->prompt = QString("a very long question that goes on and on ").repeated(12).trimmed();
    ChatPromptSection section(turn, 0, ViewEnum::desktop, "default");
    section.resize(700, 400);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    QLabel* label = section.promptLabel();
    QVERIFY(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    QTRY_VERIFY(label->text().contains("#more"));
    const int folded = label->height();
    emit label->linkActivated("#more");
    QTRY_VERIFY(label->text().contains("#less"));
    QVERIFY(label->text().contains(turn->prompt.toHtmlEscaped()));
    QTRY_VERIFY(label->height() > folded);
    emit label->linkActivated("#less");
    QTRY_VERIFY(label->text().contains("#more"));
  }

  void thePromptsMenuOpensAboveItsButtonInsideTheWindow_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("1000x600") << 1000;
    QTest::newRow("400x600") << 400;
  }
  void thePromptsMenuOpensAboveItsButtonInsideTheWindow() {
    QFETCH(int, width);
    setAppWindowWidthOverride(width);
    open(width, 600);
    QList<MessageModelPtr> turns;
    for (int i = 0; i < 5; ++i) turns.append(longTurnWithSources(i));
    turns[0]->prompt = QString("a question with a long text ").repeated(6);
    controller()->messages.set(turns);
    QTRY_VERIFY(visibleIn(view->promptsMenuButton()));
    QTest::mouseClick(view->promptsMenuButton(), Qt::LeftButton);
    QTRY_VERIFY(AppPopupMenu::current() && AppPopupMenu::current()->isVisible());
    widgets::PopupMenuPanel* menu = AppPopupMenu::current();
    const int m = menu->margin();
    const QRect card = QRect(menu->mapToGlobal(QPoint(m, m)), menu->size() - QSize(2 * m, 2 * m));
    const QRect window(view->mapToGlobal(QPoint(0, 0)), view->size());
    const QRect button(view->promptsMenuButton()->mapToGlobal(QPoint(0, 0)), view->promptsMenuButton()->size());
    QVERIFY2(window.contains(card),
             qPrintable(QString("%1,%2 %3x%4").arg(card.x()).arg(card.y()).arg(card.width()).arg(card.height())));
    QVERIFY(card.bottom() < button.top());
    const QRect field(view->promptField()->mapToGlobal(QPoint(0, 0)), view->promptField()->size());
    QVERIFY(!card.intersects(field));
    for (const auto& e : menu->entries()) QCOMPARE(e.font->weight(), QFont::DemiBold);
    menu->close();
    setAppWindowWidthOverride(std::nullopt);
  }

  // The field's bar is opaque down to the window's bottom edge, and at the end of the thread the
  // last turn lies wholly above the floating controls.
  void theLastTurnScrollsClearOfTheFloatingControls() {
    setAppWindowWidthOverride(1000);
    open(1000, 600);
    auto last = longTurnWithSources(1);
    last->followUpQuestions = QStringList{"one", "two", "three"};
    controller()->messages.set({longTurnWithSources(0), last});
    QTRY_COMPARE(view->sections().size(), 2);
    QTRY_VERIFY(view->sections().at(1)->followUps());
    QWidget* bottomBar = view->findChild<QWidget*>("chatBottomBar");
    QVERIFY(bottomBar->testAttribute(Qt::WA_StyledBackground));
    QCOMPARE(rectIn(bottomBar, view.get()).bottom(), view->height() - 1);
    QVERIFY(rectIn(bottomBar, view.get()).contains(rectIn(view->promptField(), view.get())));
    view->scrollToEnd(false);
    QWidget* floating = view->findChild<QWidget*>("floatingControls");
    QTRY_VERIFY(rectIn(view->sections().at(1)->followUps(), view.get()).bottom() < rectIn(floating, view.get()).top());
    setAppWindowWidthOverride(std::nullopt);
  }

  // The scroll bar is drawn over the list: when the thread grows past the window the answers keep
  // their width (a bar taking its room laid them all out again, and at the edge of fitting came and
  // went), and the bar drawn moves the list, and follows it.
  void theScrollBarLeavesTheListItsWidth() {
    setAppWindowWidthOverride(1000);
    open(1000, 600);
    auto* area = view->findChild<QScrollArea*>("turnList");
    auto* bar = view->findChild<QScrollBar*>("turnListBar");
    QVERIFY(area && bar);
    controller()->messages.set({turnWith("<p>A short answer.</p>")});
    QTRY_COMPARE(view->sections().size(), 1);
    QTRY_VERIFY(area->widget()->width() > 0);
    const int width = area->widget()->width();
    QCOMPARE(width, area->width());
    QVERIFY(!bar->isVisible());
    controller()->messages.set({longTurnWithSources(0), longTurnWithSources(1)});
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(area->widget()->width(), width);
    QCOMPARE(rectIn(bar, view.get()).right(), rectIn(area, view.get()).right());
    QCOMPARE(bar->maximum(), area->verticalScrollBar()->maximum());
    bar->setValue(bar->maximum() / 2);
    QCOMPARE(area->verticalScrollBar()->value(), bar->maximum() / 2);
    view->scrollToEnd(false);
    QTRY_COMPARE(bar->value(), area->verticalScrollBar()->value());
    QVERIFY(bar->value() > bar->maximum() / 2);
    setAppWindowWidthOverride(std::nullopt);
  }

  // A long thread builds only the turns around the view; scrolling, the "Prompts" menu and the
  // pinned header reach every turn, and an answer reads the same in the list as on its own.
  void aLongThreadBuildsOnlyTheTurnsInView() {
    setAppWindowWidthOverride(1000);
    open(1000, 700);
    QList<MessageModelPtr> turns;
    for (int i = 0; i < 300; ++i) {
      auto t = longTurnWithSources(i);
      t->prompt = QString("question %1").arg(i + 1);
      turns.append(t);
    }
    controller()->messages.set(turns);
    QTRY_VERIFY(!view->sections().isEmpty());
    QVERIFY2(view->sections().size() < 20, qPrintable(QString::number(view->sections().size())));
    QCOMPARE(view->sections().first()->turn(), turns.first());
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 300 * 300);

    // Far down: the turns there are built and lie where the list says; the first are released.
    bar->setValue(bar->maximum() / 2);
    // At once only the turns that show are built; those of the margin follow, one at a time.
    const auto shows = [&](ChatPromptSection* s) {
      return rectIn(s, view->scrollArea()->viewport()).intersects(view->scrollArea()->viewport()->rect());
    };
    const auto allShow = [&] {
      const QList<ChatPromptSection*> built = view->sections();
      return std::all_of(built.begin(), built.end(), shows);
    };
    QVERIFY(!view->sections().isEmpty());
    QVERIFY(allShow());
    // Exactly the turns the list places in view, from the heights it knew: nothing in it
    // depends on how far the answers got with rendering (a slow build gets the same turns).
    {
      TurnList* list = view->turnList();
      const int top = bar->value();
      const int bottom = top + view->scrollArea()->viewport()->height();
      QList<int> expected;
      for (int i = 0; i < list->count(); ++i) {
        const int end =
            i + 1 < list->count() ? list->topOf(i + 1) - TurnList::kGap : list->contentHeight() - list->bottomMargin();
        if (list->topOf(i) < bottom && end > top) expected << i;
      }
      QList<int> built;
      for (auto* s : view->sections()) built << list->indexOf(s->turn());
      QCOMPARE(built, expected);
    }
    // The margin follows: the turns built reach at least a screen beyond the view on either side
    // (turns of their own out of view, or the ones in view when they are that tall).
    const auto marginBuilt = [&] {
      TurnList* list = view->turnList();
      const int top = bar->value();
      const int height = view->scrollArea()->viewport()->height();
      int from = std::numeric_limits<int>::max();
      int to = std::numeric_limits<int>::min();
      for (auto* s : view->sections()) {
        const int i = list->indexOf(s->turn());
        from = std::min(from, list->topOf(i));
        to = std::max(to, list->topOf(i) + s->height());
      }
      return from <= std::max(0, top - height) && to >= std::min(list->contentHeight(), top + 2 * height);
    };
    QTRY_VERIFY_WITH_TIMEOUT(marginBuilt(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          const QList<ChatPromptSection*> built = view->sections();
          return std::any_of(built.begin(), built.end(), shows);
        }(),
        kWaitMs);
    QVERIFY(!view->sections().contains(nullptr));
    QVERIFY(view->sections().first()->turn() != turns.first());
    QVERIFY(view->sections().size() < 20);

    // As the "Prompts" menu does: turn 250's header to the top, then the start of its answer.
    view->scrollToPrompt(turns[249]->headerKey);
    ChatPromptSection* target = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((target = [&]() -> ChatPromptSection* {
                               for (auto* s : view->sections())
                                 if (s->turn() == turns[249]) return s;
                               return nullptr;
                             }()) &&
                                 qAbs(rectIn(target->header(), view->scrollArea()->viewport()).top()) <= 1,
                             testing::scaledMs(3000));
    view->scrollToContent(turns[249]->contentKey);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(rectIn(target->body(), view->scrollArea()->viewport()).top() - 120) <= 1,
                             testing::scaledMs(3000));
    // The user scrolls once the scroll has come to rest (its 600 ms are wall-clock time: a busy
    // machine ends it as late as a quiet one); a move on its way: theUsersMoveEndsAnAnimatedScroll.
    QTest::qWait(700);
    bar->setValue(bar->value() + 300);
    QTRY_VERIFY(view->pinnedSection() == target);

    // The answer's text and blocks, in the list, are those of the same answer rendered alone.
    QTRY_VERIFY(target->answerView()->isSettled());
    AnswerHtmlView alone;
    alone.resize(target->answerView()->width(), 400);
    alone.setFullImages(false);
    alone.setHtml(turns[249]->answer);
    QCOMPARE(target->answerView()->plainText(), alone.plainText());
    QCOMPARE(target->answerView()->segmentCount(), alone.segmentCount());

    // The end of the thread.
    view->scrollToEnd(false);
    QTRY_VERIFY(!view->sections().isEmpty() && view->sections().last()->turn() == turns.last());
    setAppWindowWidthOverride(std::nullopt);
  }

  // In a long thread of turns of uneven length, seen from its end, the "Prompts" menu's two steps
  // land on an early turn: its answer starts 120 px below the top, under its pinned header, and
  // stays there while the turns around it are built and measured.
  void thePromptsMenuLandsOnAnEarlyTurnOfAnUnevenThread_data() {
    QTest::addColumn<int>("stepMs");
    QTest::newRow("the menu's steps") << 610;
    // A busy machine: the second step starts while the first is still far from the turn.
    QTest::newRow("the second step at once") << 0;
  }
  void thePromptsMenuLandsOnAnEarlyTurnOfAnUnevenThread() {
    QFETCH(int, stepMs);
    setAppWindowWidthOverride(1000);
    open(1000, 700);
    QList<MessageModelPtr> turns;
    for (int i = 0; i < 240; ++i) {
      QString answer = QString("<h3>Stage %1</h3>").arg(i + 1);
      for (int p = 0; p < 1 + i % 4; ++p)
        answer += QString(
                      "<p>Day %1, part %2: leave early, keep to the <strong>coast path</strong>, fill the "
                      "bottles at the fountain and look for the marks before every fork.</p>")
                      .arg(i + 1)
                      .arg(p + 1);
      if (i % 3 == 0) answer += "<ul><li>Distance: 12 km.</li><li>Climb: moderate.</li></ul>";
      auto t = turnWith(answer);
      t->prompt = QString("stage %1").arg(i + 1);
      turns.append(t);
    }
    controller()->messages.set(turns);
    QTRY_VERIFY(!view->sections().isEmpty());
    view->scrollToEnd(false);
    QTRY_VERIFY(view->sections().last()->turn() == turns.last());
    QTest::qWait(300);
    view->scrollToPrompt(turns[4]->headerKey);
    QTest::qWait(stepMs);
    view->scrollToContent(turns[4]->contentKey);
    QTest::qWait(1500);  // the scroll ended; the turns around it built, rendered and measured
    ChatPromptSection* target = view->turnList()->sectionFor(turns[4]);
    QVERIFY(target);
    QWidget* viewport = view->scrollArea()->viewport();
    QTRY_COMPARE_WITH_TIMEOUT(rectIn(target->body(), viewport).top(), 120, testing::scaledMs(3000));
    QTest::qWait(500);
    QCOMPARE(rectIn(target->body(), viewport).top(), 120);
    setAppWindowWidthOverride(std::nullopt);
  }

  // A turn above the view that changes its height after it was measured (its answer grew or
  // shrank) leaves what the user reads where it was.
  void aTurnAboveThatChangesLeavesTheViewWhereItWas_data() {
    QTest::addColumn<int>("paragraphs");
    QTest::newRow("grows") << 30;
    QTest::newRow("shrinks") << 2;
  }
  void aTurnAboveThatChangesLeavesTheViewWhereItWas() {
    QFETCH(int, paragraphs);
    QList<MessageModelPtr> turns = openSettledThread();
    QVERIFY(!turns.isEmpty());
    QTest::qWait(100);
    // The header of the fourth turn at the top of the view; the second turn is wholly above it.
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    QWidget* viewport = view->scrollArea()->viewport();
    ChatPromptSection* read = view->sections().at(3);
    bar->setValue(bar->value() + rectIn(read->header(), viewport).top() - 40);
    QTRY_COMPARE(rectIn(read->header(), viewport).top(), 40);
    ChatPromptSection* above = view->sections().at(1);
    QVERIFY(rectIn(above, viewport).bottom() < 0);
    QString answer;
    for (int p = 0; p < paragraphs; ++p) answer += QString("<p>Paragraph %1, now of another length.</p>").arg(p);
    turns[1]->answer = answer;
    emit controller()->turnChanged(turns[1], ChatController::answerChanged);
    QTRY_VERIFY_WITH_TIMEOUT(allSettled(), kWaitMs);
    QTest::qWait(200);
    QCOMPARE(rectIn(read->header(), viewport).top(), 40);
  }

  // A move of the user's while an animated scroll is on its way (the "Prompts" menu's two steps,
  // the scroll to an answer, the one to the end) ends that scroll and its hold on the turn: the
  // view stays where the user put it, past the end of the scroll's time and the menu's second step.
  void theUsersMoveEndsAnAnimatedScroll_data() {
    QTest::addColumn<QString>("scroll");
    QTest::addColumn<QString>("move");
    QTest::newRow("the menu, the wheel") << "menu"
                                         << "wheel";
    QTest::newRow("the menu, a key") << "menu"
                                     << "key";
    QTest::newRow("the menu, the bar dragged") << "menu"
                                               << "bar";
    QTest::newRow("to an answer, the wheel") << "answer"
                                             << "wheel";
    QTest::newRow("to the end, the bar dragged") << "end"
                                                 << "bar";
  }
  void theUsersMoveEndsAnAnimatedScroll() {
    QFETCH(QString, scroll);
    QFETCH(QString, move);
    QList<MessageModelPtr> turns = openSettledThread();
    QVERIFY(!turns.isEmpty());
    QScrollArea* area = view->scrollArea();
    QScrollBar* inner = area->verticalScrollBar();
    auto* drawn = view->findChild<QScrollBar*>("turnListBar");
    QVERIFY(drawn);
    const auto animating = [&] {
      const QList<QPropertyAnimation*> all = area->findChildren<QPropertyAnimation*>();
      return std::any_of(all.begin(), all.end(),
                         [](QPropertyAnimation* a) { return a->state() == QAbstractAnimation::Running; });
    };
    const auto start = [&] {
      if (scroll == "end") {
        inner->setValue(0);
        QTest::qWait(100);
        view->scrollToEnd(true);
        return;
      }
      view->scrollToEnd(false);
      QTRY_VERIFY(view->sections().last()->turn() == turns.last());
      QTest::qWait(100);
      if (scroll == "answer") {
        view->scrollToContent(turns[1]->contentKey);
        return;
      }
      QTest::mouseClick(view->promptsMenuButton(), Qt::LeftButton);
      QTRY_VERIFY(AppPopupMenu::current() && AppPopupMenu::current()->isVisible());
      AppPopupMenu::current()->choose(1);
    };
    // The scroll is caught on its way (a machine that stalls past its end tries again).
    bool midway = false;
    for (int attempt = 0; attempt < 5 && !midway; ++attempt) {
      start();
      const int from = inner->value();
      // A few milliseconds at a time: waiting for the events to run out would run the scroll to
      // its end.
      QElapsedTimer waited;
      waited.start();
      // Well on its way: clear of where it began and of either end of the thread.
      const auto away = [&] {
        return qAbs(inner->value() - from) >= 200 && inner->value() >= 200 && inner->value() <= inner->maximum() - 200;
      };
      while (animating() && !away() && waited.elapsed() < testing::scaledMs(2000)) QTest::qWait(2);
      // Short of its last frames (a machine that stalls may have run most of it at once).
      const auto early = [&] {
        for (QPropertyAnimation* a : area->findChildren<QPropertyAnimation*>())
          if (a->state() == QAbstractAnimation::Running && a->currentTime() < a->duration() * 3 / 4) return true;
        return false;
      };
      midway = early() && away();
      if (!midway) QTest::qWait(1400);  // the menu's second step, and its scroll, are over
    }
    QVERIFY(midway);
    const int before = inner->value();
    const bool down = scroll != "end";  // against the scroll's way
    if (move == "wheel") {
      const QPoint at = area->viewport()->rect().center();
      QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, down ? -360 : 360), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(area->viewport(), &wheel);
    } else if (move == "key") {
      QTest::keyClick(view->promptField()->textEdit(), down ? Qt::Key_PageDown : Qt::Key_PageUp);
    } else {
      QStyleOptionSlider option;
      option.initFrom(drawn);
      option.subControls = QStyle::SC_All;
      option.orientation = Qt::Vertical;
      option.minimum = drawn->minimum();
      option.maximum = drawn->maximum();
      option.sliderPosition = drawn->sliderPosition();
      option.sliderValue = drawn->value();
      option.singleStep = drawn->singleStep();
      option.pageStep = drawn->pageStep();
      const QPoint handle =
          drawn->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, drawn).center();
      QTest::mousePress(drawn, Qt::LeftButton, {}, handle);
      QTest::mouseMove(drawn, handle + QPoint(0, down ? 20 : -20));
      QTest::mouseRelease(drawn, Qt::LeftButton, {}, handle + QPoint(0, down ? 20 : -20));
    }
    QVERIFY2(down ? inner->value() > before : inner->value() < before,
             qPrintable(QString("%1 -> %2").arg(before).arg(inner->value())));
    QVERIFY(!animating());
    // What the user brought to the top stays there: the first turn that reaches below the top, as
    // far into it (the turns above may trade estimated heights for real ones meanwhile).
    TurnList* list = view->turnList();
    int top = 0;
    while (top + 1 < list->count() && list->topOf(top + 1) - TurnList::kGap <= inner->value()) ++top;
    const int into = inner->value() - list->topOf(top);
    QTest::qWait(testing::scaledMs(1400));
    QCOMPARE(inner->value() - list->topOf(top), into);
    QCOMPARE(drawn->value(), inner->value());
    setAppWindowWidthOverride(std::nullopt);
  }

  // A short thread reopened from the history, whose last turn shows already, stays at its top:
  // the first turn's header is its own, not the pinned copy, and its source cards show whole
  // below it (before, bringing the last header up scrolled as far as the list went, a few
  // pixels, and the pinned header covered the top of the cards).
  void aReopenedThreadOpensAtItsTop() {
    signIn();
    open(1000, 700);
    QList<MessageModelPtr> turns{longTurnWithSources(0), turnWith("<p>A short second answer.</p>")};
    turns[0]->answer = "<h3>Start slowly</h3><p>Three short runs a week.</p><ul><li>Warm up.</li><li>Talk.</li></ul>";
    turns[1]->prompt = "And then?";
    testing::runTask(controller()->loadChatFromHistory(turns));
    // As the history does once the thread is there: its last turn is brought into view.
    emit controller()->scrollToPromptRequested(turns.last()->headerKey);
    QTRY_VERIFY(view->sections().size() == 2 && view->sections().first()->answerView()->isSettled());
    QTest::qWait(900);  // answers grown, a scroll on its way ended
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);  // the thread does not fit: a scroll could leave it a little down
    QCOMPARE(bar->value(), 0);
    QVERIFY(!view->pinnedSection());
    ChatPromptSection* first = view->sections().first();
    QWidget* viewport = view->scrollArea()->viewport();
    QVERIFY(first->sourceBlock() && first->sourceBlock()->isVisible());
    QVERIFY(rectIn(first->sourceBlock(), viewport).top() >= rectIn(first->header(), viewport).bottom());
    QVERIFY(rectIn(first->header(), viewport).top() >= 0);
  }

  // A backend that sends markup nested past the bound gets the answer ended there: what came
  // before stays, a notice says why, and the question is not asked again.
  void anAnswerNestedTooDeepEndsWithANotice() {
    open();
    std::string deep;
    // Longer than the part of a chunk taken at a time.
    for (int i = 0; i < 20000; ++i) deep += "<div>";
    deep += "deep";
    devserver::ReplyOverride reply;
    reply.contentType = "text/event-stream";
    reply.body =
        "event: message\ndata: \"<p>Before the nesting.</p>\"\n\n"
        "event: message\ndata: \"" +
        deep +
        "\"\n\n"
        "event: message\ndata: \"<p>never shown</p>\"\n\nevent: message_complete\ndata: \"done\"\n\n";
    server->overrideReply("/search", reply);
    ask("a hostile answer");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    const MessageModelPtr turn = controller()->messages().last();
    QVERIFY(!turn->isLoading);
    QVERIFY(turn->answer.contains("Before the nesting."));
    QVERIFY(!turn->answer.contains("never shown"));
    QVERIFY(turn->answer.contains("deeper than 512 levels"));
    QCOMPARE(server->requestsTo("/search").size(), size_t(1));
    ChatPromptSection* s = view->sections().first();
    QTRY_VERIFY_WITH_TIMEOUT(s->answerView()->isSettled(), kWaitMs);
    QVERIFY(s->answerView()->plainText().contains("The answer was cut short here"));
    server->clearReplyOverrides();
  }

  // Pictures past the bound (100) are taken out as the answer streams: the turn never holds them,
  // the view shows the bound's number and the notice says the rest are left out.
  void anAnswerOfManyPicturesKeepsTheBoundsNumber_data() {
    QTest::addColumn<int>("perChunk");
    QTest::addColumn<bool>("closed");  // the stream sends its closing event
    QTest::newRow("in chunks, closed") << 7 << true;
    QTest::newRow("in one chunk, closed") << 1000 << true;
    QTest::newRow("in chunks, the stream just ends") << 7 << false;
  }
  void anAnswerOfManyPicturesKeepsTheBoundsNumber() {
    QFETCH(int, perChunk);
    QFETCH(bool, closed);
    open();
    std::string body = "event: message\ndata: \"<p>Pictures:</p>\"\n\n";
    for (int i = 0; i < 240; i += perChunk) {
      body += "event: message\ndata: \"";
      for (int k = i; k < std::min(240, i + perChunk); ++k)
        body += "<img src=\\\"http://127.0.0.1:9/p" + std::to_string(k) + ".png\\\"> picture " + std::to_string(k);
      body += "\"\n\n";
    }
    body += "event: message\ndata: \"<p>The end.<\\/p>\"\n\n";
    if (closed) body += "event: message_complete\ndata: \"done\"\n\n";
    devserver::ReplyOverride reply;
    reply.contentType = "text/event-stream";
    reply.body = body;
    server->overrideReply("/search", reply);
    ask("many pictures");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    const MessageModelPtr turn = controller()->messages().last();
    QTRY_VERIFY_WITH_TIMEOUT(turn->answer.contains("More than 100 pictures: the rest are not shown."), kWaitMs);
    QCOMPARE(turn->answer.count("<img"), 100);
    QVERIFY(turn->answer.contains("p99.png") && !turn->answer.contains("p100.png"));
    QVERIFY(turn->answer.contains("picture 239") && turn->answer.contains("The end."));
    ChatPromptSection* s = view->sections().first();
    QTRY_VERIFY_WITH_TIMEOUT(s->answerView()->isSettled(), kWaitMs);
    int pictures = 0;
    for (int i = 0; i < s->answerView()->segmentCount(); ++i)
      pictures += s->answerView()->segmentKind(i) == AnswerSegment::Kind::image;
    QCOMPARE(pictures, 100);
    QVERIFY(s->answerView()->plainText().contains("More than 100 pictures"));
    server->clearReplyOverrides();
  }

  void reportsNeverClaimToHaveBeenSent() {
    ChatBinding({});
    ChatPromptSection section(turnWith("<p>Hello</p>"), 0, ViewEnum::desktop, "default");
    for (const char* value : {"report as spam", "report as inappropriate"}) {
      section.report(value);
      QVERIFY(!toasts.last().first.startsWith("Reported"));
    }
    QVERIFY(server->requests().empty());
  }

  // Question after question without a click: once an answer has come, the keyboard is back in
  // the prompt field (also when the first question moved the field into the bottom bar).
  void theKeyboardStaysInThePromptFromAnswerToAnswer() {
    open();
    QApplication::setActiveWindow(view.get());
    QVERIFY(QTest::qWaitForWindowActive(view.get()));
    ask("How do I bake bread?");
    for (int turn = 1; turn <= 2; ++turn) {
      QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), turn, kWaitMs);
      QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
      QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(view->promptField()->textEdit()));
      if (turn == 2) break;
      // Typed wherever the keyboard is.
      QTest::keyClicks(QApplication::focusWidget(), "And rye bread?");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(controller()->messages().last()->prompt, QString("And rye bread?"));
  }

  // The field moves between the bottom bar of a thread and the welcome of a new chat as one
  // field, emptied and without the tool chip it had.
  void theFieldMovesToTheWelcomeWithoutItsChip() {
    signIn();
    open();
    ask("default");
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->messages().isEmpty() && !controller()->isGenerating(), kWaitMs);
    QPointer<PromptField> field = view->promptField();
    QTest::mouseClick(field->toolsButton(), Qt::LeftButton);
    QPointer<widgets::PopupMenuPanel> menu = field->openMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu->row(0), Qt::LeftButton);
    QTRY_VERIFY(field->shownTool() != ToolTypesEnum::none);
    QTest::keyClicks(field->textEdit(), "half typed");
    testing::runTask(controller()->newChat());
    QTRY_VERIFY(controller()->messages().isEmpty());
    QCOMPARE(view->promptField(), field.data());
    QCOMPARE(field->shownTool(), ToolTypesEnum::none);
    QCOMPARE(field->text(), QString());
    QTRY_VERIFY(field->isVisible());
    QVERIFY(view->findChild<QWidget*>("welcome")->isAncestorOf(field));
    // Until the thread's holder is gone, nothing is left of the field there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(field);
  }

  // A tool is used for one question: once it is answered (the multipart road of the image tools,
  // the stream of deep research) the controller's tool is none again and so is the field's chip,
  // also when the question went out with Enter.
  void theToolChipFollowsTheToolAfterTheAnswer_data() {
    QTest::addColumn<QString>("entry");
    QTest::newRow("create an image") << "Create an Image";
    QTest::newRow("deep research") << "Deep research";
  }
  void theToolChipFollowsTheToolAfterTheAnswer() {
    QFETCH(QString, entry);
    signIn();
    open();
    ask("default");
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->messages().isEmpty() && !controller()->isGenerating(), kWaitMs);
    PromptField* field = view->promptField();
    QTest::mouseClick(field->toolsButton(), Qt::LeftButton);
    QPointer<widgets::PopupMenuPanel> menu = field->openMenu();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    int index = -1;
    for (int i = 0; i < menu->entries().size(); ++i)
      if (menu->entries().at(i).text == entry) index = i;
    QVERIFY(index >= 0);
    QTest::mouseClick(menu->row(index), Qt::LeftButton);
    QTRY_VERIFY(field->shownTool() != ToolTypesEnum::none);
    ask("A lighthouse at dusk");  // sent with Enter, which leaves the chip to the owner
    QTRY_COMPARE_WITH_TIMEOUT(controller()->messages().size(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    QTRY_COMPARE(controller()->selectedTool(), ToolTypesEnum::none);
    QCOMPARE(view->promptField()->shownTool(), ToolTypesEnum::none);
  }

  // The Copy button keeps the answer's lines and its table cells apart.
  void copyKeepsTheAnswersStructure() {
    ChatBinding({});
    ChatPromptSection section(turnWith("<p>Brew times:</p><table><tr><th>Level</th><th>Time</th></tr>"
                                       "<tr><td>Light</td><td>9 min</td></tr></table><p>Enjoy.</p>"),
                              0, ViewEnum::desktop, "default");
    section.actionButton("copy")->click();
    QCOMPARE(QApplication::clipboard()->text(), QString("Brew times:\n\nLevel\tTime\nLight\t9 min\n\nEnjoy."));
    QCOMPARE(toasts.last().first, QString("Copied to clipboard"));
  }

  // Whatever takes a guest towards the sign-in (or out to the legal pages) stops the reading.
  void everyWayToTheSignInStopsTheReading_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Login in the app bar") << "login";
    QTest::newRow("an upload, which asks to sign in") << "upload";
    QTest::newRow("Login in that prompt") << "prompt login";
    QTest::newRow("the guest limit's button") << "limit";
    QTest::newRow("Privacy Policy") << "/privacy";
    QTest::newRow("Terms of Service") << "/terms";
  }
  void everyWayToTheSignInStopsTheReading() {
    QFETCH(QString, way);
    QList<QUrl> opened;
    plugins::UrlLauncher::setOpenerForTests([&opened](const QUrl& url) {
      opened << url;
      return true;
    });
    open();
    auto dialog = [this] {
      const auto open = view->findChildren<widgets::ModalOverlay*>();
      return open.isEmpty() ? nullptr : open.last();
    };
    auto openUploadPrompt = [this] {
      QTest::mouseClick(view->promptField()->uploadButton(), Qt::LeftButton);
      QTRY_VERIFY(view->promptField()->openMenu());
      QTest::mouseClick(view->promptField()->openMenu()->row(0), Qt::LeftButton);
    };
    if (way == "limit") {
      ask("ip_limit");
      QTRY_VERIFY_WITH_TIMEOUT(dialog(), kWaitMs);
    }
    if (way == "prompt login") {
      openUploadPrompt();
      QTRY_VERIFY(dialog());
    }
    QuickToolUtils::selectedQuickToolsItem().set(QuickToolUtils::config().first());
    QuickToolUtils::pendingSuggestionIndex() = 0;
    startReading();

    if (way == "login") {
      QTest::mouseClick(view->loginButton(), Qt::LeftButton);
    } else if (way == "upload") {
      openUploadPrompt();
      QTRY_VERIFY(dialog());
      QVERIFY(dialog()->findChild<QWidget*>("loginDialog"));
    } else if (way == "prompt login") {
      QTest::mouseClick(dialog()->findChild<QWidget*>("loginDialogButton"), Qt::LeftButton);
    } else if (way == "limit") {
      QTest::mouseClick(dialog()->findChild<QWidget*>("limitReachButton"), Qt::LeftButton);
    } else {
      const QString domain = EnvConfig::extension().toLower();
      emit view->legalLine()->linkActivated("https://" + domain + way);
    }
    QTRY_VERIFY(!engine->speaking);
    QVERIFY(!controller()->isSpeaking());
    if (way == "login") QVERIFY(!QuickToolUtils::pendingSuggestionIndex());
    if (way == "prompt login" || way == "limit") QTRY_VERIFY(!dialog());
    if (way.startsWith("/")) {
      QTRY_COMPARE(opened.size(), 1);
      QCOMPARE(opened.first().path(), way);
    }
    QuickToolUtils::reset();
  }

  // A follow-up question goes out once the reading of the answer has stopped.
  void aFollowUpQuestionIsAskedOnceTheReadingHasStopped() {
    open();
    ask("default");
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->messages().isEmpty() && !controller()->isGenerating(), kWaitMs);
    startReading();
    std::optional<bool> readingWhenAsked;
    QObject guard;
    connect(controller()->messages.notifier(), &reactive::RxNotifier::changed, &guard, [&] {
      if (controller()->messages().size() == 2 && !readingWhenAsked)
        readingWhenAsked = engine->speaking || controller()->isSpeaking();
    });
    view->sections().first()->askFollowUp("a related question");
    QTRY_VERIFY(readingWhenAsked);
    QVERIFY(!*readingWhenAsked);
    QCOMPARE(controller()->messages().last()->prompt, QString("a related question"));
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
  }

  // Tapping the picked image picks another one in its place; not while an answer is coming.
  void tappingThePickedImagePicksAnother() {
    signIn();
    QTemporaryDir dir;
    auto png = [&dir](const QString& name, QColor colour) {
      QImage image(40, 30, QImage::Format_RGB32);
      image.fill(colour);
      const QString path = dir.filePath(name);
      image.save(path, "PNG");
      return path;
    };
    const QString first = png("first.png", Qt::red), second = png("second.png", Qt::blue);
    auto picker = std::make_shared<ListPicker>();
    picker->answers = {second};
    plugins::FilePicker::setInstance(picker);
    open();
    controller()->_base64SelectedImage(first);
    auto* thumbnail = view->promptField()->findChild<QAbstractButton*>("imageThumbnail");
    QTRY_VERIFY(visibleIn(thumbnail));
    QTest::mouseClick(thumbnail, Qt::LeftButton, {}, QPoint(20, 50));
    QTRY_COMPARE(controller()->selectedImagePaths(), QStringList{second});
    QCOMPARE(picker->opened, 1);
    controller()->isGenerating.set(true);
    QTest::mouseClick(thumbnail, Qt::LeftButton, {}, QPoint(20, 50));
    QTest::qWait(50);
    QCOMPARE(picker->opened, 1);
    controller()->isGenerating.set(false);
    plugins::FilePicker::setInstance(nullptr);
  }

  // An answer that never comes (a server error, or one too short after every re-ask) gives the
  // question back to the field, as Stop does.
  void aFailedAnswerGivesTheQuestionBack() {
    open();
    ask("server_error");
    QTRY_VERIFY_WITH_TIMEOUT(!toasts.isEmpty() && toasts.last().first == "Can't Generate Answer", kWaitMs);
    QTRY_VERIFY(!controller()->isGenerating());
    QVERIFY(controller()->messages().isEmpty());
    QCOMPARE(view->promptField()->text(), QString("server_error"));
    QCOMPARE(controller()->promptText(), QString("server_error"));
  }

  // Reading aloud with no audio output says so and leaves the button as it was.
  void readingWithoutAudioOutputSaysSo() {
    open();
    ask("default");
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->messages().isEmpty() && !controller()->isGenerating(), kWaitMs);
    engine->failing = true;
    ChatPromptSection* s = view->sections().first();
    QTRY_VERIFY_WITH_TIMEOUT(s->answerView()->isSettled(), kWaitMs);
    s->actionButton("read")->click();
    QTRY_VERIFY(!toasts.isEmpty() && toasts.last().first == "Audio output is not available");
    QTRY_VERIFY(!controller()->isSpeaking());
    QVERIFY(!s->isBeingRead());
    QCOMPARE(s->actionButton("read")->toolTip(), QString("Read aloud"));
  }

  // The microphone with no input device says so and stays idle; with one it listens.
  void dictationWithoutAMicrophoneSaysSo_data() {
    QTest::addColumn<bool>("microphone");
    QTest::newRow("no microphone") << false;
    QTest::newRow("a microphone") << true;
  }
  void dictationWithoutAMicrophoneSaysSo() {
    QFETCH(bool, microphone);
    DeafRecognizer* recognizer = nullptr;
    Deps::put(new SpeechToTextService([&recognizer, microphone](QObject* parent) {
      recognizer = new DeafRecognizer(parent);
      recognizer->microphone = microphone;
      return recognizer;
    }));
    open();
    QVERIFY(view->promptField()->micButton());
    QTest::mouseClick(view->promptField()->micButton(), Qt::LeftButton);
    QTest::qWait(20);
    QCOMPARE(recognizer->listens, microphone ? 1 : 0);
    QCOMPARE(!toasts.isEmpty() && toasts.last().first == "No microphone found", !microphone);
    if (!microphone) {
      QVERIFY(!Deps::find<SpeechToTextService>()->listening());
      QVERIFY(view->promptField()->micButton()->toolTip() != QString("Stop dictation"));
    }
  }

  // A question that is not answered gets its notice where the answer would be: right under the
  // question, with no empty answer before it and no answer actions.
  void theNoticeSitsWhereTheAnswerWouldBe() {
    open();
    ask("not_safe");
    QTRY_COMPARE_WITH_TIMEOUT(view->sections().size(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->isGenerating(), kWaitMs);
    ChatPromptSection* question = view->sections().at(0);
    ChatPromptSection* notice = view->sections().at(1);
    QTRY_VERIFY_WITH_TIMEOUT(notice->answerView()->isSettled(), kWaitMs);
    QVERIFY(notice->answerView()->plainText().contains("18 years of age"));
    QVERIFY(!visibleIn(notice->header()));
    QVERIFY(!visibleIn(notice->actionRow()));
    QVERIFY(!visibleIn(question->actionRow()));
    // The notice's text starts where the question's header ends (no empty answer between).
    const int headerBottom = rectIn(question->header(), view->turnList()).bottom();
    const int noticeTop = rectIn(notice->answerView(), view->turnList()).top();
    QVERIFY2(noticeTop - headerBottom < 30, qPrintable(QString("%1 px between").arg(noticeTop - headerBottom)));
    // The Prompts menu lists the question only.
    QTest::mouseClick(view->promptsMenuButton(), Qt::LeftButton);
    QTRY_VERIFY(AppPopupMenu::current());
    QCOMPARE(AppPopupMenu::current()->entries().size(), 1);
    QCOMPARE(AppPopupMenu::current()->entries().first().text, QString("1. not_safe"));
    AppPopupMenu::current()->close();
  }

  // The page keys move the thread while the keyboard is in the field; Ctrl+Home and Ctrl+End go
  // to its ends when the field is empty (with text in it they move its cursor).
  void thePageKeysMoveTheThreadFromThePrompt() {
    open(1000, 600);
    QList<MessageModelPtr> turns;
    for (int i = 0; i < 6; ++i) turns << longTurnWithSources(i);
    controller()->messages.set(turns);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 2000);
    // The turns near the end take their real heights.
    view->scrollToEnd(false);
    QTest::qWait(100);
    view->scrollToEnd(false);
    QTextEdit* edit = view->promptField()->textEdit();
    edit->setFocus();
    const int end = bar->value();
    QTest::keyClick(edit, Qt::Key_PageUp);
    const int up = bar->value();
    // Less than the page: what showed at its top stays in view.
    QVERIFY2(up < end - 200 && up > end - view->height(), qPrintable(QString("%1 -> %2").arg(end).arg(up)));
    QTest::keyClick(edit, Qt::Key_PageDown);
    QVERIFY(bar->value() > up + 200);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QTest::keyClicks(edit, "draft");
    QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(edit->textCursor().position(), 0);
    QCOMPARE(edit->toPlainText(), QString("draft"));
  }
};

QTEST_MAIN(TestChatView)
#include "tst_chat_view.moc"
