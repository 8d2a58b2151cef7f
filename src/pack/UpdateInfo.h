#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>

// What the update server's version file offers, and the small decisions around an update.
class UpdateInfo
{
public:
    static constexpr int InstalledMajor = PLENWICK_VERSION_MAJOR;
    static constexpr int InstalledMinor = PLENWICK_VERSION_MINOR;

    bool hasVersion = false;
    int major = 0;
    int minor = 0;
    // Lower-case hexadecimal SHA-256 of the installer; empty when the file names none.
    QByteArray sha256;

    static UpdateInfo parse(const QByteArray& body);

    bool isNewer() const;

    // Progress bar value for a download; without a size one step per 40,000 bytes.
    static qint64 progressValue(qint64 bytesReceived, qint64 bytesTotal);
    static bool fileMatchesSha256(const QString& path, const QByteArray& sha256Hex);
};

Q_DECLARE_METATYPE(UpdateInfo)
