// The shared dialogs: what each answers, what it shows, how far it keeps from the window edges,
// and the forced update with its exit confirmation and store page.
#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include "app/data/config/theme_service.h"
#include "app/data/local/user_provider.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/common_button.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "app/ui/dialogs/force_update.h"
#include "app/ui/dialogs/limit_reach_dialog.h"
#include "app/ui/dialogs/login_dialog.h"
#include "app/ui/dialogs/share_chat_dialog.h"
#include "app/data/services/share_service.h"
#include "app/modules/zur_uzire/widgets/drive_dialogs.h"
#include "platform/engine/widget_host.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/reactive/navigator.h"
#include "platform/reactive/spawn.h"
#include "platform/widgets/modal_overlay.h"
#include "tests/support/test_support.h"
#include "tests/support/app_window.h"

using widgets::ModalOverlay;

namespace {
// The task is taken by value, so the coroutine frame keeps it alive while it is awaited. `out` is
// a plain pointer: it must outlive the task, and an empty optional means the dialog has not
// answered yet.
QCoro::Task<> captureBool(QCoro::Task<bool> task, std::optional<bool>* out) { *out = co_await task; }
// Same pattern for dialogs that close with a value. The outer optional tells "still open" from
// "closed", and the QVariant inside may itself be invalid when the dialog was dismissed.
QCoro::Task<> captureVariant(QCoro::Task<QVariant> task, std::optional<QVariant>* out) { *out = co_await task; }

// Finds a descendant at any depth by type and object name. The object names used below are
// therefore part of what the dialogs promise: renaming one makes the lookup return null.
template <typename T>
T* child(QWidget* root, const char* name) {
  // A null root gives null rather than a crash, so a dialog that did not open looks the same to
  // the caller as a missing child.
  return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}
}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration. A
// slot named with the suffix `_data` fills the table for the test of the same name, which then
// runs once per row, with init() before and cleanup() after each row.
class TstDialogs : public QObject {
  Q_OBJECT
  std::unique_ptr<testing::IsolatedStore> store_;
  // Borrowed from host_, not owned. It is set in init() and back to null in cleanup(), so it is
  // valid just while a test runs.
  QWidget* window_ = nullptr;
  // Declared after store_ and so destroyed before it: the window goes while the isolated store
  // still exists.
  testing::HostWindow host_;
  // Messages of exceptions that escaped spawned tasks during the current row, filled by the
  // handler from initTestCase().
  QStringList uncaught_;

  // Null when no dialog is open, which several tests use to prove that one has gone.
  ModalOverlay* topDialog() const { return ModalOverlay::topmost(window_); }
  // The geometry is relative to the content's parent. The inset checks read it as window
  // coordinates, which holds as long as the overlay covers the window from its top left corner.
  QRect contentRect(ModalOverlay* o) const { return o->content()->geometry(); }

 private slots:
  // Runs once, before the first init(). The store is created here and kept in a member, so one
  // isolated store serves the whole run.
  void initTestCase() {
    store_ = std::make_unique<testing::IsolatedStore>();
    // A spawned task has no caller to throw to, so its failure arrives here. Rethrowing the
    // exception_ptr is the way to get back to the typed exception and read its message.
    reactive::setUncaughtErrorHandler([this](std::exception_ptr e, const std::string&) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& ex) {
        uncaught_ << QString::fromUtf8(ex.what());
      }
    });
  }

  // A failed check in here makes Qt Test skip the test body, so the tests can rely on a shown
  // window.
  void init() {
    window_ = host_.window();
    QVERIFY(host_.show());
    // The theme belongs to a shared service and outlives a row. Resetting it keeps a test that
    // ended in dark mode from changing the colours the next one sees.
    themeService()->setThemeMode(AppThemeMode::light);
    // Without this, an error from an earlier row could satisfy or spoil the check in
    // updateNowOpensTheStore().
    uncaught_.clear();
  }

  // Qt Test calls this after a failed row too. That matters because the tests install hooks that
  // capture their local variables by reference; passing nullptr drops those hooks before another
  // row can reach them.
  void cleanup() {
    host_.close();
    window_ = nullptr;
    plugins::UrlLauncher::setOpenerForTests(nullptr);
    plugins::StorePage::setHandlerForTests(nullptr);
    ForceUpdateDialog::setExitHandler(nullptr);
  }

  // One row per way of leaving the dialog. Just the confirm button answers true; the other four
  // count as a refusal.
  void confirmationAnswers_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("expected");
    QTest::newRow("confirm") << QStringLiteral("confirm") << true;
    QTest::newRow("cancel") << QStringLiteral("cancel") << false;
    QTest::newRow("close icon") << QStringLiteral("close") << false;
    QTest::newRow("tap outside") << QStringLiteral("outside") << false;
    QTest::newRow("back action") << QStringLiteral("escape") << false;
  }
  void confirmationAnswers() {
    QFETCH(QString, how);
    QFETCH(bool, expected);
    std::optional<bool> answer;
    // The awaiting form is used here because the answer itself is under test. spawn() lets the
    // task run while the test goes on to play the user.
    reactive::spawn(
        captureBool(AppDialogs::showConfirmationDialog(QStringLiteral("Are you sure you want to delete chat?"),
                                                       std::nullopt, QStringLiteral("Ok")),
                    &answer));
    // No event loop turn lies between the spawn and this lookup, so the task has to open its
    // dialog before spawn() returns.
    ModalOverlay* dialog = topDialog();
    QVERIFY(dialog);
    // The task must still be waiting at this point; an answer given before any input would make
    // the rest of the test meaningless.
    QVERIFY(!answer);
    if (how == QLatin1String("confirm"))
      QTest::mouseClick(child<QAbstractButton>(dialog, "dialogConfirm"), Qt::LeftButton);
    else if (how == QLatin1String("cancel"))
      QTest::mouseClick(child<QAbstractButton>(dialog, "dialogCancel"), Qt::LeftButton);
    else if (how == QLatin1String("close"))
      QTest::mouseClick(child<QAbstractButton>(dialog, "dialogClose"), Qt::LeftButton);
    else if (how == QLatin1String("outside"))
      QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else
      QTest::keyClick(window_, Qt::Key_Escape);
    // The answer may come a few event loop turns after the click, so this keeps processing events
    // until it is there or the timeout is reached.
    QTRY_VERIFY(answer.has_value());
    QCOMPARE(*answer, expected);
    QVERIFY(!topDialog());
  }

  void confirmationLayout_data() {
    QTest::addColumn<bool>("withMessage");
    QTest::addColumn<bool>("dark");
    QTest::newRow("title only, light") << false << false;
    QTest::newRow("with message, dark") << true << true;
  }
  // Checks texts, sizes and colours. No button texts are passed in, so "Confirm" and "Cancel" are
  // the defaults.
  void confirmationLayout() {
    QFETCH(bool, withMessage);
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    // This variant returns the overlay at once instead of awaiting an answer, so the test can
    // inspect the widgets and dismiss the dialog itself.
    auto* dialog = AppDialogs::openConfirmationDialog(
        QStringLiteral("Delete Confirmation"),
        withMessage ? std::optional<QString>(QStringLiteral("Are you sure you want to delete this image?"))
                    : std::nullopt);
    QCOMPARE(child<QLabel>(dialog, "dialogTitle")->text(), QStringLiteral("Delete Confirmation"));
    auto* message = child<QLabel>(dialog, "dialogMessage");
    // Without a message the label must not exist at all; an empty label would fail here.
    QCOMPARE(message != nullptr, withMessage);
    auto* confirm = child<CommonButton>(dialog, "dialogConfirm");
    auto* cancel = child<CommonButton>(dialog, "dialogCancel");
    QCOMPARE(confirm->text(), QStringLiteral("Confirm"));
    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
    QCOMPARE(confirm->size(), QSize(200, 32));  // a fifth of the window's width
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The line demands a gap
    // of exactly 40 px with cancel on the left, and it compares like with like only while both
    // buttons share a parent.
    QCOMPARE(cancel->geometry().right() + 1 + 40, confirm->geometry().left());
    // The confirm button's red is the same in both themes, while the cancel button and the frame
    // below change with the theme.
    QCOMPARE(*confirm->options().backgroundColor, QColor::fromRgba(0xFFDC3545));
    QCOMPARE(confirm->currentTextColor(), QColor(Qt::white));
    QCOMPARE(*cancel->options().backgroundColor, QColor::fromRgba(dark ? 0xFF404040 : 0xFFEEF3FF));
    QCOMPARE(cancel->currentTextColor(), dark ? QColor(Qt::white) : QColor(Qt::black));
    auto* frame = qobject_cast<DialogFrame*>(dialog->content());
    QCOMPARE(frame->background(), dark ? QColor::fromRgba(0xFF515151) : QColor(Qt::white));
    // Everything stands inside the frame.
    for (QWidget* w : {static_cast<QWidget*>(confirm), static_cast<QWidget*>(cancel)})
      QVERIFY(frame->rect().contains(w->mapTo(frame, w->rect().bottomRight())));
    dialog->dismiss();
  }

  // Every dialog keeps a width its content fits, whatever its own insets ask for: at least 300 px
  // or the window less 32 px; nothing in it is cut or runs into its neighbour.
  void dialogsKeepTheirContentWhole_data() {
    // Seven kinds at three widths give 21 rows, with names such as "login at 320". A new kind
    // needs an entry in this list and a branch in the test, or it falls into the final else and
    // opens the share chat dialog.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    for (const char* kind : {"confirmation", "login", "limit", "new folder", "remove", "share file", "share chat"})
      for (int width : {320, 400, 1280}) QTest::addRow("%s at %d", kind, width) << QString(kind) << width;
  }
  void dialogsKeepTheirContentWhole() {
    QFETCH(QString, kind);
    QFETCH(int, width);
    // Resized before the dialog opens, so that it is laid out for this width from the start.
    window_->resize(width, 800);
    // The share chat dialog receives the address of this object, so it lives at function scope and
    // not inside the branch that uses it.
    ShareService share;
    ModalOverlay* dialog = nullptr;
    if (kind == "confirmation")
      dialog =
          AppDialogs::openConfirmationDialog(QStringLiteral("Delete Confirmation"), QStringLiteral("Are you sure?"));
    else if (kind == "login")
      dialog = showLogInDialog([] {}, window_, false, width < 1200 ? ViewEnum::phone : ViewEnum::desktop);
    else if (kind == "limit")
      dialog = showLimitReachDialog([] {});
    else if (kind == "new folder")
      dialog = zur_uzire::showAddFolderDialog({});
    else if (kind == "remove")
      dialog = zur_uzire::showDeleteDataDialog(false, {});
    else if (kind == "share file")
      dialog = zur_uzire::showShareFileDialog(true, QStringLiteral("f-1"), QStringLiteral("notes.txt"));
    else
      dialog = ShareChatDialog::open(QStringLiteral("https://varnel.ai/share/t-1"), &share);
    QVERIFY(dialog);
    // The loop below skips hidden widgets, so running it before the content is shown could pass
    // without having checked anything.
    QTRY_VERIFY(dialog->content()->isVisible());
    QWidget* content = dialog->content();
    // (A dialog whose content asks for less stays as narrow as that.)
    QVERIFY2(content->width() >= qMin(qMin(AppDialogs::kDialogMinWidth, width - 32), content->sizeHint().width()),
             qPrintable(QString::number(content->width())));
    // right() is the last pixel column used: in a window 320 px wide it may be 319 at most.
    QVERIFY(content->geometry().left() >= 0 && content->geometry().right() < width);
    // One pixel of slack on each side, so that rounding in the layout does not count as an
    // overflow.
    const QRect inside = content->rect().adjusted(-1, -1, 1, 1);
    QList<QPair<QRect, QWidget*>> buttons;
    for (QWidget* w : content->findChildren<QWidget*>()) {
      // A hidden or zero-sized widget is not seen by the user and has no meaningful place to
      // check.
      if (!w->isVisible() || w->size().isEmpty()) continue;
      // Widgets sit at different depths and their own positions are relative to their parents.
      // Mapping them into the content's coordinates makes them comparable with it and with each
      // other.
      const QRect r(w->mapTo(content, QPoint(0, 0)), w->size());
      if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->text().isEmpty()) continue;
        QVERIFY2(inside.contains(r), qPrintable(label->text()));
        // A wrapping label may be narrower than its size hint because it continues on the next
        // line. One that does not wrap would have its text cut, so it must reach its hint, less
        // one pixel.
        if (!label->wordWrap()) QVERIFY2(label->width() >= label->sizeHint().width() - 1, qPrintable(label->text()));
      } else if (qobject_cast<QAbstractButton*>(w)) {
        QVERIFY2(inside.contains(r), qPrintable(w->objectName()));
        // Comparing with the buttons found so far covers each pair once. A button nested in
        // another overlaps it by design, so such pairs are left out.
        for (const auto& [other, who] : buttons)
          if (!who->isAncestorOf(w) && !w->isAncestorOf(who))
            QVERIFY2(!other.intersects(r), qPrintable(w->objectName() + " / " + who->objectName()));
        buttons.append({r, w});
      }
    }
    dialog->dismiss();
  }

  void anOpenDialogsFrameFollowsTheTheme_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light to dark") << true;
    QTest::newRow("dark to light") << false;
  }
  // The dialogs open in the opposite theme and the switch comes afterwards. With `dark` true they
  // open in light and must show the dark frame colour without being reopened.
  void anOpenDialogsFrameFollowsTheTheme() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    // No colour given means the frame takes its colour from the theme; the dialog on the next line
    // names its own and must keep it through the switch.
    auto* themed = AppDialogs::openCustomDialog(new QLabel(QStringLiteral("Settings")), std::nullopt, false);
    auto* fixed = AppDialogs::openCustomDialog(new QLabel(QStringLiteral("Viewer")), QColor(0x123456), false);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    QCOMPARE(qobject_cast<DialogFrame*>(themed->content())->background(), AppThemes::of(dark).dialogFrame);
    QCOMPARE(qobject_cast<DialogFrame*>(fixed->content())->background(), QColor(0x123456));
    fixed->dismiss();
    themed->dismiss();
  }

  void customDialogReturnsWhatItClosesWith_data() {
    QTest::addColumn<bool>("dismiss");
    QTest::newRow("closed with a value") << false;
    QTest::newRow("dismissed: no value") << true;
  }
  // Covers both ends of a custom dialog: a value handed to closeDialog() must come out of the
  // awaited task, and a dismissal must give an invalid QVariant.
  void customDialogReturnsWhatItClosesWith() {
    QFETCH(bool, dismiss);
    auto* content = new QLabel(QStringLiteral("Sign in to use this tool"));
    std::optional<QVariant> result;
    // Unlike the neighbouring tests this passes no flag against outside taps, and the dismissed
    // row relies on such a tap closing the dialog.
    reactive::spawn(captureVariant(AppDialogs::showCustomDialog(content), &result));
    QVERIFY(topDialog());
    if (dismiss)
      QTest::mouseClick(topDialog(), Qt::LeftButton, {}, QPoint(3, 3));
    else
      QVERIFY(AppDialogs::closeDialog(content, QStringLiteral("login")));
    QTRY_VERIFY(result.has_value());
    QCOMPARE(result->isValid(), !dismiss);
    if (!dismiss) QCOMPARE(result->toString(), QStringLiteral("login"));
  }

  // The last argument, false, turns off closing by an outside tap. Code can still close the
  // dialog: closeTopDialog() returns true the first time and false once nothing is left to close.
  void aCustomDialogThatATapOutsideDoesNotClose() {
    auto* dialog = AppDialogs::openCustomDialog(new QLabel(QStringLiteral("Settings")), QColor(Qt::black), false);
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(!dialog->isClosing());
    QVERIFY(AppDialogs::closeTopDialog());
    QVERIFY(dialog->isClosing());
    QVERIFY(!AppDialogs::closeTopDialog());
  }

  void loginDialog_data() {
    QTest::addColumn<bool>("voice");
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("sideInset");
    QTest::newRow("phone, voice") << true << int(ViewEnum::phone) << 10;
    QTest::newRow("desktop, upload") << false << int(ViewEnum::desktop) << 240;
  }
  // Voice mode and upload differ in their text, and the view passed in decides the side inset. The
  // view is an argument here, not derived from the window's width.
  void loginDialog() {
    QFETCH(bool, voice);
    QFETCH(int, view);
    QFETCH(int, sideInset);
    int logins = 0;
    auto* dialog = showLogInDialog([&] { ++logins; }, window_, voice, ViewEnum(view));
    QCOMPARE(child<QLabel>(dialog, "loginDialogText")->text(),
             voice ? QStringLiteral("Please Log In to Use Voice Mode")
                   : QStringLiteral("Please Log In to Upload a File or Use Gen AI"));
    // The smaller inset is 10 px, so the tap at (2, 2) further down lands beside the content in
    // both rows.
    const QRect r = contentRect(dialog);
    QCOMPARE(r.left(), sideInset);
    QCOMPARE(window_->width() - 1 - r.right(), sideInset);
    auto* login = child<CommonButton>(dialog, "loginDialogButton");
    QCOMPARE(login->text(), QStringLiteral("Login"));
    QCOMPARE(login->height(), 40);
    QTest::mouseClick(login, Qt::LeftButton);
    QCOMPARE(logins, 1);
    // A tap outside closes it.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(dialog->isClosing());
  }

  void theLoginButtonIsReadableInBothThemes_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  // Reads the colours the button really uses, so a change to either theme that leaves dark text on
  // a dark button fails here.
  void theLoginButtonIsReadableInBothThemes() {
    QFETCH(bool, dark);
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    auto* dialog = showLogInDialog({}, window_, false, ViewEnum::desktop);
    auto* login = child<CommonButton>(dialog, "loginDialogButton");
    const QColor bg = *login->options().backgroundColor, fg = login->currentTextColor();
    QCOMPARE(bg, dark ? QColor::fromRgba(0xFF404040) : QColor(Qt::black));
    // Lightness runs from 0 to 255. On black the text needs at least 151; on the dark theme's
    // 0xFF404040, whose lightness is 64, it needs at least 215.
    QVERIFY(qAbs(bg.lightness() - fg.lightness()) > 150);
    dialog->dismiss();
  }

  // An empty callback selects the fallback: the button closes the dialog and moves the navigator
  // to /login.
  void withoutACallbackLoginClosesAndOpensTheLoginPage() {
    // The routes have to be known before the push below. Both builders return a bare widget
    // because just the route's name is checked.
    reactive::RouteTable::set(
        {{QStringLiteral("/chat"), [](const reactive::RouteSettings&) { return new QWidget; }, {}, {}},
         {QStringLiteral("/login"), [](const reactive::RouteSettings&) { return new QWidget; }, {}, {}}});
    auto* nav = new reactive::Navigator(0, window_);
    // Starting on /chat makes the later change to /login visible.
    nav->push(QStringLiteral("/chat"));
    auto* dialog = showLimitReachDialog({});
    QTest::mouseClick(child<AppButton>(dialog, "limitReachButton"), Qt::LeftButton);
    QVERIFY(dialog->isClosing());
    QCOMPARE(nav->currentRoute(), QStringLiteral("/login"));
    // The navigator is a child of window_, so without this it would stay until the window is
    // destroyed.
    delete nav;
  }

  void limitReachDialog_data() {
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<int>("sideInset");  // the dialog keeps this far from either edge
    QTest::newRow("phone-sized window") << QSize(560, 900) << 10;
    QTest::newRow("large window") << QSize(1000, 700) << 240;
  }
  // This dialog takes no view argument: the window's own size decides the inset, so it is resized
  // before the dialog opens.
  void limitReachDialog() {
    QFETCH(QSize, windowSize);
    QFETCH(int, sideInset);
    window_->resize(windowSize);
    int taps = 0;
    auto* dialog = showLimitReachDialog([&] { ++taps; });
    QCOMPARE(child<QLabel>(dialog, "limitReachText")->text(),
             QStringLiteral("You've reached the guest message limit.\nCreate a FREE account to continue searching!"));
    auto* button = child<AppButton>(dialog, "limitReachButton");
    QCOMPARE(button->label(), QStringLiteral("Create Account or Login"));
    QCOMPARE(button->labelScale(), 1.0);  // the button is as wide as its label
    const QRect r = contentRect(dialog);
    QCOMPARE(r.left(), sideInset);
    // right() is the last pixel inside, hence the - 1. With a window 1000 px wide and an inset of
    // 240 the content spans 240 to 759, which makes it 520 px wide; at 560 px it spans 10 to 549.
    QCOMPARE(windowSize.width() - 1 - r.right(), sideInset);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(taps, 1);
  }

  void theVersionCheckOpensTheForcedUpdate() {
    // Connects the version check to the dialog, so it has to come before getAppVersion() runs.
    registerForceUpdateOpener();
    // A configured version this high makes the running app count as outdated, which is what
    // triggers the dialog.
    GeneralProvider::configVersion().set(1000000);
    testing::runTask(getAppVersion());
    ModalOverlay* dialog = ForceUpdateDialog::current();
    QVERIFY(dialog);
    QCOMPARE(topDialog(), dialog);
    QCOMPARE(child<QLabel>(dialog, "forceUpdateText")->text(),
             QStringLiteral("You're using an older version of Varnel. Let's get you updated!"));
    // The label exists even if its image failed to load, so the pixmap itself is checked.
    QVERIFY(!child<QLabel>(dialog, "forceUpdatePicture")->pixmap().isNull());
    QCOMPARE(contentRect(dialog).width(), window_->width() - 20);
    // A second request keeps the one dialog.
    testing::runTask(getAppVersion());
    QCOMPARE(ModalOverlay::openOverlays(window_).size(), 1);
    // The configured version is shared state that cleanup() does not touch. Left high, it would
    // make a later version check open the forced update again.
    GeneralProvider::configVersion().set(0);
  }

  void theForcedUpdateCannotBeClosed_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("tap outside") << QStringLiteral("outside");
    QTest::newRow("back action") << QStringLiteral("escape");
  }
  // An attempt to leave does not close the update but puts an exit confirmation on top of it.
  void theForcedUpdateCannotBeClosed() {
    QFETCH(QString, how);
    ModalOverlay* update = ForceUpdateDialog::show();
    if (how == QLatin1String("outside"))
      QTest::mouseClick(update, Qt::LeftButton, {}, QPoint(3, 3));
    else
      QTest::keyClick(window_, Qt::Key_Escape);
    QVERIFY(!update->isClosing());
    ModalOverlay* exit = ForceUpdateDialog::exitConfirmation();
    QVERIFY(exit);
    QCOMPARE(topDialog(), exit);
    QCOMPARE(exit->options().backdropBlurSigma, 1.0);
    QCOMPARE(child<QLabel>(exit, "exitTitle")->text(), QStringLiteral("Hey"));
    QCOMPARE(child<QLabel>(exit, "exitText")->text(), QStringLiteral("Are you sure you want to exit?"));
    auto* exitButton = child<AppButton>(exit, "exitButton");
    auto* cancel = child<AppButton>(exit, "exitCancelButton");
    QCOMPARE(exitButton->width(), cancel->width());
    QCOMPARE(cancel->currentBackground(), QColor(Qt::white));
    QCOMPARE(cancel->currentTextColor(), QColor(Qt::black));

    // "Cancel" closes only the confirmation; a tap outside it does the same.
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(exit->isClosing());
    // Read straight after the click, while `exit` is still closing: topmost() must already pass
    // over it and give the update dialog.
    QCOMPARE(topDialog(), update);
    QTest::mouseClick(update, Qt::LeftButton, {}, QPoint(3, 3));
    // The second attempt must bring up a new confirmation, which shows that cancelling the first
    // did not use up the question.
    ModalOverlay* again = ForceUpdateDialog::exitConfirmation();
    QVERIFY(again && again != exit);
    QTest::mouseClick(again, Qt::LeftButton, {}, QPoint(3, 3));
    QVERIFY(again->isClosing());
    QCOMPARE(topDialog(), update);
  }

  void exitEndsTheProcessWithCodeZero() {
    QList<int> codes;
    // Stands in for ending the process, which would take the test run with it. The codes go into a
    // list, so a second call would fail the comparison as well as a wrong code.
    ForceUpdateDialog::setExitHandler([&](int code) { codes << code; });
    ModalOverlay* update = ForceUpdateDialog::show();
    // Triggers the back action directly on the overlay, without a key press that depends on focus.
    update->requestBack();
    QTest::mouseClick(child<AppButton>(ForceUpdateDialog::exitConfirmation(), "exitButton"), Qt::LeftButton);
    QCOMPARE(codes, QList<int>{0});
  }

  // `listingOpened` means that the browser was asked, not that it succeeded. In the last row it is
  // true although the browser refuses, and that refusal is what leads to the error.
  void updateNowOpensTheStore_data() {
    QTest::addColumn<bool>("storeOpens");
    QTest::addColumn<bool>("browserOpens");
    QTest::addColumn<bool>("listingOpened");
    QTest::addColumn<bool>("error");
    QTest::newRow("store page") << true << true << false << false;
    QTest::newRow("no store: the listing in the browser") << false << true << true << false;
    QTest::newRow("neither: the error, dialog stays") << false << false << true << true;
  }
  void updateNowOpensTheStore() {
    QFETCH(bool, storeOpens);
    QFETCH(bool, browserOpens);
    QFETCH(bool, listingOpened);
    QFETCH(bool, error);
    QStringList storeCalls;
    QList<QUrl> opened;
    // Returning false plays a device without a store and so sends the code on to the browser. Both
    // ids are joined with '|' so that one string comparison covers them and their order.
    plugins::StorePage::setHandlerForTests([&](const QString& android, const QString& ios) {
      storeCalls << android + QLatin1Char('|') + ios;
      return storeOpens;
    });
    plugins::UrlLauncher::setOpenerForTests([&](const QUrl& u) {
      opened << u;
      return browserOpens;
    });
    ModalOverlay* update = ForceUpdateDialog::show();
    QTest::mouseClick(child<QWidget>(update, "updateNowButton"), Qt::LeftButton);
    QCOMPARE(storeCalls,
             QStringList{ForceUpdateDialog::androidAppId() + QLatin1Char('|') + ForceUpdateDialog::iOSAppId()});
    // With a working store the browser must not be asked at all, even though it would have
    // answered true in that row.
    QCOMPARE(!opened.isEmpty(), listingOpened);
    if (listingOpened) QCOMPARE(opened.first(), QUrl(ForceUpdateDialog::storeListingUrl()));
    // The click handler's failure reaches the test through the handler set in initTestCase(). It
    // is read straight after the click, so the task must have failed by then.
    QCOMPARE(uncaught_.contains(QStringLiteral("Could not launch store URL")), error);
    // Holds in each of the three rows: the update stays open even when the store page was opened.
    QVERIFY(!update->isClosing());
  }

  void onlyWebAddressesAreOpened_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << QStringLiteral("https://varnel.example/share/1") << true;
    QTest::newRow("http") << QStringLiteral("http://varnel.example/") << true;
    QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://varnel.example/") << true;
    QTest::newRow("file") << QStringLiteral("file:///etc/passwd") << false;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)") << false;
    QTest::newRow("custom scheme") << QStringLiteral("ms-settings:privacy") << false;
    QTest::newRow("mail") << QStringLiteral("mailto:contact@varnel.example") << false;
    QTest::newRow("no host") << QStringLiteral("https:///path") << false;
    QTest::newRow("relative") << QStringLiteral("/share/1") << false;
  }
  void onlyWebAddressesAreOpened() {
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    int calls = 0;
    // The opener reports success whatever it gets, so a false result from open() can come just
    // from the check of the address.
    plugins::UrlLauncher::setOpenerForTests([&](const QUrl&) {
      ++calls;
      return true;
    });
    // Has to be announced before the call. Qt Test also fails the row if the announced message
    // does not appear, so a silent refusal is caught too.
    if (!allowed) QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused to open")));
    QCOMPARE(plugins::UrlLauncher::open(QUrl(url)), allowed);
    // For a refused address the opener must not be reached; a false result alone would not prove
    // that.
    QCOMPARE(calls, allowed ? 1 : 0);
    QCOMPARE(plugins::UrlLauncher::canLaunch(QUrl(url)), allowed);
  }
};

// Supplies main() with the application object that widgets need. The class is declared in this
// .cpp, so its moc output is included after it, where the full definition is known.
QTEST_MAIN(TstDialogs)
#include "tst_dialogs.moc"
