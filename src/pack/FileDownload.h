#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QSaveFile;
class QTimer;

// Fetches one file straight to disk, bounded in size and in waiting: the body is written as it
// arrives, and the file at the target path is replaced only once the whole body is there, so a
// failed transfer leaves what was there before. At most one reply is outstanding: starting a new
// download drops the running one without a word, so only the latest request ever reports back.
class FileDownload : public QObject
{
    Q_OBJECT

public:
    enum class Outcome
    {
        Downloaded,
        NetworkFailed, // the server or the network refused; error() says how
        TooLarge, // more than the byte limit arrived or was announced
        Stalled, // nothing arrived for the stall limit
        WriteFailed, // the body could not be stored
    };

    explicit FileDownload(QObject* parent = nullptr);
    ~FileDownload() override;

    void setMaxBytes(qint64 maxBytes);
    void setStallMs(int stallMs);

    // The manager stays the caller's; credentials are the caller's business through its
    // authenticationRequired signal. False when the target cannot be created: nothing is sent then.
    bool start(QNetworkAccessManager* manager, const QUrl& url, const QString& targetPath);
    void cancel();
    bool isRunning() const;

    // Results of the last finished download.
    Outcome outcome() const;
    // OperationCanceledError for a transfer stopped at a limit.
    QNetworkReply::NetworkError error() const;
    // The network layer's words for error(); empty when there was none.
    QString errorString() const;
    // The server's HTTP status and its reason phrase; 0 when no status line arrived.
    int httpStatus() const;
    QString httpReason() const;

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished();

private:
    void readyReadBody();
    void progressBody(qint64 bytesReceived, qint64 bytesTotal);
    void finishedGet();
    void stallTimeout();
    void stop(Outcome outcome);
    void dropReply();

    qint64 m_maxBytes;
    int m_stallMs;
    // Guarded: the reply belongs to the caller's manager, which may go first.
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QSaveFile> m_file;
    qint64 m_written = 0;
    QTimer* m_stallTimer = nullptr;
    Outcome m_outcome = Outcome::Downloaded;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QString m_errorString;
    int m_httpStatus = 0;
    QString m_httpReason;

    Q_DISABLE_COPY(FileDownload)
};
