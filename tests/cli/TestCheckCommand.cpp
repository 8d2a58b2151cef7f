/*
 * Runs the command's --check mode, mostly in-process through RenderCommand::run with standard
 * output and error captured in byte arrays, and once as the built executable. init makes the
 * mistakes test-data folder the working folder before each test, and cleanup restores the folder
 * that initTestCase recorded, because reported paths are printed relative to the working folder.
 * The data-driven tests feed in every example template, each of which must give no findings, and a
 * set of refused argument lists, each of which must fail with a given exit code and a message
 * carrying the program-name prefix. The text and JSON reports of the same template are
 * cross-checked line for line, and a tags file must give the same report as its template.
 */
#include "TestIsolation.h"
#include "cli/RenderCommand.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {
    // Holds mistakes.template, its UI file and the inc folder that the expected messages name;
    // PLENWICK_TEST_DATA_DIR is a string literal, so the path is built by literal concatenation.
    const QString MistakesDir = QStringLiteral(PLENWICK_TEST_DATA_DIR "/check/mistakes");

    // Outcome of one in-process run: the exit code and everything written to standard output and
    // standard error.
    struct Run
    {
        // Starts at -1, so a run that never set it cannot pass a comparison with 0.
        int code = -1;
        QString out;
        QString err;
    };

    // Puts the program name in front as argv[0], so callers pass only what a user would type after
    // it.
    Run run(const QStringList& args)
    {
        QByteArray outBytes;
        QByteArray errBytes;
        // An empty, open buffer stands in for standard input; the check never needs input, but run
        // takes a device.
        QBuffer in;
        in.open(QIODevice::ReadOnly);
        Run result;
        {
            // The streams live in an inner block, so their destructors flush buffered text into
            // the byte arrays before those are decoded below.
            QTextStream out(&outBytes);
            QTextStream err(&errBytes);
            result.code = RenderCommand::run(QStringList{QStringLiteral("plenwick-render")} + args, out, err, &in);
        }
        result.out = QString::fromLocal8Bit(outBytes);
        result.err = QString::fromLocal8Bit(errBytes);
        return result;
    }
} // namespace

// plenwick-render --check: the report of the template check on standard output, and its exit status.
class TestCheckCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void examplesAreClean_data();
    void examplesAreClean();
    void textReport();
    void jsonReport();
    void tagsFileChecksItsTemplate();
    void refused_data();
    void refused();
    void realExecutable();

private:
    // Holds the tags file that tagsFileChecksItsTemplate writes; it stays outside the mistakes
    // folder.
    QTemporaryDir m_dir;
    // Working folder before the first test, put back after each test so the runner and later code
    // see it again.
    QString m_previousFolder;
};

void TestCheckCommand::initTestCase()
{
    TestIsolation::isolate();
    QVERIFY(m_dir.isValid());
    m_previousFolder = QDir::currentPath();
}

void TestCheckCommand::init()
{
    // Reported files are shown relative to the working folder.
    QVERIFY(QDir::setCurrent(MistakesDir));
}

void TestCheckCommand::cleanup()
{
    // QTest calls cleanup after every test function, including a failed one, so a failure never
    // leaves the working folder changed.
    QDir::setCurrent(m_previousFolder);
}

void TestCheckCommand::examplesAreClean_data()
{
    // One row per *.template file anywhere below the examples folder; each row is named by its
    // relative path, for example Router/velmorin-router.template, so a failing row names its
    // template.
    QTest::addColumn<QString>("templatePath");
    QDirIterator it(QStringLiteral(PLENWICK_EXAMPLES_DIR), {QStringLiteral("*.template")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QTest::newRow(qPrintable(QDir(QStringLiteral(PLENWICK_EXAMPLES_DIR)).relativeFilePath(path))) << path;
    }
}

void TestCheckCommand::examplesAreClean()
{
    QFETCH(QString, templatePath);
    const Run result = run({QStringLiteral("--check"), templatePath});
    // Prints the findings as the failure message, so a broken example shows what the check
    // reported.
    QVERIFY2(result.out.isEmpty(), qPrintable(result.out));
    QCOMPARE(result.err, QString());
    QCOMPARE(result.code, 0);
}

void TestCheckCommand::textReport()
{
    const Run result = run({QStringLiteral("--check"), QStringLiteral("mistakes.template")});
    // CheckFindings is the exit status the check gives when it reports something, even with
    // nothing on standard error.
    QCOMPARE(result.code, int(RenderCommand::CheckFindings));
    QCOMPARE(result.err, QString());
    // SkipEmptyParts drops the empty piece that follows the final newline.
    const QStringList lines = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The mistakes template holds more than twenty deliberate mistakes; fewer lines would mean
    // findings stopped being reported.
    QVERIFY(lines.size() > 20);
    // Every line must be file:line: severity: message, for example mistakes.ui:19: warning: …
    // gives the groups mistakes.ui, 19 and warning; the file part may not hold a colon, which the
    // relative paths printed here never do.
    const QRegularExpression shape(QStringLiteral("^([^:]+):(\\d+): (error|warning): .+$"));
    for (const QString& line : lines) {
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    }
    // Files beneath the working folder are named relative to it, included ones by their own name.
    QVERIFY(lines.contains(QStringLiteral("%1:3: error: no field of the UI file gives %UNKNOWN2%, so it stays in the "
                                          "configuration as written")
                               .arg(QDir::toNativeSeparators(QStringLiteral("inc/level2.inc")))));
    // A UI-file finding names the page by its number and its quoted title.
    QVERIFY(lines.contains(QStringLiteral("mistakes.ui:19: warning: the template never uses %UNUSED% (page 1 "
                                          "(\"First\")), and no page or field depends on it")));
}

void TestCheckCommand::jsonReport()
{
    // The text run is the reference that the JSON findings are compared against.
    const Run text = run({QStringLiteral("--check"), QStringLiteral("mistakes.template")});
    const Run json = run({QStringLiteral("--check"), QStringLiteral("--format"), QStringLiteral("json"),
                          QStringLiteral("mistakes.template")});
    QCOMPARE(json.code, int(RenderCommand::CheckFindings));
    QJsonParseError error;
    // The parse error is kept so a failure shows what kind of JSON error it was, not just that
    // parsing failed.
    const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());

    // The same findings as the text form, in the same order.
    QStringList fromJson;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject object = value.toObject();
        // QJsonObject returns its keys sorted, so this fixes the exact set of five keys, with no
        // extra or missing one, whatever order they were written in.
        QCOMPARE(object.keys(),
                 QStringList({QStringLiteral("code"), QStringLiteral("file"), QStringLiteral("line"),
                              QStringLiteral("message"), QStringLiteral("severity")}));
        // The line must be a JSON number, not a quoted string.
        QVERIFY(object.value(QLatin1String("line")).isDouble());
        QVERIFY(!object.value(QLatin1String("code")).toString().isEmpty());
        // Rebuilds each text line from the JSON fields; the last arg takes severity and message in
        // one call, so a % sequence inside a message is not replaced by a later argument.
        fromJson.append(QStringLiteral("%1:%2: %3: %4")
                            .arg(object.value(QLatin1String("file")).toString())
                            .arg(object.value(QLatin1String("line")).toInt())
                            .arg(object.value(QLatin1String("severity")).toString(),
                                 object.value(QLatin1String("message")).toString()));
    }
    // Comparing the lists checks both the content and the order of the findings.
    QCOMPARE(fromJson, text.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts));

    // Nothing found is an empty array.
    const Run clean = run({QStringLiteral("--check"), QStringLiteral("--format=json"),
                           QStringLiteral(PLENWICK_EXAMPLES_DIR "/Router/velmorin-router.template")});
    // The option also works in its --format=json spelling, and a clean template exits with 0.
    QCOMPARE(clean.code, 0);
    QCOMPARE(QJsonDocument::fromJson(clean.out.toUtf8()).array(), QJsonArray());
}

void TestCheckCommand::tagsFileChecksItsTemplate()
{
    // The tags file lies in the temporary folder, away from the template it points to.
    const QString tags = m_dir.filePath(QStringLiteral("site.tags"));
    QFile file(tags);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("site.ini\n" + QDir(MistakesDir).filePath(QStringLiteral("mistakes.template")).toLocal8Bit() + "\n");
    file.close();
    const Run viaTags = run({QStringLiteral("--check"), tags});
    const Run direct = run({QStringLiteral("--check"), QStringLiteral("mistakes.template")});
    QCOMPARE(viaTags.code, int(RenderCommand::CheckFindings));
    // Both reports must match byte for byte: reaching the template through a tags file changes
    // neither the findings nor how the files are named.
    QCOMPARE(viaTags.out, direct.out);
}

// Each row gives the arguments, the expected exit code and the start of the error message that
// follows the program-name prefix.
void TestCheckCommand::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    const QString mistakes = QStringLiteral("mistakes.template");
    QTest::newRow("unknown format") << QStringList{QStringLiteral("--check"), QStringLiteral("--format"),
                                                   QStringLiteral("xml"), mistakes}
                                    << int(RenderCommand::UsageError) << QStringLiteral("--format is text or json");
    QTest::newRow("format without check")
        << QStringList{QStringLiteral("--format"), QStringLiteral("json"), mistakes} << int(RenderCommand::UsageError)
        << QStringLiteral("--format goes with --check");
    QTest::newRow("check and output") << QStringList{QStringLiteral("--check"), QStringLiteral("-o"),
                                                     QStringLiteral("x.ini"), mistakes}
                                      << int(RenderCommand::UsageError) << QStringLiteral("--check renders nothing");
    // A missing file is BadInput, not UsageError: the arguments are well formed, but the input
    // cannot be read.
    QTest::newRow("no such file") << QStringList{QStringLiteral("--check"), QStringLiteral("none.template")}
                                  << int(RenderCommand::BadInput) << QStringLiteral("cannot read none.template");
    // Checking an include file directly fails because the UI file is looked up by the base name of
    // the file that was given, here level1.ui.
    QTest::newRow("no UI file") << QStringList{QStringLiteral("--check"), QStringLiteral("inc/level1.inc")}
                                << int(RenderCommand::BadInput)
                                << QStringLiteral("Can't find matching UI file 'level1.ui'");
}

void TestCheckCommand::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    const Run result = run(args);
    QCOMPARE(result.code, code);
    // startsWith, so the message may go on past the expected text.
    QVERIFY2(result.err.startsWith(QStringLiteral("plenwick-render: ") + message), qPrintable(result.err));
    // A refused run prints nothing on standard output.
    QCOMPARE(result.out, QString());
}

void TestCheckCommand::realExecutable()
{
    QProcess process;
    // The working folder must be set, so that the relative template path resolves and the findings
    // are named relative to it.
    process.setWorkingDirectory(MistakesDir);
    process.start(QStringLiteral(PLENWICK_RENDER_EXE),
                  {QStringLiteral("--check"), QStringLiteral("mistakes.template")});
    // Waits at most 30 s, so a hung process fails the test instead of blocking the run.
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), int(RenderCommand::CheckFindings));
    QVERIFY(process.readAllStandardOutput().startsWith("inc/cycle.inc:1: error: "));
}

// Creates a QCoreApplication without GUI support and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestCheckCommand)
#include "TestCheckCommand.moc"
