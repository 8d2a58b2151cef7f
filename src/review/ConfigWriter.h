#pragma once

#include "engine/FileTypes.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// A file a save could not write, with the reason to show.
struct SaveProblem
{
    QString path;
    QString reason;
};

struct SaveResult
{
    QStringList written; // paths written, configuration files first, the tags file last
    QList<SaveProblem> failed; // files refused or not written, in the order they were tried
    // A target was refused before the first write, so nothing at all was written.
    bool refused = false;
    bool complete() const
    {
        return failed.isEmpty();
    }
    // One message naming every file that was not written and, when some were, every file that was;
    // empty when all were.
    QString problemText() const;
};

// One file a save writes: where it was named and where it ends after following links.
struct SaveTarget
{
    QString path;
    QString resolved;
    QStringList lines;
};

// What a save would write, every target checked before the first is written.
struct SavePlan
{
    QList<SaveTarget> targets; // configuration files first, the tags file last
    QList<SaveProblem> refusals; // when any, nothing may be written
    // The targets that exist already and would be replaced, as named.
    QStringList replaced() const;
};

// Writes a generated configuration (split at ">>>" markers) and its tags file. Every target is checked
// before the first is written; every file goes through a temporary file that replaces the old one only
// when it was written whole.
class ConfigWriter
{
    Q_DECLARE_TR_FUNCTIONS(ConfigWriter)

public:
    // EachFile flushes every file to the disk before it replaces the old one. Batch (for runs that
    // write many files) still replaces each file atomically but leaves the flushing to one
    // syncFolder() after the last file: a flush per file made a thousand-site run ten times slower.
    enum class Durability
    {
        EachFile,
        Batch,
    };

    // The name the save dialog proposes, and its filter.
    static QString proposedFileName(const QString& outputFileName, FileType fileType);
    static QString fileFilter(const QString& proposedName);

    // Where the save dialog starts: the file name of the proposed name in the folder of the last save,
    // else of the opened tags file, else of the template; the proposed name as it is when none is known.
    static QString proposedPath(const QString& proposedName, const QString& lastSaveFolder, const QString& tagsFilePath,
                                const QString& templatePath);

    // Folder of the chosen path + "/" + its name up to the first dot + ".tags".
    static QString tagsFilePath(const QString& chosenPath);
    // Chosen path, template path, then the tag lines as given.
    static QStringList tagsFileLines(const QString& chosenPath, const QString& templatePath,
                                     const QStringList& tagLines);

    // Writes every output file and the tags file. Nothing is written when any target is refused: a marker
    // name that is absolute or climbs out with "..", a target that ends outside the chosen folder once
    // existing links are followed, a folder or other non-file in a target's place, a missing folder, the
    // tags file in a configuration's place, or a tags-file line holding a line break. Names that lead to
    // the same file are one output file, their lines in order.
    static SaveResult save(const QStringList& outputLines, const QString& chosenPath, const QString& templatePath,
                           const QStringList& tagLines, Durability durability = Durability::EachFile);
    // The two halves of save(): the checks, then the writes (none when the plan has refusals).
    static SavePlan plan(const QStringList& outputLines, const QString& chosenPath, const QString& templatePath,
                         const QStringList& tagLines);
    static SaveResult write(const SavePlan& plan, Durability durability = Durability::EachFile);

    // Text mode, the local 8-bit encoding, one terminator after each line; replaces `path` atomically.
    static bool writeTextFile(const QString& path, const QStringList& lines, QString* error = nullptr,
                              Durability durability = Durability::EachFile);
    // Flushes what Batch writes left in the system's cache to the disk holding `folder`.
    static bool syncFolder(const QString& folder);
};
