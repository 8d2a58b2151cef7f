#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Unpacking of a template pack archive into the template pack folder. The folder is rebuilt in a
// staging folder beside it and swapped in only when the whole archive was written, so a broken
// download or a full disk never leaves the user without the templates they had.
class TemplatePack
{
public:
    enum class Result
    {
        Extracted,
        OpenFailed, // not a readable ZIP archive; the folder is untouched
        ExtractFailed, // writing an entry's content failed half-way (a full disk) or the folder could not be
                       // swapped; the folder is untouched
    };

    // Replaces packFolder with the contents of the archive. Entries that cannot be read or whose target
    // cannot be created are skipped, as are entries whose names are absolute or climb out of the folder.
    // `opened` runs once the archive has been opened, before anything is written.
    static Result extract(const QString& zipPath, const QString& packFolder,
                          const std::function<void()>& opened = std::function<void()>());

    // Stores a downloaded archive at zipPath, replacing any older one.
    static bool saveArchive(const QByteArray& data, const QString& zipPath);

    // False for names that could lead outside the folder they are unpacked into.
    static bool isSafeEntryName(const QString& name);
};
