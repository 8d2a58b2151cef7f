#pragma once

#include <QString>
#include <QUrl>

// Where updates come from and where the installer goes. The server is fixed when the program is
// built and handed to whoever asks it; tests hand over a local server instead.
class UpdateServer
{
public:
    static QUrl builtInBaseUrl();
    static QUrl versionInfoUrl(const QUrl& baseUrl);
    static QUrl installerUrl(const QUrl& baseUrl);
    // HTTPS only; plain HTTP is accepted for a server on this machine.
    static bool isTrusted(const QUrl& url);

    static QString downloadFolder();
    // Test seam: an empty value restores the temporary folder.
    static void setDownloadFolder(const QString& folder);
};
