// The validators of the account forms: which texts pass and which message a failing one gets.
#include <QTest>

#include "app/data/config/app_validator.h"

using Validator = std::optional<QString> (*)(const std::optional<QString>&);
// Rows carry the validator itself as a function pointer beside its input and expected message, so
// one test slot serves all three validators. Both the pointer and the optional pass through Qt's
// meta-type system when QTest stores and fetches them, which is why they are declared here.
Q_DECLARE_METATYPE(Validator)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestAppValidator : public QObject {
  Q_OBJECT
 private slots:
  // QTest pairs this slot with validators() by the _data suffix; renaming one without the other
  // leaves the test without its rows.
  void validators_data() {
    QTest::addColumn<Validator>("validator");
    QTest::addColumn<std::optional<QString>>("value");
    QTest::addColumn<QString>("message");  // empty: valid
    const Validator email = &AppValidator::email;
    const Validator password = &AppValidator::password;
    const Validator login = &AppValidator::loginPassword;
    const QString noEmail = "Please enter an email address";
    const QString badEmail = "Please enter a valid email address";
    const QString noPassword = "Please enter a password";
    const QString shortPassword = "Password must be at least 8 characters long";
    // v("") is a present but empty text, which is a different input from the absent optional in
    // the first row of each group.
    auto v = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };

    QTest::newRow("email absent") << email << std::optional<QString>() << noEmail;
    QTest::newRow("email only spaces") << email << v("   ") << noEmail;
    // Blank means Unicode white space, not just the ASCII space, so this gets the "enter" message
    // and not the "valid" one.
    QTest::newRow("email only a no-break space") << email << v("\u00a0") << noEmail;
    QTest::newRow("email plain") << email << v("ana@example.com") << QString();
    QTest::newRow("email dotted local part, sub-domain") << email << v("ana.b-c+d@mail.example.co") << QString();
    // Only an entirely blank text counts as missing. Otherwise the text is judged as typed,
    // without trimming, so one stray space makes it invalid.
    QTest::newRow("email leading space") << email << v(" ana@example.com") << badEmail;
    // A regular expression ending in $ can match before a final line break; this row keeps such a
    // match from passing.
    QTest::newRow("email trailing newline") << email << v("ana@example.com\n") << badEmail;
    QTest::newRow("email domain without a dot") << email << v("ana@localhost") << badEmail;
    QTest::newRow("email one-letter top label") << email << v("ana@example.c") << badEmail;
    QTest::newRow("email digits in the top label") << email << v("ana@example.c0m") << badEmail;
    // Quotes admit a space in the local part, but not the line break of the next row.
    QTest::newRow("email quoted local part") << email << v("\"ana maria\"@example.io") << QString();
    QTest::newRow("email quoted over two lines") << email << v("\"ana\nmaria\"@example.io") << badEmail;
    // An IPv4 address counts as a domain only inside brackets.
    QTest::newRow("email IPv4 in brackets") << email << v("ana@[192.168.0.1]") << QString();
    QTest::newRow("email IPv4 without brackets") << email << v("ana@192.168.0.1") << badEmail;
    QTest::newRow("email two dots in a row") << email << v("ana..b@example.com") << badEmail;
    QTest::newRow("email two at signs") << email << v("a@b@example.com") << badEmail;
    QTest::newRow("email no local part") << email << v("@example.com") << badEmail;
    QTest::newRow("email bracket in local part") << email << v("a<b@example.com") << badEmail;
    QTest::newRow("email non-ASCII domain") << email << v("ana@exämple.com") << badEmail;
    // Letters outside ASCII pass before the at sign but not after it, as the row above shows.
    QTest::newRow("email non-ASCII local part") << email << v("änä@example.com") << QString();
    QTest::newRow("email with an ideographic space") << email << v("an\u3000a@example.com") << badEmail;

    QTest::newRow("password absent") << password << std::optional<QString>() << noPassword;
    QTest::newRow("password empty") << password << v("") << noPassword;
    // Seven and eight characters pin both sides of the minimum length.
    QTest::newRow("password 7") << password << v("1234567") << shortPassword;
    QTest::newRow("password 8") << password << v("12345678") << QString();
    // Spaces count as characters here, whereas a blank email is treated as missing.
    QTest::newRow("password 8 spaces") << password << v("        ") << QString();
    // Counted in UTF-16 code units: four characters outside the BMP make eight.
    QTest::newRow("password 4 emoji") << password << v("😀😀😀😀") << QString();

    QTest::newRow("login password absent") << login << std::optional<QString>() << noPassword;
    QTest::newRow("login password empty") << login << v("") << noPassword;
    // Login asks only for a non-empty password; the eight-character minimum does not apply.
    QTest::newRow("login password one character") << login << v("x") << QString();
  }
  void validators() {
    QFETCH(Validator, validator);
    QFETCH(std::optional<QString>, value);
    QFETCH(QString, message);
    // A valid text yields no message; value_or turns that into an empty string to match the empty
    // column.
    QCOMPARE(validator(value).value_or(QString()), message);
  }
};

QTEST_MAIN(TestAppValidator)
#include "tst_app_validator.moc"
