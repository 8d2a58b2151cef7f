/*
 * Reads the chosen pack source from the settings and reports through stepStarted, progress and
 * finished. A local archive goes straight to TemplatePack::extract. A remote one goes through
 * FileDownload into archivePath, using a new network manager whose authenticationRequired is
 * answered from the settings. finishedDownload then extracts it or describes the failure.
 * Extraction results are mapped onto this class's Outcome.
 */
#include "pack/TemplatePackRefresher.h"

#include "pack/FileDownload.h"
#include "pack/Settings.h"
#include "pack/TemplatePack.h"
#include "pack/TemplatePackPaths.h"

#include <QAuthenticator>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>

TemplatePackRefresher::TemplatePackRefresher(QObject* parent)
    : QObject(parent)
    , m_download(new FileDownload(this))
{
    // Registration lets Result travel through queued connections of finished.
    qRegisterMetaType<TemplatePackRefresher::Result>();
    connect(m_download, &FileDownload::progress, this, &TemplatePackRefresher::progress);
    connect(m_download, &FileDownload::finished, this, &TemplatePackRefresher::finishedDownload);
}

TemplatePackRefresher::~TemplatePackRefresher() = default;

void TemplatePackRefresher::setLimits(const PackLimits& limits)
{
    m_limits = limits;
}

void TemplatePackRefresher::refresh()
{
    const PackSource source = Settings::templateMode();
    // Only a change away from Remote cancels here; a new Remote refresh goes straight to
    // refreshRemote.
    if (source != PackSource::Remote && m_download->isRunning()) {
        // The source has changed: a pack still arriving from the old URL must not replace the new choice.
        m_download->cancel();
        emit finished({Outcome::Cancelled, 0, QString()});
    }
    switch (source) {
    case PackSource::None:
        break;
    case PackSource::Local:
        refreshLocal();
        break;
    case PackSource::Remote:
        refreshRemote();
        break;
    }
}

bool TemplatePackRefresher::isDownloading() const
{
    return m_download->isRunning();
}

QString TemplatePackRefresher::archivePath()
{
    return QDir(TemplatePackPaths::dataFolder()).absoluteFilePath(QStringLiteral("templates.zip"));
}

void TemplatePackRefresher::refreshLocal()
{
    const QString path = Settings::string(Settings::Key::TemplatePath);
    if (path.isEmpty()) {
        return;
    }
    // A missing archive still reports finished, with an Unchanged result and no skipped entries.
    emit stepStarted(Step::Copying);
    // Read in place; nothing is copied despite the step's name.
    emit finished(QFile::exists(path) ? extract(path) : Result());
}

void TemplatePackRefresher::refreshRemote()
{
    const QString url = Settings::string(Settings::Key::TemplateUrl);
    if (url.isEmpty()) {
        return;
    }
    // The old manager is kept until the new download has started, then handed to deleteLater
    // rather than deleted in the middle of this call.
    QNetworkAccessManager* previous = m_manager;
    emit stepStarted(Step::Downloading);

    m_manager = new QNetworkAccessManager(this);
    connect(m_manager, &QNetworkAccessManager::authenticationRequired, this, &TemplatePackRefresher::authenticate);
    // Limits are set before start so they hold for this download.
    m_download->setMaxBytes(m_limits.downloadBytes);
    m_download->setStallMs(m_limits.stallMs);
    // Surrounding spaces from the settings are trimmed, and tolerant parsing accepts loosely
    // written URLs.
    m_url = QUrl(url.trimmed(), QUrl::TolerantMode);
    const bool started = m_download->start(m_manager, m_url, archivePath());
    if (previous) {
        previous->deleteLater();
    }
    if (!started) {
        emit finished({Outcome::DownloadFailed, 0,
                       tr("URL: %1\nThe download cannot be stored in %2")
                           .arg(m_url.toDisplayString(QUrl::RemoveUserInfo), QDir::toNativeSeparators(archivePath()))});
    }
}

void TemplatePackRefresher::finishedDownload()
{
    switch (m_download->outcome()) {
    case FileDownload::Outcome::Downloaded:
    // The archive could not be stored: whatever the data folder holds from before is tried instead.
    case FileDownload::Outcome::WriteFailed:
        emit finished(extract(archivePath()));
        return;
    case FileDownload::Outcome::NetworkFailed:
    case FileDownload::Outcome::TooLarge:
    case FileDownload::Outcome::Stalled:
        emit finished({Outcome::DownloadFailed, 0, downloadFailure()});
        return;
    }
}

QString TemplatePackRefresher::downloadFailure() const
{
    // Credentials written into the URL stay out of what is shown.
    const QString url = m_url.toDisplayString(QUrl::RemoveUserInfo);
    switch (m_download->outcome()) {
    case FileDownload::Outcome::TooLarge:
        // The limit is shown in whole MiB, rounded down by integer division.
        return tr("URL: %1\nThe pack is larger than %2 MiB").arg(url).arg(m_limits.downloadBytes / PackLimits::MiB);
    case FileDownload::Outcome::Stalled:
        // Milliseconds are rounded up to whole seconds: 1500 ms shows as 2 s, 1000 ms as 1 s.
        return tr("URL: %1\nNothing arrived for %2 s").arg(url).arg((m_limits.stallMs + 999) / 1000);
    case FileDownload::Outcome::NetworkFailed:
        // A positive HTTP status means the server answered, so its status and reason are shown
        // instead of the network error.
        if (m_download->httpStatus() > 0) {
            return tr("URL: %1\nHTTP status %2 %3")
                .arg(url)
                .arg(m_download->httpStatus())
                .arg(m_download->httpReason());
        }
        return tr("URL: %1\nNetwork error: %2").arg(url, m_download->errorString());
    case FileDownload::Outcome::Downloaded:
    case FileDownload::Outcome::WriteFailed:
        break;
    }
    // Downloaded and WriteFailed have no failure to describe and yield an empty string.
    return QString();
}

void TemplatePackRefresher::authenticate(QNetworkReply* reply, QAuthenticator* authenticator)
{
    Q_UNUSED(reply)
    // Read afresh on every request, so credentials changed in the settings count at once.
    authenticator->setUser(Settings::string(Settings::Key::TemplateAuthUsername));
    authenticator->setPassword(Settings::string(Settings::Key::TemplateAuthPassword));
}

TemplatePackRefresher::Result TemplatePackRefresher::extract(const QString& zipPath)
{
    // The callback emits Extracting only once the archive has opened, so an OpenFailed result
    // comes without that step.
    const TemplatePack::Extraction extraction = TemplatePack::extract(
        zipPath, TemplatePackPaths::packFolder(), m_limits, [this]() { emit stepStarted(Step::Extracting); });
    Result result;
    result.skippedEntries = extraction.skipped;
    switch (extraction.result) {
    case TemplatePack::Result::Extracted:
        result.outcome = Outcome::Updated;
        break;
    case TemplatePack::Result::OpenFailed:
        result.outcome = Outcome::OpenFailed;
        break;
    // All three ways of leaving the folder untouched after opening become ExtractFailed; the
    // skipped count is kept either way.
    case TemplatePack::Result::NothingExtracted:
    case TemplatePack::Result::LimitExceeded:
    case TemplatePack::Result::ExtractFailed:
        result.outcome = Outcome::ExtractFailed;
        break;
    }
    return result;
}
