/*
 * Tests RenderJob against a small wizard written into a temporary folder: a page description, a
 * template that includes a part file, the part file, and a saved tags file. A job is opened from a
 * template or tags path. Each run takes a fresh WizardState and a list of name/value answers, and
 * yields either rendered output lines or a stopping status with problems and offered values. save
 * writes the output and its tags file and records the chosen name in the state. Every test reads
 * the files that initTestCase creates, so the folder lives as long as the test object.
 */
#include "app/WizardState.h"
#include "review/RenderJob.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The job is opened once and run many times, each run on its own state: what one run answers
// must not reach the next, and what the opened tags file restores must reach every one.
class TestRenderJob : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsShareTheOpenedFilesOnly_data();
    void runsShareTheOpenedFilesOnly();
    void tagsFileRestoresIntoEveryRun();
    void stops_data();
    void stops();
    void openFailures_data();
    void openFailures();
    void saveRemembersThePath();

private:
    void write(const QString& name, const QByteArray& content);
    QString path(const QString& name) const;

    // Shared by every test. A QTemporaryDir removes itself by default when destroyed.
    QTemporaryDir m_dir;
};

void TestRenderJob::write(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Truncate lets a rewrite of the same name, as openFailures does on every row, replace the old
    // content.
    file.write(content);
}

QString TestRenderJob::path(const QString& name) const
{
    return m_dir.filePath(name);
}

void TestRenderJob::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Extras depends on EXTRA having the paramValue "yes". With the default "no", XV is never
    // asked for, so %XV% stays literal in the output.
    write(QStringLiteral("site.ui"), R"({"fileName": "site.ini", "pages": [
        {"title": "Basics", "items": [
            {"label": "Name", "paramName": "NAME", "default": "gw1"},
            {"label": "Port", "paramName": "PORT", "default": "5060", "validator": "int:1,65535"},
            {"type": "combobox", "label": "Extra", "paramName": "EXTRA", "values": ["No", "Yes"],
             "paramValues": ["no", "yes"]}]},
        {"title": "Extras", "depends": "EXTRA", "enableValues": ["yes"], "items": [
            {"label": "Extra value", "paramName": "XV"}]}]})");
    write(QStringLiteral("site.template"), "#include part.inc\nName = %NAME%\nExtra = %XV%\n");
    write(QStringLiteral("part.inc"), "Port = %PORT%\n");
    // The tags file holds the output file name, then the template's absolute path in local 8-bit
    // encoding, then one "%TAG% value" per line.
    write(QStringLiteral("saved.tags"),
          "kept.ini\n" + path(QStringLiteral("site.template")).toLocal8Bit()
              + "\n%NAME% restored\n%EXTRA% yes\n%XV% from-tags\n");
}

void TestRenderJob::runsShareTheOpenedFilesOnly_data()
{
    // Each answer is split at its first '=': section(1) runs to the end, so "A=b=c" gives the name
    // A and the value "b=c".
    QTest::addColumn<QStringList>("answers"); // NAME=VALUE
    QTest::addColumn<QStringList>("output");

    // "Port = 5060" comes first because part.inc is included at the top of the template.
    QTest::newRow("defaults") << QStringList() << QStringList{"Port = 5060", "Name = gw1", "Extra = %XV%"};
    QTest::newRow("answers over defaults")
        << QStringList{"NAME=edge", "EXTRA=yes", "XV=v"} << QStringList{"Port = 5060", "Name = edge", "Extra = v"};
    // Repeating the defaults after the answers row shows that those answers did not stick to the
    // shared job.
    QTest::newRow("defaults again") << QStringList() << QStringList{"Port = 5060", "Name = gw1", "Extra = %XV%"};
}

void TestRenderJob::runsShareTheOpenedFilesOnly()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, output);
    // static opens the job on the first row only, so all three rows run the same object. Only that
    // sharing lets the third row catch answers leaking from the second.
    static const RenderJob job = RenderJob::open(path(QStringLiteral("site.template")));
    QVERIFY2(job.isOpen(), qPrintable(job.errorText()));

    RenderJob::Answers values;
    for (const QString& answer : answers) {
        values.append({answer.section(QLatin1Char('='), 0, 0), answer.section(QLatin1Char('='), 1)});
    }
    WizardState state;
    const RenderJob::Run run = job.run(state, values);
    QVERIFY(run.rendered());
    QCOMPARE(run.result.outputLines, output);
    // The run writes the template path and site.ui's fileName into the state it was given.
    QCOMPARE(state.templatePath(), path(QStringLiteral("site.template")));
    QCOMPARE(state.outputFileName(), QStringLiteral("site.ini"));
}

void TestRenderJob::tagsFileRestoresIntoEveryRun()
{
    const RenderJob job = RenderJob::open(path(QStringLiteral("saved.tags")));
    QVERIFY2(job.isOpen(), qPrintable(job.errorText()));
    for (int i = 0; i < 2; ++i) {
        WizardState state;
        // The PORT answer is 100 and then 101, so each run renders its own answer while the
        // restored tags stay the same.
        const RenderJob::Run run = job.run(state, {{QStringLiteral("PORT"), QString::number(100 + i)}});
        QVERIFY(run.rendered());
        QCOMPARE(run.result.outputLines,
                 QStringList({QStringLiteral("Port = %1").arg(100 + i), QStringLiteral("Name = restored"),
                              QStringLiteral("Extra = from-tags")}));
        QCOMPARE(state.outputFileName(), QStringLiteral("kept.ini"));
        // Both runs expect the same visited page ids, because the restored EXTRA of "yes" is
        // identical in each.
        QCOMPARE(run.walk.visitedPageIds, QList<int>({2, 3}));
    }
}

void TestRenderJob::stops_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("problems");
    QTest::addColumn<QStringList>("offered");

    // The status goes into the table as an int, so the enum needs no metatype registration for
    // QFETCH.
    QTest::newRow("unknown field") << "NOPE"
                                   << "1" << int(RenderJob::Run::Status::UnknownField) << QStringList()
                                   << QStringList();
    // "Yes" is a label. The offered values are the paramValues "no" and "yes", and matching is
    // case-sensitive.
    QTest::newRow("value not offered") << "EXTRA"
                                       << "Yes" << int(RenderJob::Run::Status::ValueNotOffered) << QStringList()
                                       << QStringList{"no", "yes"};
    // PORT's validator int:1,65535 refuses 0. The problem text names the page title, label and
    // parameter.
    QTest::newRow("refused value")
        << "PORT"
        << "0" << int(RenderJob::Run::Status::Refused)
        << QStringList{"Basics: 'Port' (PORT) does not accept the value '0': a whole number from 1 to 65535"}
        << QStringList();
}

void TestRenderJob::stops()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, status);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, offered);
    const RenderJob job = RenderJob::open(path(QStringLiteral("site.template")));
    WizardState state;
    const RenderJob::Run run = job.run(state, {{name, value}});
    QCOMPARE(int(run.status), status);
    QVERIFY(!run.rendered());
    QVERIFY(run.result.outputLines.isEmpty());
    QCOMPARE(run.problems(), problems);
    // Only these two statuses name the offending answer, so only they are compared here.
    if (run.status == RenderJob::Run::Status::UnknownField || run.status == RenderJob::Run::Status::ValueNotOffered) {
        QCOMPARE(run.answerName, name);
        QCOMPARE(run.answerValue, value);
    }
    QCOMPARE(run.offeredValues, offered);
}

void TestRenderJob::openFailures_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("error"); // @ stands for the test folder

    QTest::newRow("no template") << "none.template"
                                 << "cannot read template @/none.template: no such file";
    QTest::newRow("template is a folder") << "folder.template"
                                          << "cannot read template @/folder.template";
}

void TestRenderJob::openFailures()
{
    QFETCH(QString, chosen);
    QFETCH(QString, error);
    // mkpath also succeeds when the folder already exists from an earlier row. folder.ui sits
    // beside folder.template, as site.ui sits beside site.template, so the expected error concerns
    // reading the template itself.
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.template")));
    write(QStringLiteral("folder.ui"), R"({"pages": [{}]})");
    const RenderJob job = RenderJob::open(path(chosen));
    QVERIFY(!job.isOpen());
    // replace changes the fetched copy in place, putting the real folder path in place of '@'.
    QCOMPARE(job.errorText(), error.replace(QLatin1Char('@'), m_dir.path()));
}

void TestRenderJob::saveRemembersThePath()
{
    const RenderJob job = RenderJob::open(path(QStringLiteral("site.template")));
    WizardState state;
    // A run with no answers renders the defaults.
    const RenderJob::Run run = job.run(state);
    QVERIFY(run.rendered());
    const QString chosen = path(QStringLiteral("out.ini"));
    const SaveResult saved = RenderJob::save(run.result.outputLines, chosen, state);
    QVERIFY(saved.complete());
    // The tags file takes the output's name with .tags in place of .ini.
    QCOMPARE(saved.written, QStringList({chosen, path(QStringLiteral("out.tags"))}));
    QCOMPARE(state.outputFileName(), chosen);

    // A refused save proposes the chosen name all the same, as the review page's does.
    const QString nowhere = path(QStringLiteral("missing/x.ini"));
    // The missing folder makes the save fail, yet the state still takes the chosen name.
    QVERIFY(!RenderJob::save(run.result.outputLines, nowhere, state).complete());
    QCOMPARE(state.outputFileName(), nowhere);
}

QTEST_GUILESS_MAIN(TestRenderJob)
#include "TestRenderJob.moc"
