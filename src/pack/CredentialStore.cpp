#include "pack/CredentialStore.h"

#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <qt5keychain/keychain.h>

#include <memory>

namespace {
    bool g_disabled = false;
    // Set once the store has failed to answer: later calls don't make the user wait again.
    bool g_unavailable = false;
    // Set once the store has answered a call, so isAvailable() need not ask it again.
    bool g_answered = false;
    // Passwords written while no store answered: held for the rest of the run, never written out.
    QHash<QString, QString>& memory()
    {
        static QHash<QString, QString> secrets;
        return secrets;
    }
    QString g_serviceName = QStringLiteral("Velmorin plenwick");
    // A store that never answers must not hang the program; a call that times out counts as a miss.
    constexpr int StoreTimeoutMs = 5000;

    struct JobState
    {
        QPointer<QEventLoop> loop;
        bool done = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString text;
    };

    bool storeReachable()
    {
        if (g_disabled || g_unavailable) {
            return false;
        }
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
        // The Secret Service lives on the session bus. Without one, D-Bus would start a private bus of
        // its own that no keyring serves, and every call would wait for the time-out.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            return false;
        }
#endif
        return true;
    }

    // Runs the job to its end or the time-out. The job deletes itself when it finishes, so a store
    // that answers after the time-out finds nothing of ours left to touch.
    bool runJob(QKeychain::Job* job, QString* text = nullptr)
    {
        auto state = std::make_shared<JobState>();
        QEventLoop loop;
        state->loop = &loop;
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, [state](QKeychain::Job* finished) {
            state->done = true;
            state->error = finished->error();
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished)) {
                state->text = read->textData();
            }
            if (state->loop) {
                state->loop->quit();
            }
        });
        QTimer::singleShot(StoreTimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        if (!state->done) {
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        if (!state->done) {
            g_unavailable = true;
            return false;
        }
        switch (state->error) {
        case QKeychain::NoError:
            g_answered = true;
            if (text) {
                *text = state->text;
            }
            return true;
        case QKeychain::EntryNotFound:
        case QKeychain::CouldNotDeleteEntry:
            g_answered = true;
            return false;
        default:
            g_unavailable = true;
            return false;
        }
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
    g_unavailable = false;
    g_answered = false;
    memory().clear();
}

bool CredentialStore::read(const QString& key, QString& secret)
{
    if (storeReachable()) {
        auto* job = new QKeychain::ReadPasswordJob(serviceName());
        job->setKey(key);
        if (runJob(job, &secret)) {
            return true;
        }
    }
    const auto kept = memory().constFind(key);
    if (kept == memory().constEnd()) {
        return false;
    }
    secret = kept.value();
    return true;
}

bool CredentialStore::write(const QString& key, const QString& secret)
{
    if (storeReachable()) {
        auto* job = new QKeychain::WritePasswordJob(serviceName());
        job->setKey(key);
        job->setTextData(secret);
        if (runJob(job)) {
            memory().remove(key);
            return true;
        }
    }
    memory().insert(key, secret);
    return false;
}

bool CredentialStore::remove(const QString& key)
{
    const bool kept = memory().remove(key) > 0;
    if (!storeReachable()) {
        return kept;
    }
    auto* job = new QKeychain::DeletePasswordJob(serviceName());
    job->setKey(key);
    return runJob(job) || kept;
}

bool CredentialStore::isAvailable()
{
    if (!storeReachable()) {
        return false;
    }
    if (!g_answered) {
        // Any answer will do, "no such entry" included: only silence or a refusal means no store.
        auto* job = new QKeychain::ReadPasswordJob(serviceName());
        job->setKey(QStringLiteral("plenwick/probe"));
        runJob(job);
    }
    return storeReachable();
}
