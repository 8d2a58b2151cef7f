#pragma once

#include "loading/LoadingLimits.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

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
    // Expands the include lines of lines, names relative to folder; the lines come back unchanged when the
    // expansion would pass a limit.
    static QStringList expandIncludes(const QStringList& lines, const QString& folder);
    // A file's lines without the ";;" comment lines; false when it cannot be read.
    static bool readLines(const QString& path, QStringList& lines, QString* error = nullptr,
                          const Limits& limits = Limits());
};
