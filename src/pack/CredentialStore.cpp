#include "pack/CredentialStore.h"

#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace
{
    bool g_disabled = false;
    QString g_serviceName = QStringLiteral("Velmorin plenwick");
    // A store that never answers must not hang the program; a read that times out counts as a miss.
    constexpr int StoreTimeoutMs = 10000;

    bool runJob(QKeychain::Job& job)
    {
        QEventLoop loop;
        bool done = false;
        QObject::connect(&job, &QKeychain::Job::finished, &loop, [&]() {
            done = true;
            loop.quit();
        });
        QTimer::singleShot(StoreTimeoutMs, &loop, &QEventLoop::quit);
        job.start();
        if (!done) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        return done && job.error() == QKeychain::NoError;
    }
} // namespace

QString CredentialStore::serviceName()
{
    return g_serviceName;
}

void CredentialStore::setServiceName(const QString& name)
{
    g_serviceName = name;
}

void CredentialStore::setDisabled(bool disabled)
{
    g_disabled = disabled;
}

bool CredentialStore::isDisabled()
{
    return g_disabled;
}

bool CredentialStore::read(const QString& key, QString& secret)
{
    if (g_disabled) {
        return false;
    }
    QKeychain::ReadPasswordJob job(serviceName());
    job.setAutoDelete(false);
    job.setKey(key);
    if (!runJob(job)) {
        return false;
    }
    secret = job.textData();
    return true;
}

bool CredentialStore::write(const QString& key, const QString& secret)
{
    if (g_disabled) {
        return false;
    }
    QKeychain::WritePasswordJob job(serviceName());
    job.setAutoDelete(false);
    job.setKey(key);
    job.setTextData(secret);
    return runJob(job);
}

bool CredentialStore::remove(const QString& key)
{
    if (g_disabled) {
        return false;
    }
    QKeychain::DeletePasswordJob job(serviceName());
    job.setAutoDelete(false);
    job.setKey(key);
    return runJob(job);
}
