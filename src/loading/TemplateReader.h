#pragma once

#include "loading/LoadingLimits.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Where one line of the expanded template came from: the file (absolute path) and its line number,
// counted from 1 with the ";;" lines included.
struct TemplateLineOrigin
{
    QString file;
    int line = 0;
};

// An include line the expansion met, and what became of it. An include line met several times
// with the same outcome (an included file that is included again) is listed once.
struct TemplateInclude
{
    enum class Outcome
    {
        Expanded,
        Missing, // replaced by a "; couldn't find #include" comment line
        Unreadable, // exists but cannot be opened; dropped
        DepthLimit, // left as a comment line
        SizeLimit, // left as a comment line
    };

    TemplateLineOrigin origin; // the include line itself
    QString name; // as written after the keyword
    QString path; // the file it names
    Outcome outcome = Outcome::Expanded;
    bool cycle = false; // the file was already being expanded: it includes itself, directly or not
};

// The expanded template with where each line came from, for the template check.
struct TemplateSource
{
    QStringList lines;
    QVector<TemplateLineOrigin> origins; // one per line
    QList<TemplateInclude> includes;
};

// The caps of one template read; the defaults are the program's, tests pass smaller ones.
struct TemplateReadLimits
{
    qint64 maxBytes = LoadingLimits::MaxTemplateBytes;
    int maxLineLength = LoadingLimits::MaxLineLength;
};

// Reads template text: lines starting with ";;" are dropped and "#include NAME" lines are replaced
// by the named file's lines, recursively, with relative names taken from the main template's folder.
// Only regular files are read; anything else (a folder, a FIFO, a device) counts as a file that cannot
// be opened.
class TemplateReader
{
    Q_DECLARE_TR_FUNCTIONS(TemplateReader)

public:
    using Limits = TemplateReadLimits;

    // The expanded lines; empty when the file cannot be read.
    static QStringList readTemplate(const QString& path);
    // False, leaving lines untouched, when the file cannot be read. error, when given, receives why; it
    // stays empty when the file simply cannot be opened, which the load page passes over silently.
    static bool readTemplate(const QString& path, QStringList& lines, QString* error = nullptr,
                             const Limits& limits = Limits());
    // The same lines, with where each came from and the include lines met; false, leaving source
    // untouched, when the file cannot be read.
    static bool readTemplate(const QString& path, TemplateSource& source, QString* error = nullptr,
                             const Limits& limits = Limits());
    // Expands the include lines of lines, names relative to folder; the lines come back unchanged when the
    // expansion would pass a limit.
    static QStringList expandIncludes(const QStringList& lines, const QString& folder);
    // A file's lines without the ";;" comment lines; false when it cannot be read.
    static bool readLines(const QString& path, QStringList& lines, QString* error = nullptr,
                          const Limits& limits = Limits());
};
