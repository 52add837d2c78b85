// The FAQ's accordion, the about page's mail link, and the links of the privacy and terms
// documents: which addresses open, and how the mail address is built.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QAbstractButton>
#include <QTest>
#include <QTextBrowser>
#include <QUrlQuery>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/config/theme_service.h"
#include "app/modules/settings/profile/about_screen/about_screen.h"
#include "app/modules/settings/profile/faq_screen/faq_view.h"
#include "app/modules/settings/profile/privacy/privacy_screen.h"
#include "app/modules/settings/profile/terms/terms_screen.h"
#include "app/utils/common_toast.h"
#include "app/utils/link_policy.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "tests/support/test_support.h"

using Toast = QPair<QString, int>;

// No server is needed here. Toasts and opened addresses go through two hooks, installed once, into
// the lists below; the tests compare these lists, and init() empties them before each test or row.
class TestInfoPages : public QObject {
  Q_OBJECT
  QList<Toast> toasts;
  // Addresses are recorded in place of being opened, so no browser or mail program starts during a
  // run.
  QList<QUrl> opened;
  // The answer the hook gives in place of the system; false plays a machine without a program for
  // the address.
  bool systemTakes = true;

  // Returns the sign of every entry in order, so one comparison also catches an entry that was
  // left open by mistake.
  QStringList icons(const FAQView& faq) const {
    QStringList out;
    for (int i = 0; i < allFaqList().size(); ++i) out << faq.iconOf(i);
    return out;
  }

 private slots:
  void initTestCase() {
    initLogger();
    // Set before reload(), as the clipboard, the mail link and both documents are later compared
    // with this address.
    qputenv("VARNEL_SUPPORT_EMAIL", "help@varnel.test");
    AppSettings::reload();
    MyToast::setSink([this](const QString& m, int k) { toasts.append({m, k}); });
    plugins::UrlLauncher::setOpenerForTests([this](const QUrl& url) {
      opened.append(url);
      return systemTakes;
    });
    // Shortens the pause between copying the address and opening the mail program. It must not
    // become zero, because one test looks at the moment in between.
    setLaunchEmailDelayMs(20);
  }
  void init() {
    toasts.clear();
    opened.clear();
    systemTakes = true;
  }
  // The hook captures this object, so it is taken out before the object goes away.
  void cleanupTestCase() { plugins::UrlLauncher::setOpenerForTests({}); }

  void faqOpensAtMostOneEntry() {
    FAQView faq;
    faq.resize(400, 600);
    faq.show();
    QCOMPARE(allFaqList().size(), 15);
    QCOMPARE(faq.expandedIndex(), -1);
    QCOMPARE(icons(faq), QStringList(15, "+"));
    // The cast is unchecked and relies on the header being a button; click() then takes the same
    // path as a user's press.
    static_cast<QAbstractButton*>(faq.header(1))->click();
    static_cast<QAbstractButton*>(faq.header(3))->click();
    // Opening entry 3 must have closed entry 1. The signs and the visibility of both answers are
    // checked too, since each could fall out of step with the index.
    QCOMPARE(faq.expandedIndex(), 3);
    QStringList expected(15, "+");
    expected[3] = "-";
    QCOMPARE(icons(faq), expected);
    QVERIFY(faq.answer(3)->isVisibleTo(&faq));
    QVERIFY(!faq.answer(1)->isVisibleTo(&faq));
    // A press on the open entry closes it and leaves none open, which the index shows as -1.
    static_cast<QAbstractButton*>(faq.header(3))->click();
    QCOMPARE(faq.expandedIndex(), -1);
    QCOMPARE(icons(faq), QStringList(15, "+"));
    // A new page starts with every entry closed.
    faq.toggle(14);
    FAQView again;
    QCOMPARE(again.expandedIndex(), -1);
  }

  void aThemeSwitchRecoloursThePage_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("dark");
    for (const char* page : {"faq", "about", "privacy", "terms"}) {
      QTest::addRow("%s, light to dark", page) << QString(page) << true;
      QTest::addRow("%s, dark to light", page) << QString(page) << false;
    }
  }
  void aThemeSwitchRecoloursThePage() {
    QFETCH(QString, page);
    QFETCH(bool, dark);
    // The page is built under the opposite theme, so that the switch below is a real change. For
    // dark = true it starts in light.
    themeService()->setThemeMode(dark ? AppThemeMode::light : AppThemeMode::dark);
    std::unique_ptr<QWidget> w;
    if (page == "faq") w = std::make_unique<FAQView>();
    if (page == "about") w = std::make_unique<AboutScreen>();
    if (page == "privacy") w = std::make_unique<PrivacyScreen>();
    if (page == "terms") w = std::make_unique<TermsScreen>();
    themeService()->setThemeMode(dark ? AppThemeMode::dark : AppThemeMode::light);
    const AppTheme& t = AppThemes::of(dark);
    // Colours may sit in the style sheet of the page or of a child, so the sheets are joined
    // before the search. The page is never shown and no pixel is read.
    QString sheets = w->styleSheet();
    for (const QWidget* child : w->findChildren<QWidget*>()) sheets += child->styleSheet();
    // name() gives the form #rrggbb, so the sheets have to write their colours in this way to be
    // found.
    QVERIFY2(sheets.contains(t.pageBackground.name()), qPrintable(sheets));
    QVERIFY2(sheets.contains(t.textColor.name()), qPrintable(sheets));
    // A failed check returns before this line and leaves the other theme set, which does not
    // disturb the next row, as it sets its own first.
    themeService()->setThemeMode(AppThemeMode::light);
  }

  void mailAddressCarriesSubjectAndBodyEncoded() {
    // The subject holds characters with a meaning in an address: an unencoded & would start a new
    // parameter, and # would cut off the rest as a fragment.
    const QUrl uri = mailUri("help@varnel.test", "Help For Varnel & Co #1?", "Hi, How I Can Help You...");
    QVERIFY(uri.isValid());
    QCOMPARE(uri.scheme(), QString("mailto"));
    QCOMPARE(uri.path(), QString("help@varnel.test"));
    const QString encoded = uri.toString(QUrl::FullyEncoded);
    QVERIFY2(encoded.contains("subject=Help%20For%20Varnel%20%26%20Co%20%231%3F"), qPrintable(encoded));
    QVERIFY(encoded.contains("&body=Hi,%20How%20I%20Can%20Help%20You..."));
    const QUrlQuery query(uri);
    // Two items and no more show that the & inside the subject did not split it.
    QCOMPARE(query.queryItems().size(), 2);
    QCOMPARE(query.queryItemValue("subject", QUrl::FullyDecoded), QString("Help For Varnel & Co #1?"));
    // An address that is not one mailbox gives no address at all.
    QVERIFY(!mailUri("a@b.test?cc=x@y.test", "s", "b").isValid());
    QVERIFY(!mailUri("a@b.test,c@d.test", "s", "b").isValid());
  }

  void aboutMailLinkCopiesTheAddressThenOpensTheMailProgram_data() {
    QTest::addColumn<bool>("mailProgram");
    QTest::newRow("a mail program takes it") << true;
    QTest::newRow("no mail program") << false;
  }

  void aboutMailLinkCopiesTheAddressThenOpensTheMailProgram() {
    QFETCH(bool, mailProgram);
    systemTakes = mailProgram;
    AboutScreen about;
    // Emits the label's signal directly, so the test does not have to find the link's position in
    // the text and click there.
    emit about.contactLine()->linkActivated("support");
    QCOMPARE(QApplication::clipboard()->text(), QString("help@varnel.test"));
    QCOMPARE(toasts, QList<Toast>{Toast("Email address copied: help@varnel.test", 3)});
    QVERIFY(opened.isEmpty());  // only after the pause
    QTRY_COMPARE(opened.size(), 1);
    // The hook records the address before it answers, so the subject and body can be checked in
    // the row without a mail program too.
    QCOMPARE(QUrlQuery(opened.first()).queryItemValue("subject", QUrl::FullyDecoded), QString("Help For Varnel"));
    QCOMPARE(QUrlQuery(opened.first()).queryItemValue("body", QUrl::FullyDecoded),
             QString("Hi, How I Can Help You..."));
    // Still the one toast about the copied address: a missing mail program brings no second
    // message, as the user already has the address.
    QCOMPARE(toasts.size(), 1);
  }

  void documentLinksOpenOnlyWebAndMailAddresses_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opens");
    QTest::newRow("web page") << "https://varnel.test/privacy" << true;
    QTest::newRow("the mail link") << "mailto:help@varnel.test" << true;
    QTest::newRow("no address") << "" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    // Two mailboxes make the link invalid even though its scheme is allowed, so checking the
    // scheme alone is not enough.
    QTest::newRow("mail to two mailboxes") << "mailto:a@b.test,c@d.test" << false;
  }

  void documentLinksOpenOnlyWebAndMailAddresses() {
    QFETCH(QString, link);
    QFETCH(bool, opens);
    // init() lets the system accept everything, so a false here comes from the check of the link
    // and not from the hook.
    QCOMPARE(openDocumentLink(QUrl(link)), opens);
    // A refused link must not even reach the hook; the return value alone would not show that.
    QCOMPARE(opened.size(), opens ? 1 : 0);
  }

  void documentsNameTheBrandAndTheSupportAddress() {
    // Both texts come from static functions, so they are checked as HTML before a page is built.
    for (const QString& html : {PrivacyScreen::document(), TermsScreen::document()}) {
      QVERIFY(html.contains("<a href=\"mailto:help@varnel.test\">help@varnel.test</a>"));
      QVERIFY(html.contains("Varnel"));
    }
    PrivacyScreen privacy;
    QVERIFY(privacy.browser()->toPlainText().startsWith("Privacy Policy"));
    TermsScreen terms;
    QVERIFY(terms.browser()->toPlainText().startsWith("Terms and Conditions"));
    // The dash and the curly apostrophe are written as escapes, so the comparison does not depend
    // on the encoding of this source, and it shows that both survive the way through the browser.
    QVERIFY(terms.browser()->toPlainText().contains("Thanks for being here \u2014 we\u2019re glad"));
  }
};

QTEST_MAIN(TestInfoPages)
#include "tst_info_pages.moc"
