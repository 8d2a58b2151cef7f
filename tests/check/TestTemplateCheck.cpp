/*
 * Tests TemplateCheck::run, which checks a template, the files it includes and its matching UI
 * file, and returns findings (code, file, line, message) plus the expanded source. initTestCase
 * runs the check once on the mistakes fixture. That shared report is compared with the expected
 * table in both directions, checked for order and used to map file lines onto the expanded source.
 * The remaining tests write small templates and UI files into a temporary folder and run the check
 * again on each.
 */
#include "TestIsolation.h"
#include "check/TemplateCheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
    // Set by the build; the folder of the mistakes fixture.
    const QString FixtureDir = QStringLiteral(PLENWICK_TEST_DATA_DIR "/check/mistakes");

    // cleanPath normalises the joined path, because findings are matched with plain string
    // equality.
    QString fixture(const QString& name)
    {
        return QDir::cleanPath(FixtureDir + QLatin1Char('/') + name);
    }

    // Gives "code file:line (message)" with the file relative to the fixture folder, for example
    // "unknown-tag inc/level1.inc:4 (...)"; used only in failure text.
    QString describe(const CheckFinding& finding)
    {
        return QStringLiteral("%1 %2:%3 (%4)")
            .arg(finding.code, QDir(FixtureDir).relativeFilePath(finding.file))
            .arg(finding.line)
            .arg(finding.message);
    }
} // namespace

class TestTemplateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findings_data();
    void findings();
    void nothingElse();
    void sortedByFileAndLine();
    void positionsThroughTwoLevels();
    void directiveLines_data();
    void directiveLines();
    void nestedTooDeep();
    void unreadableInclude();
    void cannotCheck_data();
    void cannotCheck();

private:
    void write(const QString& name, const QByteArray& text);

    CheckReport m_report;
    QTemporaryDir m_dir;
};

void TestTemplateCheck::initTestCase()
{
    TestIsolation::isolate();
    QVERIFY(m_dir.isValid());
    // Shared by findings, nothingElse, sortedByFileAndLine and positionsThroughTwoLevels.
    m_report = TemplateCheck::run(fixture(QStringLiteral("mistakes.template")));
    // ran() is false when the check could not start at all; error then says why.
    QVERIFY2(m_report.ran(), qPrintable(m_report.error));
}

void TestTemplateCheck::write(const QString& name, const QByteArray& text)
{
    const QString path = m_dir.filePath(name);
    // Creates the subfolder first, so each test keeps its template and matching UI file in a
    // folder of its own.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

namespace {
    // File is relative to the fixture folder, and line counts from 1, as the rows of
    // directiveLines show.
    struct Expected
    {
        const char* code;
        const char* file;
        int line;
    };

    // Every mistake of the fixture, where the author has to fix it.
    QList<Expected> expectedFindings()
    {
        // clang-format off
        static const Expected rows[] = {
            {"unknown-tag", "mistakes.template", 4},
            {"unknown-directive", "mistakes.template", 5},          // #fi
            {"misleading-directive", "mistakes.template", 6},       // #IF %COUNT% > 3
            {"unknown-directive", "mistakes.template", 8},          // # if
            {"misleading-directive", "mistakes.template", 9},       // #elseif
            {"stray-else", "mistakes.template", 9},
            {"unknown-directive", "mistakes.template", 10},         // #ifdef
            {"include-missing", "mistakes.template", 12},
            {"include-missing", "mistakes.template", 13},
            {"include-outside", "mistakes.template", 13},           // absolute
            {"include-outside", "mistakes.template", 14},           // ../outside
            {"script-syntax", "mistakes.template", 16},
            {"script-undefined", "mistakes.template", 18},          // y
            {"unknown-tag", "mistakes.template", 19},               // %x%, a script variable
            {"marker-path", "mistakes.template", 20},
            {"stray-endif", "mistakes.template", 22},
            {"unclosed-if", "mistakes.template", 23},
            {"unknown-tag", "inc/level1.inc", 4},
            {"unknown-tag", "inc/level2.inc", 3},
            {"unknown-directive", "inc/level2.inc", 4},             // #endfi
            {"include-cycle", "inc/cycle.inc", 1},
            {"validator-regexp", "mistakes.ui", 6},
            {"validator-range", "mistakes.ui", 7},                  // reversed
            {"validator-range", "mistakes.ui", 8},                  // INT:
            {"combo-values", "mistakes.ui", 14},
            {"combo-default", "mistakes.ui", 15},
            {"depends-unknown", "mistakes.ui", 17},                 // a field's rule
            {"unused-field", "mistakes.ui", 19},
            {"depends-unknown", "mistakes.ui", 24},                 // a page's rule
            {"duplicate-field", "mistakes.ui", 26},
        };
        // clang-format on
        return QList<Expected>(std::begin(rows), std::end(rows));
    }
} // namespace

void TestTemplateCheck::findings_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("line");
    for (const Expected& row : expectedFindings()) {
        // Row names such as "unknown-tag mistakes.template:4" are unique, because no two rows
        // share code, file and line.
        QTest::addRow("%s %s:%d", row.code, row.file, row.line)
            << QString::fromLatin1(row.code) << QString::fromLatin1(row.file) << row.line;
    }
}

void TestTemplateCheck::findings()
{
    QFETCH(QString, code);
    QFETCH(QString, file);
    QFETCH(int, line);
    const QString path = fixture(file);
    // The message only has to be non-empty; its wording is not checked.
    for (const CheckFinding& finding : m_report.findings) {
        if (finding.code == code && finding.file == path && finding.line == line) {
            QVERIFY(!finding.message.isEmpty());
            return;
        }
    }
    // On a miss, the whole report is printed, so the expected row can be corrected.
    QStringList all;
    for (const CheckFinding& finding : m_report.findings) {
        all.append(describe(finding));
    }
    QFAIL(qPrintable(QStringLiteral("not found; the check reported:\n") + all.join(QLatin1Char('\n'))));
}

void TestTemplateCheck::nothingElse()
{
    QStringList extra;
    for (const CheckFinding& finding : m_report.findings) {
        bool expected = false;
        // Reports every finding that no table row accounts for.
        for (const Expected& row : expectedFindings()) {
            expected = expected
                || (finding.code == QLatin1String(row.code) && finding.file == fixture(QLatin1String(row.file))
                    && finding.line == row.line);
        }
        if (!expected) {
            extra.append(describe(finding));
        }
    }
    QVERIFY2(extra.isEmpty(), qPrintable(extra.join(QLatin1Char('\n'))));
    // The count check also catches a finding reported twice, which the membership check above
    // cannot.
    QCOMPARE(m_report.findings.size(), expectedFindings().size());
}

void TestTemplateCheck::sortedByFileAndLine()
{
    for (int i = 1; i < m_report.findings.size(); ++i) {
        const CheckFinding& a = m_report.findings.at(i - 1);
        const CheckFinding& b = m_report.findings.at(i);
        // Whole paths are compared as strings. Because all fixture files share one folder, the
        // inc/ files sort before mistakes.template and mistakes.ui.
        QVERIFY2(a.file < b.file || (a.file == b.file && a.line <= b.line),
                 qPrintable(describe(a) + QStringLiteral(" before ") + describe(b)));
    }
}

void TestTemplateCheck::positionsThroughTwoLevels()
{
    // The view of the expanded template finds each line where it came from.
    const TemplateSource& source = m_report.source;
    // sourceIndex gives the position in the expanded source, or -1 when the file and line are not
    // part of it; lineAt turns -1 into an empty string.
    const auto lineAt = [&](const QString& file, int line) {
        const int index = m_report.sourceIndex(fixture(file), line);
        return index >= 0 ? source.lines.at(index) : QString();
    };
    QCOMPARE(lineAt(QStringLiteral("inc/level2.inc"), 3), QStringLiteral("Level2 = %UNKNOWN2%"));
    QCOMPARE(lineAt(QStringLiteral("inc/level1.inc"), 4), QStringLiteral("After = %UNKNOWN1%"));
    // An include line is replaced by what it brings in.
    QCOMPARE(lineAt(QStringLiteral("mistakes.template"), 11), QStringLiteral("Level1 = %HOST%"));
    QCOMPARE(lineAt(QStringLiteral("inc/level1.inc"), 3), QStringLiteral("Level2 = %UNKNOWN2%"));
    // A missing include leaves its comment line.
    QCOMPARE(lineAt(QStringLiteral("mistakes.template"), 12), QStringLiteral("; couldn't find #include missing.inc"));
    // A file the template never includes has no position.
    QCOMPARE(m_report.sourceIndex(fixture(QStringLiteral("nothing.inc")), 1), -1);
}

void TestTemplateCheck::directiveLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("codes"); // what line 1 gets, blank-separated

    // The template line itself serves as the row name.
    const auto row = [](const char* line, const char* codes) {
        QTest::newRow(line) << QString::fromUtf8(line) << QString::fromLatin1(codes);
    };
    // Lines that mean what they seem, and comments: nothing.
    row("#if %A% == 1", "");
    row("#if %A% == (a|b)", "");
    row("#if !%B%", "");
    row("#if 1 ; always", "");
    row("#if %A% > 3 // more than three", "");
    row("#if {{{ A > 1 ? 1 : 0 }}}", "");
    row("#file cli-incremental", "");
    row("#api rest", "");
    // Still parsed as an #endif despite the trailing comment, so with no open #if it is stray.
    row("#endif // block", "stray-endif");
    row("# a comment", "");
    row("## heading", "");
    row("#", "");
    row("#!", "");
    row("# if you change this, change the other too", "");
    // Only an exact directive word counts; "#iffy" is plain text.
    row("#iffy comment", "");
    // Directives in disguise.
    row("#If %A% < 3", "misleading-directive");
    row("#if %A% == 1 2", "misleading-directive");
    row("#if %A% && %B%", "misleading-directive");
    // Codes are joined in report order; here the line is both misleading and treated as an #endif
    // without an #if.
    row("#endifx", "misleading-directive stray-endif");
    row("#else if %A%", "misleading-directive stray-else");
    row("#file xml", "misleading-directive");
    row("#api ftp", "misleading-directive");
    // Lines copied into the configuration that look like directives.
    row("#IF !%A%", "unknown-directive");
    row("#File ini", "unknown-directive");
    row("#  endif", "unknown-directive");
    row("#elif %A%", "unknown-directive");
    row("#ifndef A", "unknown-directive");
    // A condition without %…% around the name is not accepted.
    row("#if A", "unknown-directive");
    row("#if", "unknown-directive");
    row("#file", "unknown-directive");
    row("#include", "unknown-directive");
    row("#endfi", "unknown-directive");
    row("#esle", "unknown-directive");
    row("#incldue x.inc", "unknown-directive");
    // Tags in conditions.
    row("#if %C% == 1", "unknown-tag");
    row("#if %A% == %C%", "unknown-tag");
    // Tag names are case-sensitive, so %a% is unknown although A is defined.
    row("#if %a%", "unknown-tag");
    row("#if %A% == %B%", "");
}

void TestTemplateCheck::directiveLines()
{
    QFETCH(QString, line);
    QFETCH(QString, codes);
    // The second line uses both fields, so the UI file gets no unused-field finding.
    write(QStringLiteral("line/line.template"), line.toUtf8() + "\n%A% %B%\n");
    write(QStringLiteral("line/line.ui"), R"({"pages": [{"items": [{"paramName": "A"}, {"paramName": "B"}]}]})");
    const CheckReport report = TemplateCheck::run(m_dir.filePath(QStringLiteral("line/line.template")));
    QVERIFY2(report.ran(), qPrintable(report.error));
    QStringList found;
    QStringList messages;
    for (const CheckFinding& finding : report.findings) {
        // No row's template ever closes an #if, so unclosed-if is left out of the comparison.
        if (finding.line == 1 && finding.code != QLatin1String("unclosed-if")) {
            found.append(finding.code);
            messages.append(finding.message);
        }
    }
    QVERIFY2(found.join(QLatin1Char(' ')) == codes, qPrintable(messages.join(QLatin1Char('\n'))));
}

void TestTemplateCheck::nestedTooDeep()
{
    // A chain of distinct files, one longer than the nesting limit: no cycle, only the limit.
    const int files = 34;
    write(QStringLiteral("deep/deep.ui"), R"({"pages": [{"items": [{"paramName": "A"}]}]})");
    write(QStringLiteral("deep/deep.template"), "%A%\n#include f1.inc\n");
    for (int i = 1; i < files; ++i) {
        write(QStringLiteral("deep/f%1.inc").arg(i), QStringLiteral("#include f%1.inc\n").arg(i + 1).toUtf8());
    }
    const CheckReport report = TemplateCheck::run(m_dir.filePath(QStringLiteral("deep/deep.template")));
    QVERIFY2(report.ran(), qPrintable(report.error));
    QCOMPARE(report.findings.size(), 1);
    QCOMPARE(report.findings.first().code, QStringLiteral("include-depth"));
    // The finding is reported in the file whose number equals the limit.
    QCOMPARE(QFileInfo(report.findings.first().file).fileName(),
             QStringLiteral("f%1.inc").arg(LoadingLimits::MaxIncludeDepth));
}

void TestTemplateCheck::unreadableInclude()
{
    write(QStringLiteral("locked/locked.ui"), R"({"pages": [{"items": [{"paramName": "A"}]}]})");
    write(QStringLiteral("locked/locked.template"), "%A%\n#include secret.inc\n");
    write(QStringLiteral("locked/secret.inc"), "x\n");
    QFile secret(m_dir.filePath(QStringLiteral("locked/secret.inc")));
    // Permissions() removes every permission from the file.
    QVERIFY(secret.setPermissions(QFileDevice::Permissions()));
    // A user who can still open the file, such as an administrator, cannot test this, so the test
    // is skipped.
    if (secret.open(QIODevice::ReadOnly)) {
        QSKIP("this user reads files without read permission");
    }
    const CheckReport report = TemplateCheck::run(m_dir.filePath(QStringLiteral("locked/locked.template")));
    // Read and write for the owner are restored before any QCOMPARE can return early.
    secret.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(report.findings.size(), 1);
    QCOMPARE(report.findings.first().code, QStringLiteral("include-unreadable"));
    QCOMPARE(report.findings.first().line, 2);
}

void TestTemplateCheck::cannotCheck_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("error");

    // none/none.template is never written.
    QTest::newRow("no template") << QStringLiteral("none/none.template") << QStringLiteral("cannot read template");
    QTest::newRow("no UI file") << QStringLiteral("noui/noui.template")
                                << QStringLiteral("Can't find matching UI file 'noui.ui'");
    // "[]" is valid JSON, but it has no pages element.
    QTest::newRow("bad UI file") << QStringLiteral("badui/badui.template")
                                 << QStringLiteral("Missing 'pages' element in UI file");
}

void TestTemplateCheck::cannotCheck()
{
    QFETCH(QString, templateName);
    QFETCH(QString, error);
    // Every row writes all the fixture files, so each row runs whatever the row order.
    write(QStringLiteral("noui/noui.template"), "x\n");
    write(QStringLiteral("badui/badui.template"), "x\n");
    write(QStringLiteral("badui/badui.ui"), "[]");
    const CheckReport report = TemplateCheck::run(m_dir.filePath(templateName));
    // A check that cannot start reports an error and no findings.
    QVERIFY(!report.ran());
    QVERIFY2(report.error.startsWith(error), qPrintable(report.error));
    QVERIFY(report.findings.isEmpty());
}

// Needs no GUI.
QTEST_GUILESS_MAIN(TestTemplateCheck)
#include "TestTemplateCheck.moc"
