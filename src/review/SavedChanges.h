#pragma once

#include "engine/EngineLimits.h"
#include "engine/FileTypes.h"
#include "review/ConfigDiff.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

class WizardState;

// One file a save of the configuration writes, beside what an earlier save left there.
struct SavedFileChange
{
    QString path; // the file, as the save names it
    bool saved = false; // false: no such file yet (a part the earlier save did not write)
    ConfigDiff diff;
};

// The configuration against the files saved before: one entry per file a save would write.
struct SavedChanges
{
    Q_DECLARE_TR_FUNCTIONS(SavedChanges)

public:
    QString savedPath; // the configuration file compared with; empty when there is none
    QString error; // why the saved files could not be compared; empty when they were
    QVector<SavedFileChange> files;

    bool compared() const
    {
        return !savedPath.isEmpty() && error.isEmpty();
    }
    bool hasChanges() const;
    // Whether any file compared with was there.
    bool anySaved() const;

    // The configuration against its saved predecessor, the file state's savedOutputPath() names: where
    // it names it or, when no file of the save is there, under that name beside the opened tags file (a
    // folder of saved configurations copied from elsewhere keeps its tags files beside them). savedPath
    // stays empty when state names no file or no file of the save is in either place.
    static SavedChanges compare(const WizardState& state, const QStringList& outputLines, FileType fileType,
                                qint64 maxBytes = EngineLimits::MaxOutputChars);

    // outputLines split at ">>>" markers as a save to savedPath would split them, each part compared
    // with the file of its name; a part whose file does not exist is compared with nothing. An empty
    // savedPath compares nothing. Files are read as saved (text, the local 8-bit encoding), each only
    // when it is a regular file of at most maxBytes; a marker name that would leave the folder is
    // refused as the save refuses it.
    static SavedChanges compare(const QStringList& outputLines, FileType fileType, const QString& savedPath,
                                qint64 maxBytes = EngineLimits::MaxOutputChars);
};
