/*
 * Drives the render command end to end: rendering templates against their UI files with defaults
 * and --set values, writing split outputs and tags files, comparing with saved files, refusing
 * bad, oversized or blocking input, and loading into simulated devices served by FakeHttpServer.
 * init rebuilds the temporary folder before every test with a site template and UI file and a
 * split-output pair that shares the same UI, so each test starts from the same files and may
 * overwrite them. Most tests call RenderCommand::run in-process with captured streams and a buffer
 * as standard input; for those runs initTestCase shortens the script budget and the device waits.
 * A few tests start the built executable to check what only a whole process shows: exit codes, the
 * version line, an address-space limit and a script that cannot be interrupted.
 */
#include "FakeDevices.h"
#include "FakeHttpServer.h"
#include "TestFiles.h"
#include "TestIsolation.h"

#include "app/WizardState.h"
#include "cli/CliLimits.h"
#include "cli/RenderCommand.h"
#include "device/DeviceBackup.h"
#include "device/LoadHistory.h"
#include "device/Sha256.h"
#include "engine/RenderThread.h"
#include "engine/TemplateEngine.h"
#include "loading/LoadingLimits.h"
#include "loading/UiFile.h"
#include "pack/Settings.h"
#include "review/RenderJob.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {
    // Two pages: the second is skipped unless EXTRA is "yes". NAME is mandatory without a default.
    const char* const SiteUi = R"({
  "fileName": "site.ini",
  "pages": [
    {"title": "Basics", "items": [
      {"label": "Device name", "paramName": "NAME", "default": "gw1"},
      {"label": "Port", "paramName": "PORT", "default": "5060", "validator": "int:1,65535"},
      {"label": "Netmask", "paramName": "LAN_NETMASK", "default": "255.255.255.0"},
      {"type": "combobox", "label": "Extra page", "paramName": "EXTRA", "values": ["No", "Yes"], "paramValues": ["no", "yes"]},
      {"label": "Comment", "paramName": "NOTE", "mandatory": false}
    ]},
    {"title": "Extras", "depends": "EXTRA", "enableValues": ["yes"], "items": [
      {"label": "Extra value", "paramName": "XV", "default": "x1"}
    ]}
  ]
})";

    // Uses each kind of substitution the tests check: plain tags, an expression in triple braces
    // (PORT 5060 gives TlsPort 5061), LAN_PREFIX_LEN, which no UI field gives but which renders as
    // 24 with the default netmask, a block that depends on EXTRA, and NOTE in quotes so that
    // blanks stay visible.
    const char* const SiteTemplate = "[SYSTEM Params]\n"
                                     "Name = %NAME%\n"
                                     "Port = %PORT%\n"
                                     "TlsPort = {{{ PORT + 1 }}}\n"
                                     "Prefix = %LAN_PREFIX_LEN%\n"
                                     "#if %EXTRA% = yes\n"
                                     "Extra = %XV%\n"
                                     "#endif\n"
                                     "Note = '%NOTE%'\n";

    // Each >>> line starts another output file; with -o, %FILENAME% and %EXT% take the base name
    // and extension of the chosen output, and on standard output the markers are printed as
    // written.
    const char* const SplitTemplate = ">>> %FILENAME%-a.%EXT%\n"
                                      "A = %NAME%\n"
                                      ">>> %FILENAME%-b.%EXT%\n"
                                      "B = %PORT%\n";

    // Shortened for the runs in this process; the real executable keeps its own.
    constexpr int ScriptBudgetMs = 300;

    // Outcome of one in-process run: the exit code and the text written to each stream.
    struct Run
    {
        // -1 until run sets it, so a run that never reached the command cannot pass as 0.
        int code = -1;
        QString out;
        QString err;
    };

    using Reply = FakeHttpServer::Reply;

    // Device waits in milliseconds, short enough that a silent or stalled fake device ends a test
    // in well under a second; the two tests that raise noProgress for one run restore these values
    // afterwards.
    DeviceSession::Waits quickWaits()
    {
        DeviceSession::Waits waits;
        waits.putIni = 300;
        waits.test = 200;
        waits.reset = 200;
        waits.noProgress = 500;
        return waits;
    }

    // A reply with the silent flag set; deviceWithoutAnswer shows the command reporting such a
    // device as giving no answer.
    Reply silent()
    {
        Reply reply;
        reply.silent = true;
        return reply;
    }

} // namespace

using Handler = FakeHttpServer::Handler;
// Registers the handler and file-tree types so they can be columns of QTest data tables.
Q_DECLARE_METATYPE(Handler)
using Files = TestFileTree;
Q_DECLARE_METATYPE(Files)

class TestRenderCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void standardOutputAndSummary_data();
    void standardOutputAndSummary();
    void setOverridesKeepsBlanks();
    void skippedPageTakesNoAnswers();
    void outputWithSplit();
    void refusedOutputWritesNothing_data();
    void refusedOutputWritesNothing();
    void tagsFileRoundTrip();
    void templateOptionOverridesTagsFile();
    void badInput_data();
    void badInput();
    void hostileFiles_data();
    void hostileFiles();
    void usageErrors_data();
    void usageErrors();
    void diffAgainstSavedFiles_data();
    void diffAgainstSavedFiles();
    void loadIntoDevice();
    void loadFailureExitCode();
    void loadHistory();
    void backup_data();
    void backup();
    void dryRun_data();
    void dryRun();
    void deviceWithoutAnswer();
    void wholeLoadTimeout();
    void returnsAtTheOutcome_data();
    void returnsAtTheOutcome();
    void deviceTextIsPrintable_data();
    void deviceTextIsPrintable();
    void realExecutable();
    void outOfMemoryIsBadInput();
    void stuckExpressionEndsTheProcess();

private:
    // input is served as standard input; it is empty unless a test passes a password or other
    // text.
    Run run(const QStringList& args, const QByteArray& input = QByteArray());
    void write(const QString& name, const QByteArray& content);
    QString path(const QString& name) const;
    static QByteArray readAll(const QString& path);

    // Root of every file a test writes; init empties it and fills it again.
    QTemporaryDir m_dir;
};

void TestRenderCommand::initTestCase()
{
    TestIsolation::isolate();
    QVERIFY(m_dir.isValid());
    // Scripts get 300 ms in-process instead of the engine's own budget, so the endless-expression
    // row fails quickly and its expected message is built from the same number.
    RenderThread::setWaitsForTesting(ScriptBudgetMs, 0, 0);
    // Every in-process load uses the short waits unless a test sets other ones for a single run.
    RenderCommand::setDeviceWaitsForTesting(quickWaits());
}

void TestRenderCommand::init()
{
    // Removing the folder and creating it again gives each test a fresh tree; a file left behind,
    // such as the fifo or the backup blocker, would change the outcome of the next test.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    write(QStringLiteral("site.template"), SiteTemplate);
    write(QStringLiteral("site.ui"), SiteUi);
    write(QStringLiteral("pair.template"), SplitTemplate);
    // The UI file is found by the template's base name, so the split template needs its own copy
    // of the same UI.
    write(QStringLiteral("pair.ui"), SiteUi);
}

// Puts the program name in front of args as argv[0] and serves input from a read-only buffer as
// standard input.
Run TestRenderCommand::run(const QStringList& args, const QByteArray& input)
{
    QByteArray outBytes;
    QByteArray errBytes;
    QBuffer in;
    // setData comes before open, so the buffer is readable from its first byte.
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    Run result;
    {
        // The inner block ends the streams before the bytes are decoded, so all buffered text has
        // reached the arrays.
        QTextStream out(&outBytes);
        QTextStream err(&errBytes);
        result.code = RenderCommand::run(QStringList{QStringLiteral("plenwick-render")} + args, out, err, &in);
    }
    result.out = QString::fromLocal8Bit(outBytes);
    result.err = QString::fromLocal8Bit(errBytes);
    return result;
}

// Creates the parent folders first, so names such as saved/site.tags work; a failed QVERIFY
// returns only from this helper, and the calling test goes on after QTest has recorded the
// failure.
void TestRenderCommand::write(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QString TestRenderCommand::path(const QString& name) const
{
    return m_dir.filePath(name);
}

// Gives an empty array for a file that does not exist as well as for an empty one, so a missing
// file fails any comparison with non-empty content.
QByteArray TestRenderCommand::readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each row gives a template, its expected standard output and the one summary line that --summary
// writes to standard error: the file type and the upload method.
void TestRenderCommand::standardOutputAndSummary_data()
{
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QString>("expectedOut");
    QTest::addColumn<QString>("summary");
    QTest::newRow("ini with arithmetic and derived tag")
        << QByteArray(SiteTemplate)
        << QStringLiteral("[SYSTEM Params]\nName = gw1\nPort = 5060\nTlsPort = 5061\nPrefix = 24\nNote = ''\n")
        << QStringLiteral("type=ini upload=none");
    // The #file and #api lines choose the type and the upload method and do not appear in the
    // output.
    QTest::newRow("cli incremental over rest")
        << QByteArray("#file cli-incremental\n#api rest\nhostname %NAME%\n") << QStringLiteral("hostname gw1\n")
        << QStringLiteral("type=cli-incremental upload=rest");
    // There is no #file line here, yet the type is cli: the type is recognised from the text
    // itself, while the upload method follows #api web.
    QTest::newRow("detected cli over web")
        << QByteArray("#api web\nconfigure system\n name %NAME%\nexit\n")
        << QStringLiteral("configure system\n name gw1\nexit\n") << QStringLiteral("type=cli upload=web");
    // Without -o, the split markers pass through unchanged with their placeholders unfilled, and
    // the summary reports upload=split.
    QTest::newRow("split") << QByteArray(SplitTemplate)
                           << QStringLiteral(">>> %FILENAME%-a.%EXT%\nA = gw1\n>>> %FILENAME%-b.%EXT%\nB = 5060\n")
                           << QStringLiteral("type=ini upload=split");
}

void TestRenderCommand::standardOutputAndSummary()
{
    QFETCH(QByteArray, templateText);
    QFETCH(QString, expectedOut);
    QFETCH(QString, summary);
    write(QStringLiteral("site.template"), templateText);
    // The rendered file goes to standard output and the summary to standard error, so a pipe gets
    // the configuration alone.
    const Run result = run({QStringLiteral("--summary"), path(QStringLiteral("site.template"))});
    // An exact comparison: the summary is the only text on standard error.
    QCOMPARE(result.err, summary + QLatin1Char('\n'));
    QCOMPARE(result.out, expectedOut);
    QCOMPARE(result.code, 0);
}

void TestRenderCommand::setOverridesKeepsBlanks()
{
    // --set values are taken verbatim: the leading, inner and trailing blanks of NOTE all reach
    // the quoted line, and PORT=7000 also moves TlsPort, which is derived from it, to 7001.
    const Run result = run({QStringLiteral("--set"), QStringLiteral("NOTE=  two  blanks "), QStringLiteral("--set"),
                            QStringLiteral("PORT=7000"), path(QStringLiteral("site.template"))});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.out.contains(QStringLiteral("Note = '  two  blanks '\n")), qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("TlsPort = 7001\n")));
}

void TestRenderCommand::skippedPageTakesNoAnswers()
{
    // EXTRA keeps its default, so the Extras page is skipped; an answer for XV on that page is
    // still accepted with exit 0, and the #if block renders nothing.
    Run skipped = run({QStringLiteral("--set"), QStringLiteral("XV=zz"), path(QStringLiteral("site.template"))});
    QCOMPARE(skipped.code, 0);
    QVERIFY(!skipped.out.contains(QStringLiteral("Extra")));

    // The combo box takes the value by its tag value, which turns the page on.
    Run taken = run({QStringLiteral("--set"), QStringLiteral("EXTRA=yes"), QStringLiteral("--set"),
                     QStringLiteral("XV=zz"), path(QStringLiteral("site.template"))});
    QCOMPARE(taken.code, 0);
    QVERIFY2(taken.out.contains(QStringLiteral("Extra = zz\n")), qPrintable(taken.out));
}

void TestRenderCommand::outputWithSplit()
{
    // The chosen output name; with a split template, this file itself is never written.
    const QString chosen = path(QStringLiteral("out/branch.ini"));
    // The output folder must exist before the run.
    QVERIFY(QDir().mkpath(path(QStringLiteral("out"))));
    const Run result = run({QStringLiteral("-o"), chosen, path(QStringLiteral("pair.template"))});
    QCOMPARE(result.code, 0);
    QVERIFY(result.out.isEmpty());
    // Each part is named from the chosen name: base branch plus -a, then the extension .ini.
    QCOMPARE(readAll(path(QStringLiteral("out/branch-a.ini"))), QByteArray("A = gw1\n"));
    QCOMPARE(readAll(path(QStringLiteral("out/branch-b.ini"))), QByteArray("B = 5060\n"));
    QVERIFY(!QFile::exists(chosen));
    const QByteArray tags = readAll(path(QStringLiteral("out/branch.tags")));
    QVERIFY(tags.startsWith(chosen.toLocal8Bit() + '\n' + path(QStringLiteral("pair.template")).toLocal8Bit() + '\n'));
    QVERIFY(tags.contains("%NAME% gw1\n"));
    QVERIFY(tags.contains("%LAN_PREFIX_LEN% 24\n"));
}

void TestRenderCommand::refusedOutputWritesNothing_data()
{
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QString>("output"); // below "out"
    QTest::addColumn<QString>("refused");

    // The second part's marker climbs out of the output folder, so the whole run is refused,
    // including the first part that would have been site.ini.
    QTest::newRow("marker climbs out") << QByteArray("a\n>>> ../escaped.ini\nb\n") << QStringLiteral("site.ini")
                                       << QStringLiteral("../escaped.ini");
    // The output is an existing folder: it is refused by name, and no part is written inside it.
    QTest::newRow("output is a folder") << QByteArray("a\n>>> second.ini\nb\n") << QStringLiteral("folder")
                                        << QStringLiteral("folder");
}

void TestRenderCommand::refusedOutputWritesNothing()
{
    QFETCH(QByteArray, templateText);
    QFETCH(QString, output);
    QFETCH(QString, refused);
    write(QStringLiteral("site.template"), templateText);
    // The folder exists in both rows: in the second it is the refused output, in the first it
    // shows that nothing else appears beside it.
    QVERIFY(QDir().mkpath(path(QStringLiteral("out/folder"))));

    const Run result
        = run({QStringLiteral("-o"), path(QStringLiteral("out/") + output), path(QStringLiteral("site.template"))});
    // 1 is the exit code for input that cannot be rendered or saved; usage errors give 2.
    QCOMPARE(result.code, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Nothing was saved.")), qPrintable(result.err));
    QVERIFY2(result.err.contains(refused), qPrintable(result.err));
    // Only the pre-made folder remains, so the refusal came before any part was written, not
    // halfway through.
    QCOMPARE(QDir(path(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("folder")});
    QVERIFY(QDir(path(QStringLiteral("out/folder"))).isEmpty());
    // escaped.ini would have landed directly in the temporary root, one level above out.
    QVERIFY(!QFile::exists(path(QStringLiteral("escaped.ini"))));
}

void TestRenderCommand::tagsFileRoundTrip()
{
    // Save the way the wizard does: the render job the review page saves through.
    const QString templatePath = path(QStringLiteral("site.template"));
    // Opens the template and its UI file the way the wizard does; errorText explains why when it
    // fails.
    const RenderJob job = RenderJob::open(templatePath);
    QVERIFY2(job.isOpen(), qPrintable(job.errorText()));
    WizardState state;
    // Answers are given by tag name; EXTRA=yes turns on the Extras page, so XV=kept reaches the
    // output.
    const RenderJob::Run answered = job.run(state,
                                            {{QStringLiteral("NAME"), QStringLiteral("edge-7")},
                                             {QStringLiteral("EXTRA"), QStringLiteral("yes")},
                                             {QStringLiteral("XV"), QStringLiteral("kept")}});
    QVERIFY(answered.rendered());
    const QString saved = path(QStringLiteral("saved/edge.ini"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("saved"))));
    // Saving writes the file and a tags file beside it, saved/edge.tags, which the command then
    // renders from.
    QVERIFY(RenderJob::save(answered.result.outputLines, saved, state).complete());
    const QByteArray wizardBytes = readAll(saved);
    QVERIFY(wizardBytes.contains("Extra = kept"));

    const QString again = path(QStringLiteral("again/edge.ini"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("again"))));
    // Rendering from the wizard's tags file into another folder must give the same bytes the
    // wizard saved.
    const Run result = run({QStringLiteral("-o"), again, path(QStringLiteral("saved/edge.tags"))});
    QCOMPARE(result.code, 0);
    QCOMPARE(readAll(again), wizardBytes);
    // Only line 1 differs: the path saved to.
    QStringList first
        = QString::fromLocal8Bit(readAll(path(QStringLiteral("saved/edge.tags")))).split(QLatin1Char('\n'));
    QStringList second
        = QString::fromLocal8Bit(readAll(path(QStringLiteral("again/edge.tags")))).split(QLatin1Char('\n'));
    // takeFirst removes the output-path line and checks that it names the new file; every other
    // line must match the wizard's.
    QCOMPARE(second.takeFirst(), again);
    first.removeFirst();
    QCOMPARE(second, first);

    // Without -o, the same tags file renders to standard output; the text is turned back into
    // bytes to compare with the saved file.
    const Run toStdout = run({path(QStringLiteral("saved/edge.tags"))});
    QCOMPARE(toStdout.out.toLocal8Bit(), wizardBytes);
}

void TestRenderCommand::templateOptionOverridesTagsFile()
{
    write(QStringLiteral("old.tags"),
          "old.ini\n" + path(QStringLiteral("moved-away.template")).toLocal8Bit() + "\n%NAME% restored\n");
    // The missing template is reported by name, with exit 1.
    const Run missing = run({path(QStringLiteral("old.tags"))});
    QCOMPARE(missing.code, 1);
    QVERIFY(missing.err.contains(QStringLiteral("moved-away.template")));

    // --template replaces the template path read from the tags file, while the tag values still
    // come from it, so NAME renders as restored.
    const Run result
        = run({QStringLiteral("--template"), path(QStringLiteral("site.template")), path(QStringLiteral("old.tags"))});
    QCOMPARE(result.code, 0);
    QVERIFY2(result.out.contains(QStringLiteral("Name = restored\n")), qPrintable(result.err));
}

// Each row gives the arguments, the UI file text and a piece of the error message; arguments
// ending in .template are turned into paths in the temporary folder by badInput.
void TestRenderCommand::badInput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("uiText");
    QTest::addColumn<QString>("message");
    const QString site = QStringLiteral("site.template");
    QTest::newRow("missing file") << QStringList{QStringLiteral("nowhere.template")} << QByteArray(SiteUi)
                                  << QStringLiteral("nowhere.template");
    QTest::newRow("missing template option")
        << QStringList{QStringLiteral("--template"), QStringLiteral("gone.template"), site} << QByteArray(SiteUi)
        << QStringLiteral("gone.template");
    QTest::newRow("missing ui file") << QStringList{QStringLiteral("lonely.template")} << QByteArray(SiteUi)
                                     << QStringLiteral("Can't find matching UI file 'lonely.ui'");
    // The expected message is empty because badInput compares the whole error with UiFile's own
    // message for this row and the next.
    QTest::newRow("ui file not json") << QStringList{site} << QByteArray("{\"pages\": [") << QString();
    QTest::newRow("ui file without pages") << QStringList{site} << QByteArray("{\"fileName\": \"x\"}") << QString();
    QTest::newRow("unknown field") << QStringList{QStringLiteral("--set"), QStringLiteral("NOPE=1"), site}
                                   << QByteArray(SiteUi) << QStringLiteral("NOPE");
    // A line feed in a --set value is refused, since it would start a new line in the rendered
    // file; the message names the option and the field.
    QTest::newRow("value with a line feed")
        << QStringList{QStringLiteral("--set"), QStringLiteral("NAME=gw\n%EVIL% injected"), site} << QByteArray(SiteUi)
        << QStringLiteral("--set NAME: the value holds a line break");
    QTest::newRow("value with a carriage return")
        << QStringList{QStringLiteral("--set"), QStringLiteral("NOTE=a\rb"), site} << QByteArray(SiteUi)
        << QStringLiteral("--set NOTE: the value holds a line break");
    // A combo box is set by its tag values, not its labels; the message lists the values it
    // offers.
    QTest::newRow("value a combo box does not offer")
        << QStringList{QStringLiteral("--set"), QStringLiteral("EXTRA=maybe"), site} << QByteArray(SiteUi)
        << QStringLiteral("--set EXTRA: the field does not offer the value 'maybe'; it offers: 'no', 'yes'");
    // NAME is mandatory, so an empty value is refused, and the message names the page title, the
    // field label and the tag.
    QTest::newRow("empty mandatory field")
        << QStringList{QStringLiteral("--set"), QStringLiteral("NAME="), site} << QByteArray(SiteUi)
        << QStringLiteral("Basics: 'Device name' (NAME) must not be empty");
    // The validator int:1,65535 refuses 70000, which is above its upper bound.
    QTest::newRow("validator refuses") << QStringList{QStringLiteral("--set"), QStringLiteral("PORT=70000"), site}
                                       << QByteArray(SiteUi)
                                       << QStringLiteral("Basics: 'Port' (PORT) does not accept the value '70000'");
    // With EXTRA=yes the Extras page is visited, so its mandatory XV is checked; the skipped-page
    // test shows the same field is not checked when the page is skipped.
    QTest::newRow("refused on a page that is visited")
        << QStringList{QStringLiteral("--set"), QStringLiteral("EXTRA=yes"), QStringLiteral("--set"),
                       QStringLiteral("XV="), site}
        << QByteArray(SiteUi) << QStringLiteral("Extras: 'Extra value' (XV) must not be empty");
}

void TestRenderCommand::badInput()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, uiText);
    QFETCH(QString, message);
    // site.ui is replaced for each row; lonely.template is written without any lonely.ui next to
    // it.
    write(QStringLiteral("site.ui"), uiText);
    write(QStringLiteral("lonely.template"), "x\n");
    QStringList full;
    for (const QString& arg : args) {
        // For example nowhere.template becomes the temporary folder's nowhere.template, while
        // options and their values pass unchanged.
        full.append(arg.endsWith(QLatin1String(".template")) ? path(arg) : arg);
    }
    // The output goes into an empty folder, so the check below sees any file a failed run left
    // behind.
    const QString output = path(QStringLiteral("never/out.ini"));
    QVERIFY(QDir().mkpath(path(QStringLiteral("never"))));
    const Run result = run(QStringList{QStringLiteral("-o"), output} + full);
    // Every row is bad input: exit 1, nothing on standard output and a message that is not empty.
    QCOMPARE(result.code, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QVERIFY(!result.err.trimmed().isEmpty());
    QVERIFY(QDir(path(QStringLiteral("never"))).entryList(QDir::Files).isEmpty());
    // For UI text that cannot be used, the whole error is the program prefix followed by the
    // message UiFile gives for the same text, with nothing added.
    if (QTest::currentDataTag() == QByteArray("ui file not json")
        || QTest::currentDataTag() == QByteArray("ui file without pages")) {
        QCOMPARE(result.err.trimmed(), QStringLiteral("plenwick-render: ") + UiFile::fromData(uiText).errorMessage());
    }
}

// Rows list the template, the options placed before it, the text of standard input, the exit code
// and the expected text; for exit 0 that text is the whole standard output, otherwise a part of
// standard error where %1 stands for the template path.
void TestRenderCommand::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QStringList>("args"); // before the template
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text"); // in standard output for 0, else in standard error

    QTest::newRow("line past the limit") << QByteArray("a\n" + QByteArray(LoadingLimits::MaxLineLength + 1, 'x') + "\n")
                                         << QStringList() << QByteArray() << 1
                                         << QStringLiteral("line 2 of %1 is longer than 1 MiB");
#ifdef Q_OS_UNIX
    // The include names a fifo that nothing writes to; the run must still end with exit 0,
    // rendering as if the include line were not there.
    QTest::newRow("include of a fifo") << QByteArray("a\n#include pipe\nb\n") << QStringList() << QByteArray() << 0
                                       << QStringLiteral("a\nb\n");
    // /dev/zero never ends, so the password must be cut off at the 4096-byte limit, and the run
    // ends with exit 1, not the load-failure code.
    QTest::newRow("password file without end")
        << QByteArray("a\n")
        << QStringList({QStringLiteral("--load"), QStringLiteral("127.0.0.1:9"), QStringLiteral("--password-file"),
                        QStringLiteral("/dev/zero")})
        << QByteArray() << 1 << QStringLiteral("the password in /dev/zero is longer than 4096 bytes");
#endif
    // Two endless expressions, and the run stops at the first with the message for the 300 ms
    // budget, so the test takes about a third of a second.
    QTest::newRow("endless expression") << QByteArray("a\n{{{ while (1) ; }}}\n{{{ while (1) ; }}}\n") << QStringList()
                                        << QByteArray() << 1 << TemplateEngine::outOfTimeMessage(ScriptBudgetMs);
    // With --password-file -, the password comes from standard input; ten bytes more than
    // MaxPasswordFileBytes are refused in the same way as the file.
    QTest::newRow("password input past the limit")
        << QByteArray("a\n")
        << QStringList({QStringLiteral("--load"), QStringLiteral("127.0.0.1:9"), QStringLiteral("--password-file"),
                        QStringLiteral("-")})
        << QByteArray(CliLimits::MaxPasswordFileBytes + 10, 'p') << 1
        << QStringLiteral("the password in standard input is longer than 4096 bytes");
}

void TestRenderCommand::hostileFiles()
{
    QFETCH(QByteArray, templateText);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, text);
    write(QStringLiteral("site.template"), templateText);
#ifdef Q_OS_UNIX
    // Nothing ever writes to it: opening it would wait for ever.
    QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path(QStringLiteral("pipe"))}), 0);
#endif
    const QString templatePath = path(QStringLiteral("site.template"));
    // input is passed as standard input for the password rows and is empty otherwise.
    const Run result = run(args + QStringList{templatePath}, input);
    QCOMPARE(result.code, code);
    if (code == 0) {
        QCOMPARE(result.out, text);
    } else {
        QVERIFY(result.out.isEmpty());
        QVERIFY2(result.err.contains(text.contains(QLatin1String("%1")) ? text.arg(templatePath) : text),
                 qPrintable(result.err));
    }
}

// Each row must give exit 2 and an error with the program prefix; the file names need not exist,
// because the arguments are refused before anything is read.
void TestRenderCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no file") << QStringList();
    QTest::newRow("two files") << QStringList{QStringLiteral("a.template"), QStringLiteral("b.template")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--colour"), QStringLiteral("a.template")};
    QTest::newRow("set without equals") << QStringList{QStringLiteral("--set"), QStringLiteral("NAME"),
                                                       QStringLiteral("a.template")};
    QTest::newRow("set without name") << QStringList{QStringLiteral("--set"), QStringLiteral("=v"),
                                                     QStringLiteral("a.template")};
    // An option at the very end has no value to take.
    QTest::newRow("option without value") << QStringList{QStringLiteral("a.template"), QStringLiteral("--load")};
    // --timeout takes a whole number of seconds above 0 and not too large: 0, 5s and 3000000 are
    // all refused.
    QTest::newRow("timeout zero") << QStringList{QStringLiteral("--timeout"), QStringLiteral("0"),
                                                 QStringLiteral("a.template")};
    QTest::newRow("timeout not a number")
        << QStringList{QStringLiteral("--timeout"), QStringLiteral("5s"), QStringLiteral("a.template")};
    QTest::newRow("timeout too long") << QStringList{QStringLiteral("--timeout"), QStringLiteral("3000000"),
                                                     QStringLiteral("a.template")};
    // --dry-run and --backup only make sense with --load.
    QTest::newRow("dry run without load") << QStringList{QStringLiteral("--dry-run"), QStringLiteral("a.template")};
    QTest::newRow("backup without load") << QStringList{QStringLiteral("--backup"), QStringLiteral("dir"),
                                                        QStringLiteral("a.template")};
    // The = form with nothing after it gives --backup an empty folder name, which is refused.
    QTest::newRow("backup without folder") << QStringList{QStringLiteral("--load"), QStringLiteral("127.0.0.1:9"),
                                                          QStringLiteral("--backup="), QStringLiteral("a.template")};
    // --diff needs a tags file, because the saved output it compares with is named on the first
    // line of one.
    QTest::newRow("diff of a template: nothing saved to compare with")
        << QStringList{QStringLiteral("--diff"), QStringLiteral("a.template")};
    // A comparison cannot be combined with saving, loading, checking, --sites or --history.
    QTest::newRow("diff and save") << QStringList{QStringLiteral("--diff"), QStringLiteral("-o"),
                                                  QStringLiteral("x.ini"), QStringLiteral("a.tags")};
    QTest::newRow("diff-exit and load") << QStringList{QStringLiteral("--diff-exit"), QStringLiteral("--load"),
                                                       QStringLiteral("10.0.0.1"), QStringLiteral("a.tags")};
    QTest::newRow("diff and check") << QStringList{QStringLiteral("--diff"), QStringLiteral("--check"),
                                                   QStringLiteral("a.tags")};
    QTest::newRow("diff and sites") << QStringList{QStringLiteral("--diff"), QStringLiteral("--sites"),
                                                   QStringLiteral("s.csv"), QStringLiteral("a.tags")};
    QTest::newRow("diff and history") << QStringList{QStringLiteral("--diff"), QStringLiteral("--history")};
}

void TestRenderCommand::usageErrors()
{
    QFETCH(QStringList, args);
    const Run result = run(args);
    // 2 is the usage-error code, apart from 1 for bad input and 3 for a failed load.
    QCOMPARE(result.code, 2);
    QVERIFY(result.err.startsWith(QStringLiteral("plenwick-render: ")));
}

void TestRenderCommand::diffAgainstSavedFiles_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<Files>("saved"); // below "saved"
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("out"); // {saved} stands for the folder
    QTest::addColumn<QString>("err");

    // The default rendering of site.template, as saved by an earlier run.
    const QByteArray rendered = "[SYSTEM Params]\nName = gw1\nPort = 5060\nTlsPort = 5061\nPrefix = 24\nNote = ''\n";
    // Differs from the rendering only in the Name line.
    QByteArray older = rendered;
    older.replace("gw1", "gw0");
    const QString changedDiff = QStringLiteral("--- {saved}/site.ini\t(saved)\n"
                                               "+++ {saved}/site.ini\t(generated)\n"
                                               "@@ -1,5 +1,5 @@ [SYSTEM Params]\n"
                                               " [SYSTEM Params]\n"
                                               "-Name = gw0\n"
                                               "+Name = gw1\n"
                                               " Port = 5060\n"
                                               " TlsPort = 5061\n"
                                               " Prefix = 24\n");
    // --diff exits 0 whether or not anything differs; --diff-exit exits 5 when something does.
    const QStringList diff{QStringLiteral("--diff")};
    const QStringList diffExit{QStringLiteral("--diff-exit")};

    // Nothing differs: exit 0 with no output at all, not even a header.
    QTest::newRow("unchanged") << "site.template" << Files{{QStringLiteral("site.ini"), rendered}} << diffExit << 0
                               << QString() << QString();
    QTest::newRow("changed, --diff exits 0")
        << "site.template" << Files{{QStringLiteral("site.ini"), older}} << diff << 0 << changedDiff << QString();
    QTest::newRow("changed, --diff-exit exits 5")
        << "site.template" << Files{{QStringLiteral("site.ini"), older}} << diffExit << 5 << changedDiff << QString();
    QTest::newRow("changed by --set") << "site.template" << Files{{QStringLiteral("site.ini"), rendered}}
                                      << QStringList{QStringLiteral("--diff-exit"), QStringLiteral("--set"),
                                                     QStringLiteral("PORT=5070")}
                                      << 5
                                      << QStringLiteral("--- {saved}/site.ini\t(saved)\n"
                                                        "+++ {saved}/site.ini\t(generated)\n"
                                                        "@@ -1,6 +1,6 @@ [SYSTEM Params]\n"
                                                        " [SYSTEM Params]\n"
                                                        " Name = gw1\n"
                                                        "-Port = 5060\n"
                                                        "-TlsPort = 5061\n"
                                                        "+Port = 5070\n"
                                                        "+TlsPort = 5071\n"
                                                        " Prefix = 24\n"
                                                        " Note = ''\n")
                                      << QString();
    // The missing second part is compared against /dev/null, giving @@ -0,0 +1 @@; for a one-line
    // file the count is left out, as in -1 +1.
    QTest::newRow("split output, one diff per file, a new part against nothing")
        << "pair.template" << Files{{QStringLiteral("site-a.ini"), "A = gw0\n"}} << diffExit << 5
        << QStringLiteral("--- {saved}/site-a.ini\t(saved)\n"
                          "+++ {saved}/site-a.ini\t(generated)\n"
                          "@@ -1 +1 @@\n"
                          "-A = gw0\n"
                          "+A = gw1\n"
                          "--- /dev/null\n"
                          "+++ {saved}/site-b.ini\t(generated)\n"
                          "@@ -0,0 +1 @@\n"
                          "+B = 5060\n")
        << QString();
    // An escape byte in the saved file shows as U+FFFD in the diff, and the rest of the sequence
    // stays as plain text, so the terminal receives no control code.
    QTest::newRow("saved text reaches the terminal cleaned")
        << "site.template" << Files{{QStringLiteral("site.ini"), QByteArray(rendered).replace("gw1", "\x1b[2Jgw1")}}
        << diff << 0
        << QStringLiteral("--- {saved}/site.ini\t(saved)\n"
                          "+++ {saved}/site.ini\t(generated)\n"
                          "@@ -1,5 +1,5 @@ [SYSTEM Params]\n"
                          " [SYSTEM Params]\n"
                          "-Name = ")
            + QChar(QChar::ReplacementCharacter)
            + QStringLiteral("[2Jgw1\n"
                             "+Name = gw1\n"
                             " Port = 5060\n"
                             " TlsPort = 5061\n"
                             " Prefix = 24\n")
        << QString();
    // No saved file at all: exit 1 with a message instead of a diff against nothing.
    QTest::newRow("nothing saved") << "site.template" << Files() << diff << 1 << QString()
                                   << QStringLiteral("no saved configuration to compare with");
    // The entry with a trailing slash puts a folder where site.ini should be, and the message
    // names it as not a regular file.
    QTest::newRow("a folder in the saved file's place")
        << "site.template" << Files{{QStringLiteral("site.ini/"), QByteArray()}} << diffExit << 1 << QString()
        << QStringLiteral("site.ini is not a regular file");
}

void TestRenderCommand::diffAgainstSavedFiles()
{
    QFETCH(QString, templateName);
    QFETCH(Files, saved);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QString, out);
    QFETCH(QString, err);

    QVERIFY(QDir().mkpath(path(QStringLiteral("saved"))));
    // The saved tree goes into saved, next to the tags file written below.
    QVERIFY(TestFiles::writeTree(path(QStringLiteral("saved")), saved));
    const QString tags = path(QStringLiteral("saved/site.tags"));
    // The tags file has only the two path lines and no tag values, so every field takes its
    // default.
    write(QStringLiteral("saved/site.tags"),
          path(QStringLiteral("saved/site.ini")).toLocal8Bit() + '\n' + path(templateName).toLocal8Bit() + '\n');
    // Kept to prove below that the comparison leaves the tags file unchanged.
    const QByteArray tagsBefore = readAll(tags);

    const Run result = run(options + QStringList{tags});
    // {saved} becomes the absolute saved folder, because the diff headers print the output paths
    // named in the tags file.
    QCOMPARE(result.out, QString(out).replace(QLatin1String("{saved}"), path(QStringLiteral("saved"))));
    QCOMPARE(result.code, code);
    if (err.isEmpty()) {
        QCOMPARE(result.err, QString());
    } else {
        QVERIFY2(result.err.startsWith(QStringLiteral("plenwick-render: ")) && result.err.contains(err),
                 qPrintable(result.err));
    }
    // A comparison writes nothing.
    QCOMPARE(readAll(tags), tagsBefore);
    // In the split row the new part is only compared, never created.
    QVERIFY(!QFile::exists(path(QStringLiteral("saved/site-b.ini"))));
}

void TestRenderCommand::loadIntoDevice()
{
    // A fake device that speaks the REST API; listen must succeed before its address is used.
    FakeHttpServer device;
    QVERIFY(device.listen());
    device.setHandler(FakeDevices::rest);
    write(QStringLiteral("site.template"), "#api rest\n[SYSTEM Params]\nName = %NAME%\n");
    // The password comes from standard input through --password-file -.
    const Run result
        = run({QStringLiteral("--load"), device.hostAndPort(), QStringLiteral("--username"), QStringLiteral("ops"),
               QStringLiteral("--password-file"), QStringLiteral("-"), path(QStringLiteral("site.template"))},
              "pa ss\n");
    // The error stream is printed on failure, since the load's progress and errors go there.
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QVERIFY2(result.err.contains(QStringLiteral("Done")), qPrintable(result.err));
    QVERIFY(!result.err.contains(QStringLiteral("ERROR: ")));
    // During a load the rendered configuration still goes to standard output, and progress stays
    // on standard error.
    QCOMPARE(result.out, QStringLiteral("[SYSTEM Params]\nName = gw1\n"));
    bool uploaded = false;
    // The upload counts only as a PUT whose body holds the rendered Name line.
    for (const auto& request : device.requests()) {
        if (request.method == "PUT" && request.body.contains("Name = gw1")) {
            uploaded = true;
        }
    }
    QVERIFY(uploaded);
}

// Every load leaves one line in the history, with what the device reported and what was sent, and no secret.
void TestRenderCommand::loadHistory()
{
    const QString historyPath = LoadHistory::defaultPath();
    // Removed first so that the file holds only the loads of this test.
    QFile::remove(historyPath);
    FakeHttpServer device;
    QVERIFY(device.listen());
    const QByteArray host = device.hostAndPort().toLatin1();
    // The web fake is given the server's own address, to use in its replies.
    device.setHandler([host](const FakeHttpServer::Request& request) { return FakeDevices::web(request, host); });
    write(QStringLiteral("site.template"), "#api web\n[SYSTEM Params]\nName = %NAME%\n");
    // With --output, the history keeps only the file name, gw1.ini, not the whole path.
    const Run loaded
        = run({QStringLiteral("--load"), device.hostAndPort(), QStringLiteral("--username"), QStringLiteral("ops"),
               QStringLiteral("--password-file"), QStringLiteral("-"), QStringLiteral("--output"),
               path(QStringLiteral("gw1.ini")), path(QStringLiteral("site.template"))},
              "s3cret-pw\n");
    QVERIFY2(loaded.code == 0, qPrintable(loaded.err));

    const QByteArray file = readAll(historyPath);
    // One load adds exactly one line.
    QCOMPARE(file.count('\n'), 1);
    // Neither the password nor the username in JSON quotes may appear in the history file.
    QVERIFY(!file.contains("s3cret-pw"));
    QVERIFY(!file.contains("\"ops\""));
    const LoadHistoryRead read = LoadHistory::read(historyPath);
    QVERIFY(read.warnings.isEmpty());
    QCOMPARE(read.entries.size(), 1);
    const LoadRecord& record = read.entries.first();
    QCOMPARE(record.address, device.hostAndPort());
    QCOMPARE(record.product, QStringLiteral("Corvane K5"));
    QVERIFY(!record.version.isEmpty());
    QVERIFY(record.statusLines.contains(QStringLiteral("Version: ") + record.version));
    QCOMPARE(record.templatePath, path(QStringLiteral("site.template")));
    QCOMPARE(record.outputFileName, QStringLiteral("gw1.ini"));
    QCOMPARE(record.fileType, FileType::Ini);
    QCOMPARE(record.method, LoadRecord::Method::Web);
    // The hash is taken over the text as sent, with CRLF line ends: "[SYSTEM Params]\r\nName =
    // gw1\r\n", not the LF text printed on standard output.
    QCOMPARE(record.sha256, sha256Hex(QStringLiteral("[SYSTEM Params]\r\nName = gw1\r\n")));
    QCOMPARE(record.outcome, LoadRecord::Outcome::Done);
    QVERIFY(record.statusLines.contains(QStringLiteral("Done")));
    QVERIFY(record.time.isValid());

    // A refused login is a failed entry with nothing sent; --history lists both, newest first, by address.
    FakeHttpServer refusing;
    QVERIFY(refusing.listen());
    refusing.setHandler(FakeDevices::loginRefused);
    write(QStringLiteral("site.template"), "#api rest\n[SYSTEM Params]\nName = %NAME%\n");
    // A refused login gives LoadFailed and still adds an entry.
    QCOMPARE(run({QStringLiteral("--load"), refusing.hostAndPort(), path(QStringLiteral("site.template"))}).code,
             int(RenderCommand::LoadFailed));
    const LoadHistoryRead both = LoadHistory::read(historyPath);
    QCOMPARE(both.entries.size(), 2);
    // Entries are read newest first, so the refused load comes before the earlier successful one.
    QCOMPARE(both.entries.first().outcome, LoadRecord::Outcome::Failed);
    QCOMPARE(both.entries.first().method, LoadRecord::Method::Rest);
    // The hash stays empty because nothing was sent.
    QVERIFY(both.entries.first().sha256.isEmpty());

    // Adds, as the third line of the file, text that is not JSON.
    QFile append(historyPath);
    QVERIFY(append.open(QIODevice::Append));
    append.write("{not json\n");
    append.close();
    // Listing still succeeds: the two good entries are printed, and standard error carries a
    // warning that must mention 3.
    const Run all = run({QStringLiteral("--history")});
    QCOMPARE(all.code, 0);
    const QStringList lines = all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // Each listed line is exactly what LoadHistory::describe gives for the entry, in the same
    // newest-first order.
    QCOMPARE(lines.at(0), LoadHistory::describe(both.entries.at(0)));
    QCOMPARE(lines.at(1), LoadHistory::describe(both.entries.at(1)));
    QVERIFY2(all.err.contains(QStringLiteral("3")), qPrintable(all.err));
    // Giving an address lists only the entries for that device.
    const Run one = run({QStringLiteral("--history"), device.hostAndPort()});
    QCOMPARE(one.code, 0);
    QCOMPARE(one.out, LoadHistory::describe(record) + QLatin1Char('\n'));

    // Turned off in the settings: a load adds nothing, and what is there is still listed.
    Settings::setValue(Settings::Key::DeviceKeepHistory, false);
    const QByteArray before = readAll(historyPath);
    QCOMPARE(run({QStringLiteral("--load"), refusing.hostAndPort(), path(QStringLiteral("site.template"))}).code,
             int(RenderCommand::LoadFailed));
    // The settings are cleared before the checks, so a failing check cannot leave the history
    // turned off for later tests.
    TestIsolation::clearSettings();
    QCOMPARE(readAll(historyPath), before);
    // Listing still works while the setting is off, and gives the same line as before.
    QCOMPARE(run({QStringLiteral("--history"), device.hostAndPort()}).out, one.out);
}

// What the device held before the load is kept, as it was served, where the user asked or in the backups
// folder; a backup that cannot be written stops the load before anything is sent.
void TestRenderCommand::backup_data()
{
    // Rows give the value of the --backup option and the expected exit code.
    QTest::addColumn<QString>("folderOption"); // empty: no --backup; "{file}": a file where the folder would be
    QTest::addColumn<int>("code");

    QTest::newRow("default folder, per device") << QString() << 0;
    QTest::newRow("--backup DIR") << QStringLiteral("chosen") << 0;
    QTest::newRow("--backup DIR, not yet there") << QStringLiteral("chosen/new") << 0;
    QTest::newRow("--backup a file") << QStringLiteral("{file}") << int(RenderCommand::LoadFailed);
}

void TestRenderCommand::backup()
{
    QFETCH(QString, folderOption);
    QFETCH(int, code);

    FakeHttpServer device;
    QVERIFY(device.listen());
    const QByteArray host = device.hostAndPort().toLatin1();
    device.setHandler([host](const FakeHttpServer::Request& request) { return FakeDevices::web(request, host); });
    write(QStringLiteral("site.template"), "#api web\n[SYSTEM Params]\nName = %NAME%\n");
    const QString historyPath = LoadHistory::defaultPath();
    QFile::remove(historyPath);
    // The default backup root is removed, so the single file found below comes from this run.
    QDir(DeviceBackup::defaultRoot()).removeRecursively();

    QStringList args = {QStringLiteral("--load"), device.hostAndPort()};
    // The default folder is per device: the backup root plus safeName of the device address.
    QString folder = DeviceBackup::defaultRoot() + QLatin1Char('/') + DeviceBackup::safeName(device.hostAndPort(), {});
    if (folderOption == QLatin1String("{file}")) {
        // A regular file sits where the folder should be, so the backup cannot be written.
        write(QStringLiteral("blocker"), "not a folder");
        folder = path(QStringLiteral("blocker"));
        args << QStringLiteral("--backup") << folder;
    } else if (!folderOption.isEmpty()) {
        folder = path(folderOption);
        args << QStringLiteral("--backup") << folder;
    }
    const Run result = run(args + QStringList{path(QStringLiteral("site.template"))});
    QVERIFY2(result.code == code, qPrintable(result.err));

    const LoadHistoryRead history = LoadHistory::read(historyPath);
    // Even the load that is stopped leaves one history entry.
    QCOMPARE(history.entries.size(), 1);
    bool uploaded = false;
    for (const auto& request : device.requests()) {
        // Uploads go to paths starting with /FileUpload; any such request means the configuration
        // was sent.
        uploaded = uploaded || request.path().startsWith("/FileUpload");
    }
    if (code != 0) {
        QVERIFY2(result.err.contains(QStringLiteral("ERROR: can't save a backup")), qPrintable(result.err));
        QVERIFY(!uploaded);
        // A stopped load still logs off as its last request.
        QCOMPARE(device.requests().last().path(), QByteArray("/PressLogOff"));
        QVERIFY(history.entries.first().backupPath.isEmpty());
        return;
    }
    QVERIFY(uploaded);
    const QStringList saved = QDir(folder).entryList(QDir::Files);
    QCOMPARE(saved.size(), 1);
    const QString backupPath = QDir(folder).absoluteFilePath(saved.first());
    // The backup keeps the name the device serves, BOARD_SN1.ini, after a prefix of its own.
    QVERIFY2(saved.first().endsWith(QLatin1String("-BOARD_SN1.ini")), qPrintable(saved.first()));
    // The content is exactly what the device served, with nothing added or rewritten.
    QCOMPARE(readAll(backupPath), QByteArray(";Software Version: 7.20A\n;Board Type: Corvane K5\n"));
    // The full backup path is printed on a line of its own.
    QVERIFY2(result.err.contains(QStringLiteral("\nBackup saved: ") + backupPath + QLatin1Char('\n')),
             qPrintable(result.err));
    QCOMPARE(history.entries.first().backupPath, backupPath);
}

// A dry run shows what a load would change and sends nothing; what it cannot compare it says so.
void TestRenderCommand::dryRun_data()
{
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<QByteArray>("device"); // "web", "rest" or "refusing"
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("errorText");

    const QByteArray ini = "#api web\n[SYSTEM Params]\nName = %NAME%\n";
    QTest::newRow("web: changes printed") << ini << QByteArray("web") << 0 << QString();
    QTest::newRow("rest template, device without REST API: compared through the web interface")
        << QByteArray("#api rest\n[SYSTEM Params]\nName = %NAME%\n") << QByteArray("web") << 0 << QString();
    QTest::newRow("login refused before the download")
        << ini << QByteArray("refusing") << int(RenderCommand::LoadFailed)
        << QStringLiteral("ERROR: invalid username / password");
    QTest::newRow("rest: nothing to compare")
        << QByteArray("#api rest\n[SYSTEM Params]\nName = %NAME%\n") << QByteArray("rest")
        << int(RenderCommand::LoadFailed) << QStringLiteral("offers no download");
    QTest::newRow("cli script: refused before connecting")
        << QByteArray("#api web\n#file cli\nname %NAME%\n") << QByteArray("web") << int(RenderCommand::UsageError)
        << QStringLiteral("--dry-run compares INI files");
}

void TestRenderCommand::dryRun()
{
    QFETCH(QByteArray, templateText);
    QFETCH(QByteArray, device);
    QFETCH(int, code);
    QFETCH(QString, errorText);

    FakeHttpServer server;
    QVERIFY(server.listen());
    const QByteArray host = server.hostAndPort().toLatin1();
    // The row's device kind is captured by value and chooses how this handler answers.
    server.setHandler([host, device](const FakeHttpServer::Request& request) {
        // Only the REST kind answers the status request; for the others the 404 makes the REST API
        // look absent.
        if (request.path() == "/api/v1/status") {
            return device == "rest" ? Reply::ok("{\"versionID\":\"7.40\",\"productType\":\"X\"}", "application/json")
                                    : Reply::status_(404);
        }
        // Each login POST whose body lacks c0=0 is refused in the refusing kind.
        if (device == "refusing" && request.method == "POST" && !request.body.contains("c0=0")) {
            return Reply::ok("<r><login>no</login></r>", "text/xml");
        }
        // The configuration the device holds, which the dry run downloads and compares with the
        // rendering.
        if (request.path() == "/FS/BOARD_SN1.ini") {
            return Reply::ok(";Software Version: 7.20A\n;Board Type: Corvane K5\n[SYSTEM Params]\nName = old\n");
        }
        return FakeDevices::web(request, host);
    });
    write(QStringLiteral("site.template"), templateText);
    const QString historyPath = LoadHistory::defaultPath();
    QFile::remove(historyPath);
    QDir(DeviceBackup::defaultRoot()).removeRecursively();

    const Run result = run({QStringLiteral("--load"), server.hostAndPort(), QStringLiteral("--dry-run"),
                            path(QStringLiteral("site.template"))});
    QVERIFY2(result.code == code, qPrintable(result.err));
    // None of the requests uploads, PUTs or resets the device, whatever the outcome.
    for (const auto& request : server.requests()) {
        QVERIFY(!request.path().startsWith("/FileUpload"));
        QVERIFY(request.method != "PUT");
        QVERIFY(request.path() != "/Forms/ResetBoard");
    }
    // Nothing was loaded: no history entry, and no backup unless one was asked for.
    QVERIFY(!QFile::exists(historyPath));
    // Not even the default backup folder is created.
    QVERIFY(!QDir(DeviceBackup::defaultRoot()).exists());
    if (code == int(RenderCommand::UsageError)) {
        // A CLI template is refused before any request, because only INI files can be compared.
        QVERIFY(server.requests().isEmpty());
    }
    if (code != 0) {
        QVERIFY2(result.err.contains(errorText), qPrintable(result.err));
        QVERIFY(result.out.isEmpty());
        return;
    }
    // The device's file is the old side, named by address and served name; it has 4 lines against
    // the 2 rendered, and its two comment lines show as removed.
    QCOMPARE(result.out,
             QStringLiteral("--- %1/BOARD_SN1.ini\n"
                            "+++ site.ini\n"
                            "@@ -1,4 +1,2 @@\n"
                            "-;Software Version: 7.20A\n"
                            "-;Board Type: Corvane K5\n"
                            " [SYSTEM Params]\n"
                            "-Name = old\n"
                            "+Name = gw1\n")
                 .arg(server.hostAndPort()));
    QVERIFY2(result.err.contains(QStringLiteral("\nDry run: nothing was sent\n")), qPrintable(result.err));
    // The dry run logs off when it is done.
    QCOMPARE(server.requests().last().path(), QByteArray("/PressLogOff"));
}

void TestRenderCommand::loadFailureExitCode()
{
    FakeHttpServer device;
    QVERIFY(device.listen());
    device.setHandler(FakeDevices::loginRefused);
    // The wrong password comes from a file, so the test can check that its text never appears in
    // the output.
    write(QStringLiteral("secret.txt"), "wrong\n");
    const Run result = run({QStringLiteral("--load"), device.hostAndPort(), QStringLiteral("--password-file"),
                            path(QStringLiteral("secret.txt")), path(QStringLiteral("site.template"))});
    // 3 is the exit code for a load that failed at the device.
    QCOMPARE(result.code, 3);
    QVERIFY2(result.err.contains(QStringLiteral("ERROR: invalid username/password")), qPrintable(result.err));
    QVERIFY(!result.err.contains(QStringLiteral("wrong")));

    // A split template cannot be loaded; it is refused with exit 1, not the load-failure code 3.
    const Run split = run({QStringLiteral("--load"), device.hostAndPort(), path(QStringLiteral("pair.template"))});
    QCOMPARE(split.code, 1);
}

void TestRenderCommand::deviceWithoutAnswer()
{
    FakeHttpServer device;
    QVERIFY(device.listen());
    // Every request gets no reply at all.
    device.setHandler([](const FakeHttpServer::Request&) { return silent(); });
    const Run result = run({QStringLiteral("--load"), device.hostAndPort(), path(QStringLiteral("site.template"))});
    QCOMPARE(result.code, 3);
    // The message must be the last line of standard error.
    QVERIFY2(result.err.endsWith(QStringLiteral("ERROR: no answer from the device\n")), qPrintable(result.err));
}

// A device that keeps sending header lines holds a request until the no-progress limit; --timeout ends the load
// well before that.
void TestRenderCommand::wholeLoadTimeout()
{
    FakeHttpServer device;
    QVERIFY(device.listen());
    device.setHandler([](const FakeHttpServer::Request&) {
        Reply headerLines;
        headerLines.endlessHeaders = true;
        return headerLines;
    });
    DeviceSession::Waits patient = quickWaits();
    // noProgress is raised to the real limit for this run, so only --timeout can end the load
    // early.
    patient.noProgress = DeviceLimits::NoProgressMs;
    RenderCommand::setDeviceWaitsForTesting(patient);
    const Run result = run({QStringLiteral("--load"), device.hostAndPort(), QStringLiteral("--timeout"),
                            QStringLiteral("1"), path(QStringLiteral("site.template"))});
    // The short waits are restored before the checks, so a failing check cannot leave the long
    // wait for later tests.
    RenderCommand::setDeviceWaitsForTesting(quickWaits());
    QCOMPARE(result.code, 3);
    // A --timeout of 1 second ends the load with exit 3 and reports the number of seconds.
    QVERIFY2(result.err.endsWith(QStringLiteral("ERROR: the load did not end within 1 s\n")), qPrintable(result.err));
}

// After the outcome the command waits for a logout on its way, and for nothing else: a device that answers
// the reachability test only after "Done" is not logged into again.
void TestRenderCommand::returnsAtTheOutcome_data()
{
    // Rows give the template, whether the upload gets no reply, and the method and path that must
    // be the device's last request.
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<bool>("silentUpload");
    QTest::addColumn<QString>("lastRequest");

    // The upload gets no reply; the last request must be the late reachability GET /, with no
    // logout after it.
    QTest::newRow("silent after the upload: no wait")
        << QByteArray("#api web\nName = %NAME%\n") << true << QStringLiteral("GET /");
    // After an incremental script the command waits for the logout, so that is the last request.
    QTest::newRow("logout after an incremental script: waited for")
        << QByteArray("#api web\n#file cli-incremental\nname %NAME%\n") << false << QStringLiteral("GET /PressLogOff");
}

void TestRenderCommand::returnsAtTheOutcome()
{
    QFETCH(QByteArray, templateText);
    QFETCH(bool, silentUpload);
    QFETCH(QString, lastRequest);

    FakeHttpServer device;
    QVERIFY(device.listen());
    // Counts GET / requests: the first belongs to the login, the second is the reachability test
    // after the upload.
    int loginPages = 0;
    device.setHandler([&](const FakeHttpServer::Request& request) {
        if (silentUpload && request.path().startsWith("/FileUpload")) {
            return silent();
        }
        if (request.method == "GET" && request.path() == "/" && ++loginPages == 2) {
            // The reachability test, answered well after its wait has counted the silence as success.
            Reply late = Reply::ok("<html></html>", "text/html");
            // The answer comes 1.5 s late, well after the shortened reachability wait has counted
            // the silence as success.
            late.delayMs = 1500;
            return late;
        }
        return FakeDevices::web(request, device.hostAndPort().toLatin1());
    });
    write(QStringLiteral("site.template"), templateText);
    // The late answer must not be cut short by the no-progress limit, or there would be nothing to wait for.
    DeviceSession::Waits patient = quickWaits();
    patient.noProgress = DeviceLimits::NoProgressMs;
    RenderCommand::setDeviceWaitsForTesting(patient);
    const Run result = run({QStringLiteral("--load"), device.hostAndPort(), path(QStringLiteral("site.template"))});
    RenderCommand::setDeviceWaitsForTesting(quickWaits());
    QCOMPARE(result.code, 0);
    QVERIFY2(result.err.endsWith(QStringLiteral("\nDone\n")), qPrintable(result.err));
    const auto requests = device.requests();
    QVERIFY(!requests.isEmpty());
    // The last request the device saw matches the row.
    QCOMPARE(QString::fromLatin1(requests.last().method + ' ' + requests.last().path()), lastRequest);
    // The device is connected to once: the late answer does not cause a second login.
    QCOMPARE(result.err.count(QStringLiteral("Connecting to the device via Web API")), 1);
}

// Control characters from the device never reach the terminal, and each status line stays one line.
void TestRenderCommand::deviceTextIsPrintable_data()
{
    QTest::addColumn<QByteArray>("templateText");
    QTest::addColumn<Handler>("handler");
    QTest::addColumn<QStringList>("expectedLines");

    // Each control character is expected to show as one U+FFFD character in the status text.
    const QString bad = QString(QChar::ReplacementCharacter);
    const Handler rest = [](const FakeHttpServer::Request& request) {
        if (request.method == "PUT") {
            return Reply::ok(R"({"description": "stored\u001b[2J\r\nDone"})", "application/json");
        }
        // ESC, BEL, U+009B and U+2028 each become U+FFFD, while the tab is kept as it is.
        return Reply::ok(R"({"versionID": "7.40\u001b]0;owned\u0007", "productType": "X\u009b31m\u2028Done\tok"})",
                         "application/json");
    };
    QTest::newRow("rest status and upload reply")
        << QByteArray("#api rest\nName = %NAME%\n") << rest
        << QStringList{QStringLiteral("Initializing network access manager"),
                       QStringLiteral("Connecting to the device via REST API"),
                       QStringLiteral("Version: 7.40") + bad + QStringLiteral("]0;owned") + bad,
                       QStringLiteral("Product: X") + bad + QStringLiteral("31m") + bad + QStringLiteral("Done\tok"),
                       QStringLiteral("No backup: the REST API offers no download of the device's configuration"),
                       QStringLiteral("Uploading configuration file"),
                       QStringLiteral("stored") + bad + QStringLiteral("[2J") + bad + bad + QStringLiteral("Done"),
                       QStringLiteral("Done")};
    const Handler refused = [](const FakeHttpServer::Request& request) {
        if (request.method == "POST" && !request.body.contains("c0=0")) {
            return Reply::ok("<r><login>no</login><reason>locked&#13;\nDone&#x9b;2J&#x85;</reason></r>", "text/xml");
        }
        // Every other request gets the standard web answers with an empty host.
        return FakeDevices::web(request, QByteArray());
    };
    QTest::newRow("web login reason") << QByteArray("#api web\nName = %NAME%\n") << refused
                                      << QStringList{QStringLiteral("Initializing network access manager"),
                                                     QStringLiteral("Connecting to the device via Web API"),
                                                     QStringLiteral("Sending username"),
                                                     QStringLiteral("Sending password"),
                                                     QStringLiteral("ERROR: locked") + bad + bad
                                                         + QStringLiteral("Done") + bad + QStringLiteral("2J") + bad};
}

void TestRenderCommand::deviceTextIsPrintable()
{
    QFETCH(QByteArray, templateText);
    QFETCH(Handler, handler);
    QFETCH(QStringList, expectedLines);

    FakeHttpServer device;
    QVERIFY(device.listen());
    device.setHandler(handler);
    write(QStringLiteral("site.template"), templateText);
    const Run result = run({QStringLiteral("--load"), device.hostAndPort(), path(QStringLiteral("site.template"))});
    QVERIFY(result.err.endsWith(QLatin1Char('\n')));
    // After the final newline is dropped, the lines must match exactly, so a control character
    // that split a line would show as an extra line.
    QCOMPARE(result.err.chopped(1).split(QLatin1Char('\n')), expectedLines);
}

void TestRenderCommand::realExecutable()
{
    QProcess process;
    // The built executable, with no test waits set, must print the same rendering and summary as
    // the in-process runs.
    process.start(QStringLiteral(PLENWICK_RENDER_EXE),
                  {QStringLiteral("--summary"), QStringLiteral("--set"), QStringLiteral("NAME=real"),
                   path(QStringLiteral("site.template"))});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(process.readAllStandardOutput().startsWith("[SYSTEM Params]\nName = real\n"));
    // An exact comparison: the summary is the only text on standard error.
    QCOMPARE(process.readAllStandardError(), QByteArray("type=ini upload=none\n"));

    // The same QProcess is started again for the version line.
    process.start(QStringLiteral(PLENWICK_RENDER_EXE), {QStringLiteral("--version")});
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.readAllStandardOutput(), QByteArray("plenwick-render 1.1\n"));
}

void TestRenderCommand::outOfMemoryIsBadInput()
{
#if defined(__SANITIZE_ADDRESS__) || !defined(Q_OS_LINUX)
    // Needs Linux and a build without the address sanitizer; otherwise the test is skipped.
    QSKIP("needs an address-space limit, which the address sanitizer does not run under");
#else
    // Distinct output lines of about 120 MiB in all; the program itself needs well under half the limit.
    QByteArray part;
    // 1000 lines of 1007 bytes each, included 60 times by the template below.
    for (int i = 0; i < 1000; ++i) {
        part += "%NAME%" + QByteArray(1000, 'x') + '\n';
    }
    write(QStringLiteral("part.txt"), part);
    write(QStringLiteral("site.template"), QByteArray("#include part.txt\n").repeated(60));

    QProcess process;
    // ulimit -v 160000 limits the address space in KiB, and exec runs the program in that same
    // shell process, so the limit applies and the exit code is the program's own; $0 is the
    // executable and $@ the template path.
    process.start(QStringLiteral("sh"),
                  {QStringLiteral("-c"), QStringLiteral("ulimit -v 160000; exec \"$0\" \"$@\""),
                   QStringLiteral(PLENWICK_RENDER_EXE), path(QStringLiteral("site.template"))});
    QVERIFY(process.waitForFinished(-1));
    // NormalExit: running out of memory must end the program with a message, not a crash.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    // Reading or rendering, whichever runs out first.
    const QByteArray error = process.readAllStandardError();
    QVERIFY2(error.startsWith("plenwick-render: not enough memory to "), error.constData());
    // One line of error text and nothing more.
    QCOMPARE(error.count('\n'), 1);
#endif
}

void TestRenderCommand::stuckExpressionEndsTheProcess()
{
    // A built-in function the script engine cannot interrupt, which would run for minutes and gigabytes.
    write(QStringLiteral("site.template"), "a\n{{{ Array(1 << 30).join('xx') }}}\n");
    QProcess process;
    // The real executable is needed, because the test expects the whole process to end.
    process.start(QStringLiteral(PLENWICK_RENDER_EXE), {path(QStringLiteral("site.template"))});
    QVERIFY(process.waitForFinished(-1));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    // The message uses the engine's own budget, not the 300 ms set in initTestCase, because that
    // setting only applies inside the test process.
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()),
             QStringLiteral("plenwick-render: ") + TemplateEngine::outOfTimeMessage(EngineLimits::ScriptBudgetMs)
                 + QLatin1Char('\n'));
}

// Creates a QCoreApplication without GUI support and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestRenderCommand)
#include "TestRenderCommand.moc"
