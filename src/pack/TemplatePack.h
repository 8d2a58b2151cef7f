#pragma once

#include "pack/PackLimits.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Unpacking of a template pack archive into the template pack folder. The folder is rebuilt in a
// staging folder beside it and swapped in only when the archive was unpacked within its limits, so a
// broken download, a zip bomb or a full disk never leaves the user without the templates they had.
class TemplatePack
{
public:
    enum class Result
    {
        Extracted,
        OpenFailed, // not a readable ZIP archive; the folder is untouched
        NothingExtracted, // the archive lists files but none of them could be unpacked; the folder is untouched
        LimitExceeded, // too many entries, too many bytes or an entry packed too densely; the folder is untouched
        ExtractFailed, // writing an entry's content failed half-way (a full disk) or the folder could not be
                       // swapped; the folder is untouched
    };

    struct Extraction
    {
        Result result = Result::OpenFailed;
        int entries = 0; // entries looked at
        int skipped = 0; // entries left out: unsafe names, unreadable or unwritable ones
    };

    // Replaces packFolder with the contents of the archive. Entries that cannot be read or whose target
    // cannot be created are skipped, as are entries whose names are absolute or climb out of the folder.
    // `opened` runs once the archive has been opened, before anything is written.
    static Extraction extract(const QString& zipPath, const QString& packFolder,
                              const PackLimits& limits = PackLimits(),
                              const std::function<void()>& opened = std::function<void()>());

    // False for names that could lead outside the folder they are unpacked into.
    static bool isSafeEntryName(const QString& name);
};
