#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QString>

// The configuration a device held before a load, kept as the device served it, so a load can be undone by
// hand. Backups go to <root>/<device address>/<yyyyMMdd-HHmmss>-<file name the device gave>, or straight
// into a folder the user chose. The address and the file name come from outside and are made safe first.
class DeviceBackup
{
    Q_DECLARE_TR_FUNCTIONS(DeviceBackup)

public:
    // Longest file or folder name made from outside text.
    static constexpr int MaxNameLength = 64;
    // A second backup of the same device in the same second gets a number; this many, then it fails.
    static constexpr int MaxSameSecond = 100;

    // <application data folder>/backups
    static QString defaultRoot();

    // One file or folder name from outside text: letters, digits, ".", "-" and "_" only (others become "_"),
    // no leading or trailing dot, no "..", no name the system reserves, at most MaxNameLength characters
    // with the extension kept. fallback when nothing is left.
    static QString safeName(const QString& text, const QString& fallback);

    // "20240611-093000-BOARD_SN1.ini" (local time); the device name is made safe. The last part of a path
    // the device gave ("FS/BOARD.ini") is its file name.
    static QString fileName(const QDateTime& time, const QString& deviceFileName);

    struct Result
    {
        QString path; // the backup written
        QString error; // why none was written

        bool saved() const
        {
            return error.isEmpty();
        }
    };

    // Writes bytes through QSaveFile to root/[subfolder/]fileName(time, deviceFileName), creating the
    // folders. subfolder is outside text (made safe), empty for none. An existing backup is never replaced,
    // and a path that would leave root (a link on the way) is refused.
    static Result write(const QString& root, const QString& subfolder, const QString& deviceFileName,
                        const QByteArray& bytes, const QDateTime& time);
};
