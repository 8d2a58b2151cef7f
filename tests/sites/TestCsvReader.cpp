/*
 * Tests CsvReader::parse on byte arrays and CsvReader::readFile on files in a temporary folder.
 * The reads table pins separator detection, quoting, line ends, line numbering, and blank and
 * short rows; describe flattens a parsed sheet into "line:cell|cell" strings. The refusal table
 * pins each error text and the line where the problem starts, with 0 meaning no line. The
 * remaining tests swap the locale codec for an undecodable byte, build a sheet just past
 * SiteLimits' cell cap, and make a sparse file just past its byte cap.
 */
#include "sites/CsvReader.h"
#include "sites/SiteLimits.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

class TestCsvReader : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refusesMalformed_data();
    void refusesMalformed();
    void decodesLocalEncodingWhenNotUtf8();
    void refusesTooManyCells();
    void readFileRefusesWhatIsNoSheet();
    void readFileRefusesOversizedFile();

private:
    // "line:cell|cell|..." per row, so a table row shows the whole expected sheet on one line.
    static QStringList describe(const CsvSheet& sheet);
};

QStringList TestCsvReader::describe(const CsvSheet& sheet)
{
    QStringList rows;
    for (const CsvRow& row : sheet.rows) {
        // row.line is the line on which the row starts, so a row that spans lines keeps its first
        // line.
        rows.append(QString::number(row.line) + QLatin1Char(':') + row.cells.join(QLatin1Char('|')));
    }
    return rows;
}

void TestCsvReader::reads_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("rows");

    const QStringList ab{QStringLiteral("A"), QStringLiteral("B")};

    // Line ends and byte-order mark.
    QTest::newRow("lf") << QByteArray("A,B\n1,2\n3,4\n") << "," << ab << QStringList{"2:1|2", "3:3|4"};
    QTest::newRow("crlf") << QByteArray("A,B\r\n1,2\r\n3,4\r\n") << "," << ab << QStringList{"2:1|2", "3:3|4"};
    QTest::newRow("no final line end") << QByteArray("A,B\n1,2") << "," << ab << QStringList{"2:1|2"};
    // A lone CR also ends a line.
    QTest::newRow("lone cr") << QByteArray("A,B\r1,2\r") << "," << ab << QStringList{"2:1|2"};
    // The literal is split because a hex escape takes every hex digit that follows it, and "\xBFA"
    // would be read as one escape.
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF"
                                       "A,B\n1,2\n")
                         << "," << ab << QStringList{"2:1|2"};
    QTest::newRow("utf-8 text") << QByteArray("A,B\nM\xC3\xBCnchen,2\n") << "," << ab
                                << QStringList{QStringLiteral("2:M\u00FCnchen|2")};

    // Separator detection.
    QTest::newRow("semicolon") << QByteArray("A;B\n1,5;2\n") << ";" << ab << QStringList{"2:1,5|2"};
    // One comma against two semicolons chooses ';', which leaves "A,x" as a single name.
    QTest::newRow("more semicolons than commas")
        << QByteArray("A,x;B;C\n1;2;3\n") << ";" << QStringList{"A,x", "B", "C"} << QStringList{"2:1|2|3"};
    // Separators inside quotes are not counted: the three semicolons lose to the one unquoted
    // comma.
    QTest::newRow("separators in quoted header names count for nothing")
        << QByteArray("\"A;;;\",B\n1,2\n") << "," << QStringList{"A;;;", "B"} << QStringList{"2:1|2"};
    // With no separator in the header at all, the comma is reported.
    QTest::newRow("one column") << QByteArray("HOSTNAME\nsite-a\n") << "," << QStringList{"HOSTNAME"}
                                << QStringList{"2:site-a"};

    // Quoting.
    QTest::newRow("quoted separator") << QByteArray("A,B\n\"1,5\",2\n") << "," << ab << QStringList{"2:1,5|2"};
    QTest::newRow("doubled quotes") << QByteArray("A,B\n\"say \"\"hi\"\"\",2\n") << "," << ab
                                    << QStringList{"2:say \"hi\"|2"};
    QTest::newRow("only a doubled quote") << QByteArray("A,B\n\"\"\"\",2\n") << "," << ab << QStringList{"2:\"|2"};
    QTest::newRow("line break in quotes, lines counted")
        << QByteArray("A,B\n\"one\ntwo\",2\n3,4\n") << "," << ab << QStringList{"2:one\ntwo|2", "4:3|4"};
    QTest::newRow("crlf in quotes becomes lf")
        << QByteArray("A,B\r\n\"one\r\ntwo\",2\r\n") << "," << ab << QStringList{"2:one\ntwo|2"};
    QTest::newRow("quoted empty cell") << QByteArray("A,B\n\"\",2\n") << "," << ab << QStringList{"2:|2"};
    // Header names are trimmed, but data cells keep their blanks, as the next row shows.
    QTest::newRow("quoted header names are trimmed")
        << QByteArray("\" A \", B\n1,2\n") << "," << ab << QStringList{"2:1|2"};
    QTest::newRow("cells keep their blanks")
        << QByteArray("A,B\n 1 ,\" 2 \"\n") << "," << ab << QStringList{"2: 1 | 2 "};

    // Blank and short rows.
    QTest::newRow("blank lines") << QByteArray("\n\nA,B\n\n1,2\r\n\r\n   \n3,4\n\n") << "," << ab
                                 << QStringList{"5:1|2", "8:3|4"};
    QTest::newRow("rows of empty cells are blank")
        << QByteArray("A,B\n,\n1,2\n\"\",\"\"\n") << "," << ab << QStringList{"3:1|2"};
    QTest::newRow("empty cells") << QByteArray("A,B\n,2\n1,\n") << "," << ab << QStringList{"2:|2", "3:1|"};
    // A short row is padded with empty cells to the header's width.
    QTest::newRow("short row filled up") << QByteArray("A,B,C\n1\n") << "," << QStringList{"A", "B", "C"}
                                         << QStringList{"2:1||"};
    QTest::newRow("header only") << QByteArray("A,B\n") << "," << ab << QStringList{};
}

void TestCsvReader::reads()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, separator);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);

    const CsvResult result = CsvReader::parse(data);
    QVERIFY2(result.ok(), qPrintable(result.errorText()));
    // separator is a QChar; wrapping it in a QString lets it compare with the column.
    QCOMPARE(QString(result.sheet.separator), separator);
    QCOMPARE(result.sheet.header, header);
    QCOMPARE(describe(result.sheet), rows);
}

void TestCsvReader::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("error");

    QTest::newRow("empty file") << QByteArray() << 0 << "the sheet is empty: no header row of field names";
    QTest::newRow("only blank lines") << QByteArray("\r\n\n ,\n") << 0
                                      << "the sheet is empty: no header row of field names";
    QTest::newRow("unterminated quote, reported where it opens")
        << QByteArray("A,B\n1,2\n\"open,2\n3,4\n") << 3 << "a quoted cell is never closed";
    QTest::newRow("unterminated quote in the header") << QByteArray("\"A,B\n") << 1 << "a quoted cell is never closed";
    QTest::newRow("stray quote in an unquoted cell")
        << QByteArray("A,B\n1,2\n3,ab\"c\n") << 3 << "a quote inside a cell that does not start with one";
    // A quote opens a cell only as its very first character, so the blank before it makes it
    // stray.
    QTest::newRow("quote after leading blank")
        << QByteArray("A,B\n1, \"2\"\n") << 2 << "a quote inside a cell that does not start with one";
    QTest::newRow("text after the closing quote")
        << QByteArray("A,B\n\"1\"x,2\n") << 2 << "text after the closing quote of a cell";
    // Only the separator may follow a closing quote. With ';' chosen, the ',' counts as text.
    QTest::newRow("comma after a quote with semicolon separator")
        << QByteArray("A;B\n\"1\",2;3\n") << 2 << "text after the closing quote of a cell";
    QTest::newRow("too many cells") << QByteArray("A,B\n1,2\n\n1,2,3\n") << 4
                                    << "the row has 3 cells, the header only 2";
    QTest::newRow("too many cells after a multi-line cell")
        << QByteArray("A,B\n\"x\ny\",2,3\n") << 2 << "the row has 3 cells, the header only 2";
    QTest::newRow("unnamed column") << QByteArray("A,,C\n1,2,3\n") << 1 << "column 2 of the header has no name";
    // The trailing comma makes an empty third column name.
    QTest::newRow("trailing separator in the header")
        << QByteArray("A,B,\n1,2\n") << 1 << "column 3 of the header has no name";
    QTest::newRow("repeated column") << QByteArray("\n\nA,B, A\n") << 3 << "the column A appears twice in the header";
}

void TestCsvReader::refusesMalformed()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    QFETCH(QString, error);

    const CsvResult result = CsvReader::parse(data);
    QVERIFY(!result.ok());
    QCOMPARE(result.error, error);
    QCOMPARE(result.errorLine, line);
    QCOMPARE(result.errorText(), line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(error) : error);
}

void TestCsvReader::decodesLocalEncodingWhenNotUtf8()
{
    // A sheet saved in a Western code page: its "ü" is no valid UTF-8.
    QTextCodec* const local = QTextCodec::codecForLocale();
    // The codec is restored before any check, since a failing QVERIFY returns at once and would
    // leave the swapped codec for later tests.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    // The lone byte is not valid UTF-8, so parsing falls back to the locale codec set above.
    const CsvResult result = CsvReader::parse(QByteArray("A\nM\xFCnchen\n"));
    QTextCodec::setCodecForLocale(local);
    QVERIFY(result.ok());
    QCOMPARE(result.sheet.rows.size(), 1);
    QCOMPARE(result.sheet.rows.at(0).cells.at(0), QStringLiteral("M\u00FCnchen"));
}

void TestCsvReader::refusesTooManyCells()
{
    QByteArray data("A\n");
    data += QByteArray("x\n").repeated(SiteLimits::MaxSheetCells);
    const CsvResult result = CsvReader::parse(data);
    QCOMPARE(result.error, QStringLiteral("the sheet has more than %1 cells").arg(SiteLimits::MaxSheetCells));
    QCOMPARE(result.errorLine, SiteLimits::MaxSheetCells + 1);
}

void TestCsvReader::readFileRefusesWhatIsNoSheet()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const CsvResult missing = CsvReader::readFile(dir.filePath(QStringLiteral("missing.csv")));
    QCOMPARE(missing.error, QStringLiteral("the file does not exist"));
    // A folder is refused, and without a line its errorText is just the error.
    const CsvResult folder = CsvReader::readFile(dir.path());
    QCOMPARE(folder.error, QStringLiteral("not a regular file"));
    QCOMPARE(folder.errorText(), folder.error);

    QFile file(dir.filePath(QStringLiteral("sites.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A semicolon sheet with CR LF line ends, read from disk.
    file.write("HOSTNAME;LAN_IP\r\nsite-a;10.0.0.1\r\n");
    file.close();
    const CsvResult good = CsvReader::readFile(file.fileName());
    QVERIFY2(good.ok(), qPrintable(good.errorText()));
    QCOMPARE(good.sheet.rows.size(), 1);
    QCOMPARE(good.sheet.rows.at(0).cells, QStringList({"site-a", "10.0.0.1"}));
}

void TestCsvReader::readFileRefusesOversizedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("big.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("A\n");
    // A sparse file: the size is what counts, nothing of it is read.
    QVERIFY(file.resize(SiteLimits::MaxSheetBytes + 1));
    file.close();
    const CsvResult result = CsvReader::readFile(file.fileName());
    QCOMPARE(result.error, QStringLiteral("the file is larger than 64 MiB"));
}

QTEST_GUILESS_MAIN(TestCsvReader)
#include "TestCsvReader.moc"
