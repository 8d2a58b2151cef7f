#pragma once

#include "engine/EngineLimits.h"
#include "engine/FileTypes.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ScriptBudget;

// What one run of the engine leaves behind.
struct RenderResult
{
    QStringList outputLines;
    FileType fileType = FileType::Ini;
    ApiType apiType = ApiType::None;
    // Why the run stopped before the end (a limit passed); empty when it completed. A run that stopped
    // leaves no output lines.
    QString error;
};

// The caps of one run; the defaults are the program's, tests pass smaller ones.
struct RenderLimits
{
    int scriptBudgetMs = EngineLimits::ScriptBudgetMs;
    int maxResultLength = EngineLimits::MaxResultLength;
    qint64 maxOutputChars = EngineLimits::MaxOutputChars;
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
    Q_DECLARE_TR_FUNCTIONS(TemplateEngine)

public:
    // `tags` serves both tag substitution and the script globals; with WizardState pass allTags(),
    // which agrees with findTag() on every name.
    // The run stops with an error once its expressions have spent limits.scriptBudgetMs in all, an
    // expression gives more than limits.maxResultLength characters, or the output would pass
    // limits.maxOutputChars.
    static RenderResult render(const QStringList& templateLines, const QHash<QString, QString>& tags,
                               const RenderLimits& limits = RenderLimits());
    // The same, spending a budget another thread may watch (see RenderThread).
    static RenderResult render(const QStringList& templateLines, const QHash<QString, QString>& tags,
                               const RenderLimits& limits, ScriptBudget& budget);

    // The errors a run can end with.
    static QString outOfTimeMessage(int scriptBudgetMs);
    static QString resultTooLongMessage(int maxResultLength);
    static QString outputTooLargeMessage(qint64 maxOutputChars);
    static QString outOfMemoryMessage();

    // True when a line holds "configure system", "configure data" or "configure voip".
    static bool isCliConfiguration(const QStringList& outputLines);

    // Divides the output at ">>>" marker lines into files beside `chosenPath`, in order of first
    // appearance; lines for the same path (once "." parts and doubled separators are removed) are
    // collected into one entry.
    static QList<OutputFile> splitOutputFiles(const QStringList& outputLines, const QString& chosenPath);

    // Replaces every tag reference the dictionary holds; inserted values are not searched again.
    static QString substituteTags(const QString& line, const QHash<QString, QString>& tags);
    // The same, giving up (false) as soon as the line would grow past maxLength characters.
    static bool substituteTags(const QString& line, const QHash<QString, QString>& tags, qint64 maxLength,
                               QString* result);
};
