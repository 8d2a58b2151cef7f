/*
 * Tests the run report in its two forms: one console line per outcome, and a CSV file under a
 * fixed row,name,status,message header. The console rows fix the status words, the dash for a
 * missing name and the blank that replaces line breaks. The quoting rows fix when a message cell
 * gets quotes and how it is encoded. csvReadsBack feeds the CSV to CsvReader to show the cells
 * survive a round trip, and writesReport checks that the file on disk equals the in-memory CSV and
 * that a failed write leaves nothing behind.
 */
#include "sites/CsvReader.h"
#include "sites/SiteReport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Lets the status enum be a QTest column.
Q_DECLARE_METATYPE(SiteOutcome::Status)

class TestSiteReport : public QObject
{
    Q_OBJECT

private slots:
    void consoleLine_data();
    void consoleLine();
    void csvQuoting_data();
    void csvQuoting();
    void csvReadsBack();
    void writesReport();
};

void TestSiteReport::consoleLine_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<SiteOutcome::Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("line");

    QTest::newRow("written") << 3 << "site-b.ini" << SiteOutcome::Written << QString() << "row 3 site-b.ini: written";
    // A missing name prints as a dash, so the line keeps its shape.
    QTest::newRow("refused without a name")
        << 4 << QString() << SiteOutcome::Refused << "HOSTNAME: the field is mandatory"
        << "row 4 -: refused: HOSTNAME: the field is mandatory";
    QTest::newRow("loaded") << 5 << "c.ini" << SiteOutcome::Loaded << QString() << "row 5 c.ini: loaded";
    QTest::newRow("load failed") << 6 << "d.ini" << SiteOutcome::LoadFailed << "ERROR: login refused"
                                 << "row 6 d.ini: load failed: ERROR: login refused";
    // CR LF, LF and CR alone each become one blank, so CR LF does not turn into two blanks.
    QTest::newRow("line breaks become blanks") << 7 << "e.ini" << SiteOutcome::Refused << "one\r\ntwo\nthree\rfour"
                                               << "row 7 e.ini: refused: one two three four";
    // The name is inserted literally, and its %1 and %2 are not replaced by other parts of the
    // line.
    QTest::newRow("placeholders in the name stay")
        << 8 << "%1%2.ini" << SiteOutcome::Written << QString() << "row 8 %1%2.ini: written";
}

void TestSiteReport::consoleLine()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(SiteOutcome::Status, status);
    QFETCH(QString, message);
    QFETCH(QString, line);
    QCOMPARE(SiteReport::consoleLine({row, name, status, message}), line);
}

void TestSiteReport::csvQuoting_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("cell");

    // A cell is quoted only when it holds a comma, semicolon, quote, CR or LF, or starts or ends
    // with a blank, and quotes inside it are doubled.
    QTest::newRow("empty") << QString() << QByteArray("");
    QTest::newRow("plain") << "the field is mandatory" << QByteArray("the field is mandatory");
    QTest::newRow("comma") << "a, b" << QByteArray("\"a, b\"");
    QTest::newRow("semicolon") << "a; b" << QByteArray("\"a; b\"");
    QTest::newRow("quotes doubled") << "say \"hi\"" << QByteArray("\"say \"\"hi\"\"\"");
    QTest::newRow("line break") << "one\ntwo" << QByteArray("\"one\ntwo\"");
    QTest::newRow("carriage return") << "one\rtwo" << QByteArray("\"one\rtwo\"");
    QTest::newRow("leading blank") << " x" << QByteArray("\" x\"");
    QTest::newRow("trailing blank") << "x " << QByteArray("\"x \"");
    // Text is written as UTF-8 bytes.
    QTest::newRow("utf-8") << QStringLiteral("M\u00FCnchen") << QByteArray("M\xC3\xBCnchen");
}

void TestSiteReport::csvQuoting()
{
    QFETCH(QString, message);
    QFETCH(QByteArray, cell);
    const QByteArray csv = SiteReport::csv({{3, QStringLiteral("a.ini"), SiteOutcome::Refused, message}});
    // Header and record each end in CR LF. Row, name and status are fixed here, so only the
    // message cell varies.
    QCOMPARE(csv, QByteArray("row,name,status,message\r\n3,a.ini,refused,") + cell + "\r\n");
}

void TestSiteReport::csvReadsBack()
{
    // Whatever the report holds, a CSV reader gets the same cells back.
    const QVector<SiteOutcome> outcomes{
        {2, QStringLiteral("a.ini"), SiteOutcome::Written, QString()},
        {3, QString(), SiteOutcome::Refused, QStringLiteral("VLAN: \"4095\" is not in 1..4094;\nsee page 2, field 3")},
        {5, QStringLiteral("b, c.ini"), SiteOutcome::LoadFailed, QStringLiteral("ERROR: no answer")},
    };
    const CsvResult read = CsvReader::parse(SiteReport::csv(outcomes));
    QVERIFY2(read.ok(), qPrintable(read.errorText()));
    QCOMPARE(read.sheet.header, QStringList({"row", "name", "status", "message"}));
    QCOMPARE(read.sheet.rows.size(), outcomes.size());
    for (int i = 0; i < outcomes.size(); ++i) {
        const SiteOutcome& outcome = outcomes.at(i);
        // The status cell is compared through statusText, so the CSV must hold exactly that word,
        // and an empty name comes back as an empty cell.
        QCOMPARE(read.sheet.rows.at(i).cells,
                 QStringList({QString::number(outcome.row), outcome.name, SiteReport::statusText(outcome.status),
                              outcome.message}));
    }
}

void TestSiteReport::writesReport()
{
    // A fresh folder that is removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.csv"));
    const QVector<SiteOutcome> outcomes{{2, QStringLiteral("a.ini"), SiteOutcome::Written, QString()}};

    QString error;
    QVERIFY2(SiteReport::write(path, outcomes, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), SiteReport::csv(outcomes));
    file.close();

    // write does not create a missing parent folder. The call fails, fills the error and leaves no
    // file.
    const QString missingFolder = dir.filePath(QStringLiteral("missing/report.csv"));
    QVERIFY(!SiteReport::write(missingFolder, outcomes, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFile::exists(missingFolder));
}

QTEST_GUILESS_MAIN(TestSiteReport)
#include "TestSiteReport.moc"
