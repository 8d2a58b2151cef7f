/*
 * Drives a batch run. SiteBase reads a template and its questionnaire once, and SiteRun renders
 * each sheet row over it, checks the run as a whole and saves the rendered rows into one folder.
 * It then turns the written rows into load jobs and takes their results back. Per-row state lives
 * in m_rows, indexed like the sheet's rows, while m_next and m_writing tell the step methods which
 * phase they are in and where it stands. The calls must go startPrepare, renderNext until false,
 * finishPrepare, then writeNext until false; prepare() and write() only wrap these loops.
 */
#include "sites/SiteRun.h"

#include "app/TemplateOpener.h"
#include "app/WizardState.h"
#include "engine/TemplateEngine.h"
#include "loading/TemplateReader.h"
#include "questionnaire/Questionnaire.h"
#include "review/ConfigWriter.h"
#include "sites/SiteNames.h"

#include <QDir>
#include <QFileInfo>

// Reads the template lines straight into base, then sets the other fields only once every check
// has passed.
bool SiteBase::open(const QString& file, const QString& templateOverride, SiteBase& base, QString* error)
{
    // The reason is stored only when the caller passed an error pointer; always returning false
    // lets each check end with return failed(...).
    const auto failed = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    if (!QFileInfo(file).isFile()) {
        return failed(tr("cannot read %1: no such file").arg(file));
    }
    WizardState state;
    const TemplateOpener::Result opened = TemplateOpener::open(file, state, templateOverride);
    if (opened.status != TemplateOpener::Status::Ok) {
        return failed(TemplateOpener::describe(opened));
    }
    QString readError;
    if (!TemplateReader::readTemplate(opened.templatePath, base.templateLines, &readError)) {
        // An empty reason from the reader is replaced by a general one, so the caller always gets
        // a line.
        return failed(readError.isEmpty() ? tr("cannot read template %1").arg(opened.templatePath) : readError);
    }
    base.templatePath = opened.templatePath;
    base.pages = opened.ui.parsedPages();
    base.uiFileName = QFileInfo(opened.uiPath).fileName();
    base.outputFileName = state.outputFileName();
    base.answers = state.restoredValues();
    return true;
}

// Uses open() for the pages and the UI name, then overwrites the template text, the output name
// and the answers with the wizard's live values. The order matters because open() also sets those
// three fields, from the file on disk.
bool SiteBase::fromWizard(const WizardState& state, SiteBase& base, QString* error)
{
    if (!open(state.templatePath(), QString(), base, error)) {
        return false;
    }
    base.templateLines = state.templateLines();
    base.outputFileName = state.outputFileName();
    base.answers = state.allTags();
    return true;
}

SiteRun::SiteRun(const SiteBase& base, const CsvSheet& sheet, const Options& options)
    : m_base(base)
    , m_sheet(sheet)
    , m_options(options)
{
    // The questionnaire runs on a throwaway state only to list the field names that checkColumns
    // tests against.
    WizardState scratch;
    m_fieldNames = Questionnaire(m_base.pages, scratch).fieldNames();
}

// Returns the first problem in this order: --set names, sheet columns, presence of the load
// column, the load column not being a field, and pattern fields. The load column is exempt from
// the field test because its cells are device addresses, not answers.
QString SiteRun::checkColumns() const
{
    for (const auto& set : m_options.sets) {
        if (!m_fieldNames.contains(set.first)) {
            return tr("--set %1: no field of that name in %2").arg(set.first, m_base.uiFileName);
        }
    }
    for (const QString& column : m_sheet.header) {
        if (column != m_options.loadColumn && !m_fieldNames.contains(column)) {
            return tr("column %1 of the sheet: no field of that name in %2").arg(column, m_base.uiFileName);
        }
    }
    if (!m_options.loadColumn.isEmpty() && !m_sheet.header.contains(m_options.loadColumn)) {
        return tr("the sheet has no column %1 to load from").arg(m_options.loadColumn);
    }
    if (!m_options.loadColumn.isEmpty() && m_fieldNames.contains(m_options.loadColumn)) {
        return tr("the load column %1 is a field of %2").arg(m_options.loadColumn, m_base.uiFileName);
    }
    for (const QString& field : SiteNames::patternFields(m_options.namePattern)) {
        if (!m_fieldNames.contains(field)) {
            return tr("--name refers to %%1%, which is no field of %2").arg(field, m_base.uiFileName);
        }
    }
    return QString();
}

void SiteRun::renderRow(const CsvRow& csvRow, SiteRow& row) const
{
    // Every row starts as refused, so each early return below leaves a refused row with its
    // message; only writeNext can make it Written.
    row.outcome.row = csvRow.line;
    row.outcome.status = SiteOutcome::Refused;
    WizardState state;
    state.setTemplateLines(m_base.templateLines);
    state.setTemplatePath(m_base.templatePath);
    state.setOutputFileName(m_base.outputFileName);
    // Each row gets a fresh state seeded with the base answers, so no value from one row reaches
    // the next.
    for (auto it = m_base.answers.constBegin(); it != m_base.answers.constEnd(); ++it) {
        state.setRestoredValue(it.key(), it.value());
    }
    Questionnaire questionnaire(m_base.pages, state);

    // The sheet's cells come last so that they win over --set.
    Answers answers = m_options.sets;
    for (int column = 0; column < m_sheet.header.size(); ++column) {
        const QString& name = m_sheet.header.at(column);
        const QString cell = csvRow.cells.value(column);
        if (name == m_options.loadColumn) {
            row.host = cell.trimmed();
        } else if (!cell.isEmpty()) {
            answers.append({name, cell});
        }
    }
    for (const auto& answer : answers) {
        // A result of 0 counts as a refusal, and the first refused answer ends the row with the
        // values the field offers.
        if (questionnaire.setValue(answer.first, answer.second) == 0) {
            // Only a combo box turns a value down: the column itself was checked against the fields.
            row.outcome.message = tr("%1: the field does not offer the value '%2'; it offers: '%3'")
                                      .arg(answer.first, answer.second,
                                           questionnaire.offeredValues(answer.first).join(QLatin1String("', '")));
            return;
        }
    }
    const Questionnaire::Walk walk = questionnaire.walk();
    // An unfinished walk reports the fields' own refusals joined by "; ". Only when there are none
    // does it name the page the walk stopped on, by title, or by its id if no such page is found.
    if (!walk.finished) {
        QStringList problems;
        for (const FieldRefusal& refusal : walk.refusals) {
            problems.append(refusal.describe());
        }
        if (problems.isEmpty()) {
            const QuestionnairePage* page = questionnaire.page(walk.stoppedPageId);
            problems.append(tr("the wizard would not leave page \"%1\"")
                                .arg(page ? page->title() : QString::number(walk.stoppedPageId)));
        }
        row.outcome.message = problems.join(QStringLiteral("; "));
        return;
    }
    const QHash<QString, QString> tags = questionnaire.tags();
    // Renders from the tags the walk produced, not from the raw answers.
    const RenderResult result = TemplateEngine::render(m_base.templateLines, tags);
    if (!result.error.isEmpty()) {
        row.outcome.message = result.error;
        return;
    }
    row.outputLines = result.outputLines;
    row.fileType = result.fileType;
    row.apiType = result.apiType;
    row.tagLines = questionnaire.tagLines();
    // rendered marks the row as one that finishPrepare checks and writeNext saves.
    row.rendered = true;

    // Without a pattern, the name comes from the row's first cell, the base's output name and the
    // rendered file type. With a pattern, a failed expansion leaves its reason in nameError for
    // finishPrepare.
    row.outcome.name = m_options.namePattern.isEmpty()
        ? SiteNames::defaultName(csvRow.cells.value(0), m_base.outputFileName, result.fileType)
        : SiteNames::expandPattern(m_options.namePattern, tags, &row.nameError);
}

QString SiteRun::prepare(const std::function<void(int, int)>& progress)
{
    const QString columnProblem = startPrepare();
    if (!columnProblem.isEmpty()) {
        return columnProblem;
    }
    // renderNext returns false once all rows are taken, so progress is called exactly once per
    // row.
    while (renderNext()) {
        if (progress) {
            progress(rowsDone(), rowCount());
        }
    }
    return finishPrepare();
}

QString SiteRun::startPrepare()
{
    // Resets everything so that a repeated prepare starts clean. Rows are sized only when the
    // columns pass, so a refused run has nothing to render or write.
    m_rows.clear();
    m_next = 0;
    m_writing = false;
    const QString columnProblem = checkColumns();
    if (columnProblem.isEmpty()) {
        m_rows.resize(m_sheet.rows.size());
    }
    return columnProblem;
}

bool SiteRun::renderNext()
{
    // Once writing has begun, no more rows are rendered.
    if (m_writing || m_next >= m_rows.size()) {
        return false;
    }
    renderRow(m_sheet.rows.at(m_next), m_rows[m_next]);
    ++m_next;
    return true;
}

QString SiteRun::finishPrepare()
{
    QVector<SiteName> names;
    for (const SiteRow& row : qAsConst(m_rows)) {
        // Rows that did not render are already refused and take no part in the name checks.
        if (!row.rendered) {
            continue;
        }
        // The pattern's own error wins over the name check, and the first bad name refuses the
        // whole run.
        const QString problem = row.nameError.isEmpty() ? SiteNames::nameProblem(row.outcome.name) : row.nameError;
        if (!problem.isEmpty()) {
            return tr("row %1: %2").arg(row.outcome.row).arg(problem);
        }
        names.append({row.outcome.row, row.outcome.name});
    }
    // Clashes are sought only among rendered rows, and the first one refuses the run.
    const QVector<NameClash> clashes = SiteNames::findClashes(names);
    if (!clashes.isEmpty()) {
        return clashes.first().message();
    }
    // The folder is checked or created only after all row checks pass, so a refused run creates
    // nothing on disk.
    const QFileInfo folder(m_options.folder);
    if (folder.exists() && !folder.isDir()) {
        return tr("%1 is not a folder").arg(m_options.folder);
    }
    if (!folder.exists() && !QDir().mkpath(m_options.folder)) {
        return tr("cannot create the folder %1").arg(m_options.folder);
    }
    // Entering the writing phase rewinds m_next, so writeNext starts again from the first row.
    m_writing = true;
    m_next = 0;
    return QString();
}

bool SiteRun::writeNext()
{
    if (!m_writing) {
        return false;
    }
    // Skips unrendered rows; when none are left, writing ends with one folder sync.
    while (m_next < m_rows.size() && !m_rows.at(m_next).rendered) {
        ++m_next;
    }
    if (m_next >= m_rows.size()) {
        finishWriting();
        return false;
    }
    SiteRow& row = m_rows[m_next++];
    // Batch durability leaves the flush to finishWriting. A failed save marks the row refused,
    // with the problem collapsed to one line.
    const SaveResult saved = ConfigWriter::save(row.outputLines, QDir(m_options.folder).filePath(row.outcome.name),
                                                m_base.templatePath, row.tagLines, ConfigWriter::Durability::Batch);
    if (saved.complete()) {
        row.outcome.status = SiteOutcome::Written;
    } else {
        row.outcome.status = SiteOutcome::Refused;
        row.outcome.message = saved.problemText().simplified();
    }
    return true;
}

void SiteRun::cancelWriting()
{
    if (!m_writing) {
        return;
    }
    // Rendered rows from m_next onward become refused; rows before it keep what writeNext gave
    // them.
    for (; m_next < m_rows.size(); ++m_next) {
        SiteRow& row = m_rows[m_next];
        if (row.rendered) {
            row.outcome.status = SiteOutcome::Refused;
            row.outcome.message = tr("not written: the run was cancelled");
        }
    }
    finishWriting();
}

void SiteRun::finishWriting()
{
    // Clearing the flag first makes any later writeNext return false.
    m_writing = false;
    // One flush for the whole run instead of one per file (see ConfigWriter::Durability).
    ConfigWriter::syncFolder(m_options.folder);
}

int SiteRun::rowCount() const
{
    return m_sheet.rows.size();
}

int SiteRun::rowsDone() const
{
    // The same counter serves both phases and drops back to 0 when writing begins.
    return m_next;
}

int SiteRun::write()
{
    // If finishPrepare refused, m_writing is false, so nothing is saved and the count covers only
    // rows already marked Written.
    while (writeNext()) { }
    int written = 0;
    for (const SiteRow& row : qAsConst(m_rows)) {
        written += row.outcome.status == SiteOutcome::Written ? 1 : 0;
    }
    return written;
}

QVector<SiteLoader::Job> SiteRun::loadJobs(QVector<int>* jobRows)
{
    QVector<SiteLoader::Job> jobs;
    const QDir folder(m_options.folder);
    for (int i = 0; i < m_rows.size(); ++i) {
        SiteRow& row = m_rows[i];
        // Only written rows become jobs; rows that were written but cannot be loaded turn into
        // load failures and get no job.
        if (row.outcome.status != SiteOutcome::Written) {
            continue;
        }
        if (row.host.isEmpty()) {
            row.outcome.status = SiteOutcome::LoadFailed;
            row.outcome.message = tr("no device address in column %1").arg(m_options.loadColumn);
            continue;
        }
        if (row.apiType == ApiType::SeveralFiles) {
            row.outcome.status = SiteOutcome::LoadFailed;
            row.outcome.message = tr("the output holds several files and cannot be loaded into a device");
            continue;
        }
        SiteLoader::Job job;
        job.host = row.host;
        job.lines = row.outputLines;
        job.fileType = row.fileType;
        job.apiType = row.apiType;
        // The log sits beside the saved file: site-b.ini gives site-b.ini.load.log in the same
        // folder.
        job.logPath = folder.filePath(row.outcome.name + QStringLiteral(".load.log"));
        job.templatePath = m_base.templatePath;
        job.outputFileName = row.outcome.name;
        jobs.append(job);
        // jobs and jobRows grow together, so result j maps back to row jobRows[j].
        jobRows->append(i);
    }
    return jobs;
}

void SiteRun::applyLoadResults(const QVector<int>& jobRows, const QVector<SiteLoader::Result>& results)
{
    // Stops at the shorter of the two lists; a row without a result keeps its Written status.
    for (int j = 0; j < results.size() && j < jobRows.size(); ++j) {
        SiteOutcome& outcome = m_rows[jobRows.at(j)].outcome;
        outcome.status = results.at(j).done ? SiteOutcome::Loaded : SiteOutcome::LoadFailed;
        outcome.message = results.at(j).message;
    }
}

bool SiteRun::anyLoadFailed() const
{
    for (const SiteRow& row : m_rows) {
        if (row.outcome.status == SiteOutcome::LoadFailed) {
            return true;
        }
    }
    return false;
}

bool SiteRun::writeReport(QString* error) const
{
    return SiteReport::write(reportPath(), outcomes(), error);
}

QVector<SiteRow>& SiteRun::rows()
{
    return m_rows;
}

QVector<SiteOutcome> SiteRun::outcomes() const
{
    QVector<SiteOutcome> list;
    list.reserve(m_rows.size());
    for (const SiteRow& row : m_rows) {
        SiteOutcome outcome = row.outcome;
        // A row refused before rendering is listed without a name; a refused row that did render
        // keeps the name its file would have had.
        if (outcome.status == SiteOutcome::Refused && !row.rendered) {
            outcome.name.clear();
        }
        list.append(outcome);
    }
    return list;
}

QString SiteRun::reportPath() const
{
    return QDir(m_options.folder).filePath(SiteNames::reportFileName());
}

bool SiteRun::anyRefused() const
{
    for (const SiteRow& row : m_rows) {
        if (row.outcome.status == SiteOutcome::Refused) {
            return true;
        }
    }
    return false;
}
