#pragma once

#include "engine/FileTypes.h"
#include "loading/UiPage.h"
#include "sites/CsvReader.h"
#include "sites/SiteLoader.h"
#include "sites/SiteReport.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class WizardState;

// What every row of a site run starts from: one template with its includes and one UI file, read
// once, and the answers the rows build on.
struct SiteBase
{
    Q_DECLARE_TR_FUNCTIONS(SiteBase)

public:
    QString templatePath;
    QStringList templateLines;
    QList<UiPage> pages;
    QString uiFileName; // for messages
    QString outputFileName; // the base's proposed output name, which gives the default extension
    QHash<QString, QString> answers; // taken by every row as restored values

    // Opens a template or tags file as plenwick-render does. False with a one-line reason on failure.
    static bool open(const QString& file, const QString& templateOverride, SiteBase& base, QString* error);
    // The wizard's run as it stands: its template text, its proposed output name and its current answers,
    // as a tags file saved now would give them back; the questionnaire is read again from the template's UI
    // file. False with a one-line reason on failure.
    static bool fromWizard(const WizardState& state, SiteBase& base, QString* error);
};

// One sheet row of a run.
struct SiteRow
{
    SiteOutcome outcome;
    QString host; // the --load-column cell
    QStringList outputLines;
    QStringList tagLines;
    FileType fileType = FileType::Ini;
    ApiType apiType = ApiType::None;
    bool rendered = false;
    QString nameError; // why a name pattern gave no name
};

// Renders every row of a sheet over a base, checked exactly as the single run checks one answer
// set, and saves each accepted row as "-o FOLDER/NAME" would. Nothing is written until every row has
// been rendered and the whole run has passed its checks (columns, names, clashes).
class SiteRun
{
    Q_DECLARE_TR_FUNCTIONS(SiteRun)

public:
    using Answers = QList<QPair<QString, QString>>;

    struct Options
    {
        QString folder;
        QString namePattern; // empty for the default name
        Answers sets; // apply to every row, under the row's cells
        QString loadColumn; // a column that is not a field; empty for none
    };

    SiteRun(const SiteBase& base, const CsvSheet& sheet, const Options& options);

    // Renders every row. Returns an empty string when rows may be written, else the one line that
    // refuses the whole run. progress(done, total) is called after each row.
    QString prepare(const std::function<void(int, int)>& progress = {});
    // Saves every rendered row (call after a successful prepare) and returns how many were written.
    int write();
    bool writeReport(QString* error = nullptr) const;

    // prepare() and write() one row at a time, for a caller that must stay responsive between rows:
    // startPrepare() (its refusal as prepare's), renderNext() until it returns false, finishPrepare()
    // (its refusal as prepare's), then writeNext() until it returns false. Stopping in between writes
    // nothing more; cancelWriting() then reports the rendered rows not yet saved as refused.
    QString startPrepare();
    bool renderNext();
    QString finishPrepare();
    bool writeNext();
    void cancelWriting();
    int rowCount() const;
    // Rows rendered so far, or saved so far once writing has begun.
    int rowsDone() const;

    // The written rows to load into the devices the load column names (after writing), as
    // jobs whose configurations keep their load logs beside them. Rows that cannot be loaded (no
    // address, several files) are load failures from here on. jobRows receives each job's row index.
    QVector<SiteLoader::Job> loadJobs(QVector<int>* jobRows);
    void applyLoadResults(const QVector<int>& jobRows, const QVector<SiteLoader::Result>& results);
    bool anyLoadFailed() const;

    QVector<SiteRow>& rows();
    QVector<SiteOutcome> outcomes() const;
    QString reportPath() const;
    bool anyRefused() const;

private:
    QString checkColumns() const;
    void renderRow(const CsvRow& csvRow, SiteRow& row) const;
    void finishWriting();

    const SiteBase& m_base;
    const CsvSheet& m_sheet;
    Options m_options;
    QStringList m_fieldNames;
    QVector<SiteRow> m_rows;
    int m_next = 0; // the row renderNext() or writeNext() takes next
    bool m_writing = false;
};
