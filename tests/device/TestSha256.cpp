/*
 * Checks sha256Hex, which hashes a QString into hex text, against fixed expected digests, then
 * checks the two ways a login digest combines password, challenge and salt by nesting sha256Hex
 * calls. Both checks are data-driven: each _data function adds rows that the test function of the
 * same name fetches with QFETCH.
 */
#include "device/Sha256.h"

#include <QRegularExpression>
#include <QTest>

class TestSha256 : public QObject
{
    Q_OBJECT

private slots:
    void digest_data();
    void digest();
    void loginDigests_data();
    void loginDigests();
};

void TestSha256::digest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");

    // clang-format off
    QTest::newRow("abc") << QStringLiteral("abc")
        << QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A null QString must hash as zero-length input, not be rejected.
    QTest::newRow("empty") << QString()
        << QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("448 bits") << QStringLiteral("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")
        << QStringLiteral("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    QTest::newRow("896 bits")
        << QStringLiteral("abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu")
        << QStringLiteral("cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1");
    // A million characters spans many 64-byte blocks, which tests chaining state across blocks.
    QTest::newRow("one million a") << QString(1000000, QLatin1Char('a'))
        << QStringLiteral("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // The padding boundaries: the length field fits, just fits, or needs a second block.
    QTest::newRow("55 bytes") << QString(55, QLatin1Char('x'))
        << QStringLiteral("d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072");
    // Padding adds one byte plus an 8-byte length: 55 + 1 + 8 = 64 fills one block exactly, while
    // 56 + 1 + 8 = 65 forces a second.
    QTest::newRow("56 bytes") << QString(56, QLatin1Char('x'))
        << QStringLiteral("04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e");
    QTest::newRow("63 bytes") << QString(63, QLatin1Char('x'))
        << QStringLiteral("75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2");
    // 64 bytes fill a block on their own, so all the padding goes into a second block.
    QTest::newRow("64 bytes") << QString(64, QLatin1Char('x'))
        << QStringLiteral("7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c");
    QTest::newRow("65 bytes") << QString(65, QLatin1Char('x'))
        << QStringLiteral("9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9");
    // clang-format on
}

void TestSha256::digest()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);

    const QString result = sha256Hex(text);
    QCOMPARE(result, hex);
    // The result must be 64 lower-case hex characters, which is 32 bytes.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(result).hasMatch());
}

// The two ways the web login combines the password with the device's challenge.
void TestSha256::loginDigests_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("hex");

    // The space in the user name checks that it is joined as is, without escaping.
    const QString user = QStringLiteral("web admin");
    const QString password = QStringLiteral("secret");
    const QString challenge = QStringLiteral("CHALLENGE");
    const QString salt = QStringLiteral("SALT");

    // The password's hex digest, not the password itself, is the third part joined with ':' and
    // hashed.
    QTest::newRow("mode 0: user:challenge:H(password)")
        << sha256Hex(QStringList{user, challenge, sha256Hex(password)}.join(QLatin1Char(':')))
        << QStringLiteral("34149711a32836deb9b2d37648b7e438fa229553807ad0690cd5eea32a0a2f5d");
    // Password and salt are hashed together first, and that hex digest is then joined to the
    // challenge and hashed again.
    QTest::newRow("other modes: H(password:salt):challenge")
        << sha256Hex(QStringList{sha256Hex(QStringList{password, salt}.join(QLatin1Char(':'))), challenge}.join(
               QLatin1Char(':')))
        << QStringLiteral("43b1765a433174778508d5d9f14ebd74965a4dda553e82bfcd591141a8d376ea");
}

void TestSha256::loginDigests()
{
    QFETCH(QString, digest);
    QFETCH(QString, hex);
    // Pinning the composed results makes any change to the join order or separator fail here.
    QCOMPARE(digest, hex);
}

QTEST_GUILESS_MAIN(TestSha256)
#include "TestSha256.moc"
