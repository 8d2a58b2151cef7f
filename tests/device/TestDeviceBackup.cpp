/*
 * Tests DeviceBackup, which stores a copy of a device's configuration under a backups root, one
 * folder per device. safeName turns an address or file name into one plain file-name component.
 * fileName prefixes the device's file name with a local time stamp. write uses them to create a
 * new file, never replacing an earlier backup and never following a link out of the root, and
 * returns a Result with the path written or an error.
 */
#include "device/DeviceBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestDeviceBackup : public QObject
{
    Q_OBJECT

private slots:
    void safeName_data();
    void safeName();
    void fileName_data();
    void fileName();
    void neverReplacesABackup();
    void staysInsideTheRoot();
};

// Addresses and file names come from the user and the device; whatever they hold, one plain name results.
void TestDeviceBackup::safeName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString longName = QString(100, QLatin1Char('a'));
    QTest::newRow("address") << QStringLiteral("192.168.1.1") << QStringLiteral("192.168.1.1");
    QTest::newRow("address with port") << QStringLiteral("10.0.0.1:8080") << QStringLiteral("10.0.0.1_8080");
    // Every character outside the kept set becomes its own underscore: the brackets and three
    // colons of [::1]:80 give ___1__80.
    QTest::newRow("ipv6") << QStringLiteral("[::1]:80") << QStringLiteral("___1__80");
    QTest::newRow("separators") << QStringLiteral("a/b\\c") << QStringLiteral("a_b_c");
    // Two dots reduce to nothing once dot runs collapse and edge dots are stripped, so the
    // fallback is returned.
    QTest::newRow("parent folder") << QStringLiteral("..") << QStringLiteral("fallback");
    // Slashes become underscores, giving .._.._etc_passwd; each dot run then collapses to one dot
    // and the leading dot is dropped, leaving _._etc_passwd.
    QTest::newRow("parent folder inside") << QStringLiteral("../../etc/passwd") << QStringLiteral("_._etc_passwd");
    QTest::newRow("dots collapse") << QStringLiteral("a..b...ini") << QStringLiteral("a.b.ini");
    QTest::newRow("hidden and trailing dots") << QStringLiteral(".profile.") << QStringLiteral("profile");
    QTest::newRow("control characters") << QStringLiteral("a\nb\tc\x1b") << QStringLiteral("a_b_c_");
    // The non-ASCII letter becomes a single underscore, not one per encoded byte.
    QTest::newRow("non-ASCII") << QStringLiteral("gerät.ini") << QStringLiteral("ger_t.ini");
    // Reserved device names match regardless of case and even with an extension, and are kept by
    // prefixing an underscore; COM10 is not such a name.
    QTest::newRow("reserved on Windows") << QStringLiteral("con.ini") << QStringLiteral("_con.ini");
    QTest::newRow("COM port") << QStringLiteral("COM1") << QStringLiteral("_COM1");
    QTest::newRow("not reserved") << QStringLiteral("COM10.ini") << QStringLiteral("COM10.ini");
    QTest::newRow("empty") << QString() << QStringLiteral("fallback");
    // Overlong names are cut to MaxNameLength with the extension kept: 100 a's plus .ini become
    // MaxNameLength - 4 a's plus .ini.
    QTest::newRow("long, extension kept")
        << longName + QStringLiteral(".ini")
        << QString(DeviceBackup::MaxNameLength - 4, QLatin1Char('a')) + QStringLiteral(".ini");
    QTest::newRow("long, no extension") << longName << QString(DeviceBackup::MaxNameLength, QLatin1Char('a'));
}

void TestDeviceBackup::safeName()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(DeviceBackup::safeName(text, QStringLiteral("fallback")), expected);
}

void TestDeviceBackup::fileName_data()
{
    QTest::addColumn<QString>("deviceFileName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("device path") << QStringLiteral("FS/BOARD_SN12345.ini")
                                 << QStringLiteral("20240611-093005-BOARD_SN12345.ini");
    QTest::newRow("backslashes") << QStringLiteral("FS\\BOARD.ini") << QStringLiteral("20240611-093005-BOARD.ini");
    // Only the part after the last slash or backslash is kept, and an empty remainder falls back
    // to configuration.ini.
    QTest::newRow("no name") << QStringLiteral("FS/") << QStringLiteral("20240611-093005-configuration.ini");
}

void TestDeviceBackup::fileName()
{
    QFETCH(QString, deviceFileName);
    QFETCH(QString, expected);
    // A fixed local time makes the time stamp prefix predictable.
    const QDateTime time(QDate(2024, 6, 11), QTime(9, 30, 5), Qt::LocalTime);
    QCOMPARE(DeviceBackup::fileName(time, deviceFileName), expected);
}

// Two loads within one second: the first backup holds what the device had before both, so it must survive.
void TestDeviceBackup::neverReplacesABackup()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime time(QDate(2024, 6, 11), QTime(9, 30, 5), Qt::LocalTime);
    const DeviceBackup::Result first = DeviceBackup::write(dir.path(), QStringLiteral("10.0.0.1:8080"),
                                                           QStringLiteral("FS/BOARD.ini"), "original\n", time);
    const DeviceBackup::Result second = DeviceBackup::write(dir.path(), QStringLiteral("10.0.0.1:8080"),
                                                            QStringLiteral("FS/BOARD.ini"), "loaded\n", time);
    // Both writes must succeed; the second, in the same second, gets -2 after the time stamp
    // instead of replacing the first.
    QVERIFY2(first.saved() && second.saved(), qPrintable(first.error + second.error));
    QCOMPARE(first.path, dir.filePath(QStringLiteral("10.0.0.1_8080/20240611-093005-BOARD.ini")));
    QCOMPARE(second.path, dir.filePath(QStringLiteral("10.0.0.1_8080/20240611-093005-2-BOARD.ini")));
    QFile original(first.path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(original.readAll(), QByteArray("original\n"));
}

// A device folder that is a link to somewhere else is not followed out of the backups folder.
void TestDeviceBackup::staysInsideTheRoot()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("backups"));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(elsewhere));
    // Where symbolic links cannot be created, the test is skipped rather than failed.
    if (!QFile::link(elsewhere, root + QStringLiteral("/gw"))) {
        QSKIP("no symbolic links here");
    }
    const DeviceBackup::Result result = DeviceBackup::write(root, QStringLiteral("gw"), QStringLiteral("BOARD.ini"),
                                                            "x", QDateTime::currentDateTime());
    // The write is refused outright: no path is reported and nothing is created behind the link.
    QVERIFY(!result.saved());
    QVERIFY(result.path.isEmpty());
    QVERIFY(QDir(elsewhere).isEmpty());
}

QTEST_GUILESS_MAIN(TestDeviceBackup)
#include "TestDeviceBackup.moc"
