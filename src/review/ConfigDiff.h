#pragma once

#include "engine/FileTypes.h"
#include "review/ReviewLimits.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

struct DiffLine
{
    enum Kind
    {
        Context,
        Removed,
        Added,
    };

    Kind kind = Context;
    QString text;
    int oldLine = 0; // line in the old text, counted from 1; 0 for an added line
    int newLine = 0; // line in the new text, counted from 1; 0 for a removed line
};

// One hunk of a unified diff: changes less than two contexts apart, with their context around them.
struct DiffHunk
{
    // As in "@@ -oldStart,oldCount +newStart,newCount @@": the first line counted from 1, or, for a
    // count of 0, the line it follows (0 at the start of the text).
    int oldStart = 0;
    int oldCount = 0;
    int newStart = 0;
    int newCount = 0;
    // The heading the hunk's first changed line falls in (its own text when it is a heading),
    // trimmed; empty when it comes before any heading.
    QString section;
    QVector<DiffLine> lines; // in reading order; within a change the removed lines come first

    // "@@ -3,7 +3,8 @@ [SBC Params]"; a count of 1 is left out as unified diffs do.
    QString header() const;
};

// A line-by-line comparison of two versions of a configuration, computed with Myers' O(ND)
// algorithm (Debian's libdtl), so a large file with few changes costs little more than reading it.
//
// Hunks are headed like git's: by the INI section ("[SBC Params]", "[ ProxySet ]"; a table's
// closing "[ \ProxySet ]" line ends nothing and heads nothing) or, for CLI text, by the nearest
// preceding line that starts in the first column, other than "exit".
class ConfigDiff
{
    Q_DECLARE_TR_FUNCTIONS(ConfigDiff)

public:
    enum Headings
    {
        IniSections,
        CliBlocks,
    };

    // IniSections for an INI file, CliBlocks for the CLI file types.
    static Headings headingsFor(FileType fileType);

    // Two texts too different for the search within maxWork (see ReviewLimits) give one change from the
    // first differing line to the last.
    static ConfigDiff compare(const QStringList& before, const QStringList& after, Headings headings,
                              int contextLines = 3, qint64 maxWork = ReviewLimits::MaxDiffWork);

    // The lines of a file's text: CRLF, LF or a lone CR end a line; a final line end adds no empty line.
    static QStringList splitLines(const QString& text);

    bool isEmpty() const
    {
        return m_hunks.isEmpty();
    }
    const QVector<DiffHunk>& hunks() const
    {
        return m_hunks;
    }

    // Each change counts the larger of its removed and added lines, so an edited line is one line.
    int changedLines() const
    {
        return m_changedLines;
    }
    // Distinct headings the changed lines fall in; lines before any heading count as one section.
    int changedSections() const
    {
        return m_changedSections;
    }
    // "4 lines changed in 2 sections", "1 line changed in 1 section", or "No changes".
    QString summary() const;

    // "--- beforeName", "+++ afterName", then each hunk's header and lines marked " ", "-" or "+",
    // every line ending in "\n". Empty when nothing changed.
    QString unifiedText(const QString& beforeName, const QString& afterName) const;

private:
    QVector<DiffHunk> m_hunks;
    int m_changedLines = 0;
    int m_changedSections = 0;
};
