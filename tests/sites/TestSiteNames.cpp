/*
 * Data-driven Qt tests pin down the naming rules a multi-site run relies on: which %NAME%
 * references a pattern holds, how a pattern expands against one row's values, what default name a
 * row gets from its first cell and the base output file, which names are refused, and which rows
 * collide. Each check pairs a _data slot, which adds named rows to a table, with a slot that
 * fetches one row at a time through QFETCH. That slot compares one SiteNames call against the
 * expected value. The slots share no state, so they can run in any order.
 */
#include "sites/SiteNames.h"

#include "engine/FileTypes.h"

#include <QtTest>

using Values = QHash<QString, QString>;
// QTest data columns hold their values as QVariant, so the field-to-value hash needs this
// declaration before it can be a column type.
Q_DECLARE_METATYPE(Values)

class TestSiteNames : public QObject
{
    Q_OBJECT

private slots:
    void patternFields_data();
    void patternFields();
    void expandPattern_data();
    void expandPattern();
    void defaultName_data();
    void defaultName();
    void nameProblem_data();
    void nameProblem();
    void clashes_data();
    void clashes();
};

void TestSiteNames::patternFields_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("one") << "%HOSTNAME%.ini" << QStringList{"HOSTNAME"};
    // Fields come back once each, in order of first appearance: B, then A, and the second %B% adds
    // nothing.
    QTest::newRow("each once, in order") << "%B%-%A%-%B%.ini" << QStringList{"B", "A"};
    QTest::newRow("none") << "fixed.ini" << QStringList{};
    // A percent sign with no closing partner yields no field.
    QTest::newRow("lone percent") << "50%.ini" << QStringList{};
    // A dash between the percents keeps the span from counting as a field name, so the list stays
    // empty.
    QTest::newRow("not a field name") << "%A-B%.ini" << QStringList{};
    // The percent that closes A must not also open a field. The next pair starts at the following
    // percent, which gives A and then B rather than an empty name.
    QTest::newRow("adjacent") << "%A%%B%" << QStringList{"A", "B"};
}

void TestSiteNames::patternFields()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, fields);
    QCOMPARE(SiteNames::patternFields(pattern), fields);
}

void TestSiteNames::expandPattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");

    // These are one row's values. EMPTY maps to an empty string so that a row can show a field
    // with no text still expands.
    const Values site{{"HOSTNAME", "site-b"}, {"REGION", "north"}, {"EMPTY", ""}};
    QTest::newRow("one field") << "%HOSTNAME%.ini" << site << "site-b.ini" << QString();
    QTest::newRow("folder and two fields") << "%REGION%/%HOSTNAME%.txt" << site << "north/site-b.txt" << QString();
    QTest::newRow("repeated") << "%HOSTNAME%-%HOSTNAME%" << site << "site-b-site-b" << QString();
    QTest::newRow("no reference") << "fixed.ini" << site << "fixed.ini" << QString();
    // The first two percents enclose '-', which is no field name, so they stay as written and the
    // scan still finds %HOSTNAME% after them.
    QTest::newRow("lone percent stays") << "100%-%HOSTNAME%.ini" << site << "100%-site-b.ini" << QString();
    QTest::newRow("empty value") << "%EMPTY%.ini" << site << ".ini" << QString();
    // Expansion is a single pass: A's value %HOSTNAME% goes into the result as text and is not
    // expanded again into x.
    QTest::newRow("value not searched again")
        << "%A%.ini" << Values{{"A", "%HOSTNAME%"}, {"HOSTNAME", "x"}} << "%HOSTNAME%.ini" << QString();
    // A name missing from the values gives an empty result and a problem text. Every other row
    // expects a null problem, so a successful expansion leaves the out-argument empty.
    QTest::newRow("unknown field") << "%HOSTNAME%-%SITE%.ini" << site << QString()
                                   << "the name pattern refers to %SITE%, which no field has";
}

void TestSiteNames::expandPattern()
{
    QFETCH(QString, pattern);
    QFETCH(Values, values);
    QFETCH(QString, name);
    QFETCH(QString, error);

    // Rows without an error compare this against a null QString, and QString equality treats null
    // and empty as equal.
    QString problem;
    QCOMPARE(SiteNames::expandPattern(pattern, values, &problem), name);
    QCOMPARE(problem, error);
}

void TestSiteNames::defaultName_data()
{
    QTest::addColumn<QString>("firstCell");
    QTest::addColumn<QString>("baseOutputName");
    QTest::addColumn<FileType>("fileType");
    QTest::addColumn<QString>("name");

    const FileType ini = FileType::Ini;
    const FileType cli = FileType::Cli;
    const FileType incremental = FileType::CliIncremental;
    // The expected name is the trimmed first cell plus the base file's extension, so .cfg wins
    // over the Ini file type.
    QTest::newRow("base extension") << "site-b"
                                    << "/cfg/base.cfg" << ini << "site-b.cfg";
    // Only the text after the last dot counts: base.a.ini gives .ini.
    QTest::newRow("last extension only") << "site-b"
                                         << "/cfg/base.a.ini" << cli << "site-b.ini";
    // Backslashes count as separators, so the dot in cfg.d belongs to a folder and the extension
    // comes from base.ini.
    QTest::newRow("windows path") << "site-b"
                                  << "C:\\cfg.d\\base.ini" << cli << "site-b.ini";
    // The only dot is in a folder, so base has no extension and the file type decides.
    QTest::newRow("dot in a folder only") << "site-b"
                                          << "/cfg.d/base" << ini << "site-b.ini";
    // Without a base file, the file type picks the extension: .ini for Ini, and .txt for both CLI
    // types.
    QTest::newRow("no base, ini") << "site-b" << QString() << ini << "site-b.ini";
    QTest::newRow("no base, cli") << "site-b" << QString() << cli << "site-b.txt";
    QTest::newRow("no base, incremental cli") << "site-b" << QString() << incremental << "site-b.txt";
    // A trailing dot leaves an empty extension, which counts as none, so the CLI fallback .txt
    // applies.
    QTest::newRow("trailing dot is no extension") << "site-b"
                                                  << "base." << cli << "site-b.txt";
    // Blanks around the cell are trimmed before the extension is added.
    QTest::newRow("cell trimmed") << "  site-b "
                                  << "base.ini" << ini << "site-b.ini";
    // An empty cell is not refused here; the name becomes just the extension, and nameProblem is
    // where .ini is refused.
    QTest::newRow("empty cell") << ""
                                << "base.ini" << ini << ".ini";
}

void TestSiteNames::defaultName()
{
    QFETCH(QString, firstCell);
    QFETCH(QString, baseOutputName);
    QFETCH(FileType, fileType);
    QFETCH(QString, name);
    QCOMPARE(SiteNames::defaultName(firstCell, baseOutputName, fileType), name);
}

void TestSiteNames::nameProblem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem");

    // A null problem means the name is accepted.
    QTest::newRow("plain") << "site-b.ini" << QString();
    QTest::newRow("sub-folder") << "north/site-b.ini" << QString();
    // Several dots are allowed in a name.
    QTest::newRow("dots inside") << "10.0.0.1.ini" << QString();
    // report.csv is allowed inside a sub-folder. The Report.CSV row shows that only the top-level
    // name is taken, and that it is matched without regard to case.
    QTest::newRow("report in a sub-folder") << "north/report.csv" << QString();

    QTest::newRow("empty") << ""
                           << "the row has no output name";
    QTest::newRow("blank") << "  "
                           << "the row has no output name";
    QTest::newRow("line break") << "site\nb.ini"
                                << "the output name holds a line break or another control character";
    QTest::newRow("tab") << "site\tb.ini"
                         << "the output name holds a line break or another control character";
    // Any name that could end outside the output folder is refused, whether through .. segments
    // with either slash, a leading slash or a drive prefix.
    QTest::newRow("parent folder") << "../site-b.ini"
                                   << "the output name ../site-b.ini would leave the output folder";
    // a/../../b.ini folds to one level above the output folder, so it is refused even though it
    // starts inside it.
    QTest::newRow("climbs back out") << "a/../../b.ini"
                                     << "the output name a/../../b.ini would leave the output folder";
    QTest::newRow("backslash parent") << "..\\b.ini"
                                      << "the output name ..\\b.ini would leave the output folder";
    QTest::newRow("absolute") << "/etc/b.ini"
                              << "the output name /etc/b.ini would leave the output folder";
    QTest::newRow("drive") << "C:b.ini"
                           << "the output name C:b.ini would leave the output folder";
    // A trailing slash or a final . segment names a folder.
    QTest::newRow("folder") << "north/"
                            << "the output name north/ names a folder, not a file";
    QTest::newRow("dot") << "north/."
                         << "the output name north/. names a folder, not a file";
    // The tags file is named by the text before the first dot, and .ini leaves that empty.
    QTest::newRow("nothing before the dot") << ".ini"
                                            << "the output name .ini has nothing before its first dot to name its "
                                               "tags file";
    // The stem site plus .tags would overwrite this very file.
    QTest::newRow("own tags file") << "site.tags"
                                   << "the output name site.tags is that of its own tags file";
    QTest::newRow("report") << "Report.CSV"
                            << "the output name Report.CSV is taken by the report of the run";
}

void TestSiteNames::nameProblem()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QCOMPARE(SiteNames::nameProblem(name), problem);
}

void TestSiteNames::clashes_data()
{
    QTest::addColumn<QStringList>("names"); // row i + 2 gets names[i], as under a header on line 1
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("all different") << QStringList{"a.ini", "b.ini", "north/a.ini"} << QStringList{};
    // The message names the two rows, the lower first, and the name they share.
    QTest::newRow("same name") << QStringList{"a.ini", "b.ini", "a.ini"}
                               << QStringList{"rows 2 and 4 would both write a.ini"};
    // Names compare without regard to case, and the message shows the later row's spelling.
    QTest::newRow("case only") << QStringList{"Site.ini", "site.INI"}
                               << QStringList{"rows 2 and 3 would both write site.INI"};
    QTest::newRow("same after folding") << QStringList{"a.ini", "./x/../a.ini"}
                                        << QStringList{"rows 2 and 3 would both write a.ini"};
    // Different configs still clash when they share a stem, since both would write site.tags.
    QTest::newRow("same tags file") << QStringList{"site.ini", "site.txt"}
                                    << QStringList{"rows 2 and 3 would both write site.tags"};
    // The text before the first dot names the tags file, so both addresses map to 10.tags.
    QTest::newRow("dotted names share a tags file")
        << QStringList{"10.0.0.1.ini", "10.0.0.2.ini"} << QStringList{"rows 2 and 3 would both write 10.tags"};
    // A config name equal to another row's tags file counts as a clash too.
    QTest::newRow("a name is another row's tags file")
        << QStringList{"site.ini", "site.tags"} << QStringList{"rows 2 and 3 would both write site.tags"};
    // Empty names are skipped rather than reported as a clash between rows 2 and 4.
    QTest::newRow("rows without a name are left out") << QStringList{"", "a.ini", ""} << QStringList{};
    // Each later duplicate is paired with the first row that holds the name, so rows 3 and 4 never
    // appear as a pair.
    QTest::newRow("three alike, each reported once")
        << QStringList{"a.ini", "a.ini", "a.ini"}
        << QStringList{"rows 2 and 3 would both write a.ini", "rows 2 and 4 would both write a.ini"};
}

void TestSiteNames::clashes()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, messages);

    QVector<SiteName> sites;
    for (int i = 0; i < names.size(); ++i) {
        sites.append({i + 2, names.at(i)});
    }
    QStringList found;
    // Messages are collected in the order findClashes returns them, so the expected lists fix that
    // order as well.
    for (const NameClash& clash : SiteNames::findClashes(sites)) {
        found.append(clash.message());
    }
    QCOMPARE(found, messages);
}

QTEST_GUILESS_MAIN(TestSiteNames)
#include "TestSiteNames.moc"
