#pragma once

#include <QString>
#include <QUrl>

// Where updates come from and where the installer goes. The server is fixed when the program is
// built; tests point it at a local server instead.
class UpdateServer
{
public:
    static QUrl baseUrl();
    static QUrl versionInfoUrl();
    static QUrl installerUrl();
    // HTTPS only; plain HTTP is accepted for a server on this machine.
    static bool isTrusted(const QUrl& url);

    static QString downloadFolder();

    // Test seams: an empty value restores the built-in one.
    static void setBaseUrl(const QUrl& url);
    static void setDownloadFolder(const QString& folder);
};
