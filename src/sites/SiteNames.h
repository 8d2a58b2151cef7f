#pragma once

#include "engine/FileTypes.h"

#include <QCoreApplication>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The output name one sheet row was given, by the row's line number.
struct SiteName
{
    int row = 0;
    QString name; // relative to the output folder; empty for a row that has none (it is left out)
};

// Two rows that would write the same file.
struct NameClash
{
    int row = 0; // the later row
    int earlierRow = 0;
    QString file; // the file both would write, relative to the output folder

    // "rows 3 and 7 would both write site-b.ini"
    QString message() const;
};

// Output names of a site run: every row is saved as the single run saves "-o FOLDER/NAME", so a
// name is a path relative to FOLDER and brings a tags file named after it.
class SiteNames
{
    Q_DECLARE_TR_FUNCTIONS(SiteNames)

public:
    // The report every run writes into the output folder; no row may take its name.
    static QString reportFileName();

    // The field names a name pattern refers to as "%NAME%", in order, each once. Checked against the
    // questionnaire's fields before any row runs.
    static QStringList patternFields(const QString& pattern);

    // Replaces every "%NAME%" by its value. A reference `values` has no entry for leaves the name
    // empty and says so in `error`; any other text, a lone "%" included, stays as written.
    static QString expandPattern(const QString& pattern, const QHash<QString, QString>& values,
                                 QString* error = nullptr);

    // The name used without a pattern: the row's first cell, trimmed, and the extension of the base
    // output name (the name line 1 of the base tags file gives), or ".ini" for an INI output and
    // ".txt" for a CLI one when that name has none.
    static QString defaultName(const QString& firstCell, const QString& baseOutputName, FileType fileType);

    // Why a row may not be saved under `name`, or an empty string when it may: an empty name, one
    // with nothing before its first dot (the tags file would have no name), a control character or
    // one of < > : " | ? *, a name that would leave the output folder (the rule ConfigWriter applies
    // to ">>>" names), one that names a folder, its own tags file or the report.
    static QString nameProblem(const QString& name);

    // Rows whose configuration or tags file would be the same file as an earlier row's, one entry per
    // later row. Names are compared without regard to case and after "a/../b" folding, because
    // Windows would write them to one file.
    static QVector<NameClash> findClashes(const QVector<SiteName>& names);
};
