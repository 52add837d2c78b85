// The contact form: its rules in their order with their messages and focus moves, the lead it
// sends and what each kind of reply does, and the fields it is made of.
#include <QApplication>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "app/data/config/app_logger.h"
#include "app/data/config/app_settings.h"
#include "app/data/local/store/local_store.h"
#include "app/data/local/user_provider.h"
#include "app/data/remote/api_service/api_client.h"
#include "app/modules/settings/profile/contact_screen/contact_screen.h"
#include "app/modules/settings/profile/models/generate_lead_req.h"
#include "app/ui/components/app_button.h"
#include "app/ui/components/form/common_dropdown.h"
#include "app/ui/components/form/common_text_field.h"
#include "app/ui/components/form/country_code_picker.h"
#include "app/ui/components/form/payment_textfield.h"
#include "app/ui/dialogs/app_dialogs.h"
#include "devserver/src/server.h"
#include "platform/reactive/deps.h"
#include "platform/reactive/navigator.h"
#include "tests/support/app_window.h"
#include "tests/support/backend.h"
#include "tests/support/theme_check.h"

using Field = ContactController::Field;
using Toast = QPair<QString, int>;

namespace {
constexpr int kError = 2, kInfo = 3;

// Answers every field so that the form passes, with an address of its own (the backend keeps one
// lead per address); a row of the rules table then spoils one of them.
void fillValid(ContactScreen* page, QString email = {}) {
  static int count = 0;
  if (email.isEmpty()) email = QStringLiteral("ana%1@acme.com").arg(++count);
  QTest::keyClicks(page->textField(Field::firstName)->edit(), "Ana");
  QTest::keyClicks(page->textField(Field::lastName)->edit(), "Lima");
  QTest::keyClicks(page->textField(Field::jobTitle)->edit(), "Media Buyer");
  QTest::keyClicks(page->textField(Field::company)->edit(), "Acme");
  QTest::keyClicks(page->textField(Field::email)->edit(), email);
  QTest::keyClicks(page->phoneField()->edit(), "5551234567");
  QTest::keyClicks(page->textField(Field::budget)->edit(), "1500");
  // The country is set through the controller, so the rule tests do not depend on the dropdown's
  // popup, which has a test of its own.
  page->controller()->selectCountry("Canada");
  QTest::keyClicks(page->textField(Field::comments)->edit(), "Ads on answers");
  page->communicationsBox()->click();
  page->personalDataBox()->click();
}
}  // namespace

// A test opens the form with openForm(), answers it with fillValid() and spoils or submits it; the
// results are read from the toast list, the navigator's stack and the requests the server has
// logged. Settings and the thank-you delay are set once for the run, while backend, routes and
// navigator are renewed for each test or data row.
class TestContactForm : public testing::BackendTest {
  Q_OBJECT
  std::unique_ptr<reactive::Navigator> nav;
  QList<Toast>& toasts = backend.toasts();

  // Null while another page, such as the chat, is on top of the form. Tests have to go back before
  // they use it again.
  ContactScreen* page() const { return qobject_cast<ContactScreen*>(nav->currentWidget()); }
  void openForm() {
    QVERIFY(nav->push("/contact"));
    // If the form did not open, the message lists the route stack and the class of the page that
    // is there instead.
    QVERIFY2(page(), qPrintable(nav->stack().join(",") + " " + nav->currentWidget()->metaObject()->className()));
    nav->show();
    nav->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(nav.get()));
  }
  void submit() {
    page()->submitButton()->click();
    // Waits until the request is over, which shows in one of two ways: the form is no longer on
    // top, or its controller has stopped sending. page() is tested first because it may turn null
    // during the wait. When a rule stops the form nothing is sent, and the wait ends at once.
    QTRY_VERIFY(!page() || !page()->controller()->sending());
  }
  QJsonObject lastLead() const {
    const auto sent = server->requestsTo("/app/generate_lead");
    // Without a request the result is an empty object, whose values read as empty strings or zero,
    // so a caller's comparisons fail instead of reading past an empty list.
    if (sent.empty()) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(sent.back().body)).object();
  }

 private slots:
  void initTestCase() {
    QVERIFY(backend.start());
    // Has to be set before reload(), since the consent messages expected in the rules table
    // contain this domain.
    qputenv("VARNEL_WEB_DOMAIN", "varnel.test");
    AppSettings::reload();
    // Tests wait for the chat to open after a lead was taken; 50 ms keeps each of those waits
    // short.
    ContactController::setThanksDelayMs(50);
  }
  void init() {
    backend.reset();
    reactive::RouteTable::set({
        testing::labelPage("/chat", "chat"),
        testing::labelPage("/settings", "settings"),
        {"/contact", [](const reactive::RouteSettings&) -> QWidget* { return new ContactScreen; }, {}, {}},
    });
    nav = std::make_unique<reactive::Navigator>();
    nav->resize(1000, 800);
    // Only the page below is opened here. The form is left to openForm(), because some tests need
    // none and the theme test has to set the theme first.
    nav->push("/settings");
  }
  void cleanup() {
    while (AppDialogs::closeTopDialog()) {
    }
    nav.reset();
    backend.clear();
  }

  void aThemeSwitchRecoloursTheForm() {
    testing::applyTheme(false);
    openForm();
    QWidget* body = page()->findChild<QWidget*>("contactBody");
    QLabel* heading = nullptr;
    for (auto* l : body->findChildren<QLabel*>())
      if (l->text() == QStringLiteral("Sign Up As a Advertiser/ Publisher")) heading = l;
    QVERIFY(body && heading);
    CommonTextField* field = page()->textField(Field::firstName);
    for (const bool dark : {true, false}) {
      const AppTheme& t = testing::applyTheme(dark);
      QCOMPARE(testing::pixelOf(page(), body->mapTo(page(), QPoint(4, 4))), t.pageBackground.rgb());
      // This point is read from the field itself, 3 pixels from its left edge at half height,
      // where the fill is expected rather than the text.
      QCOMPARE(testing::pixelOf(field, {3, field->height() / 2}), t.formFill.rgb());
      QCOMPARE(heading->palette().color(QPalette::WindowText), t.textColor);
      // The button is asked for its background instead of being sampled, so its label and shape do
      // not matter.
      QCOMPARE(page()->submitButton()->currentBackground(), t.raisedBackground);
    }
  }

  // ---- the rules, in their order --------------------------------------------------------------

  void firstBrokenRuleIsShownAndFocused_data() {
    // Holds a key that the test maps to a field or a consent box; "all" means that nothing is
    // filled in.
    QTest::addColumn<QString>("spoil");  // which answer the row changes
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");  // -1: the focus stays
    auto row = [](const char* name, const char* spoil, const char* value, const char* message, int focus) {
      QTest::newRow(name) << spoil << value << message << focus;
    };
    // This row tests the order as well as the message: every rule on an answer is broken, and the
    // first name has to win.
    row("everything empty", "all", "", "Please enter first name", int(Field::firstName));
    // Three spaces count as no answer, so a check for an empty string alone would let this row
    // through.
    row("blank last name", "lastName", "   ", "Please enter last name", int(Field::lastName));
    row("no job title", "jobTitle", "", "Please enter job title", int(Field::jobTitle));
    row("no company", "company", "", "Please enter company/organization name", int(Field::company));
    // The ending .in is accepted further down, so this row makes sure that .com.in is not taken
    // for it.
    row("e-mail ending .com.in", "email", "ana@acme.com.in", "Please enter a valid email", int(Field::email));
    row("e-mail ending .in.com", "email", "ana@acme.in.com", "Please enter a valid email", int(Field::email));
    row("e-mail ending .org", "email", "ana@acme.org", "Please enter a valid email", int(Field::email));
    row("e-mail ending in capitals", "email", "ana@acme.COM", "Please enter a valid email", int(Field::email));
    row("two dots", "email", "ana..lima@acme.com", "Please enter a valid email", int(Field::email));
    // Capitals are allowed in the name and the domain, but not in the ending, as the .COM row
    // above shows. Comparing the address without regard to case would break that row.
    row("capitals before .in pass", "email", "Ana.Lima@ACME.in", "", -1);
    row("nine digits", "phone", "555123456", "Please enter a valid phone number", int(Field::phone));
    row("budget 0", "budget", "0", "Please enter valid monthly search budget", int(Field::budget));
    // Accepted although a single 0 is refused. A rule that compared the parsed number with zero
    // would fail here.
    row("budget 00 passes", "budget", "00", "", -1);
    row("no budget", "budget", "", "Please enter valid monthly search budget", int(Field::budget));
    // The dropdown's prompt counts as no choice, even when it is set as if it were a country.
    row("country placeholder chosen", "country", "Select Country Region", "Select a country region",
        int(Field::country));
    row("no comment", "comments", " ", "Please enter a valid question or comment", int(Field::comments));
    // With both boxes clear the communications message comes first; the next row clears only the
    // second box. Neither has a field to focus, hence -1.
    row("both consents missing", "consents", "", "Kindly agree to receive communications from varnel.test to proceed.",
        -1);
    row("personal-data consent missing", "personalData", "",
        "Kindly allow varnel.test to store and process your personal data to proceed", -1);
  }

  void firstBrokenRuleIsShownAndFocused() {
    QFETCH(QString, spoil);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(int, focus);
    openForm();
    ContactScreen* form = page();
    if (spoil != "all") fillValid(form);
    // Only the keys the table uses for typed answers are listed. Country and consents are no text
    // fields and take the branches below.
    static const QMap<QString, Field> fields = {{"lastName", Field::lastName}, {"jobTitle", Field::jobTitle},
                                                {"company", Field::company},   {"email", Field::email},
                                                {"phone", Field::phone},       {"budget", Field::budget},
                                                {"comments", Field::comments}};
    if (fields.contains(spoil)) {
      QLineEdit* edit = form->textField(fields[spoil])->edit();
      // fillValid() has already typed an answer and keyClicks() would add to it, so a budget of 0
      // would become 15000. For an empty value the clearing is the whole change.
      edit->clear();
      QTest::keyClicks(edit, value);
    } else if (spoil == "country") {
      form->controller()->selectCountry(value);
    } else if (spoil == "consents") {
      // The boxes are ticked by now, so one more click takes the consent back.
      form->communicationsBox()->click();
      form->personalDataBox()->click();
    } else if (spoil == "personalData") {
      form->personalDataBox()->click();
    }
    server->clearRequests();
    form->submitButton()->click();
    // Rows without a message must pass every rule. The proof is that the chat opens and exactly
    // one lead was sent.
    if (message.isEmpty()) {
      QTRY_COMPARE(nav->currentRoute(), QString("/chat"));
      QCOMPARE(server->requestsTo("/app/generate_lead").size(), std::size_t(1));
      return;
    }
    // Exactly one toast: the check stops at the first broken rule and does not list the others.
    QCOMPARE(toasts, (QList<Toast>{{message, kError}}));
    QVERIFY(server->requestsTo("/app/generate_lead").empty());
    // Field values start the focus column at zero or above, so -1 is free to mean that none of the
    // nine fields may hold the focus.
    if (focus >= 0)
      QTRY_COMPARE(QApplication::focusWidget(), form->fieldWidget(Field(focus)));
    else
      for (Field f : {Field::firstName, Field::lastName, Field::jobTitle, Field::company, Field::email, Field::phone,
                      Field::budget, Field::country, Field::comments})
        QVERIFY(!form->fieldWidget(f)->hasFocus());
  }

  // ---- the lead and the replies ---------------------------------------------------------------

  void sentLeadOpensTheChatAboveTheForm() {
    openForm();
    fillValid(page(), "ana@acme.com");
    // Picks a country other than the default US, so a dial code that leaked into the phone number
    // would be seen below.
    page()->phoneField()->picker()->select("GB");
    page()->publisherRadio()->click();
    submit();
    const QJsonObject lead = lastLead();
    QCOMPARE(lead.value("fname").toString(), QString("Ana"));
    QCOMPARE(lead.value("job_title").toString(), QString("Media Buyer"));
    // The digits alone: the dial code picked beside them changes nothing.
    QCOMPARE(lead.value("phone").toString(), QString("5551234567"));
    QCOMPARE(lead.value("monthly_search_budget").toInteger(), 1500);
    // The budget is typed as text but has to travel as a JSON number, not as the string "1500".
    QVERIFY(lead.value("monthly_search_budget").isDouble());
    QCOMPARE(lead.value("country").toString(), QString("Canada"));
    QCOMPARE(lead.value("account_type").toString(), QString("Publisher"));
    QCOMPARE(lead.value("is_orvantis_subscribe").toBool(), true);
    QCOMPARE(lead.value("is_orvantis_personal_data").toBool(), true);
    const auto request = server->requestsTo("/app/generate_lead").back();
    // Only the start is compared, so a charset after the media type is allowed.
    QVERIFY(QString::fromStdString(request.header("content-type")).startsWith("application/json"));
    QCOMPARE(request.header("x-refresh-token"), std::string());
    // The keys go out in the form's order.
    const QByteArray body = QByteArray::fromStdString(request.body);
    // The raw bytes are compared because QJsonObject sorts its keys and would hide the order.
    // Sorted, the body would start with account_type and could not end with
    // is_orvantis_personal_data, as phone comes later in the alphabet.
    QVERIFY(body.startsWith("{\"email\":\"ana@acme.com\",\"fname\":\"Ana\""));
    QVERIFY(body.endsWith("\"is_orvantis_personal_data\":true}"));

    // The thank-you dialog, then the chat on top of the form.
    QVERIFY(toasts.isEmpty());
    // The chat is pushed on top and the form stays in the stack. Replacing the form would break
    // the way back that the next lines take.
    QTRY_COMPARE(nav->stack(), (QStringList{"/settings", "/contact", "/chat"}));
    nav->back();
    // The controller found after returning must be the one the page holds, so it was neither
    // dropped nor created anew while the chat was on top.
    QCOMPARE(reactive::Deps::find<ContactController>(), page()->controller());
  }

  void repliesThatAreNotASuccess_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");  // empty: the real backend, a second lead
    QTest::addColumn<Toast>("toast");
    QTest::addColumn<bool>("formCloses");
    // The status is not used in this row, as no reply is set up for it. The form closes and the
    // toast is an info, not an error, although no new lead was taken.
    QTest::newRow("already known: closes with the message")
        << 200 << QByteArray() << Toast{"We already have a request from this email address.", kInfo} << true;
    QTest::newRow("refused with a message") << 400 << QByteArray(R"({"success":false,"message":"Leads are closed"})")
                                            << Toast{"Leads are closed", kError} << false;
    // Without a message in the reply the toast falls back to a fixed text; the next two rows
    // expect the same text for a body that is not JSON and for a success that lacks its data.
    QTest::newRow("refused without a message")
        << 400 << QByteArray(R"({"success":false})") << Toast{"Something went wrong", kError} << false;
    QTest::newRow("server error page") << 502 << QByteArray("<html>Bad gateway</html>")
                                       << Toast{"Something went wrong", kError} << false;
    // Success needs data, not just the flag. The "ok" of the reply must not be shown either.
    QTest::newRow("success without data")
        << 200 << QByteArray(R"({"success":true,"message":"ok"})") << Toast{"Something went wrong", kError} << false;
  }

  void repliesThatAreNotASuccess() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(Toast, toast);
    QFETCH(bool, formCloses);
    openForm();
    static int row = 0;
    const QString email = QStringLiteral("known%1@acme.com").arg(++row);
    fillValid(page(), email);
    if (body.isEmpty()) {
      submit();  // the first lead from this address is taken...
      QTRY_COMPARE(nav->currentRoute(), QString("/chat"));
      // ...and the form beneath the chat still works: sent again, the address is known.
      nav->back();
      // Nothing is filled in again from here: the form must still hold its answers, and the second
      // submit below sends the same address.
      QCOMPARE(nav->currentRoute(), QString("/contact"));
    } else {
      devserver::ReplyOverride reply;
      reply.status = status;
      reply.body = body.toStdString();
      // A body that starts with a brace goes out as JSON, the error page as HTML, so the client
      // sees a fitting content type in both cases.
      reply.contentType = body.startsWith('{') ? "application/json" : "text/html";
      server->overrideReply("/app/generate_lead", reply);
    }
    // Leaves only the toast of the submit that is being tested, not one from the first lead.
    toasts.clear();
    submit();
    QCOMPARE(toasts, QList<Toast>{toast});
    // Closing uncovers /settings, the page pushed in init(). In the other rows the form stays and
    // can be sent again.
    QCOMPARE(nav->currentRoute(), formCloses ? QString("/settings") : QString("/contact"));
    if (!formCloses) QVERIFY(page()->submitButton()->isEnabled());
  }

  void submitIsDisabledWhileSending() {
    openForm();
    fillValid(page());
    devserver::ReplyOverride slow;
    slow.delayMs = 400;
    // A refusal is used because it leaves the form open, so page() is still valid once the reply
    // has arrived.
    slow.body = R"({"success":false,"message":"Try later"})";
    server->overrideReply("/app/generate_lead", slow);
    // Clicked directly instead of through submit(), which would wait until the request is over and
    // miss the state in between.
    page()->submitButton()->click();
    QVERIFY(page()->controller()->sending());
    QVERIFY(!page()->submitButton()->isEnabled());
    // QAbstractButton::click() does nothing on a disabled button, so this second press must add no
    // request; the count at the end shows it.
    page()->submitButton()->click();
    QTRY_VERIFY(!page()->controller()->sending());
    QVERIFY(page()->submitButton()->isEnabled());
    QCOMPARE(server->requestsTo("/app/generate_lead").size(), std::size_t(1));
  }

  void renewedTokenIsStoredAndTheLeadSentOnce() {
    const QByteArray token = "lead-token";
    // Marks this token as one to renew. The user below has to be signed in with the same string,
    // or the renewal would not be set off.
    server->setTokenState(token.toStdString(), devserver::TokenState::renew);
    UserEntity user;
    user.uid = "u-1";
    user.email = "ana@example.com";
    UserProvider::onLogin(user, AuthToken(QString::fromUtf8(token)), RefreshToken("refresh-1"));
    openForm();
    fillValid(page());
    submit();
    const auto sent = server->requestsTo("/app/generate_lead");
    // Two requests stand for one lead: the first carries the old session and the refresh token,
    // the second repeats the lead with the new token.
    QCOMPARE(sent.size(), std::size_t(2));
    QCOMPARE(sent.front().header("x-refresh-token"), std::string("refresh-1"));
    const QString renewed = LocalStore::authToken()().value_or(QString());
    QVERIFY(!renewed.isEmpty() && renewed != QString::fromUtf8(token));
    // Ties the two halves together: the token that was stored is also the one the repeated request
    // used.
    QCOMPARE(sent.back().header("authorization"), "Bearer " + renewed.toStdString());
  }

  // ---- the fields ----------------------------------------------------------------------------

  void fieldsRefuseWhatTheyDoNotHold() {
    openForm();
    ContactScreen* form = page();
    // Eleven digits are typed and the last one is refused, so the field keeps ten.
    QTest::keyClicks(form->phoneField()->edit(), "12345678901");
    QCOMPARE(form->phoneField()->digits(), QString("1234567890"));
    // The digit and the full stop are dropped as they are typed, while the spaces on both sides of
    // the digit stay. This is why the expected text has two spaces in a row.
    QTest::keyClicks(form->textField(Field::company)->edit(), "Acme 2 Co.");
    QCOMPARE(form->textField(Field::company)->text(), QString("Acme  Co"));
    // The letter is refused, which leaves 2 + 30 = 32 digits offered; the field has to stop at the
    // controller's limit.
    QTest::keyClicks(form->textField(Field::budget)->edit(), "12a" + QString(30, '9'));
    QCOMPARE(form->textField(Field::budget)->text().size(), ContactController::kBudgetMaxDigits);
    // The label sits in the empty field and moves up once the field holds text.
    CommonTextField* comments = form->textField(Field::comments);
    QCOMPARE(comments->edit()->placeholderText(), QString("Questions or Comments"));
    QTest::keyClicks(comments->edit(), "x");
    QVERIFY(comments->labelFloats());
    QVERIFY(comments->edit()->placeholderText().isEmpty());
  }

  void budgetThatDoesNotReadIsAFieldError() {
    ContactController c;
    // The controller is used without a form, so the field's length limit does not apply. Country,
    // comments and consents stay unset, because the budget rule comes before theirs and check()
    // reports only the first problem.
    for (Field f : {Field::firstName, Field::lastName, Field::jobTitle, Field::company}) c.setText(f, "A");
    c.setText(Field::email, "a@b.com");
    c.setText(Field::phone, "5551234567");
    // Twenty digits; the largest unsigned 64-bit number is about 1.8 times 10 to the 19th, so the
    // conversion has to fail and be reported as a rule, not sent as some other number.
    c.setText(Field::budget, "99999999999999999999");  // past what 64 bits hold
    const auto problem = c.check();
    QVERIFY(problem);
    QCOMPARE(problem->message, QString("Please enter valid monthly search budget"));
    QCOMPARE(problem->focus, std::optional<Field>(Field::budget));
  }

  void countryDropdownSearchesAnywhereInTheName() {
    openForm();
    auto* dropdown = page()->countryDropdown();
    QCOMPARE(dropdown->buttonText(), QString("Select Country Region"));
    dropdown->openPopup();
    QVERIFY(dropdown->popup());
    // With no search text the whole list is offered, so adding or removing a country changes this
    // number.
    QCOMPARE(dropdown->shownItems().size(), 242);
    // Upper case and a part from inside the word: the search must find Finland and Marshall
    // Islands, whose names hold "land" in the middle or near the end.
    QTest::keyClicks(dropdown->searchBox(), "LAND");
    const QStringList shown = dropdown->shownItems();
    QVERIFY(shown.contains("United Kingdom") == false);
    QVERIFY(shown.contains("Finland"));
    QVERIFY(shown.contains("Marshall Islands"));
    // The index counts in the filtered list, not in the full one, so it has to come from the names
    // shown at this moment.
    dropdown->chooseShown(shown.indexOf("Finland"));
    QTRY_VERIFY(!dropdown->popup());
    QCOMPARE(page()->controller()->selectedCountry(), std::optional<QString>("Finland"));
    QCOMPARE(dropdown->buttonText(), QString("Finland"));
  }

  void dialCodePickerListsFavouritesFirstAndFindsByCode() {
    QCOMPARE(favouriteDialCodes().first().iso, QString("US"));
    CountryCodePicker picker;
    QCOMPARE(picker.dialCode(), QString("+1"));
    const auto byCode = searchDialCodes("+44");
    // Several territories share +44, so the test asks whether GB is among the results and not
    // whether it is the only one.
    QVERIFY(std::any_of(byCode.begin(), byCode.end(), [](const DialCode& c) { return c.iso == "GB"; }));
    const auto byName = searchDialCodes("germ");
    QCOMPARE(byName.size(), 1);
    QCOMPARE(byName.first().code, QString("+49"));
    // An unknown code is refused with false and leaves the earlier choice in place.
    QVERIFY(!picker.select("ZZ"));
    QCOMPARE(picker.dialCode(), QString("+1"));
  }

  void paymentFieldShowsItsState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("tick");
    QTest::addColumn<QColor>("border");
    QTest::newRow("none") << 0 << QString() << QColor(0xDCE7FF);
    QTest::newRow("valid") << 1 << "assets/svg/greenTick.svg" << QColor(0x3AD365);
    QTest::newRow("invalid") << 2 << "assets/svg/redTick.svg" << QColor(0xEB5252);
    // 5 stands for whatever is not 0, 1 or 2: such a value must fall into the pending look instead
    // of showing nothing.
    QTest::newRow("pending, any other value") << 5 << "assets/svg/orangeTick.svg" << QColor(0xED933F);
  }

  void paymentFieldShowsItsState() {
    QFETCH(int, state);
    QFETCH(QString, tick);
    QFETCH(QColor, border);
    PaymentTextField field(PaymentTextField::Options{"Amount"});
    field.setState(state);
    QCOMPARE(field.tickAsset(), tick);
    QCOMPARE(field.borderColor(), border);
  }
};

QTEST_MAIN(TestContactForm)
#include "tst_contact_form.moc"
