#pragma once

#include <QString>

// Names that arrive in files (">>>" marker names, template pack entries) and are placed inside a folder
// the user chose. Both the writer of configurations and the pack extraction judge them here, so a name
// refused by one is refused by the other.
class SafePath
{
public:
    // True when name stays inside the folder it is placed in: not empty, not absolute, no drive letter and
    // no ".." part. "/" and "\" both separate folders, whatever the platform the name was written on.
    static bool isSafeRelativeName(const QString& name);

    // Where a write to path would end after following every symbolic link that already exists on the way
    // (the folders above it and the file itself). Empty when the folder above does not exist or a link
    // leads nowhere.
    static QString resolveTarget(const QString& path);

    // True when resolvedPath lies below resolvedFolder; both as resolveTarget or canonicalFilePath give them.
    static bool isInside(const QString& resolvedPath, const QString& resolvedFolder);
};
