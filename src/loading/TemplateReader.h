#pragma once

#include <QString>
#include <QStringList>

// Reads template text: lines starting with ";;" are dropped and "#include NAME" lines are replaced
// by the named file's lines, recursively, with relative names taken from the main template's folder.
class TemplateReader
{
public:
    // An include nested deeper than this is left as a comment line instead of being expanded, so a
    // file that includes itself cannot loop.
    static constexpr int MaxIncludeDepth = 32;
    // Once the expanded text holds this many lines, further includes are left as comment lines: a
    // file including itself several times would otherwise grow exponentially within the depth limit.
    static constexpr int MaxExpandedLines = 1000000;

    // The expanded lines; empty when the file cannot be opened.
    static QStringList readTemplate(const QString& path);
    // False, leaving lines untouched, when the file cannot be opened.
    static bool readTemplate(const QString& path, QStringList& lines);
    // Expands the include lines of lines, names relative to folder.
    static QStringList expandIncludes(const QStringList& lines, const QString& folder);
    // A file's lines without the ";;" comment lines; false when it cannot be opened.
    static bool readLines(const QString& path, QStringList& lines);
};
