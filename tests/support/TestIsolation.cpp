#include "TestIsolation.h"

#include "loading/ExamplesLocation.h"
#include "pack/CredentialStore.h"
#include "pack/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

namespace {
    QTemporaryDir& folder()
    {
        static QTemporaryDir dir;
        return dir;
    }
} // namespace

void TestIsolation::isolate(bool credentialStore)
{
    // Test mode puts data under the home folder, named after the test only: two copies of one test
    // running at once (several checkouts on one machine) would share it.
    qputenv("HOME", QFile::encodeName(folder().path()));
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder().path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder().path());
    CredentialStore::setDisabled(!credentialStore);
    CredentialStore::setServiceName(QStringLiteral("plenwick-test-")
                                    + QUuid::createUuid().toString(QUuid::WithoutBraces));
    // An installed copy of the program on this machine must not change where dialogs start.
    ExamplesLocation::setCandidatesForTesting({});
}

QString TestIsolation::settingsFolder()
{
    return folder().path();
}

void TestIsolation::clearSettings()
{
    QSettings store(QString::fromLatin1(Settings::organization()), QString::fromLatin1(Settings::application()));
    store.clear();
    store.sync();
    for (const auto key : {Settings::Key::DevicePassword, Settings::Key::TemplateAuthPassword}) {
        CredentialStore::remove(Settings::group(key) + QLatin1Char('/') + Settings::name(key));
    }
}

QByteArray TestIsolation::settingsFileBytes()
{
    QByteArray all;
    QDirIterator it(settingsFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            all += file.readAll();
        }
    }
    return all;
}
