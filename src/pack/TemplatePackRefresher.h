#pragma once

#include "pack/PackLimits.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>

class FileDownload;
class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;

// Brings the template pack folder up to date from the source chosen in the settings: a local archive
// is unpacked at once, a remote one is downloaded into the data folder first. Whatever goes wrong,
// the pack folder keeps what it held.
class TemplatePackRefresher : public QObject
{
    Q_OBJECT

public:
    enum class Step
    {
        Copying, // a local archive is about to be read
        Downloading,
        Extracting, // the archive opened; the folder is being rebuilt
    };

    enum class Outcome
    {
        Unchanged, // nothing to unpack: the local archive is missing
        Updated,
        Cancelled, // a download still running was dropped because the source changed
        DownloadFailed,
        OpenFailed,
        ExtractFailed,
    };

    struct Result
    {
        Outcome outcome = Outcome::Unchanged;
        int skippedEntries = 0;
        // For a failed download: the URL and what the server or the network answered, for a person.
        QString details;
    };

    explicit TemplatePackRefresher(QObject* parent = nullptr);
    ~TemplatePackRefresher() override;

    void setLimits(const PackLimits& limits);

    // Reads the source from the settings. A local pack is unpacked before this returns; a download
    // reports later, and a new refresh drops one still running. An empty path or URL, or no pack at
    // all, does nothing.
    void refresh();
    bool isDownloading() const;

    // Where a downloaded archive is kept.
    static QString archivePath();

signals:
    void stepStarted(TemplatePackRefresher::Step step);
    void progress(qint64 bytesReceived, qint64 bytesTotal);
    void finished(const TemplatePackRefresher::Result& result);

private:
    void refreshLocal();
    void refreshRemote();
    void finishedDownload();
    void authenticate(QNetworkReply* reply, QAuthenticator* authenticator);
    Result extract(const QString& zipPath);
    QString downloadFailure() const;

    PackLimits m_limits;
    FileDownload* m_download = nullptr;
    // A fresh manager per download, so no credentials are remembered from an earlier one.
    QNetworkAccessManager* m_manager = nullptr;
    QUrl m_url;

    Q_DISABLE_COPY(TemplatePackRefresher)
};

Q_DECLARE_METATYPE(TemplatePackRefresher::Result)
