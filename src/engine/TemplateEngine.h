#pragma once

#include "engine/FileTypes.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What one run of the engine leaves behind.
struct RenderResult
{
    QStringList outputLines;
    FileType fileType = FileType::Ini;
    ApiType apiType = ApiType::None;
};

// One file of a split output. `markerName` is the name written after ">>>" (placeholders replaced),
// empty for the file at the chosen path itself.
struct OutputFile
{
    QString path;
    QString markerName;
    QStringList lines;
};

// Expands a template line by line: conditional directives, "{{{ }}}" expressions, tag substitution,
// blank-line folding, #file/#api and ">>>" markers. Free of widgets so a command-line tool can use it.
class TemplateEngine
{
public:
    // `tags` serves both tag substitution and the script globals; with WizardState pass allTags(),
    // which agrees with findTag() on every name.
    static RenderResult render(const QStringList& templateLines, const QHash<QString, QString>& tags);

    // True when a line holds "configure system", "configure data" or "configure voip".
    static bool isCliConfiguration(const QStringList& outputLines);

    // Divides the output at ">>>" marker lines into files beside `chosenPath`, in order of first
    // appearance; lines for the same path (once "." parts and doubled separators are removed) are
    // collected into one entry.
    static QList<OutputFile> splitOutputFiles(const QStringList& outputLines, const QString& chosenPath);

    // Replaces every tag reference the dictionary holds; inserted values are not searched again.
    static QString substituteTags(const QString& line, const QHash<QString, QString>& tags);
};
