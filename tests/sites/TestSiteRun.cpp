/*
 * End-to-end tests of a multi-site run, in which each row of a CSV sheet answers the fields of one
 * template. Each row is checked and written as a config file plus a tags file, beside one
 * report.csv in an output folder. initTestCase writes a small template and its UI description into
 * a temporary folder once and opens them as the shared SiteBase. init empties the out folder
 * before each test, so listings see only that test's files. The tests drive SiteRun either through
 * prepare, write and writeReport, or step by step through startPrepare, renderNext, finishPrepare
 * and writeNext. They then compare outcomes, files on disk and refusal texts.
 */
#include "TestIsolation.h"

#include "sites/CsvReader.h"
#include "sites/SiteRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
    // NAME is mandatory without a default; the second page is shown only when EXTRA is "yes".
    const char* const SiteUi = R"({
  "fileName": "site.ini",
  "pages": [
    {"title": "Basics", "items": [
      {"label": "Device name", "paramName": "NAME"},
      {"label": "Port", "paramName": "PORT", "default": "5060", "validator": "int:1,65535"},
      {"type": "combobox", "label": "Extra page", "paramName": "EXTRA", "values": ["No", "Yes"], "paramValues": ["no", "yes"]},
      {"label": "Comment", "paramName": "NOTE", "mandatory": false}
    ]},
    {"title": "Extras", "depends": "EXTRA", "enableValues": ["yes"], "items": [
      {"label": "Extra value", "paramName": "XV"}
    ]}
  ]
})";

    // The Note line is written for every row, while the Extra line is written only when EXTRA is
    // yes. The expected files hold neither the #if line nor the #endif line.
    const char* const SiteTemplate = "Name = %NAME%\n"
                                     "Port = %PORT%\n"
                                     "Note = %NOTE%\n"
                                     "#if %EXTRA% = yes\n"
                                     "Extra = %XV%\n"
                                     "#endif\n";

    // One expected outcome per sheet row, in row order. Refused rows expect an empty name.
    struct Expected
    {
        QString status; // "written" or "refused"
        QString name;
        QString message;
    };
} // namespace

using Outcomes = QVector<Expected>;
// Both aliases are declared so that they can be QTest column types.
Q_DECLARE_METATYPE(Outcomes)
using Answers = SiteRun::Answers;
Q_DECLARE_METATYPE(Answers)

class TestSiteRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void rows_data();
    void rows();
    void wholeRunRefused_data();
    void wholeRunRefused();
    void writtenRowReopens();
    void stepsStopWhereCancelled();

private:
    QString path(const QString& name) const;
    void write(const QString& name, const QByteArray& content);
    QStringList folderEntries() const;

    // The folder holds the template, the UI file and out for the whole test case. m_base is opened
    // once and shared by every SiteRun.
    QTemporaryDir m_dir;
    SiteBase m_base;
};

void TestSiteRun::initTestCase()
{
    TestIsolation::isolate();
    QVERIFY(m_dir.isValid());
    write(QStringLiteral("site.template"), SiteTemplate);
    write(QStringLiteral("site.ui"), SiteUi);
    QString error;
    // The refusal texts later name site.ui, the UI file written beside this template.
    QVERIFY2(SiteBase::open(path(QStringLiteral("site.template")), QString(), m_base, &error), qPrintable(error));
}

void TestSiteRun::init()
{
    // Removing out before each test keeps folderEntries to this test's files and lets
    // wholeRunRefused show that the folder never appears.
    QDir(path(QStringLiteral("out"))).removeRecursively();
}

QString TestSiteRun::path(const QString& name) const
{
    return m_dir.filePath(name);
}

void TestSiteRun::write(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QStringList TestSiteRun::folderEntries() const
{
    // Files only, sorted by name, so the expected lists are in that order.
    return QDir(path(QStringLiteral("out"))).entryList(QDir::Files, QDir::Name);
}

void TestSiteRun::rows_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Answers>("sets");
    QTest::addColumn<Outcomes>("outcomes");
    QTest::addColumn<QStringList>("files");

    // Each written row adds a config and a tags file with the same stem, beside one report.csv.
    QTest::newRow("all written, default names")
        << QByteArray("NAME,PORT\nsite-a,5061\nsite-b,\n") << QString() << Answers()
        << Outcomes{{"written", "site-a.ini", ""}, {"written", "site-b.ini", ""}}
        << QStringList{"report.csv", "site-a.ini", "site-a.tags", "site-b.ini", "site-b.tags"};
    // Semicolons separate the cells here. The empty NAME cell is refused even though the pattern
    // %NOTE%.ini does not use it.
    QTest::newRow("validator and mandatory refusals, same text as a single run")
        << QByteArray("NAME;PORT;NOTE\nsite-a;99999;x\n;5060;y\nsite-c;5060;z\n") << QStringLiteral("%NOTE%.ini")
        << Answers()
        << Outcomes{{"refused", "",
                     "Basics: 'Port' (PORT) does not accept the value '99999': a whole number from 1 to 65535"},
                    {"refused", "", "Basics: 'Device name' (NAME) must not be empty"},
                    {"written", "z.ini", ""}}
        << QStringList{"report.csv", "z.ini", "z.tags"};
    // A combo box cell is checked against paramValues, so lowercase no passes and maybe lists the
    // allowed values.
    QTest::newRow("combo box value that is no choice")
        << QByteArray("NAME,EXTRA\nsite-a,maybe\nsite-b,no\n") << QString() << Answers()
        << Outcomes{{"refused", "", "EXTRA: the field does not offer the value 'maybe'; it offers: 'no', 'yes'"},
                    {"written", "site-b.ini", ""}}
        << QStringList{"report.csv", "site-b.ini", "site-b.tags"};
    // The CSV reader accepts a quoted cell that spans two lines, but the field itself still
    // refuses the line break.
    QTest::newRow("line break in a quoted cell")
        << QByteArray("NAME,NOTE\nsite-a,\"two\nlines\"\nsite-b,one line\n") << QString() << Answers()
        << Outcomes{{"refused", "", "Basics: 'Comment' (NOTE) must not hold a line break"},
                    {"written", "site-b.ini", ""}}
        << QStringList{"report.csv", "site-b.ini", "site-b.tags"};
    // EXTRA=yes turns on the Extras page, so the mandatory XV is checked for those rows only.
    QTest::newRow("page shown by a cell checks its own fields")
        << QByteArray("NAME,EXTRA,XV\nsite-a,yes,\nsite-b,yes,v\n") << QString() << Answers()
        << Outcomes{{"refused", "", "Extras: 'Extra value' (XV) must not be empty"}, {"written", "site-b.ini", ""}}
        << QStringList{"report.csv", "site-b.ini", "site-b.tags"};
    // --set fills only empty cells: NOTE becomes common for site-a alone, while PORT, which has no
    // column, is 7000 for both rows.
    QTest::newRow("--set under the cells")
        << QByteArray("NAME,NOTE\nsite-a,\nsite-b,own\n") << QStringLiteral("%NAME%-%NOTE%.cfg")
        << Answers{{"NOTE", "common"}, {"PORT", "7000"}}
        << Outcomes{{"written", "site-a-common.cfg", ""}, {"written", "site-b-own.cfg", ""}}
        << QStringList{"report.csv", "site-a-common.cfg", "site-a-common.tags", "site-b-own.cfg", "site-b-own.tags"};
}

void TestSiteRun::rows()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, pattern);
    QFETCH(Answers, sets);
    QFETCH(Outcomes, outcomes);
    QFETCH(QStringList, files);

    const CsvResult csv = CsvReader::parse(sheet);
    QVERIFY2(csv.ok(), qPrintable(csv.errorText()));
    SiteRun::Options options;
    options.folder = path(QStringLiteral("out"));
    options.namePattern = pattern;
    options.sets = sets;
    SiteRun run(m_base, csv.sheet, options);
    // An empty return lets the run go on, and any text is a refusal of the whole run.
    const QString refusal = run.prepare();
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    run.write();
    QVERIFY(run.writeReport());

    const QVector<SiteOutcome> got = run.outcomes();
    QCOMPARE(got.size(), outcomes.size());
    bool anyRefused = false;
    for (int i = 0; i < got.size(); ++i) {
        // Outcomes line up with sheet rows and carry the sheet's line number, not the row's index.
        QCOMPARE(got.at(i).row, csv.sheet.rows.at(i).line);
        QCOMPARE(SiteReport::statusText(got.at(i).status), outcomes.at(i).status);
        QCOMPARE(got.at(i).name, outcomes.at(i).name);
        QCOMPARE(got.at(i).message, outcomes.at(i).message);
        anyRefused = anyRefused || got.at(i).status == SiteOutcome::Refused;
    }
    // anyRefused must agree with the per-row statuses.
    QCOMPARE(run.anyRefused(), anyRefused);
    if (QTest::currentDataTag() == QByteArray("line break in a quoted cell")) {
        QCOMPARE(got.at(1).row, 4); // the row after a two-line cell starts two lines on
    }
    QCOMPARE(folderEntries(), files);

    QFile report(run.reportPath());
    QVERIFY(report.open(QIODevice::ReadOnly));
    // The report on disk is exactly the CSV of the outcomes.
    QCOMPARE(report.readAll(), SiteReport::csv(got));

    if (QTest::currentDataTag() == QByteArray("--set under the cells")) {
        QFile first(path(QStringLiteral("out/site-a-common.cfg")));
        QVERIFY(first.open(QIODevice::ReadOnly | QIODevice::Text));
        // site-a takes NOTE and PORT from --set, and since EXTRA is not yes it gets no Extra line.
        QCOMPARE(first.readAll(), QByteArray("Name = site-a\nPort = 7000\nNote = common\n"));
    }
}

void TestSiteRun::wholeRunRefused_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Answers>("sets");
    QTest::addColumn<QString>("loadColumn");
    QTest::addColumn<QString>("message");

    // Every row here makes prepare refuse the whole run with one text: unknown columns or --set
    // names, a missing load column, a pattern field outside the UI, two rows that map to one name,
    // or a name that leaves the folder.
    QTest::newRow("column no field has") << QByteArray("NAME,COLOUR\na,red\n") << QString() << Answers() << QString()
                                         << "column COLOUR of the sheet: no field of that name in site.ui";
    QTest::newRow("--set no field has") << QByteArray("NAME\na\n") << QString() << Answers{{"COLOUR", "red"}}
                                        << QString() << "--set COLOUR: no field of that name in site.ui";
    QTest::newRow("load column missing") << QByteArray("NAME\na\n") << QString() << Answers() << QStringLiteral("HOST")
                                         << "the sheet has no column HOST to load from";
    QTest::newRow("pattern names no field") << QByteArray("NAME\na\n") << QStringLiteral("%HOST%.ini") << Answers()
                                            << QString() << "--name refers to %HOST%, which is no field of site.ui";
    QTest::newRow("two rows, one name") << QByteArray("NAME,NOTE\na,x\nb,x\n") << QStringLiteral("%NOTE%.ini")
                                        << Answers() << QString() << "rows 2 and 3 would both write x.ini";
    QTest::newRow("same name but for case") << QByteArray("NAME\nSite\nsite\n") << QString() << Answers() << QString()
                                            << "rows 2 and 3 would both write site.ini";
    // A bad name found in one row still refuses the whole run, and the text is prefixed with that
    // row.
    QTest::newRow("name leaves the folder")
        << QByteArray("NAME,NOTE\na,ok\nb,../../evil\n") << QStringLiteral("%NOTE%.ini") << Answers() << QString()
        << "row 3: the output name ../../evil.ini would leave the output folder";
}

// Refused before anything is written: not even the folder or the report appears.
void TestSiteRun::wholeRunRefused()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, pattern);
    QFETCH(Answers, sets);
    QFETCH(QString, loadColumn);
    QFETCH(QString, message);

    const CsvResult csv = CsvReader::parse(sheet);
    QVERIFY2(csv.ok(), qPrintable(csv.errorText()));
    SiteRun::Options options;
    options.folder = path(QStringLiteral("out"));
    options.namePattern = pattern;
    options.sets = sets;
    options.loadColumn = loadColumn;
    SiteRun run(m_base, csv.sheet, options);
    QCOMPARE(run.prepare(), message);
    QVERIFY(!QFileInfo::exists(options.folder));
}

// Each row brings its own tags file, so a site reopens with its own answers.
void TestSiteRun::writtenRowReopens()
{
    // The first cell holds a comma and doubled quotes. The fixed pattern b.ini is fine because the
    // sheet has a single row.
    const CsvResult csv = CsvReader::parse("NAME,PORT,EXTRA,XV\r\n\"site, \"\"b\"\"\",6000,yes,v1\r\n");
    QVERIFY(csv.ok());
    SiteRun::Options options;
    options.folder = path(QStringLiteral("out"));
    options.namePattern = QStringLiteral("b.ini");
    SiteRun run(m_base, csv.sheet, options);
    QCOMPARE(run.prepare(), QString());
    // write returns how many rows it wrote.
    QCOMPARE(run.write(), 1);

    SiteBase reopened;
    QString error;
    // The tags file opens like a template and leads back to the original template path, with this
    // row's answers.
    QVERIFY2(SiteBase::open(path(QStringLiteral("out/b.tags")), QString(), reopened, &error), qPrintable(error));
    QCOMPARE(reopened.templatePath, m_base.templatePath);
    QCOMPARE(reopened.answers.value(QStringLiteral("NAME")), QStringLiteral("site, \"b\""));
    QCOMPARE(reopened.answers.value(QStringLiteral("PORT")), QStringLiteral("6000"));
    QCOMPARE(reopened.answers.value(QStringLiteral("XV")), QStringLiteral("v1"));

    QFile config(path(QStringLiteral("out/b.ini")));
    QVERIFY(config.open(QIODevice::ReadOnly | QIODevice::Text));
    // Note stays empty because the row has no NOTE, and EXTRA=yes brings the Extra line.
    QCOMPARE(config.readAll(), QByteArray("Name = site, \"b\"\nPort = 6000\nNote = \nExtra = v1\n"));
}

// Row by row, as a window drives it: stopping before the writing writes nothing; stopping during it keeps the
// rows written and reports the others as not written.
void TestSiteRun::stepsStopWhereCancelled()
{
    const CsvResult csv = CsvReader::parse("NAME,PORT\nsite-a,5061\nsite-b,0\nsite-c,5062\nsite-d,5063\n");
    QVERIFY(csv.ok());
    SiteRun::Options options;
    options.folder = path(QStringLiteral("out"));

    SiteRun early(m_base, csv.sheet, options);
    // This run renders one row of four and is then cancelled, so writeNext returns false and no
    // folder is created.
    QCOMPARE(early.startPrepare(), QString());
    QVERIFY(early.renderNext());
    QCOMPARE(early.rowsDone(), 1);
    QCOMPARE(early.rowCount(), 4);
    early.cancelWriting();
    QVERIFY(!early.writeNext());
    QVERIFY(!QFileInfo::exists(options.folder));

    SiteRun run(m_base, csv.sheet, options);
    QCOMPARE(run.startPrepare(), QString());
    int rendered = 0;
    // renderNext returns false once every row has been rendered.
    while (run.renderNext()) {
        ++rendered;
    }
    QCOMPARE(rendered, 4);
    // An empty return means the rendered rows may be written.
    QCOMPARE(run.finishPrepare(), QString());
    QVERIFY(run.writeNext()); // site-a
    // PORT 0 is outside 1..65535, so site-b was refused during rendering.
    QVERIFY(run.writeNext()); // skips the refused row, writes site-c
    run.cancelWriting();
    QVERIFY(!run.writeNext());
    // The report is still written after a cancel.
    QVERIFY(run.writeReport());

    const QVector<SiteOutcome> got = run.outcomes();
    QCOMPARE(SiteReport::statusText(got.at(0).status), QStringLiteral("written"));
    QCOMPARE(SiteReport::statusText(got.at(1).status), QStringLiteral("refused"));
    QCOMPARE(SiteReport::statusText(got.at(2).status), QStringLiteral("written"));
    QCOMPARE(SiteReport::statusText(got.at(3).status), QStringLiteral("refused"));
    // The cancelled row keeps its planned name and is reported as refused with the cancel message.
    QCOMPARE(got.at(3).name, QStringLiteral("site-d.ini"));
    QCOMPARE(got.at(3).message, QStringLiteral("not written: the run was cancelled"));
    QCOMPARE(folderEntries(), (QStringList{"report.csv", "site-a.ini", "site-a.tags", "site-c.ini", "site-c.tags"}));
}

QTEST_GUILESS_MAIN(TestSiteRun)
#include "TestSiteRun.moc"
