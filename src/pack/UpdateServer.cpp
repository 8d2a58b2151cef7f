#include "pack/UpdateServer.h"

#include <QHostAddress>
#include <QStandardPaths>

namespace {
    QUrl& baseOverride()
    {
        static QUrl url;
        return url;
    }

    QString& folderOverride()
    {
        static QString folder;
        return folder;
    }

    QUrl endpoint(const QString& path)
    {
        QString base = UpdateServer::baseUrl().toString();
        while (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        return QUrl(base + path, QUrl::TolerantMode);
    }
} // namespace

QUrl UpdateServer::baseUrl()
{
    if (!baseOverride().isEmpty()) {
        return baseOverride();
    }
    return QUrl(QStringLiteral(PLENWICK_UPDATE_BASE_URL), QUrl::TolerantMode);
}

QUrl UpdateServer::versionInfoUrl()
{
    return endpoint(QStringLiteral("/install/plenwick/info.txt"));
}

QUrl UpdateServer::installerUrl()
{
    return endpoint(QStringLiteral("/install/plenwick/plenwick-setup.exe"));
}

bool UpdateServer::isTrusted(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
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

void UpdateServer::setBaseUrl(const QUrl& url)
{
    baseOverride() = url;
}

void UpdateServer::setDownloadFolder(const QString& folder)
{
    folderOverride() = folder;
}
