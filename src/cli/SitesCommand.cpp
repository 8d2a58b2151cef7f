#include "cli/SitesCommand.h"

#include "cli/TerminalText.h"
#include "device/LoadHistory.h"
#include "engine/TemplateEngine.h"
#include "pack/Settings.h"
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
    const QString refusal = run.prepare();
    if (!refusal.isEmpty()) {
        return fail(err, refusal);
    }
    run.write();

    bool anyLoadFailed = false;
    if (!request.loadColumn.isEmpty()) {
        QVector<SiteLoader::Job> jobs;
        QVector<int> jobRows;
        const QDir folder(request.folder);
        for (int i = 0; i < run.rows().size(); ++i) {
            SiteRow& row = run.rows()[i];
            if (row.outcome.status != SiteOutcome::Written) {
                continue;
            }
            if (row.host.isEmpty()) {
                row.outcome.status = SiteOutcome::LoadFailed;
                row.outcome.message = tr("no device address in column %1").arg(request.loadColumn);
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
            job.logPath = folder.filePath(row.outcome.name + QStringLiteral(".load.log"));
            job.templatePath = base.templatePath;
            job.outputFileName = row.outcome.name;
            jobs.append(job);
            jobRows.append(i);
        }
        DeviceSession::Waits waits = request.waits;
        waits.whole = request.timeoutSeconds * 1000;
        SiteLoader loader(jobs, request.jobs, waits, request.username, request.password);
        if (Settings::value(Settings::Key::DeviceKeepHistory).toBool()) {
            loader.setHistoryPath(LoadHistory::defaultPath());
        }
        // The loads themselves went as reported; a history that cannot be written only gets a warning.
        QObject::connect(&loader, &SiteLoader::historyFailed, &loader, [&err](const QString& message) {
            err << "plenwick-render: " << TerminalText::printable(message) << Qt::endl;
        });
        const QVector<SiteLoader::Result> results = loader.run();
        for (int j = 0; j < results.size(); ++j) {
            SiteOutcome& outcome = run.rows()[jobRows.at(j)].outcome;
            outcome.status = results.at(j).done ? SiteOutcome::Loaded : SiteOutcome::LoadFailed;
            outcome.message = results.at(j).message;
        }
        for (const SiteRow& row : run.rows()) {
            anyLoadFailed = anyLoadFailed || row.outcome.status == SiteOutcome::LoadFailed;
        }
    }

    for (const SiteOutcome& outcome : run.outcomes()) {
        // The message may be the device's own words.
        out << TerminalText::printable(SiteReport::consoleLine(outcome)) << '\n';
    }
    out.flush();
    if (!run.writeReport(&error)) {
        fail(err, tr("cannot write the report %1: %2").arg(run.reportPath(), error));
        return BadInput;
    }
    if (run.anyRefused()) {
        return BadInput;
    }
    return anyLoadFailed ? LoadFailed : Success;
}
