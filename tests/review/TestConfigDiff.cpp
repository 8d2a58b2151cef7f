/*
 * Tests ConfigDiff, which compares two line lists under a heading mode (INI sections or CLI
 * blocks) and yields hunks, a unified text, a summary and a changed-line count. The table-driven
 * compare test checks the hunk text that follows the two file header lines, the summary and
 * isEmpty. It then rebuilds the new text with patch, which uses only the old text and the hunks
 * and also checks every hunk's line numbers and counts. Further tests cover the exact unified text
 * and per-line numbering, the mapping from file type to heading mode, line splitting, randomized
 * edits on repetitive input, and the single block produced when compare is given its two extra
 * arguments.
 */
#include "review/ConfigDiff.h"

#include "engine/FileTypes.h"

#include <QRandomGenerator>
#include <QtTest>

// Registers the Headings enum as a metatype so that QTest::addColumn and QFETCH can carry it in
// data rows.
Q_DECLARE_METATYPE(ConfigDiff::Headings)

class TestConfigDiff : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void unifiedText();
    void headingsFor();
    void splitLines_data();
    void splitLines();
    void randomEditsPatchBack();
    void pastTheWorkLimitOneBlock();

private:
    // Nineteen-line INI sample; the trailing comments mark 1-based line numbers, which the
    // replaced calls and the expected hunk headers below depend on.
    static QStringList ini();
    // Fifteen-line CLI sample in which indentation nests lines under an unindented "configure"
    // line and "exit" lines close each level.
    static QStringList cli();
    // Rebuilds the new text from the old one and the hunks alone; also checks that every hunk's
    // context and removed lines are the old text at the place its header names.
    static QStringList patch(const QStringList& before, const ConfigDiff& diff);
    // Returns a copy of lines in which count lines, starting at the 1-based line, are replaced by
    // the lines of by, kept in their given order.
    static QStringList replaced(QStringList lines, int line, const QStringList& by, int count = 1);
};

QStringList TestConfigDiff::ini()
{
    return {
        QStringLiteral(";Board: Corvane N1 SBC"), // 1
        QString(),
        QStringLiteral("[SYSTEM Params]"),
        QStringLiteral("HostName = 'site-a'"),
        QStringLiteral("DNSPriServerIP = 10.0.0.53"), // 5
        QString(),
        QStringLiteral("[SBC Params]"),
        QStringLiteral("SBCMaxSessions = 100"),
        QStringLiteral("SBCKeepContactUserinRegister = 1"),
        QString(), // 10
        QStringLiteral("[ ProxySet ]"),
        QStringLiteral("FORMAT Index = Name, SIPInterfaceName;"),
        QStringLiteral("ProxySet 0 = \"PS-PBX\", \"SI-PBX\";"),
        QStringLiteral("ProxySet 1 = \"PS-Carrier1\", \"SI-Carrier\";"),
        QStringLiteral("[ \\ProxySet ]"), // 15
        QString(),
        QStringLiteral("[ IPGroup ]"),
        QStringLiteral("IPGroup 0 = \"PBX\";"),
        QStringLiteral("[ \\IPGroup ]"), // 19
    };
}

QStringList TestConfigDiff::cli()
{
    return {
        QStringLiteral("configure system"), // 1
        QStringLiteral("  hostname \"site-a\""),
        QStringLiteral("  ntp"),
        QStringLiteral("    primary-server \"ntp.example\""),
        QStringLiteral("    activate"), // 5
        QStringLiteral("  exit"),
        QStringLiteral("exit"),
        QStringLiteral("configure data"),
        QStringLiteral("  dns name-server 10.0.0.53"),
        QStringLiteral("  interface gigabitethernet 0/0"), // 10
        QStringLiteral("    description \"WAN\""),
        QStringLiteral("    ip address dhcp"),
        QStringLiteral("    napt"),
        QStringLiteral("  exit"),
        QStringLiteral("exit"), // 15
    };
}

QStringList TestConfigDiff::replaced(QStringList lines, int line, const QStringList& by, int count)
{
    for (int i = 0; i < count; ++i) {
        lines.removeAt(line - 1);
    }
    for (int i = by.size() - 1; i >= 0; --i) {
        lines.insert(line - 1, by.at(i));
    }
    return lines;
}

QStringList TestConfigDiff::patch(const QStringList& before, const ConfigDiff& diff)
{
    QStringList out;
    int next = 0; // 0-based old line not yet copied
    for (const DiffHunk& hunk : diff.hunks()) {
        // A unified header names the line before the hunk when its count is zero, so such a start
        // is already a 0-based index; "@@ -0,0 +1,2 @@" gives begin 0, while "-5,7" gives begin 4.
        const int begin = hunk.oldCount > 0 ? hunk.oldStart - 1 : hunk.oldStart;
        if (begin < next) {
            // Each failure is returned as a one-element list holding a message, so the QCOMPARE
            // against the expected text fails and prints the reason.
            return {QStringLiteral("<hunks overlap or run backwards>")};
        }
        // Copies the untouched old lines that lie between the previous hunk and this one.
        out += before.mid(next, begin - next);
        // The new start must be where the hunk's first new line lands: out.size() + 1 when the
        // hunk adds or keeps lines, and out.size() when newCount is zero, as with "+0,0" after an
        // empty out.
        if (hunk.newStart != (hunk.newCount > 0 ? out.size() + 1 : out.size())) {
            return {QStringLiteral("<new start %1 where %2 was written>").arg(hunk.newStart).arg(out.size())};
        }
        int old = begin;
        int removedOrKept = 0;
        int addedOrKept = 0;
        // Kept lines advance both texts, removed lines advance only the old one, and added lines
        // are written only to the new one.
        for (const DiffLine& line : hunk.lines) {
            if (line.kind != DiffLine::Added) {
                // Each kept or removed line must be exactly the old line under the cursor, and its
                // oldLine must be that line's 1-based number.
                if (old >= before.size() || before.at(old) != line.text || line.oldLine != old + 1) {
                    return {QStringLiteral("<hunk line does not match old line %1>").arg(old + 1)};
                }
                ++old;
                ++removedOrKept;
            }
            if (line.kind != DiffLine::Removed) {
                out.append(line.text);
                ++addedOrKept;
                // newLine must equal the 1-based position that the line has just taken in the
                // rebuilt text.
                if (line.newLine != out.size()) {
                    return {QStringLiteral("<new line number %1 for line %2>").arg(line.newLine).arg(out.size())};
                }
            }
        }
        // The counts in the header must match the lines actually walked on each side.
        if (removedOrKept != hunk.oldCount || addedOrKept != hunk.newCount) {
            return {QStringLiteral("<counts do not match the lines>")};
        }
        // The next hunk must start at or after the first old line this hunk did not consume.
        next = old;
    }
    // Appends the old lines after the last hunk unchanged.
    out += before.mid(next);
    return out;
}

void TestConfigDiff::compare_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<ConfigDiff::Headings>("headings");
    QTest::addColumn<QStringList>("hunks"); // headers and marked lines, as in the unified text
    QTest::addColumn<QString>("summary");

    const auto ini = ConfigDiff::IniSections;
    const auto cli = ConfigDiff::CliBlocks;
    const QStringList i = TestConfigDiff::ini();
    const QStringList c = TestConfigDiff::cli();

    // Equal inputs, including two empty ones, yield no hunks and the "No changes" summary.
    QTest::newRow("same text") << i << i << ini << QStringList{} << "No changes";
    QTest::newRow("both empty") << QStringList{} << QStringList{} << ini << QStringList{} << "No changes";

    QTest::newRow("one value in a section")
        << i << replaced(i, 8, {"SBCMaxSessions = 250"}) << ini << QStringList{"@@ -5,7 +5,7 @@ [SBC Params]",
                                                                               " DNSPriServerIP = 10.0.0.53",
                                                                               " ",
                                                                               " [SBC Params]",
                                                                               "-SBCMaxSessions = 100",
                                                                               "+SBCMaxSessions = 250",
                                                                               " SBCKeepContactUserinRegister = 1",
                                                                               " ",
                                                                               " [ ProxySet ]"}
        << "1 line changed in 1 section";

    QTest::newRow("far apart: two hunks, two sections")
        << i << replaced(replaced(i, 4, {"HostName = 'site-b'"}), 14, {"ProxySet 1 = \"PS-Carrier2\", \"SI-Carrier\";"})
        << ini
        << QStringList{"@@ -1,7 +1,7 @@ [SYSTEM Params]",
                       " ;Board: Corvane N1 SBC",
                       " ",
                       " [SYSTEM Params]",
                       "-HostName = 'site-a'",
                       "+HostName = 'site-b'",
                       " DNSPriServerIP = 10.0.0.53",
                       " ",
                       " [SBC Params]",
                       "@@ -11,7 +11,7 @@ [ ProxySet ]",
                       " [ ProxySet ]",
                       " FORMAT Index = Name, SIPInterfaceName;",
                       " ProxySet 0 = \"PS-PBX\", \"SI-PBX\";",
                       "-ProxySet 1 = \"PS-Carrier1\", \"SI-Carrier\";",
                       "+ProxySet 1 = \"PS-Carrier2\", \"SI-Carrier\";",
                       " [ \\ProxySet ]",
                       " ",
                       " [ IPGroup ]"}
        << "2 lines changed in 2 sections";

    QTest::newRow("close together: one hunk, headed by the first change")
        << i << replaced(replaced(i, 8, {"SBCMaxSessions = 250"}), 13, {"ProxySet 0 = \"PS-PBX\", \"SI-LAN\";"}) << ini
        << QStringList{"@@ -5,12 +5,12 @@ [SBC Params]",
                       " DNSPriServerIP = 10.0.0.53",
                       " ",
                       " [SBC Params]",
                       "-SBCMaxSessions = 100",
                       "+SBCMaxSessions = 250",
                       " SBCKeepContactUserinRegister = 1",
                       " ",
                       " [ ProxySet ]",
                       " FORMAT Index = Name, SIPInterfaceName;",
                       "-ProxySet 0 = \"PS-PBX\", \"SI-PBX\";",
                       "+ProxySet 0 = \"PS-PBX\", \"SI-LAN\";",
                       " ProxySet 1 = \"PS-Carrier1\", \"SI-Carrier\";",
                       " [ \\ProxySet ]",
                       " "}
        << "2 lines changed in 2 sections";

    QTest::newRow("row added to a table, beside its closing line")
        << i << replaced(i, 15, {"ProxySet 2 = \"PS-Carrier2\", \"SI-Carrier\";", "[ \\ProxySet ]"}) << ini
        << QStringList{"@@ -12,6 +12,7 @@ [ ProxySet ]",
                       " FORMAT Index = Name, SIPInterfaceName;",
                       " ProxySet 0 = \"PS-PBX\", \"SI-PBX\";",
                       " ProxySet 1 = \"PS-Carrier1\", \"SI-Carrier\";",
                       "+ProxySet 2 = \"PS-Carrier2\", \"SI-Carrier\";",
                       " [ \\ProxySet ]",
                       " ",
                       " [ IPGroup ]"}
        << "1 line changed in 1 section";

    QTest::newRow("table removed: its own section and the blank line before it")
        << i << QStringList(i.mid(0, 15)) << ini
        << QStringList{"@@ -13,7 +13,3 @@ [ ProxySet ]",
                       " ProxySet 0 = \"PS-PBX\", \"SI-PBX\";",
                       " ProxySet 1 = \"PS-Carrier1\", \"SI-Carrier\";",
                       " [ \\ProxySet ]",
                       "-",
                       "-[ IPGroup ]",
                       "-IPGroup 0 = \"PBX\";",
                       "-[ \\IPGroup ]"}
        << "4 lines changed in 2 sections";

    QTest::newRow("before any section") << i << replaced(i, 1, {";Board: Corvane N2 SBC"}) << ini
                                        << QStringList{"@@ -1,4 +1,4 @@",         "-;Board: Corvane N1 SBC",
                                                       "+;Board: Corvane N2 SBC", " ",
                                                       " [SYSTEM Params]",        " HostName = 'site-a'"}
                                        << "1 line changed in 1 section";

    // The header takes the old heading name, while the summary counts both the old and the new
    // name as 2 sections.
    QTest::newRow("renamed section heading counts both names") << i << replaced(i, 7, {"[SBC Settings]"}) << ini
                                                               << QStringList{"@@ -4,7 +4,7 @@ [SBC Params]",
                                                                              " HostName = 'site-a'",
                                                                              " DNSPriServerIP = 10.0.0.53",
                                                                              " ",
                                                                              "-[SBC Params]",
                                                                              "+[SBC Settings]",
                                                                              " SBCMaxSessions = 100",
                                                                              " SBCKeepContactUserinRegister = 1",
                                                                              " "}
                                                               << "1 line changed in 2 sections";

    QTest::newRow("two lines replaced by three count three")
        << i << replaced(i, 4, {"HostName = 'site-b'", "DNSPriServerIP = 10.0.0.54", "DNSSecServerIP = 10.0.0.55"}, 2)
        << ini
        << QStringList{"@@ -1,8 +1,9 @@ [SYSTEM Params]",
                       " ;Board: Corvane N1 SBC",
                       " ",
                       " [SYSTEM Params]",
                       "-HostName = 'site-a'",
                       "-DNSPriServerIP = 10.0.0.53",
                       "+HostName = 'site-b'",
                       "+DNSPriServerIP = 10.0.0.54",
                       "+DNSSecServerIP = 10.0.0.55",
                       " ",
                       " [SBC Params]",
                       " SBCMaxSessions = 100"}
        << "3 lines changed in 1 section";

    // Creating text from nothing gives "-0,0"; the header is named after the first added line,
    // which is an INI heading.
    QTest::newRow("from nothing") << QStringList{} << QStringList{"[A]", "x = 1"} << ini
                                  << QStringList{"@@ -0,0 +1,2 @@ [A]", "+[A]", "+x = 1"}
                                  << "2 lines changed in 1 section";
    // A count of one is left out of the header ("-1"), the empty new side shows "+0,0", and no
    // name follows because "a" is not a heading.
    QTest::newRow("to nothing") << QStringList{"a"} << QStringList{} << ini << QStringList{"@@ -1 +0,0 @@", "-a"}
                                << "1 line changed in 1 section";

    // In CLI mode the hunk is named after the unindented line above the change, "configure
    // system", not the nearer indented "ntp".
    QTest::newRow("cli: indented line under its block")
        << c << replaced(c, 4, {"    primary-server \"ntp2.example\""}) << cli
        << QStringList{"@@ -1,7 +1,7 @@ configure system",
                       " configure system",
                       "   hostname \"site-a\"",
                       "   ntp",
                       "-    primary-server \"ntp.example\"",
                       "+    primary-server \"ntp2.example\"",
                       "     activate",
                       "   exit",
                       " exit"}
        << "1 line changed in 1 section";
    QTest::newRow("cli: second block") << c << replaced(c, 12, {"    ip address 192.0.2.2 255.255.255.0"}) << cli
                                       << QStringList{"@@ -9,7 +9,7 @@ configure data",
                                                      "   dns name-server 10.0.0.53",
                                                      "   interface gigabitethernet 0/0",
                                                      "     description \"WAN\"",
                                                      "-    ip address dhcp",
                                                      "+    ip address 192.0.2.2 255.255.255.0",
                                                      "     napt",
                                                      "   exit",
                                                      " exit"}
                                       << "1 line changed in 1 section";
    QTest::newRow("cli: a new block heads itself; its exit is part of it")
        << c << replaced(c, 8, {"configure voip", "  sbc", "exit", "configure data"}) << cli
        << QStringList{"@@ -5,6 +5,9 @@ configure voip",
                       "     activate",
                       "   exit",
                       " exit",
                       "+configure voip",
                       "+  sbc",
                       "+exit",
                       " configure data",
                       "   dns name-server 10.0.0.53",
                       "   interface gigabitethernet 0/0"}
        << "3 lines changed in 1 section";
    // An unindented "exit" does not become a heading, so the change after it is still named
    // "configure system".
    QTest::newRow("cli: exit lines head nothing")
        << QStringList{"configure system", "  a", "exit", "  b"}
        << QStringList{"configure system", "  a", "exit", "  c"} << cli
        << QStringList{"@@ -1,4 +1,4 @@ configure system", " configure system", "   a", " exit", "-  b", "+  c"}
        << "1 line changed in 1 section";
    // The added unindented "end" is the first change and names the hunk itself.
    QTest::newRow("cli: a new top-level line heads itself") << c << replaced(c, 7, {"exit", "end"}) << cli
                                                            << QStringList{"@@ -5,6 +5,7 @@ end",
                                                                           "     activate",
                                                                           "   exit",
                                                                           " exit",
                                                                           "+end",
                                                                           " configure data",
                                                                           "   dns name-server 10.0.0.53",
                                                                           "   interface gigabitethernet 0/0"}
                                                            << "1 line changed in 1 section";
    // In CLI mode any unindented line heads a block, even one shaped like an INI heading.
    QTest::newRow("cli: any line in the first column heads")
        << QStringList{"[A]", "  x", "  y"} << QStringList{"[A]", "  x", "  z"} << cli
        << QStringList{"@@ -1,3 +1,3 @@ [A]", " [A]", "   x", "-  y", "+  z"} << "1 line changed in 1 section";
    // An INI heading with leading spaces is still recognized, and the header shows it without
    // those spaces.
    QTest::newRow("indented ini heading")
        << QStringList{"  [A]", "x = 1"} << QStringList{"  [A]", "x = 2"} << ini
        << QStringList{"@@ -1,2 +1,2 @@ [A]", "   [A]", "-x = 1", "+x = 2"} << "1 line changed in 1 section";

    // Changes six lines apart still share a hunk (their contexts meet); seven apart they do not.
    QStringList numbers;
    for (int n = 1; n <= 20; ++n) {
        // Plain numbers contain no heading, so the headers in the next two rows carry no name.
        numbers.append(QString::number(n));
    }
    QTest::newRow("gap of six merges") << numbers << replaced(replaced(numbers, 2, {"x"}), 9, {"y"}) << ini
                                       << QStringList{"@@ -1,12 +1,12 @@",
                                                      " 1",
                                                      "-2",
                                                      "+x",
                                                      " 3",
                                                      " 4",
                                                      " 5",
                                                      " 6",
                                                      " 7",
                                                      " 8",
                                                      "-9",
                                                      "+y",
                                                      " 10",
                                                      " 11",
                                                      " 12"}
                                       << "2 lines changed in 1 section";
    QTest::newRow("gap of seven splits") << numbers << replaced(replaced(numbers, 2, {"x"}), 10, {"y"}) << ini
                                         << QStringList{"@@ -1,5 +1,5 @@",
                                                        " 1",
                                                        "-2",
                                                        "+x",
                                                        " 3",
                                                        " 4",
                                                        " 5",
                                                        "@@ -7,7 +7,7 @@",
                                                        " 7",
                                                        " 8",
                                                        " 9",
                                                        "-10",
                                                        "+y",
                                                        " 11",
                                                        " 12",
                                                        " 13"}
                                         << "2 lines changed in 1 section";
}

void TestConfigDiff::compare()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(ConfigDiff::Headings, headings);
    QFETCH(QStringList, hunks);
    QFETCH(QString, summary);

    const ConfigDiff diff = ConfigDiff::compare(before, after, headings);
    // Every line of the unified text ends with a newline, so splitting leaves one empty string at
    // the end, which the next line drops.
    QStringList text = diff.unifiedText(QStringLiteral("a"), QStringLiteral("b")).split(QLatin1Char('\n'));
    text.removeLast(); // after the final line end
    // The first two lines are the "---" and "+++" file lines; their exact form is checked in
    // unifiedText.
    QCOMPARE(text.mid(2), hunks);
    QCOMPARE(diff.summary(), summary);
    QCOMPARE(diff.isEmpty(), hunks.isEmpty());
    // The hunks alone must turn the old text into the new one, with every line number and count
    // consistent.
    QCOMPARE(patch(before, diff), after);
}

void TestConfigDiff::unifiedText()
{
    const ConfigDiff diff = ConfigDiff::compare({"[A]", "x = 1"}, {"[A]", "x = 2"}, ConfigDiff::IniSections);
    QCOMPARE(diff.unifiedText(QStringLiteral("site.ini (saved)"), QStringLiteral("site.ini (new)")),
             QStringLiteral("--- site.ini (saved)\n+++ site.ini (new)\n@@ -1,2 +1,2 @@ [A]\n [A]\n-x = 1\n+x = 2\n"));
    // A comparison with no change yields an empty string, without even the file header lines.
    QCOMPARE(ConfigDiff::compare({"a"}, {"a"}, ConfigDiff::IniSections).unifiedText("x", "y"), QString());

    const DiffHunk& hunk = diff.hunks().at(0);
    QCOMPARE(hunk.lines.size(), 3);
    QCOMPARE(hunk.lines.at(1).kind, DiffLine::Removed);
    QCOMPARE(hunk.lines.at(1).oldLine, 2);
    // A removed line has no new line number and is given 0; an added line likewise gets 0 as its
    // old line number.
    QCOMPARE(hunk.lines.at(1).newLine, 0);
    QCOMPARE(hunk.lines.at(2).kind, DiffLine::Added);
    QCOMPARE(hunk.lines.at(2).oldLine, 0);
    QCOMPARE(hunk.lines.at(2).newLine, 2);
}

void TestConfigDiff::headingsFor()
{
    QCOMPARE(ConfigDiff::headingsFor(FileType::Ini), ConfigDiff::IniSections);
    QCOMPARE(ConfigDiff::headingsFor(FileType::Cli), ConfigDiff::CliBlocks);
    // Both CLI file types, full and incremental, use CLI block headings.
    QCOMPARE(ConfigDiff::headingsFor(FileType::CliIncremental), ConfigDiff::CliBlocks);
}

void TestConfigDiff::splitLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    // An empty text gives no lines, while a single line end gives one empty line, so a final line
    // end never adds a line.
    QTest::newRow("empty") << QString() << QStringList{};
    QTest::newRow("one line end") << "\n" << QStringList{""};
    QTest::newRow("lf") << "a\nb\n" << QStringList{"a", "b"};
    QTest::newRow("no final line end") << "a\nb" << QStringList{"a", "b"};
    // CRLF counts as one line end and a lone CR as one; in the blank-lines row "\r\n\r\n\n" ends
    // three lines, leaving two empty ones.
    QTest::newRow("crlf") << "a\r\nb\r\n" << QStringList{"a", "b"};
    QTest::newRow("lone cr") << "a\rb" << QStringList{"a", "b"};
    QTest::newRow("blank lines kept") << "a\r\n\r\n\nb" << QStringList{"a", "", "", "b"};
}

void TestConfigDiff::splitLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ConfigDiff::splitLines(text), lines);
}

void TestConfigDiff::randomEditsPatchBack()
{
    // Repeated lines give the edit script many equally short choices; whichever it takes, the hunks
    // must turn the old text into the new one.
    QRandomGenerator random(20240611);
    for (int round = 0; round < 50; ++round) {
        QStringList before;
        // Up to 399 lines drawn from only 12 distinct texts, so the same lines repeat many times.
        const int size = static_cast<int>(random.bounded(400));
        for (int n = 0; n < size; ++n) {
            before.append(QStringLiteral("line %1").arg(random.bounded(12)));
        }
        QStringList after = before;
        const int edits = static_cast<int>(random.bounded(20));
        for (int e = 0; e < edits; ++e) {
            // at may equal after.size(), which lets an insert go at the end; a remove or a change
            // at that index is skipped.
            const int at = static_cast<int>(random.bounded(after.size() + 1));
            switch (random.bounded(3)) {
            case 0:
                after.insert(at, QStringLiteral("new %1").arg(e));
                break;
            case 1:
                if (at < after.size()) {
                    after.removeAt(at);
                }
                break;
            default:
                if (at < after.size()) {
                    after[at] = QStringLiteral("changed %1").arg(e);
                }
            }
        }
        const ConfigDiff diff = ConfigDiff::compare(before, after, ConfigDiff::CliBlocks);
        QCOMPARE(patch(before, diff), after);
        // The result must be empty exactly when the edits left the text as it was, for example
        // when zero edits were drawn.
        QCOMPARE(diff.isEmpty(), before == after);
    }
}

void TestConfigDiff::pastTheWorkLimitOneBlock()
{
    // Two edits far apart: within the limit two hunks; past it one block from the first to the last.
    QStringList after = ini();
    after[3] = QStringLiteral("HostName = 'site-b'");
    after[17] = QStringLiteral("IPGroup 0 = \"PBX-2\";");
    const ConfigDiff searched = ConfigDiff::compare(ini(), after, ConfigDiff::IniSections);
    QCOMPARE(searched.hunks().size(), 2);
    QCOMPARE(searched.changedLines(), 2);

    const ConfigDiff block = ConfigDiff::compare(ini(), after, ConfigDiff::IniSections, 3, 1);
    QCOMPARE(block.hunks().size(), 1);
    QCOMPARE(block.hunks().first().header(), QStringLiteral("@@ -1,19 +1,19 @@ [SYSTEM Params]"));
    QCOMPARE(block.changedLines(), 15);
    QCOMPARE(patch(ini(), block), after);
}

// Runs the tests without a GUI application; including the .moc file is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestConfigDiff)
#include "TestConfigDiff.moc"
