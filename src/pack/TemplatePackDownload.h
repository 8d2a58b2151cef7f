#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;

// Fetches a remote template pack. At most one reply is outstanding: starting a new download drops
// the running one without a word, so only the latest request ever reports back.
class TemplatePackDownload : public QObject
{
    Q_OBJECT

public:
    explicit TemplatePackDownload(QObject* parent = nullptr);
    ~TemplatePackDownload() override;

    // The manager stays the caller's; credentials are the caller's business through its
    // authenticationRequired signal.
    void start(QNetworkAccessManager* manager, const QUrl& url);
    void cancel();
    bool isRunning() const;

    // Results of the last finished download.
    bool succeeded() const;
    QNetworkReply::NetworkError error() const;
    // Hands over the body of the last successful download; a second call yields nothing.
    QByteArray takeData();

signals:
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished();

private:
    void finishedGetPack();
    void dropReply();

    // Guarded: the reply belongs to the caller's manager, which may go first.
    QPointer<QNetworkReply> m_reply;
    QNetworkReply::NetworkError m_error = QNetworkReply::NoError;
    QByteArray m_data;

    Q_DISABLE_COPY(TemplatePackDownload)
};
