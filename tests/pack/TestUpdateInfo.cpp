/*
 * Checks the helpers behind updates without a network. These cover parsing a version file into
 * UpdateInfo, turning byte counts into a progress value, comparing a file against a SHA-256
 * digest, limiting checks to one per clock hour, building and trusting server URLs, and starting
 * the installer. One test swaps InstallerLauncher's starter for a recording function, and
 * cleanup() puts a default one back so later tests see no stub. Most tests are data-driven,
 * pairing each input row with the exact result expected.
 */
#include "TestIsolation.h"

#include "pack/InstallerLauncher.h"
#include "pack/UpdateInfo.h"
#include "pack/UpdateServer.h"
#include "pack/UpdateThrottle.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestUpdateInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void parseVersion_data();
    void parseVersion();
    void parseDigest_data();
    void parseDigest();
    void progressValue_data();
    void progressValue();
    void fileDigest_data();
    void fileDigest();
    void throttleByClockHour_data();
    void throttleByClockHour();
    void serverUrls();
    void trustedUrls_data();
    void trustedUrls();
    void launcherRetriesElevatedOnce_data();
    void launcherRetriesElevatedOnce();
    void platformRefusalsWithoutLaunching();
};

namespace {
    // Mixed-case hex of the right length; parse is expected to return it lower-cased.
    const QByteArray Digest = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";
} // namespace

void TestUpdateInfo::initTestCase()
{
    TestIsolation::isolate();
}

void TestUpdateInfo::cleanup()
{
    // A default-constructed starter undoes the stub set in launcherRetriesElevatedOnce.
    InstallerLauncher::setStarter(InstallerLauncher::Starter());
}

void TestUpdateInfo::parseVersion_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("hasVersion");
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("newer");

    // The rows count a version as newer only above 1.1: equal and 0.9 are not newer, while 1.2 and
    // 2.0 are.
    QTest::newRow("same version") << QByteArray("VERSION 1.1") << true << 1 << 1 << false;
    QTest::newRow("minor above") << QByteArray("VERSION 1.2") << true << 1 << 2 << true;
    QTest::newRow("major above") << QByteArray("VERSION 2.0") << true << 2 << 0 << true;
    QTest::newRow("older") << QByteArray("VERSION 0.9") << true << 0 << 9 << false;
    // Minor numbers compare as integers, so 1.10 is above 1.1.
    QTest::newRow("two-digit minor") << QByteArray("VERSION 1.10") << true << 1 << 10 << true;
    // The keyword is case-sensitive.
    QTest::newRow("lower case") << QByteArray("version 9.9") << false << 0 << 0 << false;
    QTest::newRow("no version") << QByteArray("nothing here") << false << 0 << 0 << false;
    // Tabs may separate keyword and number, and other text may surround the version on its line
    // and in the body.
    QTest::newRow("tabs and text around")
        << QByteArray("Release notes\nVERSION\t 1.3 beta\n") << true << 1 << 3 << true;
    QTest::newRow("first match wins") << QByteArray("VERSION 0.1\nVERSION 5.0") << true << 0 << 1 << false;
    // The keyword needs no word boundary before it.
    QTest::newRow("inside a word") << QByteArray("XVERSION 1.4") << true << 1 << 4 << true;
    // Parsing stops at the first zero byte; the explicit length keeps that byte and what follows
    // inside the array.
    QTest::newRow("after a zero byte") << QByteArray("abc\0VERSION 2.0", 15) << false << 0 << 0 << false;
    QTest::newRow("before a zero byte") << QByteArray("VERSION 2.0\0junk", 16) << true << 2 << 0 << true;
    // A number too large for an int gives no version rather than a wrapped value.
    QTest::newRow("too large") << QByteArray("VERSION 99999999999.1") << false << 0 << 0 << false;
    // Both major and minor are required.
    QTest::newRow("no minor") << QByteArray("VERSION 2") << false << 0 << 0 << false;
}

void TestUpdateInfo::parseVersion()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, hasVersion);
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, newer);
    const UpdateInfo info = UpdateInfo::parse(body);
    QCOMPARE(info.hasVersion, hasVersion);
    // Parts are compared only when a version was found.
    if (hasVersion) {
        QCOMPARE(info.major, major);
        QCOMPARE(info.minor, minor);
    }
    QCOMPARE(info.isNewer(), newer);
}

void TestUpdateInfo::parseDigest_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("sha256");

    const QByteArray lower = Digest.toLower();
    // A lower-case digest is expected whatever case the file uses.
    QTest::newRow("version and digest") << QByteArray("VERSION 1.2\nSHA256 " + Digest + "\n") << lower;
    // A carriage return before the line end is not part of the digest.
    QTest::newRow("windows line ends") << QByteArray("VERSION 1.2\r\nSHA256 " + Digest + "\r\n") << lower;
    QTest::newRow("digest first") << QByteArray("SHA256 " + Digest + "\nVERSION 2.0") << lower;
    QTest::newRow("no digest") << QByteArray("VERSION 1.2\n") << QByteArray();
    // Exactly 64 hex characters are needed; 63 or 65 yield an empty digest.
    QTest::newRow("digest too short") << QByteArray("VERSION 1.2\nSHA256 " + Digest.left(63) + "\n") << QByteArray();
    QTest::newRow("digest too long") << QByteArray("VERSION 1.2\nSHA256 " + Digest + "0\n") << QByteArray();
    QTest::newRow("not hexadecimal") << QByteArray("VERSION 1.2\nSHA256 " + QByteArray(64, 'g') + "\n") << QByteArray();
    // SHA256 must start its line.
    QTest::newRow("not at line start") << QByteArray("VERSION 1.2\nX SHA256 " + Digest + "\n") << QByteArray();
    QTest::newRow("lower-case keyword") << QByteArray("VERSION 1.2\nsha256 " + Digest + "\n") << QByteArray();
    // The digest is read even when the version isn't newer.
    QTest::newRow("digest but not newer") << QByteArray("VERSION 1.1\nSHA256 " + Digest + "\n") << lower;
}

void TestUpdateInfo::parseDigest()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, sha256);
    const UpdateInfo info = UpdateInfo::parse(body);
    QCOMPARE(info.sha256, sha256);
}

void TestUpdateInfo::progressValue_data()
{
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("value");
    QTest::newRow("half") << qint64(50) << qint64(100) << qint64(50);
    // Integer percent, truncated: 2 of 3 gives 66.
    QTest::newRow("truncates") << qint64(2) << qint64(3) << qint64(66);
    QTest::newRow("done") << qint64(3000000000LL) << qint64(3000000000LL) << qint64(100);
    // Counts above the 32-bit range still give the exact percent.
    QTest::newRow("large without overflow") << qint64(2500000000LL) << qint64(5000000000LL) << qint64(50);
    // With no total, -1 or 0, each full 40000 bytes is one step: 39999 gives 0, 40000 gives 1 and
    // 80000 gives 2.
    QTest::newRow("no size yet") << qint64(39999) << qint64(-1) << qint64(0);
    QTest::newRow("no size, one step") << qint64(40000) << qint64(-1) << qint64(1);
    QTest::newRow("no size, zero total") << qint64(80000) << qint64(0) << qint64(2);
    // An unknown size isn't capped at 100: 4400000 bytes give 110.
    QTest::newRow("no size, past the end") << qint64(4400000) << qint64(-1) << qint64(110);
}

void TestUpdateInfo::progressValue()
{
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(qint64, value);
    QCOMPARE(UpdateInfo::progressValue(received, total), value);
}

void TestUpdateInfo::fileDigest_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("digest");
    QTest::addColumn<bool>("matches");
    const QByteArray content(100000, 'i');
    // Lower-case hex SHA-256 of the 100000 content bytes.
    const QByteArray right = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
    QByteArray wrong = right;
    // Changes the first character to another hex digit, so the digest is wrong in exactly one
    // place.
    wrong[0] = wrong.at(0) == '0' ? '1' : '0';
    QTest::newRow("match") << content << right << true;
    // The case of the expected digest doesn't matter.
    QTest::newRow("upper-case digest") << content << right.toUpper() << true;
    QTest::newRow("mismatch") << content << wrong << false;
    // One appended byte changes the hash.
    QTest::newRow("one byte more") << content + 'x' << right << false;
    // An empty digest never matches.
    QTest::newRow("no digest") << content << QByteArray() << false;
}

void TestUpdateInfo::fileDigest()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, digest);
    QFETCH(bool, matches);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("setup.exe"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(UpdateInfo::fileMatchesSha256(path, digest), matches);
    // A missing file never matches, whatever the digest.
    QVERIFY(!UpdateInfo::fileMatchesSha256(dir.filePath(QStringLiteral("missing.exe")), digest));
}

void TestUpdateInfo::throttleByClockHour_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<bool>("secondChecks");
    const QDate day(2024, 3, 5);
    // Only the clock hour matters: 10:05 and 10:55 share one, while 10:55 and 11:05 don't.
    QTest::newRow("same hour") << QDateTime(day, QTime(10, 5)) << QDateTime(day, QTime(10, 55)) << false;
    QTest::newRow("next hour") << QDateTime(day, QTime(10, 55)) << QDateTime(day, QTime(11, 5)) << true;
    // The day counts too, so the same hour a day later checks again.
    QTest::newRow("same hour next day") << QDateTime(day, QTime(10, 5)) << QDateTime(day.addDays(1), QTime(10, 5))
                                        << true;
    // The zero hour behaves like any other.
    QTest::newRow("midnight") << QDateTime(day, QTime(0, 0)) << QDateTime(day, QTime(0, 59, 59)) << false;
}

void TestUpdateInfo::throttleByClockHour()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(bool, secondChecks);
    // Clears the recorded check so the first call always checks.
    TestIsolation::clearSettings();
    QVERIFY(UpdateThrottle::shouldCheck(first));
    // For next hour, 10:55 is recorded and 11:05 checks and records hour 11, so 10:55 then checks
    // again; for same hour, 10:55 is refused and 10:05 stays recorded, so 10:05 is refused too.
    QCOMPARE(UpdateThrottle::shouldCheck(second), secondChecks);
    // The record follows the last check that ran: a refused one leaves the first hour recorded.
    QCOMPARE(UpdateThrottle::shouldCheck(first), secondChecks);
}

void TestUpdateInfo::serverUrls()
{
    const QUrl builtIn = UpdateServer::builtInBaseUrl();
    // The built-in server uses https and so passes isTrusted.
    QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
    QVERIFY(UpdateServer::isTrusted(UpdateServer::versionInfoUrl(builtIn)));
    QCOMPARE(UpdateServer::versionInfoUrl(builtIn).path(), QStringLiteral("/install/plenwick/info.txt"));
    QCOMPARE(UpdateServer::installerUrl(builtIn).path(), QStringLiteral("/install/plenwick/plenwick-setup.exe"));
    // The installer comes from the same host as the base URL.
    QCOMPARE(UpdateServer::installerUrl(builtIn).host(), builtIn.host());

    const QUrl local(QStringLiteral("http://127.0.0.1:8080/"));
    // The base URL's trailing slash doesn't double the separator.
    QCOMPARE(UpdateServer::versionInfoUrl(local),
             QUrl(QStringLiteral("http://127.0.0.1:8080/install/plenwick/info.txt")));
}

void TestUpdateInfo::trustedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("https") << QStringLiteral("https://updates.example.com/install/plenwick/info.txt") << true;
    // Plain http is accepted only for loopback hosts.
    QTest::newRow("http on loopback") << QStringLiteral("http://127.0.0.1:4000/x") << true;
    QTest::newRow("http on localhost") << QStringLiteral("http://localhost/x") << true;
    QTest::newRow("http on ipv6 loopback") << QStringLiteral("http://[::1]:4000/x") << true;
    QTest::newRow("http elsewhere") << QStringLiteral("http://updates.example.com/x") << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://updates.example.com/x") << false;
    // An https URL without a host is refused.
    QTest::newRow("no host") << QStringLiteral("https:///x") << false;
}

void TestUpdateInfo::trustedUrls()
{
    QFETCH(QString, url);
    QFETCH(bool, trusted);
    QCOMPARE(UpdateServer::isTrusted(QUrl(url)), trusted);
}

void TestUpdateInfo::launcherRetriesElevatedOnce_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QList<bool>>("elevations");
    QTest::addColumn<int>("result");
    QTest::newRow("started") << QList<int>{42} << QList<bool>{false} << 42;
    // Answer 5, which the row names call denied, triggers exactly one retry, and that retry is
    // elevated; the retry's answer is returned as is.
    QTest::newRow("denied, then elevated") << QList<int>{5, 33} << QList<bool>{false, true} << 33;
    QTest::newRow("denied twice") << QList<int>{5, 5} << QList<bool>{false, true} << 5;
    QTest::newRow("elevation fails otherwise") << QList<int>{5, 2} << QList<bool>{false, true} << 2;
    // Other answers, 2 and 32 among them, are returned without a retry.
    QTest::newRow("other failure, no retry") << QList<int>{2} << QList<bool>{false} << 2;
    QTest::newRow("32 is a failure") << QList<int>{32} << QList<bool>{false} << 32;
}

void TestUpdateInfo::launcherRetriesElevatedOnce()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<bool>, elevations);
    QFETCH(int, result);
    QList<bool> calls;
    QStringList seen;
    // The stub records each call's path, arguments and elevation; answers.value gives -1 for an
    // unplanned call, which would also lengthen calls and fail the comparison with elevations.
    InstallerLauncher::setStarter([&](const QString& path, const QStringList& arguments, bool elevated) {
        seen.append(path + QLatin1Char(' ') + arguments.join(QLatin1Char(',')));
        calls.append(elevated);
        return answers.value(calls.size() - 1, -1);
    });
    QCOMPARE(InstallerLauncher::start(QStringLiteral("/tmp/x/plenwick-setup.exe")), result);
    QCOMPARE(calls, elevations);
    for (const QString& call : seen) {
        // The first try and the retry both pass the same path with the single /SILENT argument.
        QCOMPARE(call, QStringLiteral("/tmp/x/plenwick-setup.exe /SILENT"));
    }
}

void TestUpdateInfo::platformRefusalsWithoutLaunching()
{
#ifdef Q_OS_WIN
    QSKIP("The Windows shell starts whatever it is given");
#else
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.exe"));
    // Without a stub, a missing file reports FileNotFound, elevated or not.
    QCOMPARE(InstallerLauncher::platformStart(missing, {QStringLiteral("/SILENT")}, false),
             int(InstallerLauncher::FileNotFound));
    QCOMPARE(InstallerLauncher::platformStart(missing, {QStringLiteral("/SILENT")}, true),
             int(InstallerLauncher::FileNotFound));

    const QString plain = dir.filePath(QStringLiteral("plain.exe"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    // Owner read and write with no execute permission must give AccessDenied.
    QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QCOMPARE(InstallerLauncher::platformStart(plain, {QStringLiteral("/SILENT")}, false),
             int(InstallerLauncher::AccessDenied));
    // A folder exists but can't be run, giving StartFailed.
    QCOMPARE(InstallerLauncher::platformStart(dir.path(), {QStringLiteral("/SILENT")}, false),
             int(InstallerLauncher::StartFailed));
#endif
}

QTEST_GUILESS_MAIN(TestUpdateInfo)
#include "TestUpdateInfo.moc"
