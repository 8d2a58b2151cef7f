#include "TestIsolation.h"

#include "pack/CredentialStore.h"
#include "pack/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QSettings>
#include <QTest>

// Passwords go to the credential store, never to the settings file. The same test runs once with a
// Secret Service and once without any D-Bus session, where passwords are simply not remembered.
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

private:
    static bool expectStore();
    static QByteArray settingsFileBytes();
};

bool TestSettingsCredentials::expectStore()
{
    return qEnvironmentVariableIsEmpty("PLENWICK_EXPECT_NO_STORE");
}

QByteArray TestSettingsCredentials::settingsFileBytes()
{
    QByteArray all;
    QDirIterator it(TestIsolation::settingsFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            all += file.readAll();
        }
    }
    return all;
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
    CredentialStore::remove(QStringLiteral("device/password"));
    CredentialStore::remove(QStringLiteral("template/authPassword"));
}

void TestSettingsCredentials::passwordsNeverInSettingsFile_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("fallback");
    QTest::newRow("device") << int(Settings::Key::DevicePassword) << QStringLiteral("Qelvo");
    QTest::newRow("template pack") << int(Settings::Key::TemplateAuthPassword) << QString();
}

void TestSettingsCredentials::passwordsNeverInSettingsFile()
{
    QFETCH(int, key);
    QFETCH(QString, fallback);
    const auto k = static_cast<Settings::Key>(key);
    const QString secret = QStringLiteral("s3cr3t-%1-päss").arg(key);

    Settings::setValue(k, secret);
    Settings::setValue(Settings::Key::DeviceUsername, QStringLiteral("operator"));
    const QString readBack = Settings::string(k);

    QCOMPARE(readBack, expectStore() ? secret : fallback);
    QVERIFY(!settingsFileBytes().isEmpty());
    QVERIFY(!settingsFileBytes().contains(secret.toUtf8()));
    QVERIFY(!settingsFileBytes().contains("s3cr3t"));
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
    if (expectStore()) {
        QCOMPARE(readBack, written);
        QVERIFY(!store.contains(QStringLiteral("template/authPassword")));
    } else if (written == QLatin1String("legacy-pw")) {
        // Nothing changed, so the only copy there is stays.
        QCOMPARE(readBack, written);
    } else {
        // Not remembered, and the replaced password does not come back either.
        QCOMPARE(readBack, QString());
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

QTEST_GUILESS_MAIN(TestSettingsCredentials)
#include "TestSettingsCredentials.moc"
