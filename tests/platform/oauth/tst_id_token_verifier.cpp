// The ID-token checks against a key set of test keys: signature, key id, issuer (with the
// tenant-filled form), audience and the time claims, and tokens that are not JWTs at all.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include "devserver/src/token_signer.h"
#include "platform/crypto/cipher_module.h"
#include "platform/oauth/id_token_verifier.h"

namespace {
// Tokens come from devserver's signers, mostly with one claim or one part altered, and go through
// Jwt::parse and then checkIdToken with a key set and a clock handed in, so the table needs
// neither network nor real time. Each row gives the accepted issuers and a piece of the expected
// error text. The cases after the table test the size limit through IdTokenVerifier, and
// verifyRs256 on its own with a short key and without the cipher module.
constexpr qint64 kNow = 1'800'000'000;
const QString kClient = QStringLiteral("client-123");
const QString kIssuer = QStringLiteral("https://issuer.test");
// The part in braces is filled from the token's own tid claim before the comparison with iss.
const QString kTenantIssuer = QStringLiteral("https://login.test/{tenantid}/v2.0");

// A function-local static keeps one key for the whole run, so the tokens signed here match the jwk
// that the tests put in the key set.
devserver::TokenSigner& published() {
  static devserver::TokenSigner s("key-1");
  return s;
}
devserver::TokenSigner& rogue() {  // same key id, a key nobody published
  static devserver::TokenSigner s("key-1");
  return s;
}
devserver::TokenSigner& unpublished() {
  static devserver::TokenSigner s("key-9");
  return s;
}

// The claims of a token that passes: it expires 600 seconds after kNow and was issued 10 seconds
// before. Rows change a fresh copy, so a failure comes from what the row changed.
QJsonObject claims() {
  return {{"iss", kIssuer},    {"aud", kClient},   {"sub", "user-1"},
          {"exp", kNow + 600}, {"iat", kNow - 10}, {"email", "a@b.test"}};
}

// JWT parts are base64url without padding; ordinary base64 could bring in characters that do not
// belong in a token.
QByteArray part(const QJsonObject& o) {
  return QJsonDocument(o)
      .toJson(QJsonDocument::Compact)
      .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}
}  // namespace

class TestIdTokenVerifier : public QObject {
  Q_OBJECT
 private slots:
  void checks_data() {
    QTest::addColumn<QByteArray>("token");
    QTest::addColumn<QStringList>("issuers");
    QTest::addColumn<QString>("failure");  // empty: the token passes

    const QStringList plain{kIssuer};
    auto signedBy = [](devserver::TokenSigner& s, QJsonObject c) { return QByteArray::fromStdString(s.sign(c)); };
    auto with = [](const char* key, QJsonValue v) {
      QJsonObject c = claims();
      c.insert(key, v);
      return c;
    };
    auto without = [](const char* key) {
      QJsonObject c = claims();
      c.remove(key);
      return c;
    };
    const QByteArray good = signedBy(published(), claims());

    QTest::newRow("good") << good << plain << "";
    // The key id is found in the set, so the check gets as far as the signature and fails there.
    QTest::newRow("bad signature") << signedBy(rogue(), claims()) << plain << "signature";
    // Swaps the text between the two dots and keeps the old signature. In "aa.bbb.cc" the dots are
    // at 2 and 6, so 6 - 2 - 1 = 3 characters are replaced from position 3.
    QTest::newRow("payload changed after signing")
        << QByteArray(good).replace(good.indexOf('.') + 1, good.lastIndexOf('.') - good.indexOf('.') - 1,
                                    part(with("sub", "someone-else")))
        << plain << "signature";
    // No key in the set has the id "key-9", so this fails at the lookup, with a different message
    // from a bad signature.
    QTest::newRow("unknown kid") << signedBy(unpublished(), claims()) << plain << "signing key";
    QTest::newRow("wrong audience") << signedBy(published(), with("aud", "other-client")) << plain << "not meant";
    QTest::newRow("no audience") << signedBy(published(), without("aud")) << plain << "not meant";
    // When aud is a list, holding the client is not enough: azp must name the client as well. The
    // next row leaves azp out and is refused.
    QJsonObject listed = with("aud", QJsonArray{kClient, "x"});
    listed.insert("azp", kClient);
    QTest::newRow("audience list with us and azp") << signedBy(published(), listed) << plain << "";
    QTest::newRow("audience list without azp")
        << signedBy(published(), with("aud", QJsonArray{kClient, "x"})) << plain << "not meant";
    QTest::newRow("wrong issuer") << signedBy(published(), with("iss", "https://evil.test")) << plain << "issuer";
    QTest::newRow("issuer missing") << signedBy(published(), without("iss")) << plain << "issuer";
    // Some clock difference is allowed: 61 seconds past the expiry is too late, while 30 seconds
    // in the next row still passes.
    QTest::newRow("expired") << signedBy(published(), with("exp", kNow - 61)) << plain << "expired";
    QTest::newRow("expired within the skew") << signedBy(published(), with("exp", kNow - 30)) << plain << "";
    QTest::newRow("no expiry") << signedBy(published(), without("exp")) << plain << "time";
    // An expiry that is not a number is refused like an absent one, rather than being read as zero
    // or ignored.
    QTest::newRow("expiry as text") << signedBy(published(), with("exp", "soon")) << plain << "time";
    QTest::newRow("issued in the future") << signedBy(published(), with("iat", kNow + 3600)) << plain << "future";
    // Times beyond any 64-bit count of seconds compare as what they say, without an undefined cast.
    QTest::newRow("far-future nbf") << signedBy(published(), with("nbf", 1.7e38)) << plain << "not valid yet";
    QTest::newRow("far-past nbf") << signedBy(published(), with("nbf", -1e300)) << plain << "";
    QTest::newRow("far-future exp") << signedBy(published(), with("exp", 1e300)) << plain << "";
    // 2^63 is one more than the largest qint64, so it is the first whole number a cast to that
    // type could not hold.
    QTest::newRow("exp 2^63") << signedBy(published(), with("exp", 9223372036854775808.0)) << plain << "";
    QTest::newRow("far-past exp") << signedBy(published(), with("exp", -1e300)) << plain << "expired";
    QTest::newRow("far-future iat") << signedBy(published(), with("iat", 1e300)) << plain << "future";
    // Two claims change together here, which the one-claim helper cannot do, so a lambda called on
    // the spot builds them. The tid "tenant-42" filled into the template gives exactly this iss.
    QTest::newRow("tenant issuer filled") << signedBy(published(), [] {
      QJsonObject c = claims();
      c.insert("iss", "https://login.test/tenant-42/v2.0");
      c.insert("tid", "tenant-42");
      return c;
    }()) << QStringList{kTenantIssuer} << "";
    // Filling in the tid gives an address with tenant-43, which differs from the iss. A token
    // cannot pair one tenant's issuer with another's id.
    QTest::newRow("tenant issuer of another tenant") << signedBy(published(), [] {
      QJsonObject c = claims();
      c.insert("iss", "https://login.test/tenant-42/v2.0");
      c.insert("tid", "tenant-43");
      return c;
    }()) << QStringList{kTenantIssuer} << "issuer";
    // This iss is what the template would become with an empty tid, so an absent claim must not be
    // treated as empty text.
    QTest::newRow("tenant issuer without tid")
        << signedBy(published(), with("iss", "https://login.test//v2.0")) << QStringList{kTenantIssuer} << "issuer";

    // The tokens below are joined by hand from these parts, since the signer makes only
    // well-formed ones.
    const QByteArray header = part({{"alg", "RS256"}, {"kid", "key-1"}});
    const QByteArray body = part(claims());
    const QByteArray signature = good.mid(good.lastIndexOf('.') + 1);
    // The closing dot leaves an empty third part, so the token still has three parts and is
    // refused for its algorithm, not its shape.
    QTest::newRow("alg none") << part({{"alg", "none"}, {"kid", "key-1"}}) + "." + body + "." << plain << "RS256";
    QTest::newRow("alg HS256") << part({{"alg", "HS256"}, {"kid", "key-1"}}) + "." + body + "." + signature << plain
                               << "RS256";
    QTest::newRow("two parts") << header + "." + body << plain << "malformed";
    QTest::newRow("four parts") << good + ".x" << plain << "malformed";
    QTest::newRow("not base64") << header + ".%%%." + signature << plain << "malformed";
    QTest::newRow("payload not JSON") << header + "." + QByteArray("hello").toBase64() + "." + signature << plain
                                      << "malformed";
    QTest::newRow("empty") << QByteArray() << plain << "malformed";
  }
  void checks() {
    QFETCH(QByteArray, token);
    QFETCH(QStringList, issuers);
    QFETCH(QString, failure);
    // A second key in the set means the right one has to be picked by its kid.
    const QJsonArray keys{published().jwk(),
                          QJsonObject{{"kty", "RSA"}, {"kid", "key-2"}, {"n", "AQAB"}, {"e", "AQAB"}}};
    const oauth::IdTokenCheck check{.jwksUrl = QUrl("https://keys.test"), .issuers = issuers, .audience = kClient};
    QString error;
    try {
      const auto jwt = oauth::Jwt::parse(token);
      // Parsing reports a bad shape by an empty result. Throwing the same error type lets the
      // table compare one kind of text for both stages.
      if (!jwt) throw oauth::IdTokenError("malformed");
      const QJsonObject payload = oauth::checkIdToken(*jwt, keys, check, kNow);
      QCOMPARE(payload.value("sub").toString(), QStringLiteral("user-1"));
    } catch (const oauth::IdTokenError& e) {
      error = QString::fromUtf8(e.what());
    }
    // Passing rows need their own branch, because contains with an empty text is true for whatever
    // error came.
    if (failure.isEmpty()) {
      QVERIFY2(error.isEmpty(), qPrintable(error));
    } else {
      QVERIFY2(error.contains(failure), qPrintable(error));
    }
  }

  // An oversized token is refused before anything of it is decoded (and before any key is fetched).
  void anOversizedTokenIsNotRead() {
    const QByteArray good = QByteArray::fromStdString(published().sign(claims()));
    QByteArray huge = good;
    // Adds 11 MiB inside the payload. The two dots stay, so the token differs from a good one in
    // its size and payload, not in its number of parts.
    huge.insert(good.indexOf('.') + 1, QByteArray(11 << 20, 'A'));
    oauth::IdTokenVerifier verifier;
    const oauth::IdTokenCheck check{
        .jwksUrl = QUrl("http://127.0.0.1:9/keys"), .issuers = {kIssuer}, .audience = kClient};
    QString error;
    // The lambda and the locals it captures by reference must outlive the coroutine, which holds
    // as waitFor returns only when it has finished. The error is caught inside, so its text can be
    // kept.
    auto run = [&]() -> QCoro::Task<> {
      try {
        co_await verifier.verify(QString::fromLatin1(huge), check);
      } catch (const oauth::IdTokenError& e) {
        error = QString::fromUtf8(e.what());
      }
    };
    QCoro::waitFor(run());
    QCOMPARE(error, QString("the token is too large"));
  }

  void aWeakKeyIsNotUsed() {
    // A published key shorter than 2048 bits does not verify anything.
    QJsonObject weak = published().jwk();
    // 64 base64 characters make 48 bytes, so the modulus has at most 384 bits.
    weak.insert("n", QString::fromLatin1(QByteArray(64, 'A')));
    const QByteArray token = QByteArray::fromStdString(published().sign(claims()));
    const auto jwt = oauth::Jwt::parse(token);
    QVERIFY(jwt);
    QVERIFY(!oauth::verifyRs256(jwt->signingInput, jwt->signature, weak));
    // The same token verifies with the full key, so neither the token nor its signature caused the
    // refusal above.
    QVERIFY(oauth::verifyRs256(jwt->signingInput, jwt->signature, published().jwk()));
  }

  void withoutTheCipherModuleNoSignatureIsAccepted() {
    const QByteArray token = QByteArray::fromStdString(published().sign(claims()));
    const auto jwt = oauth::Jwt::parse(token);
    QVERIFY(jwt);
    QTemporaryDir dir;
    crypto::CipherModule::setPath(dir.filePath("missing/libvarnel_cipher.so"));
    // The module path is shared by the process, so the result is stored and the path put back
    // before anything is asserted. A failing QVERIFY returns at once and would leave the later
    // checks without a module.
    const bool acceptedWithout = oauth::verifyRs256(jwt->signingInput, jwt->signature, published().jwk());
    crypto::CipherModule::setPath({});
    QVERIFY(!acceptedWithout);
    QVERIFY(oauth::verifyRs256(jwt->signingInput, jwt->signature, published().jwk()));
  }
};

QTEST_GUILESS_MAIN(TestIdTokenVerifier)
#include "tst_id_token_verifier.moc"
