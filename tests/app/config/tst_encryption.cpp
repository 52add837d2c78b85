// Stored-data encryption, the request-value scramble, and the small text and number helpers.
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

#include "app/data/config/app_encryption.h"
#include "app/flavors.h"
#include "app/utils/app_utils.h"
#include "app/utils/int_ext.h"
#include "app/utils/string_ext.h"
#include "platform/crypto/aes_ctr.h"
#include "platform/crypto/aes_gcm.h"
#include "platform/crypto/cipher_module.h"

// Checks the ciphers, the request scramble, the text and number helpers, the width breakpoints and
// the flavour setting against fixed expected values. Pure functions are run through tables or
// direct comparisons, and reversible ones are also fed their own output. The cipher module path,
// the window width override and the flavour are process-wide state that outlives a slot. The slots
// that touch the path or the width put them back at their end, and the flavour slot resets before
// it assigns.
class TestEncryption : public QObject {
  Q_OBJECT
 private slots:
  void aesCtrMatchesTheNistVector() {
    // NIST SP 800-38A, F.5.1 CTR-AES128.Encrypt
    const QByteArray key = QByteArray::fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    // The last counter byte is ff, so the second of the four blocks already needs a carry: ...feff
    // becomes ...ff00. An increment confined to one byte would fail from that block on.
    const QByteArray iv = QByteArray::fromHex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    const QByteArray plain = QByteArray::fromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const QByteArray cipher = QByteArray::fromHex(
        "874d6191b620e3261bef6864990db6ce9806f66b7970fdff8617187bb9fffdff"
        "5ae4df3edbd5d35e5b4f09020db03eab1e031dda2fbe03d1792170a0f3009cee");
    QCOMPARE(crypto::aes128Ctr(key, iv, plain), cipher);
    // CTR XORs the data with a key stream, so the same call both enciphers and deciphers.
    QCOMPARE(crypto::aes128Ctr(key, iv, cipher), plain);
    // A stream cipher: a partial block keeps its length.
    QCOMPARE(crypto::aes128Ctr(key, iv, plain.left(5)), cipher.left(5));
  }

  // The ciphers are in a module loaded at their first use; without it nothing is enciphered or
  // deciphered, and nothing passes for sealed.
  void withoutTheCipherModuleNothingIsEnciphered() {
    const QByteArray key32(32, 'k'), key16(16, 'k'), iv(16, 'i');
    const QByteArray sealed = crypto::aes256GcmSeal(key32, "token");
    QCOMPARE(crypto::aes256GcmOpen(key32, sealed), std::optional<QByteArray>("token"));
    // The seal and open above were the first use that loads the module, so it must be loaded by
    // now.
    QVERIFY(crypto::CipherModule::isLoaded());
    QTemporaryDir dir;
    // The "missing" folder is never created, so loading from this path must fail. The calls below
    // also show that the copy loaded earlier is no longer used once the path changes.
    crypto::CipherModule::setPath(dir.filePath("missing/libvarnel_cipher.so"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, crypto::aes256GcmSeal(key32, "token"));
    // Opening reports failure through an empty optional, while sealing and CTR throw, so callers
    // need to handle both forms.
    QVERIFY(!crypto::aes256GcmOpen(key32, sealed));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, crypto::aes128Ctr(key16, iv, "x"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, AppEncryption::encrypt("x"));
    // Goes back to the default module, which later slots need for AppEncryption. Opening the same
    // sealed bytes again shows that the failure above came from the module and not from the data.
    crypto::CipherModule::setPath({});
    QCOMPARE(crypto::aes256GcmOpen(key32, sealed), std::optional<QByteArray>("token"));
  }

  void appEncryptionRoundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("json") << QString(R"({"uid":"u1","email":"a@b.c"})");
    QTest::newRow("non-ascii") << QString::fromUtf8("Grüße, 東京 \xF0\x9F\x98\x80");
  }
  void appEncryptionRoundTrips() {
    QFETCH(QString, text);
    const QString hex = AppEncryption::encrypt(text);
    // Two hex digits per UTF-8 byte and nothing added, such as an IV or a tag: the 28-byte JSON
    // row gives 56 digits. The size is taken from the UTF-8 form because the non-ASCII row has
    // fewer UTF-16 units than bytes.
    QCOMPARE(hex.size(), text.toUtf8().size() * 2);
    QCOMPARE(hex, hex.toLower());
    QCOMPARE(AppEncryption::decrypt(hex), text);
  }

  void decryptRejectsWhatIsNotHex() {
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppEncryption::decrypt("zz"));
    // These are all hex digits, but an odd number of them cannot form whole bytes.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, AppEncryption::decrypt("abc"));
  }

  void scrambleFollowsTheKeyWalk() {
    const QString key = "ABCD EFGH";  // spaces removed; bytes 1..8
    QCOMPARE(StringExt::cryptoWithKey(QString(), key), QString());
    const QString controls = QString("\n\t\x01\x1f");
    // Control characters pass through unchanged. With key bytes below 32, XOR alters only the low
    // five bits, so a character from 32 up never turns into a control character, and a second pass
    // skips the same positions.
    QCOMPARE(StringExt::cryptoWithKey(controls, key), controls);
    // The key position advances over the unchanged line break: the letter meets key byte 2 ("B").
    QCOMPARE(StringExt::cryptoWithKey("\nA", key), QString("\nC"));
    // 'A' is 0x41: XOR 1 gives 0x40 '@', and XOR 2 gives 0x43 'C'.
    QCOMPARE(StringExt::cryptoWithKey("AA", key), QString(QChar('A' ^ 1)) + QChar('A' ^ 2));
    // Six characters remain once the space is removed, and such a key is refused even for a
    // one-character text.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, StringExt::cryptoWithKey("x", "short k"));
  }

  void scrambleIsItsOwnInverse_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("ip") << QString("203.0.113.7");
    QTest::newRow("flag") << QString("1");
    QTest::newRow("unicode") << QString::fromUtf8("Zoë \xF0\x9F\x98\x80 ~!@#");
  }
  void scrambleIsItsOwnInverse() {
    QFETCH(QString, text);
    QCOMPARE(StringExt::crypto(StringExt::crypto(text)), text);
    const QString e = StringExt::encrypted(text);
    // These three Base64 characters have special meanings in URLs, so the encrypted form replaces
    // them.
    QVERIFY(!e.contains('+') && !e.contains('/') && !e.contains('='));
    // What the backend does: undo the replacements, Base64, UTF-8, then crypto again.
    QString b64 = e;
    // The padding is kept as a comma. All three must be mapped back first, since fromBase64 by
    // default skips characters outside its alphabet and would decode a shorter, wrong text.
    b64.replace('-', '+').replace('_', '/').replace(',', '=');
    QCOMPARE(StringExt::crypto(QString::fromUtf8(QByteArray::fromBase64(b64.toLatin1()))), text);
  }

  void textHelpers() {
    // The first two characters stay and each of the other six becomes an x; a two-letter name
    // therefore comes back unchanged.
    QCOMPARE(StringExt::obscureEmail("jonathan@mail.com"), QString("joxxxxxx@mail.com"));
    QCOMPARE(StringExt::obscureEmail("jo@mail.com"), QString("jo@mail.com"));
    QCOMPARE(StringExt::obscureEmail("j"), QString("j"));
    QCOMPARE(StringExt::formatDateString("2024-03-05T10:20:30Z"), QString("Mar 05 2024"));
    QCOMPARE(StringExt::formatDateString("2024-12-31"), QString("Dec 31 2024"));
    // Text that does not parse as a date is returned as it came.
    QCOMPARE(StringExt::formatDateString("yesterday"), QString("yesterday"));
    QCOMPARE(StringExt::firstLetterUpperCase("varnel"), QString("V"));
    QCOMPARE(StringExt::firstLetterUpperCase(""), QString(""));
    QCOMPARE(StringExt::svgAssetPath("Report.PDF"), QString("assets/svg/doc.svg"));
    // Letter case and the trailing space do not affect the match.
    QCOMPARE(StringExt::svgAssetPath("PHOTO.JPG "), QString("assets/svg/jpg.svg"));
    // There is no dot here, so the icon is chosen from words in the name and not just from an
    // extension.
    QCOMPARE(StringExt::svgAssetPath("DATA SHEET"), QString("assets/svg/excel.svg"));
    QCOMPARE(StringExt::svgAssetPath("notes.docx"), QString("assets/svg/docx.svg"));
    QCOMPARE(StringExt::svgAssetPath("my.image"), QString("assets/svg/doc.svg"));
  }

  void numberHelpers_data() {
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("dollars");
    QTest::addColumn<QString>("grouped");
    QTest::newRow("0") << qint64(0) << "$0"
                       << "0";
    // The value is in thousandths of a dollar: 999 is 0.999, which rounds to 1.00.
    QTest::newRow("999") << qint64(999) << "$1.00"
                         << "999";
    QTest::newRow("1000") << qint64(1000) << "$1"
                          << "1,000";
    // Decimals are dropped only for exact multiples of 1000. 1001 also rounds to 1.00 but keeps
    // them, so the choice is made on the unrounded value.
    QTest::newRow("1001") << qint64(1001) << "$1.00"
                          << "1,001";
    QTest::newRow("1234") << qint64(1234) << "$1.23"
                          << "1,234";
    QTest::newRow("2500") << qint64(2500) << "$2.50"
                          << "2,500";
    // Grouping is by threes throughout, 1,234,567 and not 12,34,567, and the dollar text has no
    // grouping at all.
    QTest::newRow("1234567") << qint64(1234567) << "$1234.57"
                             << "1,234,567";
    QTest::newRow("-1500") << qint64(-1500) << "$-1.50"
                           << "-1,500";
  }
  void numberHelpers() {
    QFETCH(qint64, value);
    QFETCH(QString, dollars);
    QFETCH(QString, grouped);
    QCOMPARE(NumExt::toSmartDollarString(value), dollars);
    QCOMPARE(NumExt::inIndianFormat(value), grouped);
  }

  void responsiveByBreakpoints_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<QString>("all");
    QTest::addColumn<QString>("onlyMobile");
    QTest::newRow("1200") << 1200.0 << "desktop"
                          << "default";
    // Each breakpoint belongs to the wider class: desktop starts at 1200 and tablet at 600.
    QTest::newRow("1199") << 1199.0 << "tablet"
                          << "default";
    QTest::newRow("600") << 600.0 << "tablet"
                         << "default";
    // The width is compared as a fraction; rounding it to 600 first would give "tablet".
    QTest::newRow("599.5") << 599.5 << "phone"
                           << "phone";
  }
  void responsiveByBreakpoints() {
    QFETCH(double, width);
    QFETCH(QString, all);
    QFETCH(QString, onlyMobile);
    setAppWindowWidthOverride(width);
    QCOMPARE(responsive<QString>("default", QString("phone"), QString("tablet"), QString("desktop")), all);
    // A size without its own value falls back to the default, not to the nearest size that has
    // one.
    QCOMPARE(responsive<QString>("default", QString("phone")), onlyMobile);
    setAppWindowWidthOverride(std::nullopt);
  }

  void flavourIsSetOnceAndNamesTheTitle() {
    F::resetForTests();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, F::title());
    const QStringList titles{"Varnel Stage", "Varnel", "Cordimo Stage", "Cordimo", "Brisel Stage", "Brisel"};
    for (int i = 0; i < 6; ++i) {
      // Needed on every pass, because a flavour that is already set cannot be assigned again. The
      // titles follow the enum order, so index and flavour must stay in step.
      F::resetForTests();
      F::setAppFlavor(Flavor(i));
      QCOMPARE(F::title(), titles[i]);
    }
    // The last loop pass left a flavour set, so this assignment is the second one. The explicit
    // try gives access to the message, which must name the setting.
    try {
      F::setAppFlavor(Flavor::varnelStaging);
      QFAIL("a second assignment must fail");
    } catch (const std::logic_error& e) {
      QVERIFY(QString(e.what()).contains("appFlavor"));
    }
    QCOMPARE(flavorByName(""), Flavor::varnelStaging);
    QCOMPARE(flavorByName("briselProduction"), Flavor::briselProduction);
  }
};

QTEST_MAIN(TestEncryption)
#include "tst_encryption.moc"
