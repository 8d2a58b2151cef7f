/*
 * Tests the DeviceProtocol helpers one at a time with Qt's table-driven tests: each *_data slot
 * fills rows and its partner slot fetches one row, calls a helper and compares the result. The
 * expected multipart upload bodies are built here from the fixed boundary text, and the login
 * digest is recomputed from SHA-256. Optional results go through variant(), so an absent value and
 * an empty string are told apart as an invalid and a valid QVariant. No network or shared state is
 * involved, so the rows don't depend on each other.
 */
#include "device/DeviceProtocol.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QTest>

using namespace DeviceProtocol;

namespace {
    // Dash-prefixed boundary plus CRLF that opens every part; the boundary text must equal the one
    // multipartContentType() reports, which uploads() checks in the same row.
    const QByteArray Delimiter = "--xcqwlgli_.uRj._CtZfQTs=DgMvAxg3\r\n";
    // The closing delimiter adds "--" after the boundary; each expected body ends with it exactly
    // once.
    const QByteArray Closing = "--xcqwlgli_.uRj._CtZfQTs=DgMvAxg3--\r\n";

    // Builds one file part and adds no line end after the content, so the content must bring its
    // own trailing CRLF before the next delimiter.
    QByteArray filePart(const QByteArray& disposition, const QByteArray& content)
    {
        // The disposition is passed in because the REST and web bodies differ only in the part's
        // name and filename.
        return Delimiter + "Content-Disposition: form-data; " + disposition
            + "\r\nContent-Type: application/octet-stream\r\n\r\n" + content;
    }

    // Builds the extra form field that only web uploads carry; its value ends with CRLF because,
    // unlike file content, it has no line ends of its own.
    QByteArray submitPart(const QByteArray& value)
    {
        return Delimiter + "Content-Disposition: form-data; name=\"Submit\"\r\n\r\n" + value + "\r\n";
    }

    // An implementation of the digest other than the program's own.
    QString hex(const QString& text)
    {
        // All inputs in the digest rows are ASCII, so the local 8-bit encoding gives the same
        // bytes as UTF-8; the hex digest of SHA-256 is 64 characters.
        return QString::fromLatin1(QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Sha256).toHex());
    }

    QStringList values(const LoginChallenge& login)
    {
        // Fixed order session, mode, challenge, salt, which the expected lists in
        // loginChallenge_data follow.
        return {login.session, login.mode, login.challenge, login.salt};
    }

    // An absent value as an invalid QVariant, so tables can hold optionals.
    QVariant variant(const std::optional<QString>& value)
    {
        // Lets a present empty string (a valid QVariant holding a null QString) compare unequal to
        // an absent value.
        return value ? QVariant(*value) : QVariant();
    }
} // namespace

// Each private slot pair is one table: Qt runs the _data slot first, then the test slot once per
// row.
class TestDeviceProtocol : public QObject
{
    Q_OBJECT

private slots:
    void uploads_data();
    void uploads();
    void formBodies_data();
    void formBodies();
    void loginDigest_data();
    void loginDigest();
    void status_data();
    void status();
    void uploadDescription_data();
    void uploadDescription();
    void loginChallenge_data();
    void loginChallenge();
    void loginResult_data();
    void loginResult();
    void iniPath_data();
    void iniPath();
    void replyTextEndsAtNul();
    void restart_data();
    void restart();
};

void TestDeviceProtocol::uploads_data()
{
    // FileType must be known to Qt's meta-type system to serve as a column type.
    QTest::addColumn<FileType>("type");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("restPath");
    QTest::addColumn<QByteArray>("restBody");
    QTest::addColumn<QByteArray>("webBody");

    // Two lines; both bodies must show them as "a\r\nb\r\n", so every line, the last included,
    // ends with CRLF.
    const QStringList ab = {QStringLiteral("a"), QStringLiteral("b")};
    // Every REST upload uses the same part name and filename, whatever the file type; only the
    // path differs.
    const QByteArray restFile = "name=\"file\"; filename=\"conf.txt\"";

    // The web body adds a Submit field after the file part; the part name, filename and Submit
    // value change per file type.
    QTest::newRow("ini") << FileType::Ini << ab << QStringLiteral("/api/v1/files/ini")
                         << filePart(restFile, "a\r\nb\r\n") + Closing
                         << filePart("name=\"INI\"; filename=\"BOARD.ini\"", "a\r\nb\r\n") + submitPart("Load INI File")
            + Closing;
    QTest::newRow("incremental cli script")
        << FileType::CliIncremental << ab << QStringLiteral("/api/v1/files/cliScript/incremental")
        << filePart(restFile, "a\r\nb\r\n") + Closing
        << filePart("name=\"CLISCRIPT\"; filename=\"cli.txt\"", "a\r\nb\r\n") + submitPart("Load CLI Script File")
            + Closing;
    QTest::newRow("cli startup script") << FileType::Cli << ab << QStringLiteral("/api/v1/files/cliScript")
                                        << filePart(restFile, "a\r\nb\r\n") + Closing
                                        << filePart("name=\"CLISTARTUPSCRIPT\"; filename=\"cli.txt\"", "a\r\nb\r\n")
            + submitPart("Load CLI Startup Script") + Closing;
    // No lines: the part's content is empty, and the next delimiter follows the empty line at once.
    QTest::newRow("no lines") << FileType::Ini << QStringList() << QStringLiteral("/api/v1/files/ini")
                              << filePart(restFile, "")
            + Closing << filePart("name=\"INI\"; filename=\"BOARD.ini\"", "") + submitPart("Load INI File") + Closing;
    // Empty lines are kept: three lines, two of them empty, give "\r\nx\r\n\r\n", one CRLF per
    // line.
    QTest::newRow("empty lines keep their line ends")
        << FileType::Ini << QStringList{QString(), QStringLiteral("x"), QString()}
        << QStringLiteral("/api/v1/files/ini") << filePart(restFile, "\r\nx\r\n\r\n") + Closing
        << filePart("name=\"INI\"; filename=\"BOARD.ini\"", "\r\nx\r\n\r\n") + submitPart("Load INI File") + Closing;
}

void TestDeviceProtocol::uploads()
{
    QFETCH(FileType, type);
    QFETCH(QStringList, lines);
    QFETCH(QString, restPath);
    QFETCH(QByteArray, restBody);
    QFETCH(QByteArray, webBody);

    QCOMPARE(restUploadPath(type), restPath);
    QCOMPARE(restUploadBody(lines), restBody);
    QCOMPARE(webUploadBody(type, lines), webBody);
    // The header value carries the boundary without the leading dashes that Delimiter adds.
    QCOMPARE(multipartContentType(), QStringLiteral("multipart/form-data; boundary=xcqwlgli_.uRj._CtZfQTs=DgMvAxg3"));
}

void TestDeviceProtocol::formBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");

    // Each row builds the body in the data slot, so formBodies() only compares.
    QTest::newRow("username with a blank")
        << formBody(usernameForm(QStringLiteral("a b"))) << QByteArray("t=1&c0=0&c1=a%20b");
    QTest::newRow("username with form characters")
        << formBody(usernameForm(QStringLiteral("a&b=c#d"))) << QByteArray("t=1&c0=0&c1=a%26b%3Dc%23d");
    QTest::newRow("username beyond ASCII, as UTF-8")
        << formBody(usernameForm(QStringLiteral("J\u00fcrg"))) << QByteArray("t=1&c0=0&c1=J%C3%BCrg");
    // The password step inserts s with the session before c0=1.
    QTest::newRow("password") << formBody(passwordForm(QStringLiteral("S1"), QStringLiteral("abc")))
                              << QByteArray("t=1&s=S1&c0=1&c1=abc");
    // An empty session still sends "s=" rather than dropping the pair.
    QTest::newRow("no session: the pair stays")
        << formBody(passwordForm(QString(), QStringLiteral("abc"))) << QByteArray("t=1&s=&c0=1&c1=abc");
    // The reset form takes no input and always gives this fixed body.
    QTest::newRow("reset") << formBody(resetForm())
                           << QByteArray("Submit=Reset&WsBurnToFLASH=1&WsResetGracefulOption=0&ResetTimer=0"
                                         "&WsLockGracefulOption=0&LockTimer=0");
}

void TestDeviceProtocol::formBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);
    QCOMPARE(body, expected);
}

void TestDeviceProtocol::loginDigest_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("expected");

    const QString user = QStringLiteral("admin");
    const QString password = QStringLiteral("pa:ss");
    const QString challenge = QStringLiteral("R123");
    const QString salt = QStringLiteral("N9");
    // Mode "0": the digest of user, challenge and the password's digest joined by colons; the
    // password holds a colon to show it is hashed whole and not split.
    const QString userForm = hex(user + QStringLiteral(":") + challenge + QStringLiteral(":") + hex(password));
    // Every other mode: the digest of the salted password digest joined with the challenge.
    const QString saltForm = hex(hex(password + QStringLiteral(":") + salt) + QStringLiteral(":") + challenge);

    QTest::newRow("mode 0: user, challenge and password digest") << QStringLiteral("0") << userForm;
    QTest::newRow("mode 1: salted password digest and challenge") << QStringLiteral("1") << saltForm;
    // Only the exact text "0" selects the user form; empty, "00" and "0 " all fall to the salted
    // form, so the mode is not read as a number.
    QTest::newRow("no mode") << QString() << saltForm;
    QTest::newRow("mode 00 is not 0") << QStringLiteral("00") << saltForm;
    QTest::newRow("mode 0 with a blank is not 0") << QStringLiteral("0 ") << saltForm;
}

void TestDeviceProtocol::loginDigest()
{
    QFETCH(QString, mode);
    QFETCH(QString, expected);

    LoginChallenge login;
    login.session = QStringLiteral("S");
    login.mode = mode;
    login.challenge = QStringLiteral("R123");
    // The session value "S" takes no part in either digest; only mode, challenge and salt feed it.
    login.salt = QStringLiteral("N9");
    const QString digest = DeviceProtocol::loginDigest(login, QStringLiteral("admin"), QStringLiteral("pa:ss"));
    QCOMPARE(digest, expected);
    // Both forms end in a SHA-256 hex digest, 32 bytes giving 64 characters.
    QCOMPARE(digest.size(), 64);
}

void TestDeviceProtocol::status_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<QVariant>("product");

    // Unknown keys such as "other" are ignored.
    QTest::newRow("both") << QByteArray(R"({"versionID": "7.40", "productType": "X", "other": 1})") << true
                          << QVariant(QStringLiteral("7.40")) << QVariant(QStringLiteral("X"));
    // Only a JSON string counts: the number 7.40 leaves the version absent while the product is
    // still read.
    QTest::newRow("version a number") << QByteArray(R"({"versionID": 7.40, "productType": "X"})") << true << QVariant()
                                      << QVariant(QStringLiteral("X"));
    QTest::newRow("product missing") << QByteArray(R"({"versionID": "7.40"})") << true
                                     << QVariant(QStringLiteral("7.40")) << QVariant();
    QTest::newRow("null values") << QByteArray(R"({"versionID": null, "productType": null})") << true << QVariant()
                                 << QVariant();
    // Empty strings are present values, unlike null or missing keys.
    QTest::newRow("empty strings count") << QByteArray(R"({"versionID": "", "productType": ""})") << true
                                         << QVariant(QString()) << QVariant(QString());
    // Valid JSON that is not an object still counts as parsed but yields neither value.
    QTest::newRow("an array") << QByteArray(R"(["7.40", "X"])") << true << QVariant() << QVariant();
    // Invalid JSON and an empty body both count as not parsed.
    QTest::newRow("broken") << QByteArray(R"({"versionID": "7.40")") << false << QVariant() << QVariant();
    QTest::newRow("empty body") << QByteArray() << false << QVariant() << QVariant();
}

void TestDeviceProtocol::status()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, parsed);
    QFETCH(QVariant, version);
    QFETCH(QVariant, product);

    const Status status = readStatus(body);
    QCOMPARE(status.parsed, parsed);
    QCOMPARE(variant(status.version), version);
    QCOMPARE(variant(status.product), product);
    // For unparsed bodies the error text must be Qt's own, so it is taken from a second parse of
    // the same bytes.
    if (!parsed) {
        QJsonParseError expected;
        QJsonDocument::fromJson(body, &expected);
        QCOMPARE(status.parseError, expected.errorString());
    }
}

void TestDeviceProtocol::uploadDescription_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("description");

    QTest::newRow("a string") << QByteArray(R"({"description": "Configuration accepted"})")
                              << QVariant(QStringLiteral("Configuration accepted"));
    // A description that is not a string is absent rather than converted.
    QTest::newRow("a number") << QByteArray(R"({"description": 5})") << QVariant();
    // Non-JSON and empty bodies give no description and no error.
    QTest::newRow("not json") << QByteArray("saved") << QVariant();
    QTest::newRow("empty") << QByteArray() << QVariant();
    QTest::newRow("an array") << QByteArray(R"(["description"])") << QVariant();
}

void TestDeviceProtocol::uploadDescription()
{
    QFETCH(QByteArray, body);
    QFETCH(QVariant, description);
    QCOMPARE(variant(readUploadDescription(body)), description);
}

void TestDeviceProtocol::loginChallenge_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("expected"); // session, mode, challenge, salt, read over "S0", "M0", "R0", "N0"

    // The XML declaration before the root element does not get in the way of reading.
    QTest::newRow("all four") << QStringLiteral("<?xml version=\"1.0\"?><response><s>S1</s><m>1</m><r>R</r><n>N</n>"
                                                "</response>")
                              << QStringList{QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("R"),
                                             QStringLiteral("N")};
    // Every row starts from "S0", "M0", "R0", "N0", so an untouched field shows its start value.
    QTest::newRow("only some: the others stay")
        << QStringLiteral("<response><r>R</r></response>")
        << QStringList{QStringLiteral("S0"), QStringLiteral("M0"), QStringLiteral("R"), QStringLiteral("N0")};
    // A present but empty element overwrites the earlier value with an empty string.
    QTest::newRow("an empty element empties its value")
        << QStringLiteral("<response><s/></response>")
        << QStringList{QString(), QStringLiteral("M0"), QStringLiteral("R0"), QStringLiteral("N0")};
    // Elements are found by name wherever they sit, not only as children of the root.
    QTest::newRow("at any depth") << QStringLiteral("<a><b><m>0</m></b></a>")
                                  << QStringList{QStringLiteral("S0"), QStringLiteral("0"), QStringLiteral("R0"),
                                                 QStringLiteral("N0")};
    QTest::newRow("names are case-sensitive")
        << QStringLiteral("<response><S>S1</S></response>")
        << QStringList{QStringLiteral("S0"), QStringLiteral("M0"), QStringLiteral("R0"), QStringLiteral("N0")};
    // Text that is not XML changes nothing.
    QTest::newRow("not xml") << QStringLiteral("not xml at all")
                             << QStringList{QStringLiteral("S0"), QStringLiteral("M0"), QStringLiteral("R0"),
                                            QStringLiteral("N0")};
    // A child element inside r ends reading: r reads empty, s is kept from before, and n after the
    // break is never reached, so it keeps N0.
    QTest::newRow("breaks off: the broken element reads empty, the rest stays")
        << QStringLiteral("<response><s>S7</s><r><x/>R</r><n>N</n></response>")
        << QStringList{QStringLiteral("S7"), QStringLiteral("M0"), QString(), QStringLiteral("N0")};
}

void TestDeviceProtocol::loginChallenge()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, expected);

    // Aggregate initialisation in the same order as values(), so start values and expected lists
    // line up.
    LoginChallenge login{QStringLiteral("S0"), QStringLiteral("M0"), QStringLiteral("R0"), QStringLiteral("N0")};
    readLoginChallenge(xml, login);
    QCOMPARE(values(login), expected);
}

void TestDeviceProtocol::loginResult_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QVariant>("reason");

    QTest::newRow("success") << QStringLiteral("<r><login>success</login></r>") << true << QVariant();
    // Only the exact lower-case word "success" counts.
    QTest::newRow("Success is no success") << QStringLiteral("<r><login>Success</login></r>") << false << QVariant();
    QTest::newRow("failure with a reason") << QStringLiteral("<r><login>failure</login><reason>locked</reason></r>")
                                           << false << QVariant(QStringLiteral("locked"));
    // An empty reason element still sets a present reason, while success stays false.
    QTest::newRow("an empty reason is a reason") << QStringLiteral("<r><reason/></r>") << false << QVariant(QString());
    // Each login element overwrites the earlier one, so the last one read wins.
    QTest::newRow("the later login decides")
        << QStringLiteral("<r><login>failure</login><login>success</login></r>") << true << QVariant();
    // Reading stops at the child inside login: the reason read before it is kept and success stays
    // false.
    QTest::newRow("breaks off before success")
        << QStringLiteral("<r><reason>busy</reason><login><b/>success</login></r>") << false
        << QVariant(QStringLiteral("busy"));
    // A success read before the XML breaks off stands.
    QTest::newRow("success, then breaks off") << QStringLiteral("<r><login>success</login><x>") << true << QVariant();
    QTest::newRow("not xml") << QStringLiteral("success") << false << QVariant();
}

void TestDeviceProtocol::loginResult()
{
    QFETCH(QString, xml);
    QFETCH(bool, success);
    QFETCH(QVariant, reason);

    const LoginResult result = readLoginResult(xml);
    QCOMPARE(result.success, success);
    QCOMPARE(variant(result.reason), reason);
}

void TestDeviceProtocol::iniPath_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("path");

    // The path is taken from anywhere in the page, here from inside an href.
    QTest::newRow("serial number") << QStringLiteral("<a href=\"FS/BOARD_SN12345.ini\">Save</a>")
                                   << QStringLiteral("FS/BOARD_SN12345.ini");
    // The first matching name in the text wins, not the highest number.
    QTest::newRow("first of two") << QStringLiteral("FS/BOARD_SN2.ini FS/BOARD_SN1.ini")
                                  << QStringLiteral("FS/BOARD_SN2.ini");
    QTest::newRow("none") << QStringLiteral("<html>no file here</html>") << QStringLiteral("FS/BOARD.ini");
    // A name with no digits after "SN" does not match, and the fixed default path is returned.
    QTest::newRow("no digits") << QStringLiteral("FS/BOARD_SN.ini") << QStringLiteral("FS/BOARD.ini");
    // Lower-case letters do not match, so matching is case-sensitive.
    QTest::newRow("case-sensitive") << QStringLiteral("fs/board_sn1.ini") << QStringLiteral("FS/BOARD.ini");
}

void TestDeviceProtocol::iniPath()
{
    QFETCH(QString, page);
    QFETCH(QString, path);
    QCOMPARE(readIniPath(page), path);
}

void TestDeviceProtocol::replyTextEndsAtNul()
{
    // The explicit length keeps the bytes after the NUL in the array; replyText still stops at the
    // NUL.
    QCOMPARE(replyText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    // Bytes are decoded as UTF-8: the two bytes C3 BC give one character.
    QCOMPARE(replyText(QByteArray("\xc3\xbc")), QStringLiteral("\u00fc"));
    // An empty reply gives a null QString.
    QCOMPARE(replyText(QByteArray()), QString());
}

void TestDeviceProtocol::restart_data()
{
    QTest::addColumn<QString>("resultUrl");
    QTest::addColumn<bool>("restart");

    QTest::newRow("Restart") << QStringLiteral("http://10.0.0.1/Restart") << true;
    // "restart" is matched regardless of case anywhere in the URL, query included.
    QTest::newRow("any case") << QStringLiteral("/UploadDone?action=RESTART") << true;
    // A word that only contains "restart" also counts, as the "/restarting" row expects.
    QTest::newRow("inside a word") << QStringLiteral("/restarting") << true;
    QTest::newRow("summary") << QStringLiteral("http://10.0.0.1/UploadSummary") << false;
}

void TestDeviceProtocol::restart()
{
    QFETCH(QString, resultUrl);
    QFETCH(bool, restart);
    QCOMPARE(resultMeansRestart(resultUrl), restart);
}

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDeviceProtocol)
#include "TestDeviceProtocol.moc"
