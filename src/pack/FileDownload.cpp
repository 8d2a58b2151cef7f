/*
 * Fetches one URL into a file through QSaveFile, so the target is replaced only when the transfer
 * ends without error and the commit succeeds. start() opens the file, sends the GET and arms a
 * stall timer; each arriving chunk restarts the timer, counts against m_maxBytes and is written at
 * once. Every end goes through finishedGet(), stop() or dropReply(); the first two emit finished()
 * after setting the outcome, while cancel() and the destructor end without it.
 */
#include "pack/FileDownload.h"

#include "pack/PackLimits.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

namespace {
    constexpr int MaxReasonChars = 120;
}

FileDownload::FileDownload(QObject* parent)
    : QObject(parent)
    , m_maxBytes(PackLimits::DefaultDownloadBytes)
    , m_stallMs(PackLimits::DefaultStallMs)
    , m_stallTimer(new QTimer(this))
{
    m_stallTimer->setSingleShot(true);
    connect(m_stallTimer, &QTimer::timeout, this, &FileDownload::stallTimeout);
}

FileDownload::~FileDownload()
{
    dropReply();
}

void FileDownload::setMaxBytes(qint64 maxBytes)
{
    m_maxBytes = maxBytes;
}

void FileDownload::setStallMs(int stallMs)
{
    m_stallMs = stallMs;
}

bool FileDownload::start(QNetworkAccessManager* manager, const QUrl& url, const QString& targetPath)
{
    // A transfer still running is abandoned without finished(), and every result field is reset
    // before the new one starts.
    dropReply();
    m_outcome = Outcome::Downloaded;
    m_error = QNetworkReply::NoError;
    m_errorString.clear();
    m_httpStatus = 0;
    m_httpReason.clear();
    m_written = 0;

    QFileInfo(targetPath).dir().mkpath(QStringLiteral("."));
    auto file = std::make_unique<QSaveFile>(targetPath);
    // On failure no request is sent and isRunning() stays false.
    if (!file->open(QIODevice::WriteOnly)) {
        return false;
    }
    m_file = std::move(file);
    m_reply = manager->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownload::readyReadBody);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &FileDownload::progressBody);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownload::finishedGet);
    // The timer runs from the request on, so a server that sends nothing at all also ends as
    // Stalled.
    m_stallTimer->start(m_stallMs);
    return true;
}

void FileDownload::cancel()
{
    dropReply();
}

bool FileDownload::isRunning() const
{
    return m_file != nullptr;
}

FileDownload::Outcome FileDownload::outcome() const
{
    return m_outcome;
}

QNetworkReply::NetworkError FileDownload::error() const
{
    return m_error;
}

QString FileDownload::errorString() const
{
    return m_errorString;
}

int FileDownload::httpStatus() const
{
    return m_httpStatus;
}

QString FileDownload::httpReason() const
{
    return m_httpReason;
}

void FileDownload::readyReadBody()
{
    if (!m_reply || !m_file) {
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    // An empty read does not count as activity and leaves the stall timer running.
    if (chunk.isEmpty()) {
        return;
    }
    m_stallTimer->start(m_stallMs);
    // The chunk is checked before writing: with a limit of 100 and 90 written, a 20-byte chunk
    // ends the download as TooLarge and none of it reaches the file; reaching exactly 100 is still
    // accepted.
    if (m_written + chunk.size() > m_maxBytes) {
        stop(Outcome::TooLarge);
        return;
    }
    if (m_file->write(chunk) != chunk.size()) {
        stop(Outcome::WriteFailed);
        return;
    }
    m_written += chunk.size();
}

void FileDownload::progressBody(qint64 bytesReceived, qint64 bytesTotal)
{
    if (!m_reply) {
        return;
    }
    // A server that announces too much is not waited for.
    if (bytesTotal > m_maxBytes) {
        stop(Outcome::TooLarge);
        return;
    }
    emit progress(bytesReceived, bytesTotal);
}

void FileDownload::finishedGet()
{
    if (!m_reply || sender() != m_reply) {
        return;
    }
    // Drains bytes that arrived with the finish; that read can itself call stop(), which clears
    // m_reply and has already emitted finished().
    readyReadBody();
    QNetworkReply* reply = m_reply;
    if (!reply) {
        return; // the last bytes went past a limit; already reported
    }
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
    m_stallTimer->stop();

    m_error = reply->error();
    m_errorString = m_error != QNetworkReply::NoError ? reply->errorString() : QString();
    m_httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The server's own words: one line, and not a page of them.
    m_httpReason = QString::fromLatin1(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray())
                       .simplified()
                       .left(MaxReasonChars);
    // m_file is emptied before finished() is emitted, so isRunning() is already false for its
    // receivers.
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    if (m_error != QNetworkReply::NoError) {
        file->cancelWriting();
        m_outcome = Outcome::NetworkFailed;
    } else {
        m_outcome = file->commit() ? Outcome::Downloaded : Outcome::WriteFailed;
    }
    emit finished();
}

void FileDownload::stallTimeout()
{
    if (m_file) {
        stop(Outcome::Stalled);
    }
}

void FileDownload::stop(Outcome outcome)
{
    dropReply();
    m_outcome = outcome;
    // A stopped download keeps errorString() empty and httpStatus() at 0, as start() left them.
    m_error = QNetworkReply::OperationCanceledError;
    emit finished();
}

void FileDownload::dropReply()
{
    m_stallTimer->stop();
    if (m_file) {
        // cancelWriting() leaves the target file as it was before start().
        m_file->cancelWriting();
        m_file.reset();
    }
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
