/*
 * Keeps one network reply at a time and, when it finishes, stores its error and, on success, its
 * body for takeData; a dropped reply is aborted silently.
 */
#include "pack/TemplatePackDownload.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

TemplatePackDownload::TemplatePackDownload(QObject* parent)
    : QObject(parent)
{
}

TemplatePackDownload::~TemplatePackDownload()
{
    dropReply();
}

void TemplatePackDownload::start(QNetworkAccessManager* manager, const QUrl& url)
{
    // The previous reply is aborted before the error and data are reset, so nothing from it
    // reaches the new download.
    dropReply();
    m_error = QNetworkReply::NoError;
    m_data.clear();
    m_reply = manager->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::downloadProgress, this, &TemplatePackDownload::progress);
    connect(m_reply, &QNetworkReply::finished, this, &TemplatePackDownload::finishedGetPack);
}

void TemplatePackDownload::cancel()
{
    dropReply();
}

bool TemplatePackDownload::isRunning() const
{
    return m_reply != nullptr;
}

bool TemplatePackDownload::succeeded() const
{
    return m_error == QNetworkReply::NoError;
}

QNetworkReply::NetworkError TemplatePackDownload::error() const
{
    return m_error;
}

QByteArray TemplatePackDownload::takeData()
{
    QByteArray data;
    data.swap(m_data);
    return data;
}

void TemplatePackDownload::finishedGetPack()
{
    QNetworkReply* reply = m_reply;
    // A finished signal from a reply other than the current one is ignored.
    if (!reply || sender() != reply) {
        return;
    }
    // Cleared before emitting, so a slot on finished sees isRunning false and may start again.
    m_reply = nullptr;
    reply->deleteLater();
    m_error = reply->error();
    m_data = m_error == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    emit finished();
}

void TemplatePackDownload::dropReply()
{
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
