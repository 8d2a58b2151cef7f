/*
 * Fetches version information from a URL derived from the base URL. The body is collected in
 * chunks up to a size limit, and a single-shot timer fires when nothing arrives for stallMs. An
 * overrun, a stall or a refused URL ends in finished with an empty UpdateInfo; a clean finish
 * parses the body.
 */
#include "pack/UpdateChecker.h"

#include "pack/UpdateServer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

UpdateChecker::UpdateChecker(QNetworkAccessManager* manager, const QUrl& baseUrl, QObject* parent)
    : QObject(parent)
    , m_manager(manager)
    , m_baseUrl(baseUrl)
    , m_stallTimer(new QTimer(this))
{
    qRegisterMetaType<UpdateInfo>();
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, &UpdateChecker::stallTimeout);
}

UpdateChecker::~UpdateChecker()
{
    dropReply();
}

void UpdateChecker::setLimits(const PackLimits& limits)
{
    m_limits = limits;
}

void UpdateChecker::check()
{
    dropReply();
    m_body.clear();
    const QUrl url = UpdateServer::versionInfoUrl(m_baseUrl);
    // A URL that is not trusted is answered at once with an empty result and no request.
    if (!UpdateServer::isTrusted(url)) {
        emit finished(UpdateInfo());
        return;
    }
    m_reply = m_manager->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::readyRead, this, &UpdateChecker::readyReadInfo);
    connect(m_reply, &QNetworkReply::finished, this, &UpdateChecker::finishedGetInfo);
    m_stallTimer->start(m_limits.stallMs);
}

bool UpdateChecker::isRunning() const
{
    return m_reply != nullptr;
}

void UpdateChecker::readyReadInfo()
{
    if (!m_reply) {
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty()) {
        return;
    }
    // Restarted on each non-empty chunk, the timer measures silence rather than the whole
    // download.
    m_stallTimer->start(m_limits.stallMs);
    // Checked before appending, so the body never grows past updateInfoBytes.
    if (m_body.size() + chunk.size() > m_limits.updateInfoBytes) {
        fail();
        return;
    }
    m_body += chunk;
}

void UpdateChecker::finishedGetInfo()
{
    if (!m_reply || sender() != m_reply) {
        return;
    }
    // Drains bytes that arrived with the finish; that can overrun the limit and fail, which clears
    // m_reply.
    readyReadInfo();
    QNetworkReply* reply = m_reply;
    if (!reply) {
        return; // the last bytes went past the size limit; already reported
    }
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    m_stallTimer->stop();
    const UpdateInfo info = reply->error() == QNetworkReply::NoError ? UpdateInfo::parse(m_body) : UpdateInfo();
    m_body.clear();
    emit finished(info);
}

void UpdateChecker::stallTimeout()
{
    if (m_reply) {
        fail();
    }
}

void UpdateChecker::fail()
{
    dropReply();
    m_body.clear();
    emit finished(UpdateInfo());
}

void UpdateChecker::dropReply()
{
    m_stallTimer->stop();
    if (!m_reply) {
        return;
    }
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // Disconnect first: abort() reports finished() at once, and that answer belongs to nobody now.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}
