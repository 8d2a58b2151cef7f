/*
 * Runs a sheet-driven batch. It opens the base file and reads the sheet, then SiteRun prepares and
 * writes one configuration per row. SiteLoader can then load them, after which one console line is
 * printed per row and the report is written. Any failure before writing stops the run with status
 * 1; after that, the status reflects refused rows and failed loads.
 */
#include "cli/SitesCommand.h"

#include "cli/TerminalText.h"
#include "device/LoadHistory.h"
#include "engine/TemplateEngine.h"
#include "sites/CsvReader.h"
#include "sites/SiteLoader.h"
#include "sites/SiteReport.h"
#include "sites/SiteRun.h"

#include <QDir>
#include <QTextStream>

namespace {
    constexpr int Success = 0;
    constexpr int BadInput = 1;
    constexpr int LoadFailed = 3;

    // Newlines become spaces so a multi-line message prints as one line, and the result is always
    // BadInput so callers can return it directly.
    int fail(QTextStream& err, const QString& message)
    {
        err << "plenwick-render: "
            << TerminalText::printable(QString(message).replace(QLatin1Char('\n'), QLatin1Char(' '))) << Qt::endl;
        return BadInput;
    }
} // namespace

int SitesCommand::run(const Request& request, QTextStream& out, QTextStream& err)
{
    SiteBase base;
    QString error;
    if (!SiteBase::open(request.file, request.templateOverride, base, &error)) {
        return fail(err, error);
    }
    const CsvResult sheet = CsvReader::readFile(request.sheet);
    if (!sheet.ok()) {
        return fail(err, tr("sheet %1: %2").arg(request.sheet, sheet.errorText()));
    }
    SiteRun::Options options;
    options.folder = request.folder;
    options.namePattern = request.namePattern;
    options.sets = request.sets;
    options.loadColumn = request.loadColumn;
    SiteRun run(base, sheet.sheet, options);
    // A non-empty refusal rejects the whole run before anything is written.
    const QString refusal = run.prepare();
    if (!refusal.isEmpty()) {
        return fail(err, refusal);
    }
    run.write();

    bool anyLoadFailed = false;
    if (!request.loadColumn.isEmpty()) {
        QVector<int> jobRows;
        const QVector<SiteLoader::Job> jobs = run.loadJobs(&jobRows);
        DeviceSession::Waits waits = request.waits;
        // --timeout is in seconds and the session counts milliseconds: the default 300 becomes
        // 300000.
        waits.whole = request.timeoutSeconds * 1000;
        SiteLoader loader(jobs, request.jobs, waits, request.username, request.password);
        loader.setHistoryPath(LoadHistory::recordingPath());
        // The loads themselves went as reported; a history that cannot be written only gets a warning.
        QObject::connect(&loader, &SiteLoader::historyFailed, &loader, [&err](const QString& message) {
            err << "plenwick-render: " << TerminalText::printable(message) << Qt::endl;
        });
        // jobRows ties each job to its sheet row, so each result lands on the right outcome.
        run.applyLoadResults(jobRows, loader.run());
        anyLoadFailed = run.anyLoadFailed();
    }

    for (const SiteOutcome& outcome : run.outcomes()) {
        // The message may be the device's own words.
        out << TerminalText::printable(SiteReport::consoleLine(outcome)) << '\n';
    }
    out.flush();
    // The console lines are already out when the report fails, and that failure outranks refused
    // rows and failed loads.
    if (!run.writeReport(&error)) {
        fail(err, tr("cannot write the report %1: %2").arg(run.reportPath(), error));
        return BadInput;
    }
    // A refused row gives 1 even when loads also failed, so 3 means every row was written and only
    // loads failed.
    if (run.anyRefused()) {
        return BadInput;
    }
    return anyLoadFailed ? LoadFailed : Success;
}
