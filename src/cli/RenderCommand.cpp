/*
 * Runs plenwick-render. parseOptions turns the arguments into an Options value and refuses
 * malformed or conflicting options, and run then dispatches on its mode to history, runSites,
 * check or render. Render opens and answers the template through RenderJob as the wizard does. It
 * then either prints a diff against the saved files, or writes the configuration to standard
 * output or a file and may go on to load it into a device. Loading drives a DeviceSession inside a
 * local QEventLoop, with a LoadRecorder keeping the history; a dry run stops before upload,
 * compares and cancels. Each method returns the process exit code, and messages on standard error
 * pass through printable.
 */
#include "cli/RenderCommand.h"

#include "app/TemplateOpener.h"
#include "app/WizardState.h"
#include "check/TemplateCheck.h"
#include "cli/CliLimits.h"
#include "cli/SitesCommand.h"
#include "cli/TerminalText.h"
#include "device/DeviceBackup.h"
#include "device/DeviceSession.h"
#include "device/LoadHistory.h"
#include "device/LoadRecorder.h"
#include "engine/TemplateEngine.h"
#include "pack/Settings.h"
#include "questionnaire/QuestionnaireField.h"
#include "review/ConfigDiff.h"
#include "review/RenderJob.h"
#include "review/SavedChanges.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <limits>
#include <new>
#include <optional>

namespace {
    // Short names for RenderCommand's exit codes. The help text printed by parseOptions gives
    // their meanings as 0 to 5, so the two must be changed together.
    constexpr int Success = RenderCommand::Success;
    constexpr int BadInput = RenderCommand::BadInput;
    constexpr int UsageError = RenderCommand::UsageError;
    constexpr int LoadFailed = RenderCommand::LoadFailed;
    constexpr int CheckFindings = RenderCommand::CheckFindings;
    constexpr int Differences = RenderCommand::Differences;

    // The waits every device session here starts from. Only setDeviceWaitsForTesting changes them.
    // load replaces their whole-load wait with --timeout, while runSites passes them on unchanged.
    DeviceSession::Waits g_waits;

    // The prefix of each error and warning line on standard error, as written by fail, history and
    // the load's history warnings.
    const char* const ProgramName = "plenwick-render";
    // So that the whole load in milliseconds still fits the timer.
    constexpr int MaxTimeoutSeconds = std::numeric_limits<int>::max() / 1000;

    using TerminalText::printable;

    // The command line, read and checked; what the run then does needs no parser.
    struct Options
    {
        // parseOptions sets exactly one mode. History and Sites return from run before the FILE
        // existence check, so those modes handle their own inputs.
        enum class Mode
        {
            Render,
            Check,
            Sites,
            History,
        };

        Mode mode = Mode::Render;
        QString file; // FILE; with --history the HOST, if any
        QString templateOverride;
        // Each --set in command-line order, already split at the first '='. The name is never
        // empty and the value never holds a line break.
        RenderJob::Answers sets;
        bool save = false;
        QString outputPath; // with --sites the folder
        bool summary = false;
        bool diff = false;
        // Implies diff: parseOptions sets diff whenever diffExit is set.
        bool diffExit = false;
        bool load = false;
        QString host;
        bool hasUsername = false;
        QString username;
        bool hasPasswordFile = false;
        QString passwordFile;
        // After parsing, this lies in 1..MaxTimeoutSeconds. load turns it into milliseconds, and
        // runSites passes it on.
        int timeoutSeconds = DeviceLimits::WholeLoadSeconds;
        QString backupFolder; // --backup; empty: the per-device folder of the application data
        bool dryRun = false;
        bool json = false;
        QString sheet;
        QString namePattern;
        // Separate from loadColumn so that an absent option and one given with an empty value can
        // be told apart; the latter is refused.
        bool hasLoadColumn = false;
        QString loadColumn;
        // Only parsed and checked (1..CliLimits::MaxJobs) in Sites mode; every other mode keeps
        // the default.
        int jobs = 4;
    };

    // One run of the program over the given streams. Each mode is a method that returns the exit
    // code, and nothing is kept between runs.
    class Command
    {
    public:
        // input may be null. Only readPassword reads it, for "--password-file -", and it refuses
        // when there is none.
        Command(QTextStream& out, QTextStream& err, QIODevice* input)
            : m_out(out)
            , m_err(err)
            , m_input(input)
        {
        }

        int run(const QStringList& arguments);

    private:
        // Fills options. True to go on; false when the run ends here (help, version, a refused
        // option) with exitCode.
        bool parseOptions(const QStringList& arguments, Options& options, int& exitCode);
        // Returns code unchanged so callers can write "return fail(...)". The message passes
        // through printable because it may quote file names or values from the command line.
        int fail(int code, const QString& message)
        {
            m_err << ProgramName << ": " << printable(message) << Qt::endl;
            return code;
        }
        int render(const Options& options);
        int diff(const RenderResult& result, const WizardState& state, bool exitOnDifferences);
        // The device password: from --password-file, else the stored one.
        bool password(const Options& options, QString& password, QString& error);
        bool readPassword(const QString& file, QString& password, QString& error);
        int runSites(const Options& options);
        // What was loaded, for the load history.
        struct LoadTarget
        {
            QString templatePath;
            QString outputFileName;
        };
        int load(const RenderResult& result, const LoadTarget& target, const Options& options, const QString& username,
                 const QString& password);
        // The device's current configuration against the one that would be sent, on standard output.
        void printChanges(const DeviceSession& session, const RenderResult& result, const LoadTarget& target,
                          const QString& host);
        // Text from files or devices on standard output: one line each, control characters replaced.
        void printCleaned(const QString& text);
        int history(const QString& host);
        int check(const Options& options);
        int check(const QString& templatePath, bool json);

        // Held by reference: the streams given to the constructor must outlive the Command.
        QTextStream& m_out;
        QTextStream& m_err;
        QIODevice* m_input;
    };

    // The order of the checks matters. --help and --version win over every other option, the
    // --diff conflicts come before --history, and the --check conflicts come before the mode is
    // chosen. On a refusal, exitCode holds the code fail returned. On --help or --version it holds
    // Success while the function returns false.
    bool Command::parseOptions(const QStringList& arguments, Options& options, int& exitCode)
    {
        QCommandLineParser parser;
        parser.setApplicationDescription(
            RenderCommand::tr("Generates a configuration from a Plenwick template without the wizard."));
        // Single-dash words are read as long options, so "-timeout 30" means "--timeout 30".
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                      RenderCommand::tr("Show this help."));
        const QCommandLineOption version(QStringLiteral("version"), RenderCommand::tr("Show the version."));
        const QCommandLineOption templateOption(
            QStringLiteral("template"), RenderCommand::tr("Use this template instead of the one the tags file names."),
            QStringLiteral("PATH"));
        const QCommandLineOption setOption(QStringLiteral("set"),
                                           RenderCommand::tr("Answer field NAME with VALUE (repeatable)."),
                                           QStringLiteral("NAME=VALUE"));
        const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                              RenderCommand::tr("Save as the wizard's \"Save File\" does."),
                                              QStringLiteral("PATH"));
        const QCommandLineOption summaryOption(
            QStringLiteral("summary"), RenderCommand::tr("Print the file type and upload method on standard error."));
        const QCommandLineOption loadOption(QStringLiteral("load"),
                                            RenderCommand::tr("Load the configuration into the device at HOST."),
                                            QStringLiteral("HOST"));
        const QCommandLineOption usernameOption(
            QStringLiteral("username"), RenderCommand::tr("Device login (default: the stored device username)."),
            QStringLiteral("NAME"));
        const QCommandLineOption passwordOption(
            QStringLiteral("password-file"),
            RenderCommand::tr("Read the device password from file F (\"-\": standard input)."), QStringLiteral("F"));
        // Has a default value, so parser.value(timeoutOption) is never empty and the check below
        // always validates it. isSet is still needed to tell whether it was given, as the --check
        // conflict does.
        const QCommandLineOption timeoutOption(QStringLiteral("timeout"),
                                               RenderCommand::tr("Give up the device load after SECONDS (default: %1).")
                                                   .arg(DeviceLimits::WholeLoadSeconds),
                                               QStringLiteral("SECONDS"),
                                               QString::number(DeviceLimits::WholeLoadSeconds));
        const QCommandLineOption checkOption(
            QStringLiteral("check"),
            RenderCommand::tr("Report the template's and its UI file's mistakes as FILE:LINE lines; render nothing."));
        const QCommandLineOption formatOption(QStringLiteral("format"),
                                              RenderCommand::tr("How --check reports: text (default) or json."),
                                              QStringLiteral("FORMAT"));
        const QCommandLineOption sitesOption(
            QStringLiteral("sites"),
            RenderCommand::tr("Write one configuration per row of SHEET into the --output folder."),
            QStringLiteral("SHEET"));
        const QCommandLineOption nameOption(
            QStringLiteral("name"),
            RenderCommand::tr("With --sites: output names from PATTERN, %FIELD% for a field's value."),
            QStringLiteral("PATTERN"));
        const QCommandLineOption loadColumnOption(
            QStringLiteral("load-column"),
            RenderCommand::tr("With --sites: load every written configuration into the device COLUMN names."),
            QStringLiteral("COLUMN"));
        // Also has a default value, "4", so the parse of --jobs always sees a number unless the
        // user gives a bad one.
        const QCommandLineOption jobsOption(
            QStringLiteral("jobs"), RenderCommand::tr("With --load-column: load N devices at a time (default: 4)."),
            QStringLiteral("N"), QStringLiteral("4"));
        const QCommandLineOption backupOption(
            QStringLiteral("backup"),
            RenderCommand::tr("With --load: keep the device's current configuration in DIR (default: the backups "
                              "folder of the application data)."),
            QStringLiteral("DIR"));
        const QCommandLineOption dryRunOption(
            QStringLiteral("dry-run"),
            RenderCommand::tr("With --load: log in, print the changes against the device's current configuration, "
                              "log out; send nothing."));
        const QCommandLineOption historyOption(
            QStringLiteral("history"),
            RenderCommand::tr(
                "Print the device loads, newest first; with a HOST in place of FILE, only those into it."));
        const QCommandLineOption diffOption(
            QStringLiteral("diff"),
            RenderCommand::tr("Print how the configuration differs from the files saved as the tags file FILE names, "
                              "instead of the configuration."));
        const QCommandLineOption diffExitOption(
            QStringLiteral("diff-exit"), RenderCommand::tr("As --diff, and exit with 5 when there are differences."));
        parser.addOptions({help,          version,        templateOption,   setOption,     outputOption, summaryOption,
                           loadOption,    usernameOption, passwordOption,   timeoutOption, checkOption,  formatOption,
                           sitesOption,   nameOption,     loadColumnOption, jobsOption,    backupOption, dryRunOption,
                           historyOption, diffOption,     diffExitOption});
        parser.addPositionalArgument(QStringLiteral("FILE"), RenderCommand::tr("A .tags file or a .template file."));

        // Writes the message through fail, stores its code in exitCode and returns false. Each
        // refusal is then one return statement.
        const auto refuse = [this, &exitCode](int code, const QString& message) {
            exitCode = fail(code, message);
            return false;
        };
        // Fails on an unknown option or an option without its value. Qt's error text is passed on
        // as a usage error.
        if (!parser.parse(arguments)) {
            return refuse(UsageError, parser.errorText());
        }
        // From here, an early false return that is not a refusal, from help or version, ends the
        // run with Success.
        exitCode = Success;
        if (parser.isSet(help)) {
            m_out << parser.helpText();
            m_out << RenderCommand::tr("\nExit status: 0 success; 1 bad input; 2 usage error; 3 the device load did "
                                       "not end in \"Done\" (--dry-run: no changes could be shown); 4 --check found "
                                       "mistakes; 5 --diff-exit found differences.\n")
                  << RenderCommand::tr("With --sites: 1 when any row was refused, else 3 when any load failed.\n");
            m_out.flush();
            return false;
        }
        if (parser.isSet(version)) {
            m_out << ProgramName << ' ' << PLENWICK_VERSION_MAJOR << '.' << PLENWICK_VERSION_MINOR << Qt::endl;
            return false;
        }
        const QStringList positional = parser.positionalArguments();
        options.diffExit = parser.isSet(diffExitOption);
        // --diff-exit is --diff with a different exit code, so everything below that tests diff
        // applies to both.
        options.diff = parser.isSet(diffOption) || options.diffExit;
        if (options.diff) {
            const QString name = options.diffExit ? QStringLiteral("--diff-exit") : QStringLiteral("--diff");
            // names().last() is the long name. For outputOption, whose names are {"o", "output"},
            // the message says "leave out --output".
            for (const QCommandLineOption* option :
                 {&historyOption, &checkOption, &sitesOption, &outputOption, &loadOption}) {
                if (parser.isSet(*option)) {
                    return refuse(UsageError,
                                  RenderCommand::tr("%1 prints the differences only: leave out --%2")
                                      .arg(name, option->names().last()));
                }
            }
            // Only tested with exactly one FILE. With none or several, the count check further
            // down refuses instead.
            if (positional.size() == 1 && QFileInfo(positional.first()).suffix() != QLatin1String("tags")) {
                return refuse(
                    UsageError,
                    RenderCommand::tr("%1 compares with the files a tags file names: FILE must be a .tags file")
                        .arg(name));
            }
        }
        // Returns before any later option is read, so --history needs only a count of positionals:
        // none lists every load, one filters by that HOST.
        if (parser.isSet(historyOption)) {
            if (positional.size() > 1) {
                return refuse(UsageError, RenderCommand::tr("--history takes at most one HOST"));
            }
            options.mode = Options::Mode::History;
            options.file = positional.value(0);
            return true;
        }
        // Every mode but History needs exactly one FILE.
        if (positional.size() != 1) {
            return refuse(UsageError,
                          positional.isEmpty() ? RenderCommand::tr("missing FILE (see --help)")
                                               : RenderCommand::tr("only one FILE may be given"));
        }
        // Splits at the first '=': "--set a=b=c" gives name "a", value "b=c". "=x" (equals 0) and
        // "x" (equals -1) are both refused, since the name would be empty or missing.
        for (const QString& assignment : parser.values(setOption)) {
            const int equals = assignment.indexOf(QLatin1Char('='));
            if (equals <= 0) {
                return refuse(UsageError, RenderCommand::tr("--set needs NAME=VALUE, got \"%1\"").arg(assignment));
            }
            const QString value = assignment.mid(equals + 1);
            // It would add lines of its own to the configuration and the tags file.
            if (QuestionnaireField::holdsLineBreak(value)) {
                // A value with a line break is refused as bad input, not a usage error: the syntax
                // was right but the content cannot be rendered.
                return refuse(BadInput,
                              RenderCommand::tr("--set %1: the value holds a line break").arg(assignment.left(equals)));
            }
            options.sets.append({assignment.left(equals), value});
        }
        // Catches "--output ''", given but empty. Without this, save would be set with no path.
        if (parser.value(outputOption).isEmpty() && parser.isSet(outputOption)) {
            return refuse(UsageError, RenderCommand::tr("--output needs a path"));
        }
        bool timeoutValid = false;
        // toInt fails on "abc" or on a number outside int. Either way timeoutValid stays false and
        // the option is refused.
        options.timeoutSeconds = parser.value(timeoutOption).toInt(&timeoutValid);
        // MaxTimeoutSeconds is INT_MAX / 1000 (2147483 with a 32-bit int). load's timeoutSeconds *
        // 1000 then tops out at 2147483000 and cannot overflow.
        if (!timeoutValid || options.timeoutSeconds < 1 || options.timeoutSeconds > MaxTimeoutSeconds) {
            return refuse(UsageError,
                          RenderCommand::tr("--timeout needs a number of seconds from 1 to %1, got \"%2\"")
                              .arg(MaxTimeoutSeconds)
                              .arg(parser.value(timeoutOption)));
        }
        // "text" when --format is absent, so the value test below passes and json stays false.
        const QString format = parser.isSet(formatOption) ? parser.value(formatOption) : QStringLiteral("text");
        if (parser.isSet(formatOption) && !parser.isSet(checkOption)) {
            return refuse(UsageError, RenderCommand::tr("--format goes with --check"));
        }
        if (format != QLatin1String("text") && format != QLatin1String("json")) {
            return refuse(UsageError, RenderCommand::tr("--format is text or json, not \"%1\"").arg(format));
        }
        // Checks isSet and not the value of --timeout, because its default would otherwise always
        // look given.
        if (parser.isSet(checkOption)
            && (parser.isSet(setOption) || parser.isSet(outputOption) || parser.isSet(loadOption)
                || parser.isSet(summaryOption) || parser.isSet(timeoutOption))) {
            return refuse(UsageError,
                          RenderCommand::tr(
                              "--check renders nothing: leave out --set, --output, --load, --summary and --timeout"));
        }

        // Only reached in Check, Render and Sites modes; every refusal above leaves options partly
        // filled, but run never reads them then.
        options.file = positional.first();
        options.templateOverride = parser.value(templateOption);
        options.save = parser.isSet(outputOption);
        options.outputPath = parser.value(outputOption);
        options.summary = parser.isSet(summaryOption);
        options.load = parser.isSet(loadOption);
        options.host = parser.value(loadOption);
        options.hasUsername = parser.isSet(usernameOption);
        options.username = parser.value(usernameOption);
        options.hasPasswordFile = parser.isSet(passwordOption);
        options.passwordFile = parser.value(passwordOption);
        options.json = format == QLatin1String("json");
        options.backupFolder = parser.value(backupOption);
        options.dryRun = parser.isSet(dryRunOption);
        // names().first() is the long name here, since neither option has a short one: "--backup
        // goes with --load".
        for (const QCommandLineOption* option : {&backupOption, &dryRunOption}) {
            if (parser.isSet(*option) && !options.load) {
                return refuse(UsageError, RenderCommand::tr("--%1 goes with --load").arg(option->names().first()));
            }
        }
        // An explicit "--backup ''" is refused. An absent --backup leaves backupFolder empty,
        // which load reads as "use the default".
        if (parser.isSet(backupOption) && options.backupFolder.isEmpty()) {
            return refuse(UsageError, RenderCommand::tr("--backup needs a folder"));
        }
        // Chosen here and overridden just below when --sites is set, so --check together with
        // --sites runs the sites mode.
        options.mode = parser.isSet(checkOption) ? Options::Mode::Check : Options::Mode::Render;

        if (parser.isSet(sitesOption)) {
            options.mode = Options::Mode::Sites;
            options.sheet = parser.value(sitesOption);
            options.namePattern = parser.value(nameOption);
            options.hasLoadColumn = parser.isSet(loadColumnOption);
            options.loadColumn = parser.value(loadColumnOption);
            // outputPath is the target folder in this mode, and it has to be given.
            if (options.outputPath.isEmpty()) {
                return refuse(UsageError, RenderCommand::tr("--sites needs --output FOLDER"));
            }
            if (options.load) {
                return refuse(UsageError, RenderCommand::tr("--sites loads with --load-column, not --load"));
            }
            if (parser.isSet(nameOption) && options.namePattern.isEmpty()) {
                return refuse(UsageError, RenderCommand::tr("--name needs a pattern"));
            }
            bool jobsValid = false;
            // Parsed only now: the other modes never read jobs, so a bad --jobs outside --sites is
            // not refused.
            options.jobs = parser.value(jobsOption).toInt(&jobsValid);
            if (!jobsValid || options.jobs < 1 || options.jobs > CliLimits::MaxJobs) {
                return refuse(UsageError,
                              RenderCommand::tr("--jobs needs a number from 1 to %1, got \"%2\"")
                                  .arg(CliLimits::MaxJobs)
                                  .arg(parser.value(jobsOption)));
            }
            if (options.hasLoadColumn && options.loadColumn.isEmpty()) {
                return refuse(UsageError, RenderCommand::tr("--load-column needs a column name"));
            }
            return true;
        }
        // These options only mean something with --sites, so without it they are refused rather
        // than ignored.
        for (const QCommandLineOption* option : {&nameOption, &loadColumnOption}) {
            if (parser.isSet(*option)) {
                return refuse(UsageError, RenderCommand::tr("--%1 needs --sites").arg(option->names().first()));
            }
        }
        return true;
    }

    // Parses, then dispatches. History and Sites go straight to their methods, while Check and
    // Render first need FILE to be an existing regular file.
    int Command::run(const QStringList& arguments)
    {
        Options options;
        int exitCode = Success;
        if (!parseOptions(arguments, options, exitCode)) {
            return exitCode;
        }
        switch (options.mode) {
        case Options::Mode::History:
            return history(options.file);
        case Options::Mode::Sites:
            return runSites(options);
        case Options::Mode::Check:
        case Options::Mode::Render:
            break;
        }
        // What the load page does with the chosen file.
        if (!QFileInfo(options.file).isFile()) {
            return fail(BadInput, RenderCommand::tr("cannot read %1: no such file").arg(options.file));
        }
        return options.mode == Options::Mode::Check ? check(options) : render(options);
    }

    // Order: open and answer, report the run status, then diff, or else the load preconditions,
    // the password, output, summary and load. All checks that can refuse come before anything is
    // written to standard output or a file.
    int Command::render(const Options& options)
    {
        // Open, answer and render as the wizard would with Next pressed on every page.
        const RenderJob job = RenderJob::open(options.file, options.templateOverride);
        // The job could not be opened, for example a missing template or UI file. Its own error
        // text is reported.
        if (!job.isOpen()) {
            return fail(BadInput, job.errorText());
        }
        WizardState state;
        // sets are applied to state in order. The first name the UI file lacks, or the first value
        // a field does not offer, stops the run with that status.
        const RenderJob::Run run = job.run(state, options.sets);
        switch (run.status) {
        case RenderJob::Run::Status::Rendered:
            break;
        case RenderJob::Run::Status::UnknownField:
            return fail(BadInput,
                        RenderCommand::tr("--set %1: no field of that name in %2")
                            .arg(run.answerName, QFileInfo(job.uiPath()).fileName()));
        case RenderJob::Run::Status::ValueNotOffered:
            return fail(BadInput,
                        RenderCommand::tr("--set %1: the field does not offer the value '%2'; it offers: '%3'")
                            .arg(run.answerName, run.answerValue, run.offeredValues.join(QLatin1String("', '"))));
        // Each problem gets its own "plenwick-render: " line, and the run still ends with a single
        // BadInput.
        case RenderJob::Run::Status::Refused:
        case RenderJob::Run::Status::Stuck:
            for (const QString& problem : run.problems()) {
                fail(BadInput, problem);
            }
            return BadInput;
        }
        // std::_Exit runs no destructors or exit handlers, so the stuck thread is never joined.
        // m_err is flushed first because its buffered text would otherwise be lost.
        if (run.abandoned) {
            // An expression is stuck inside the script engine, where nothing stops it; only the end of the
            // process does, and it must not wait for the thread.
            fail(BadInput, run.result.error);
            m_err.flush();
            std::_Exit(BadInput);
        }
        // A render that ran to its end can still report an error in the result; nothing is printed
        // or saved then.
        if (!run.result.error.isEmpty()) {
            return fail(BadInput, run.result.error);
        }
        const RenderResult& result = run.result;

        // With --diff, parseOptions has already refused --output and --load, so the run ends here.
        // The summary, if asked for, comes before the diff.
        if (options.diff) {
            if (options.summary) {
                m_err << "type=" << fileTypeInfo(result.fileType).name << " upload=" << apiTypeInfo(result.apiType).name
                      << Qt::endl;
            }
            return diff(result, state, options.diffExit);
        }
        // A SeveralFiles upload has no single configuration to send, so it is refused before the
        // password is read or anything is written.
        if (options.load && result.apiType == ApiType::SeveralFiles) {
            return fail(BadInput,
                        RenderCommand::tr("the output holds several files and cannot be loaded into a device"));
        }
        // The device keeps its configuration as an INI file; a script has nothing there to be compared with.
        if (options.dryRun && result.fileType != FileType::Ini) {
            return fail(UsageError,
                        RenderCommand::tr("--dry-run compares INI files; this template makes a %1 script, which the "
                                          "device keeps no copy of to compare with")
                            .arg(QLatin1String(fileTypeInfo(result.fileType).name)));
        }
        // The password is read before any output, so a missing or oversized password file fails
        // the run with nothing saved or printed.
        QString devicePassword;
        if (options.load) {
            QString error;
            if (!password(options, devicePassword, error)) {
                return fail(BadInput, error);
            }
        }

        // Saves through the same path the wizard's "Save File" uses. An incomplete save's problem
        // text is flattened to one line by simplified().
        if (options.save) {
            const SaveResult saved = RenderJob::save(result.outputLines, options.outputPath, state);
            if (!saved.complete()) {
                return fail(BadInput, saved.problemText().simplified());
            }
        } else if (!options.dryRun) {
            // A dry run's standard output is the changes.
            for (const QString& line : result.outputLines) {
                // Lines are written as rendered, without printable: this is the configuration
                // itself.
                m_out << line << '\n';
            }
            m_out.flush();
        }
        // On standard error so that standard output holds only the configuration.
        if (options.summary) {
            m_err << "type=" << fileTypeInfo(result.fileType).name << " upload=" << apiTypeInfo(result.apiType).name
                  << Qt::endl;
        }
        // The username comes from --username when given, even an empty one, and otherwise from the
        // stored setting.
        if (options.load) {
            const QString username
                = options.hasUsername ? options.username : Settings::string(Settings::Key::DeviceUsername);
            // The history names the saved file when --output was used, otherwise the file name of
            // the opened job's ui.
            const LoadTarget target{job.templatePath(),
                                    options.save ? QFileInfo(options.outputPath).fileName()
                                                 : job.opened().ui.fileName()};
            return load(result, target, options, username, devicePassword);
        }
        return Success;
    }

    // Compares the rendered lines with the files state says were saved. Each changed file is
    // printed as a unified diff, and the return code is Differences only when asked for and
    // something differs.
    int Command::diff(const RenderResult& result, const WizardState& state, bool exitOnDifferences)
    {
        const SavedChanges changes = SavedChanges::compare(state, result.outputLines, result.fileType);
        // An empty savedPath means nothing was found to compare with. The message names the path
        // state expects, in native separators.
        if (changes.savedPath.isEmpty()) {
            return fail(BadInput,
                        RenderCommand::tr("no saved configuration to compare with: %1 does not exist")
                            .arg(QDir::toNativeSeparators(state.savedOutputPath())));
        }
        if (!changes.compared()) {
            return fail(BadInput, changes.error);
        }
        for (const SavedFileChange& file : changes.files) {
            const QString path = QDir::toNativeSeparators(file.path);
            // The names as diff(1) writes them, a label after a tab, so patch(1) can take the output.
            const QString text
                = file.diff.unifiedText(file.saved ? path + QLatin1String("\t(saved)") : QStringLiteral("/dev/null"),
                                        path + QLatin1String("\t(generated)"));
            // The saved files may hold anything.
            printCleaned(text);
        }
        // Plain --diff returns Success even when files differ; only --diff-exit turns differences
        // into exit code 5.
        return exitOnDifferences && changes.hasChanges() ? Differences : Success;
    }

    // The check reads the files itself: only opening them as the load page does comes first.
    int Command::check(const Options& options)
    {
        // Opening fills this state, which is dropped afterwards; only the template path it
        // resolves is passed on.
        WizardState scratch;
        const TemplateOpener::Result opened = TemplateOpener::open(options.file, scratch, options.templateOverride);
        if (opened.status != TemplateOpener::Status::Ok) {
            return fail(BadInput, TemplateOpener::describe(opened));
        }
        return check(opened.templatePath, options.json);
    }

    // Copies the options into a SitesCommand request. The device login is read only when
    // --load-column asks for loads, and SitesCommand decides the exit code.
    int Command::runSites(const Options& options)
    {
        SitesCommand::Request request;
        request.file = options.file;
        request.templateOverride = options.templateOverride;
        request.sheet = options.sheet;
        request.folder = options.outputPath;
        request.namePattern = options.namePattern;
        request.sets = options.sets;
        request.loadColumn = options.loadColumn;
        request.jobs = options.jobs;
        request.timeoutSeconds = options.timeoutSeconds;
        request.waits = g_waits;
        // As in render, the password is read before any site is written, so a bad password file
        // stops the run first.
        if (options.hasLoadColumn) {
            QString error;
            if (!password(options, request.password, error)) {
                return fail(BadInput, error);
            }
            request.username = options.hasUsername ? options.username : Settings::string(Settings::Key::DeviceUsername);
        }
        return SitesCommand::run(request, m_out, m_err);
    }

    bool Command::password(const Options& options, QString& password, QString& error)
    {
        // Without --password-file the stored password is used as it is, even if empty; that branch
        // never fails.
        if (options.hasPasswordFile) {
            return readPassword(options.passwordFile, password, error);
        }
        password = Settings::string(Settings::Key::DevicePassword);
        return true;
    }

    // Reads only the first line of the file, or of standard input for "-". The read is capped near
    // MaxPasswordFileBytes, so an endless source such as /dev/zero ends in a refusal instead of
    // filling memory.
    bool Command::readPassword(const QString& file, QString& password, QString& error)
    {
        QByteArray data;
        if (file == QLatin1String("-")) {
            if (!m_input) {
                error = RenderCommand::tr("no standard input to read the password from");
                return false;
            }
            // readLine stops at the first '\n' or at the size limit, whichever comes first.
            // Everything after the first line is left unread.
            data = m_input->readLine(CliLimits::MaxPasswordFileBytes + 1);
        } else {
            QFile source(file);
            if (!source.open(QIODevice::ReadOnly)) {
                error = RenderCommand::tr("cannot read password file %1").arg(file);
                return false;
            }
            data = source.readLine(CliLimits::MaxPasswordFileBytes + 1);
        }
        // A read that reached the limit without a line end means the line went on past it. It is
        // refused rather than cut short, so a truncated password is never sent.
        if (data.size() >= CliLimits::MaxPasswordFileBytes && !data.endsWith('\n')) {
            error = RenderCommand::tr("the password in %1 is longer than %2 bytes")
                        .arg(file == QLatin1String("-") ? RenderCommand::tr("standard input") : file)
                        .arg(CliLimits::MaxPasswordFileBytes);
            return false;
        }
        // The first line is the password; its line end is not part of it.
        while (data.endsWith('\n') || data.endsWith('\r')) {
            data.chop(1);
        }
        // Decoded with the local 8-bit encoding, as other command-line text usually is.
        password = QString::fromLocal8Bit(data);
        return true;
    }

    // Files beneath the working folder are shown relative to it, as compilers do, so editors and CI
    // logs can follow them.
    QString shownPath(const QString& path)
    {
        // With the working folder /work, "/work/t/a.template" becomes "t/a.template".
        // "/etc/a.template" gives "../etc/a.template", which starts with "..", so the path is kept
        // as given.
        const QString relative = QDir::current().relativeFilePath(path);
        return QDir::toNativeSeparators(relative.startsWith(QLatin1String("..")) ? path : relative);
    }

    // Runs the check on an already resolved template path. Findings go to standard output as text
    // lines or one indented JSON array, and the exit code is 4 when any were found.
    int Command::check(const QString& templatePath, bool json)
    {
        const CheckReport report = TemplateCheck::run(templatePath);
        // ran() false means nothing could be checked; the report's error says why, and it is bad
        // input, not a finding.
        if (!report.ran()) {
            return fail(BadInput, report.error);
        }
        if (json) {
            QJsonArray array;
            for (const CheckFinding& finding : report.findings) {
                // JSON escapes the text itself, so unlike the text format nothing passes through
                // printable here.
                array.append(finding.toJson(shownPath(finding.file)));
            }
            m_out << QJsonDocument(array).toJson(QJsonDocument::Indented);
        } else {
            // Messages quote template text, which may hold anything.
            for (const CheckFinding& finding : report.findings) {
                m_out << printable(finding.text(shownPath(finding.file))) << '\n';
            }
        }
        m_out.flush();
        // An empty findings list is the only Success. One finding of any code gives CheckFindings.
        return report.findings.isEmpty() ? Success : CheckFindings;
    }

    // Prints the load history for every host, or only for the given host. Warnings from reading it
    // go to standard error and never change the exit code from Success.
    int Command::history(const QString& host)
    {
        const LoadHistoryRead read = LoadHistory::read(LoadHistory::defaultPath(), host);
        for (const QString& warning : read.warnings) {
            m_err << ProgramName << ": " << printable(warning) << Qt::endl;
        }
        for (const LoadRecord& record : read.entries) {
            m_out << printable(LoadHistory::describe(record)) << '\n';
        }
        m_out.flush();
        return Success;
    }

    // Starts the session, then runs a local event loop until the first ended signal. It then waits
    // a moment for a logout in progress. The result is Success only for an outcome of Done, or, in
    // a dry run, only when the changes could be printed.
    int Command::load(const RenderResult& result, const LoadTarget& target, const Options& options,
                      const QString& username, const QString& password)
    {
        const QString& host = options.host;
        DeviceSession::Waits waits = g_waits;
        // Fits in int: parseOptions keeps timeoutSeconds at most INT_MAX / 1000.
        waits.whole = options.timeoutSeconds * 1000;
        DeviceSession session(result.outputLines, result.fileType, result.apiType, waits);
        // A dry run loads nothing, so it has nothing for the history.
        LoadRecorder recorder(&session,
                              {target.templatePath, target.outputFileName, result.outputLines, result.fileType},
                              options.dryRun ? QString() : LoadHistory::recordingPath());
        // The load itself went as reported; a history that cannot be written only gets a warning.
        QObject::connect(&recorder, &LoadRecorder::historyFailed, &recorder, [this](const QString& message) {
            m_err << ProgramName << ": " << printable(message) << Qt::endl;
        });
        // A dry run sends nothing, so it keeps a backup only when asked for one.
        if (!options.backupFolder.isEmpty()) {
            session.setBackupFolder(options.backupFolder, DeviceSession::BackupLayout::Flat);
        } else if (!options.dryRun) {
            session.setBackupFolder(DeviceBackup::defaultRoot(), DeviceSession::BackupLayout::PerDevice);
        }
        // For a dry run the session stops at uploadPending. The handler below compares and
        // cancels, so nothing is sent.
        session.setAskBeforeUpload(options.dryRun);
        QEventLoop loop;
        // Empty until the first ended signal. The handler ignores later ones, so the exit code
        // follows the first outcome.
        std::optional<DeviceSession::Outcome> outcome;
        QObject::connect(
            &session, &DeviceSession::statusLine, &loop, [this](const QString& text, DeviceSession::LineKind kind) {
                const QString line = kind == DeviceSession::LineKind::Error ? QStringLiteral("ERROR: ") + text : text;
                m_err << printable(line) << Qt::endl;
            });
        QObject::connect(&session, &DeviceSession::ended, &loop, [&](DeviceSession::Outcome o) {
            if (outcome) {
                return;
            }
            if (o == DeviceSession::Outcome::Done) {
                m_err << "Done" << Qt::endl;
            }
            outcome = o;
            loop.quit();
        });
        bool dryRunCompared = false;
        // Only reached when askBeforeUpload is set, that is, in a dry run. Both branches cancel,
        // and dryRunCompared is set only when a current configuration was there to compare with.
        QObject::connect(&session, &DeviceSession::uploadPending, &loop, [&]() {
            if (session.currentConfiguration()) {
                printChanges(session, result, target, host);
                m_err << RenderCommand::tr("Dry run: nothing was sent") << Qt::endl;
                dryRunCompared = true;
            } else {
                m_err << "ERROR: "
                      << RenderCommand::tr("the device takes configurations through its REST API, which offers no "
                                           "download to compare with; nothing was sent")
                      << Qt::endl;
            }
            session.cancelUpload();
        });
        // The recorder learns the host before the session starts, so every later session event is
        // recorded against it.
        recorder.runStarting(host);
        session.startSession(host, username, password);
        // ended may already have been emitted during startSession. A quit called then would come
        // before exec, and the loop would wait for ever.
        if (!outcome) {
            loop.exec();
        }
        // A logout on its way gets a moment; requests the run has abandoned get none.
        if (session.isLoggingOut()) {
            QTimer::singleShot(DeviceLimits::LogoutGraceMs, &loop, &QEventLoop::quit);
            QObject::connect(&session, &DeviceSession::idle, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // A dry run's outcome is ignored: it succeeds only if the changes were printed, and any
        // other end gives LoadFailed.
        if (options.dryRun) {
            return dryRunCompared ? Success : LoadFailed;
        }
        const bool done = outcome == DeviceSession::Outcome::Done;
        return done ? Success : LoadFailed;
    }

    // Splits with ConfigDiff::splitLines and writes each line through printable, so text from the
    // device or saved files cannot send control sequences to the terminal.
    void Command::printCleaned(const QString& text)
    {
        for (const QString& line : ConfigDiff::splitLines(text)) {
            m_out << printable(line) << '\n';
        }
        m_out.flush();
    }

    // Only called from the uploadPending handler after currentConfiguration() was checked, so
    // currentConfigurationText() is dereferenced without a test. The old side is labelled
    // host/name on the device; the new side is the output file name.
    void Command::printChanges(const DeviceSession& session, const RenderResult& result, const LoadTarget& target,
                               const QString& host)
    {
        const QStringList current = ConfigDiff::splitLines(*session.currentConfigurationText());
        const ConfigDiff diff
            = ConfigDiff::compare(current, result.outputLines, ConfigDiff::headingsFor(result.fileType));
        // The device's text may hold anything.
        printCleaned(
            diff.unifiedText(host + QLatin1Char('/') + session.currentConfigurationName(), target.outputFileName));
        // The summary goes to standard error, so standard output holds only the diff and can be
        // fed to patch(1).
        m_err << diff.summary() << Qt::endl;
    }
} // namespace

// Wraps the whole run: std::bad_alloc from parsing, rendering or loading becomes BadInput with one
// message. Other exceptions are not caught here.
int RenderCommand::run(const QStringList& arguments, QTextStream& out, QTextStream& err, QIODevice* input)
{
    Command command(out, err, input);
    try {
        return command.run(arguments);
    } catch (const std::bad_alloc&) {
        // A template or an expression too large for the memory is bad input, not a crash.
        err << ProgramName << ": " << RenderCommand::tr("not enough memory to read or render the template") << Qt::endl;
        return BadInput;
    }
}

// Sets the waits every later session starts from, for both load and runSites.
void RenderCommand::setDeviceWaitsForTesting(const DeviceSession::Waits& waits)
{
    g_waits = waits;
}
