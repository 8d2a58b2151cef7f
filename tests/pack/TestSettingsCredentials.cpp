#include "TestIsolation.h"

#include "pack/Settings.h"

#include <QSettings>
#include <QTest>

// Passwords go to the credential store, never to the settings file. The same test runs once with a
// Secret Service and once without any D-Bus session, where passwords last only for the run.
class TestSettingsCredentials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void passwordsNeverInSettingsFile_data();
    void passwordsNeverInSettingsFile();
    void clearTextFromOlderVersionMoves();
    void newPasswordSupersedesClearText_data();
    void newPasswordSupersedesClearText();
    void otherKeysUnaffected();
    void storeAvailability();

private:
    static bool expectStore();
};

bool TestSettingsCredentials::expectStore()
{
    return qEnvironmentVariableIsEmpty("PLENWICK_EXPECT_NO_STORE");
}

void TestSettingsCredentials::initTestCase()
{
    if (expectStore() && qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QSKIP("No D-Bus session: run the suite through scripts/test.sh to get a Secret Service");
    }
    TestIsolation::isolate(true);
}

void TestSettingsCredentials::init()
{
    TestIsolation::clearSettings();
}

void TestSettingsCredentials::passwordsNeverInSettingsFile_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("device") << int(Settings::Key::DevicePassword);
    QTest::newRow("template pack") << int(Settings::Key::TemplateAuthPassword);
}

void TestSettingsCredentials::passwordsNeverInSettingsFile()
{
    QFETCH(int, key);
    const auto k = static_cast<Settings::Key>(key);
    const QString secret = QStringLiteral("s3cr3t-%1-päss").arg(key);

    Settings::setValue(k, secret);
    Settings::setValue(Settings::Key::DeviceUsername, QStringLiteral("operator"));
    const QString readBack = Settings::string(k);

    // Without a store it is held in memory: read back all the same for the rest of the run.
    QCOMPARE(readBack, secret);
    QVERIFY(!TestIsolation::settingsFileBytes().isEmpty());
    QVERIFY(!TestIsolation::settingsFileBytes().contains(secret.toUtf8()));
    QVERIFY(!TestIsolation::settingsFileBytes().contains("s3cr3t"));
    QSettings store(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
    QVERIFY(!store.contains(Settings::group(k) + QLatin1Char('/') + Settings::name(k)));
}

void TestSettingsCredentials::clearTextFromOlderVersionMoves()
{
    {
        QSettings store(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
        store.setValue(QStringLiteral("device/password"), QStringLiteral("legacy-pw"));
    }
    QCOMPARE(Settings::string(Settings::Key::DevicePassword), QStringLiteral("legacy-pw"));
    QSettings store(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
    if (expectStore()) {
        QVERIFY(!store.contains(QStringLiteral("device/password")));
        QCOMPARE(Settings::string(Settings::Key::DevicePassword), QStringLiteral("legacy-pw"));
    } else {
        // Nowhere safer to put it: the old value stays rather than being lost.
        QCOMPARE(store.value(QStringLiteral("device/password")).toString(), QStringLiteral("legacy-pw"));
    }
}

void TestSettingsCredentials::newPasswordSupersedesClearText_data()
{
    QTest::addColumn<QString>("written");
    QTest::newRow("changed") << QStringLiteral("new-pw");
    QTest::newRow("cleared") << QString();
    QTest::newRow("same again") << QStringLiteral("legacy-pw");
}

void TestSettingsCredentials::newPasswordSupersedesClearText()
{
    QFETCH(QString, written);
    {
        QSettings store(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
        store.setValue(QStringLiteral("template/authPassword"), QStringLiteral("legacy-pw"));
    }
    // Written before anything read (and migrated) the old value.
    Settings::setValue(Settings::Key::TemplateAuthPassword, written);
    const QString readBack = Settings::string(Settings::Key::TemplateAuthPassword);
    QSettings store(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
    QCOMPARE(readBack, written);
    if (!expectStore() && written == QLatin1String("legacy-pw")) {
        // Nothing changed, and memory does not outlive the run: the only lasting copy stays.
        QCOMPARE(store.value(QStringLiteral("template/authPassword")).toString(), written);
    } else {
        // The replaced password does not come back from the settings file on a later read either.
        QVERIFY(!store.contains(QStringLiteral("template/authPassword")));
    }
}

void TestSettingsCredentials::otherKeysUnaffected()
{
    Settings::setValue(Settings::Key::TemplateUrl, QStringLiteral("http://packs.example/p.zip"));
    Settings::setValue(Settings::Key::TemplateAuthPassword, QStringLiteral("pw"));
    QCOMPARE(Settings::string(Settings::Key::TemplateUrl), QStringLiteral("http://packs.example/p.zip"));
    QCOMPARE(Settings::templateMode(), PackSource::Remote);
}

void TestSettingsCredentials::storeAvailability()
{
    QCOMPARE(Settings::passwordsPersist(), expectStore());
}

QTEST_GUILESS_MAIN(TestSettingsCredentials)
#include "TestSettingsCredentials.moc"
