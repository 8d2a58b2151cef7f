/*
 * Qt Test suite without a GUI for Settings and UpdateThrottle. The tests write raw keys into the
 * QSettings store the code under test uses, then check the defaults of every key, how a stored
 * template mode and URL resolve to a PackSource, that modes are stored as numbers, that device
 * values are not trimmed, and that the update throttle compares both the date and the clock hour.
 * init clears the settings before each test.
 */
#include "TestIsolation.h"

#include "pack/Settings.h"
#include "pack/UpdateThrottle.h"

#include <QSettings>
#include <QTest>

// Lets PackSource be a QTest data column.
Q_DECLARE_METATYPE(PackSource)

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void defaultsOnEmptyStore_data();
    void defaultsOnEmptyStore();
    void templateMode_data();
    void templateMode();
    void templateModeStoredAsNumber_data();
    void templateModeStoredAsNumber();
    void deviceValuesKeptAsTyped();
    void throttleByClockHour_data();
    void throttleByClockHour();
};

namespace {
    // Opens the store by organisation and application name. The tests read and write raw keys such
    // as template/mode and update/lastUpdateTime there.
    QSettings store()
    {
        return QSettings(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
    }
} // namespace

void TestSettings::initTestCase()
{
    TestIsolation::isolate();
}

void TestSettings::init()
{
    TestIsolation::clearSettings();
}

void TestSettings::defaultsOnEmptyStore_data()
{
    // The key is carried as an int and cast back to Settings::Key in the test function.
    QTest::addColumn<int>("key");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("template url") << int(Settings::Key::TemplateUrl) << QVariant(QString());
    QTest::newRow("template path") << int(Settings::Key::TemplatePath) << QVariant(QString());
    QTest::newRow("pack password") << int(Settings::Key::TemplateAuthPassword) << QVariant(QString());
    QTest::newRow("device ip") << int(Settings::Key::DeviceIp) << QVariant(QStringLiteral("192.168.1.1"));
    QTest::newRow("device username") << int(Settings::Key::DeviceUsername) << QVariant(QStringLiteral("Admin"));
    QTest::newRow("device password") << int(Settings::Key::DevicePassword) << QVariant(QStringLiteral("Qelvo"));
    QTest::newRow("keep load history") << int(Settings::Key::DeviceKeepHistory) << QVariant(true);
    QTest::newRow("open path") << int(Settings::Key::OpenPath) << QVariant(QString());
    // The default of -1 stands for "no check recorded yet".
    QTest::newRow("last update time") << int(Settings::Key::UpdateLastTime) << QVariant(-1);
    QTest::newRow("confirm before load") << int(Settings::Key::DeviceConfirmLoad) << QVariant(false);
}

void TestSettings::defaultsOnEmptyStore()
{
    QFETCH(int, key);
    QFETCH(QVariant, expected);
    // Comparing as strings lets string, bool and int defaults share one column: true becomes
    // "true" and -1 becomes "-1".
    QCOMPARE(Settings::value(static_cast<Settings::Key>(key)).toString(), expected.toString());
}

void TestSettings::templateMode_data()
{
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QString>("url");
    QTest::addColumn<PackSource>("expected");
    // clang-format off
    QTest::newRow("empty store")        << QVariant()                    << QString()                                  << PackSource::None;
    QTest::newRow("only a url")         << QVariant()                    << QStringLiteral("http://packs.example/p.zip") << PackSource::Remote;
    QTest::newRow("mode 7 without url") << QVariant(7)                   << QString()                                  << PackSource::None;
    QTest::newRow("mode 7 with url")    << QVariant(7)                   << QStringLiteral("http://x/p.zip")           << PackSource::Remote;
    QTest::newRow("negative with url")  << QVariant(-3)                  << QStringLiteral("http://x/p.zip")           << PackSource::Remote;
    QTest::newRow("mode 0 with url")    << QVariant(0)                   << QStringLiteral("http://x/p.zip")           << PackSource::None;
    QTest::newRow("mode 1")             << QVariant(1)                   << QString()                                  << PackSource::Local;
    QTest::newRow("mode 2 without url") << QVariant(2)                   << QString()                                  << PackSource::Remote;
    QTest::newRow("mode not a number")  << QVariant(QStringLiteral("abc")) << QStringLiteral("u")                      << PackSource::Remote;
    // clang-format on
}

void TestSettings::templateMode()
{
    QFETCH(QVariant, mode);
    QFETCH(QString, url);
    QFETCH(PackSource, expected);
    {
        QSettings s = store();
        // An invalid QVariant marks rows that leave the mode key absent.
        if (mode.isValid()) {
            s.setValue(QStringLiteral("template/mode"), mode);
        }
        if (!url.isEmpty()) {
            s.setValue(QStringLiteral("template/url"), url);
        }
    }
    QCOMPARE(Settings::templateMode(), expected);
}

void TestSettings::templateModeStoredAsNumber_data()
{
    QTest::addColumn<PackSource>("source");
    QTest::addColumn<int>("stored");
    QTest::newRow("none") << PackSource::None << 0;
    QTest::newRow("local") << PackSource::Local << 1;
    QTest::newRow("remote") << PackSource::Remote << 2;
}

void TestSettings::templateModeStoredAsNumber()
{
    QFETCH(PackSource, source);
    QFETCH(int, stored);
    Settings::setTemplateMode(source);
    // Each source round-trips through its stored number: 0 for None, 1 for Local and 2 for Remote.
    QCOMPARE(store().value(QStringLiteral("template/mode")).toInt(), stored);
    QCOMPARE(Settings::templateMode(), source);
}

void TestSettings::deviceValuesKeptAsTyped()
{
    // Surrounding spaces are kept as typed, both through Settings::string and in the raw store.
    Settings::setValue(Settings::Key::DeviceIp, QStringLiteral(" 10.0.0.1 "));
    Settings::setValue(Settings::Key::DeviceUsername, QStringLiteral(" admin "));
    QCOMPARE(Settings::string(Settings::Key::DeviceIp), QStringLiteral(" 10.0.0.1 "));
    QCOMPARE(Settings::string(Settings::Key::DeviceUsername), QStringLiteral(" admin "));
    QCOMPARE(store().value(QStringLiteral("device/ip")).toString(), QStringLiteral(" 10.0.0.1 "));
}

void TestSettings::throttleByClockHour_data()
{
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<QDateTime>("second");
    QTest::addColumn<bool>("secondChecks");
    const QDate day(2026, 3, 9);
    QTest::newRow("same hour") << QDateTime(day, QTime(10, 5)) << QDateTime(day, QTime(10, 55)) << false;
    QTest::newRow("next hour") << QDateTime(day, QTime(10, 55)) << QDateTime(day, QTime(11, 5)) << true;
    // Same hour on the next day still checks, because the date is stored alongside the hour.
    QTest::newRow("same hour next day") << QDateTime(day, QTime(10, 5)) << QDateTime(day.addDays(1), QTime(10, 5))
                                        << true;
}

void TestSettings::throttleByClockHour()
{
    QFETCH(QDateTime, first);
    QFETCH(QDateTime, second);
    QFETCH(bool, secondChecks);
    // On a cleared store the first call always checks. It records the date in Qt::TextDate form
    // and the hour as an int.
    QVERIFY(UpdateThrottle::shouldCheck(first));
    QCOMPARE(store().value(QStringLiteral("update/lastUpdateDate")).toString(), first.date().toString(Qt::TextDate));
    QCOMPARE(store().value(QStringLiteral("update/lastUpdateTime")).toInt(), first.time().hour());
    QCOMPARE(UpdateThrottle::shouldCheck(second), secondChecks);
    // The stored hour is overwritten by the second call, even when that call returns false for the
    // same hour.
    QCOMPARE(store().value(QStringLiteral("update/lastUpdateTime")).toInt(), second.time().hour());
}

QTEST_GUILESS_MAIN(TestSettings)
#include "TestSettings.moc"
