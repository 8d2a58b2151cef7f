/*
 * Builds the update server's URLs from a base URL, decides which URLs may be fetched, and names
 * the folder the installer is saved to. The folder can be overridden through a function-local
 * static shared by downloadFolder() and setDownloadFolder().
 */
#include "pack/UpdateServer.h"

#include <QHostAddress>
#include <QStandardPaths>

namespace {
    QString& folderOverride()
    {
        static QString folder;
        return folder;
    }

    QUrl endpoint(const QUrl& baseUrl, const QString& path)
    {
        QString base = baseUrl.toString();
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        return QUrl(base + path, QUrl::TolerantMode);
    }
} // namespace

QUrl UpdateServer::builtInBaseUrl()
{
    return QUrl(QStringLiteral(PLENWICK_UPDATE_BASE_URL), QUrl::TolerantMode);
}

QUrl UpdateServer::versionInfoUrl(const QUrl& baseUrl)
{
    return endpoint(baseUrl, QStringLiteral("/install/plenwick/info.txt"));
}

QUrl UpdateServer::installerUrl(const QUrl& baseUrl)
{
    return endpoint(baseUrl, QStringLiteral("/install/plenwick/plenwick-setup.exe"));
}

bool UpdateServer::isTrusted(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // Any host is accepted over HTTPS.
    if (scheme == QLatin1String("https")) {
        return true;
    }
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
    }
    return false;
}

QString UpdateServer::downloadFolder()
{
    if (!folderOverride().isEmpty()) {
        return folderOverride();
    }
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

void UpdateServer::setDownloadFolder(const QString& folder)
{
    folderOverride() = folder;
}
