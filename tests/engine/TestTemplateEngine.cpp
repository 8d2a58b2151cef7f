/*
 * Data-driven Qt Test cases for TemplateEngine::render, for its limits on script time and output
 * size, for RenderThread and for splitOutputFiles. Each slot ending in _data fills a table of
 * rows, and its partner slot fetches one row at a time and compares. addRow takes template,
 * expected output and tags as plain "\n"-joined text, so each row reads like a small template
 * file. Beyond the output lines, the checks cover the detected file type and upload method, that
 * render leaves its input untouched, and that any error leaves no output at all.
 */
#include "engine/RenderThread.h"
#include "engine/TemplateEngine.h"

#include <QtTest>

using Tags = QHash<QString, QString>;
// Registering the alias lets the hash be a test column. The alias also keeps the comma of the
// template arguments out of the macro's arguments.
Q_DECLARE_METATYPE(Tags)

class TestTemplateEngine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test, feeding it the rows of the slot with the same name
    // plus "_data".
    void render_data();
    void render();
    void scriptErrorsBecomeText_data();
    void scriptErrorsBecomeText();
    void eachRunStartsAfresh();
    void limitsStopTheRender_data();
    void limitsStopTheRender();
    void withinTheLimits();
    void renderThread_data();
    void renderThread();
    void splitOutputFiles_data();
    void splitOutputFiles();

private:
    static RenderLimits shortLimits();
    static QStringList lines(const char* text);
    static void addRow(const char* name, const char* templateText, const Tags& tags, const char* expected,
                       FileType fileType = FileType::Ini, ApiType apiType = ApiType::None);
};

// Small enough for quick tests, large enough for an ordinary expression on a busy machine.
RenderLimits TestTemplateEngine::shortLimits()
{
    RenderLimits limits;
    // limitsStopTheRender_data splits this 300 ms budget into 150 ms halves, and renderThread sets
    // its own budget instead.
    limits.scriptBudgetMs = 300;
    limits.maxResultLength = 1000;
    limits.maxOutputChars = 10000;
    return limits;
}

// Lines separated by "\n"; an empty text is no line at all.
QStringList TestTemplateEngine::lines(const char* text)
{
    const QString s = QString::fromUtf8(text);
    // Splitting an empty string would give one empty line, which the engine would see as one blank
    // line, so an empty text becomes an empty list. "a\n" still gives "a" and "".
    return s.isEmpty() ? QStringList() : s.split(QLatin1Char('\n'));
}

void TestTemplateEngine::addRow(const char* name, const char* templateText, const Tags& tags, const char* expected,
                                FileType fileType, ApiType apiType)
{
    // The value order must match the column order set up in render_data.
    QTest::newRow(name) << lines(templateText) << tags << lines(expected) << fileType << apiType;
}

void TestTemplateEngine::render_data()
{
    QTest::addColumn<QStringList>("templateLines");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<FileType>("fileType");
    QTest::addColumn<ApiType>("apiType");

    const Tags none;
    // Builds the single tag N with the given value, which most rows test through %N%.
    const auto v = [](const char* value) { return Tags{{QStringLiteral("N"), QString::fromUtf8(value)}}; };
    // Prints "yes" when the condition holds and "no" otherwise, so both outcomes are visible.
    const char* ifElse = "#if %N% = x\nyes\n#else\nno\n#endif";

    addRow("plain text", "a\n%N% b\nc", v("1"), "a\n1 b\nc");
    addRow("empty template", "", none, "");

    // Equality and its alternatives
    addRow("equal", ifElse, v("x"), "yes");
    addRow("equal fails", ifElse, v("y"), "no");
    addRow("equal is case-sensitive", ifElse, v("X"), "no");
    addRow("double equal sign", "#if %N% == x\nyes\n#endif", v("x"), "yes");
    // The run of "=" signs is read as one operator even with no blanks around it, leaving "x" as
    // the operand.
    addRow("triple equal sign, no blanks", "#if %N%===x\nyes\n#endif", v("x"), "yes");
    addRow("upper-case IF", "#IF %N% = x\nyes\n#endif", v("x"), "yes");
    addRow("alternative a", "#if %N% == (a||b)\nyes\n#endif", v("a"), "yes");
    addRow("alternative b", "#if %N% == (a||b)\nyes\n#endif", v("b"), "yes");
    // An empty value matches, as the row name says, because the pieces of "a||b" include an empty
    // one between the two bars.
    addRow("alternative empty piece", "#if %N% == (a||b)\nyes\n#endif", v(""), "yes");
    addRow("alternative none", "#if %N% == (a||b)\nyes\n#endif", v("c"), "");
    // The operand is only split into pieces: a value equal to the whole "a||b" matches none of
    // them.
    addRow("alternative whole text is no piece", "#if %N% == (a||b)\nyes\n#endif", v("a||b"), "");
    addRow("empty parentheses, empty value", "#if %N% = ()\nyes\n#endif", v(""), "yes");
    addRow("empty parentheses, value", "#if %N% = ()\nyes\n#endif", v("a"), "");
    // Without a closing parenthesis the operand "(a" is compared as plain text.
    addRow("unclosed parenthesis is literal", "#if %N% = (a\nyes\n#endif", v("(a"), "yes");
    // The operand stops at the first blank, so "b" is ignored and "a" equals "a".
    addRow("operand ends at first blank", "#if %N% = a b\nyes\n#endif", v("a"), "yes");

    // Inequality, LIKE
    addRow("not equal", "#if %N% != x\nyes\n#else\nno\n#endif", v("y"), "yes");
    addRow("not equal, same", "#if %N% != x\nyes\n#else\nno\n#endif", v("x"), "no");
    // A tag with no value makes "!=" false too, so the else branch is taken.
    addRow("not equal, unknown tag", "#if %N% != x\nyes\n#else\nno\n#endif", none, "no");
    // "!=" compares with "(a|b)" as written, so "a" differs and the result is true.
    addRow("not equal has no alternatives", "#if %N% != (a|b)\nyes\n#endif", v("a"), "yes");
    addRow("like", "#if %N% LIKE 10.\nyes\n#endif", v("10.1.1.1"), "yes");
    addRow("like lower-case", "#if %N% like 10.\nyes\n#endif", v("192.10.1.1"), "yes");
    addRow("like is case-sensitive", "#if %N% LIKE b\nyes\n#endif", v("ABC"), "");

    // Ordered comparisons
    addRow("numeric greater, false", "#if %N% > 10\nyes\n#endif", v("9"), "");
    // "9a" is not a whole number, so the comparison is textual, and "9a" sorts after "10" because
    // '9' comes after '1'.
    addRow("string greater, true", "#if %N% > 10\nyes\n#endif", v("9a"), "yes");
    addRow("negative numbers", "#if %N% >= -5\nyes\n#endif", v("-7"), "");
    addRow("negative numbers, equal", "#if %N% >= -5\nyes\n#endif", v("-5"), "yes");
    // "+5" is not a whole number either, so the comparison is textual and '-' sorts after '+'.
    addRow("plus sign compares as text", "#if %N% > +5\nyes\n#endif", v("-7"), "yes");
    // 99999999999 does not fit an int and reads as 0, and 0 > 5 is false. The next row uses
    // 3000000000, just past the int range, which gives 0 < 1, true.
    addRow("out of range reads as zero", "#if %N% > 5\nyes\n#endif", v("99999999999"), "");
    addRow("out of range below one", "#if %N% < 1\nyes\n#endif", v("3000000000"), "yes");
    addRow("leading zeros", "#if %N% <= 7\nyes\n#endif", v("007"), "yes");
    addRow("less or equal", "#if %N% <= 3\nyes\n#endif", v("3"), "yes");
    addRow("less, equal values", "#if %N% < 3\nyes\n#endif", v("3"), "");
    // Numerically 10 < 9 is false, even though the text "10" sorts before "9".
    addRow("less, numeric not textual", "#if %N% < 9\nyes\n#endif", v("10"), "");
    addRow("greater, unknown tag", "#if %N% > 1\nyes\n#else\nno\n#endif", none, "no");
    // The ordered forms accept only lower-case #if, so this line falls through to a truth test of
    // %N%, and "1" is true.
    addRow("upper-case IF is a truth test", "#IF %N% > 3\nyes\n#endif", v("1"), "yes");

    // Constants and truth
    addRow("constant zero", "#if 0\nyes\n#else\nno\n#endif", none, "no");
    // Only the exact text "0" is false: "00" counts as true, here and as a tag value.
    addRow("constant double zero", "#if 00\nyes\n#endif", none, "yes");
    addRow("constant with text after", "#if 1 whatever\nyes\n#endif", none, "yes");
    addRow("truth of 0", "#if %N%\nyes\n#endif\n#if !%N%\nnot\n#endif", v("0"), "not");
    addRow("truth of 00", "#if %N%\nyes\n#endif\n#if !%N%\nnot\n#endif", v("00"), "yes");
    addRow("truth of empty", "#if %N%\nyes\n#endif\n#if ! %N%\nnot\n#endif", v(""), "not");
    // A tag without a value makes both the plain and the negated test false.
    addRow("unknown tag, both false", "#if %N%\na\n#else\nb\n#endif\n#if !%N%\nc\n#else\nd\n#endif", none, "b\nd");

    // Operand from another tag
    const Tags ab{{QStringLiteral("A"), QStringLiteral("v")}, {QStringLiteral("B"), QStringLiteral("v")}};
    const Tags aOnly{{QStringLiteral("A"), QStringLiteral("%B%")}};
    addRow("operand from tag", "#if %A% = %B%\nyes\n#endif", ab, "yes");
    // B has no value, so the operand stays the literal "%B%", which is exactly A's value.
    addRow("operand unknown stays literal", "#if %A% = %B%\nyes\n#endif", aOnly, "yes");
    addRow("operand text around reference dropped", "#if %A% = x%B%y\nyes\n#endif", ab, "yes");
    // Only the first reference, %C%, is looked at, so B's value "v" is never used and the
    // comparison fails.
    addRow("only first reference of operand", "#if %A% = %C%%B%\nyes\n#endif", ab, "");
    // A value taken from a tag still splits into alternatives, so "b" matches "(a|b)".
    addRow("operand value with alternatives", "#if %A% = %B%\nyes\n#endif",
           Tags({{QStringLiteral("A"), QStringLiteral("b")}, {QStringLiteral("B"), QStringLiteral("(a|b)")}}), "yes");

    // Stack rules
    addRow("untaken branch nesting", "#if 0\n#if 1\ninner\n#else\ninner else\n#endif\nouter\n#else\nelse\n#endif", none,
           "else");
    addRow("taken then untaken nesting", "#if 1\n#if 0\n#if 1\na\n#else\nb\n#endif\nc\n#else\nd\n#endif\n#endif", none,
           "d");
    // Each #else flips the branch: "a" is shown, "b" hidden, then "c" is shown again.
    addRow("else twice flips back", "#if 1\na\n#else\nb\n#else\nc\n#endif", none, "a\nc");
    // With no open block, #else and #endif are dropped from the output without changing anything.
    addRow("else at base level ignored", "a\n#else\nb", none, "a\nb");
    addRow("endif at base level ignored", "#endif\na\n#endif", none, "a");
    addRow("missing endif runs to end", "#if 0\na\nb", none, "");
    // "#elseif" and "#endifx" begin with the words #else and #endif and are taken as those
    // directives.
    addRow("elseif acts as else", "#if 0\na\n#elseif\nb\n#endif", none, "b");
    addRow("endifx acts as endif", "#if 0\na\n#endifx\nb", none, "b");
    addRow("leading blanks before directives", "  #if 0\na\n   #else\nb\n\t#endif", none, "b");
    addRow("upper-case else and endif", "#if 0\na\n#ELSE\nb\n#EndIf\nc", none, "b\nc");

    // "#" lines that are no directive
    addRow("comment copied", "# comment %N%", v("x"), "# comment %N%");
    addRow("comment copied from untaken branch", "#if 0\n# comment\nx\n#endif", none, "# comment");
    addRow("ifdef copied", "#ifdef X\na\n#endif", none, "#ifdef X\na");
    // "#if FOO" has no %-reference, so it is a plain copied line: it opens no block, and the
    // #endif closes the "#if 0", which lets "y" show.
    addRow("if without percent opens no block", "#if 0\n#if FOO\nx\n#endif\ny", none, "#if FOO\ny");
    addRow("file without word copied", "#file\n#api", none, "#file\n#api");

    // Expressions
    const Tags port{{QStringLiteral("BASE_PORT"), QStringLiteral("5060")}};
    // A numeric tag value enters the expression as a number, 5060 + 1 = 5061, while "abc" + 1
    // concatenates to "abc1".
    addRow("expression with integer tag", "tcp-port {{{ BASE_PORT + 1 }}}", port, "tcp-port 5061");
    addRow("expression with string tag", "tcp-port {{{ BASE_PORT + 1 }}}",
           Tags{{QStringLiteral("BASE_PORT"), QStringLiteral("abc")}}, "tcp-port abc1");
    addRow("expression with leading zeros", "{{{ N + 1 }}}", v("007"), "8");
    addRow("division prints decimals", "{{{ 10 / 4 }}}", none, "2.5");
    addRow("string concatenation", "{{{ 'a' + 'b' }}}", none, "ab");
    // A group needs at least one character that is not an opening brace, so an empty group or one
    // with "{" inside stays as text.
    addRow("empty group stays", "{{{}}}", none, "{{{}}}");
    addRow("brace inside stays", "{{{ a{b }}}", none, "{{{ a{b }}}");
    // The group starts at the second brace, so the first brace is left before the result "1".
    addRow("fourth brace kept", "{{{{ 1 }}}", none, "{1");
    addRow("two groups", "{{{ 1+1 }}} and {{{ 2*3 }}}", none, "2 and 6");
    addRow("assignment leaves value", "{{{ x = 5 }}}\n{{{ x + 1 }}}", none, "5\n6");
    // Results are printed: an assignment yields its value, while a var declaration yields
    // undefined. The variables persist for later lines.
    addRow("var declaration", "{{{ var x = 5 }}}\n{{{ x * 2 }}}", none, "undefined\n10");
    // Expressions on lines of an untaken branch still run, so y is set to 7 even though that line
    // is dropped.
    addRow("assignment in untaken branch persists", "#if 0\n{{{ y = 7 }}}\n#endif\n{{{ y + 1 }}}", none, "8");
    addRow("expression in condition", "#if {{{ 2 > 1 ? 1 : 0 }}}\nyes\n#endif", none, "yes");
    addRow("expression in false condition", "#if {{{ 1 > 2 ? 1 : 0 }}}\nyes\n#endif", none, "");
    // Expressions are evaluated before tags are substituted, so a result spelling "%N%" becomes
    // N's value.
    addRow("expression result looking like a tag is substituted", "{{{ '%' + 'N' + '%' }}}", v("x"), "x");
    // The first result is text shaped like a group; it is kept as it is, while the later group is
    // still evaluated.
    addRow("expression result not rescanned for groups",
           "{{{ String.fromCharCode(123, 123, 123, 32, 49, 32, 125, 125, 125) }}} {{{ 2 }}}", none, "{{{ 1 }}} 2");
    // In a comment line expressions are evaluated, but tag references are left alone.
    addRow("expression in comment line", "# {{{ 1 + 1 }}} %N%", v("x"), "# 2 %N%");

    // Substitution
    const Tags xy{{QStringLiteral("A"), QStringLiteral("x")}, {QStringLiteral("B"), QStringLiteral("y")}};
    addRow("adjacent references", "%A%%B%", xy, "xy");
    addRow("first unknown", "%A%%B%", Tags{{QStringLiteral("B"), QStringLiteral("y")}}, "%A%y");
    // Substituted values are not scanned again, so A's value "%B%" stays literal.
    addRow("value never rescanned", "%A% %B%",
           Tags({{QStringLiteral("A"), QStringLiteral("%B%")}, {QStringLiteral("B"), QStringLiteral("y")}}), "%B% y");
    addRow("name with dash is no reference", "%MY-TAG%", Tags{{QStringLiteral("MY-TAG"), QStringLiteral("x")}},
           "%MY-TAG%");
    addRow("unknown reference stays", "ip %VOIP_IP%", none, "ip %VOIP_IP%");
    // "% of %" holds blanks and is no name, so only %A% is replaced and the other percent signs
    // stay.
    addRow("percent signs in text", "50% of %A%%", xy, "50% of x%");

    // Blank lines
    addRow("three blanks fold", "a\n\n\n\nb", none, "a\n\nb");
    addRow("leading blank kept", "\na", none, "\na");
    addRow("trailing blanks fold", "a\n\n", none, "a\n");
    // Directive lines and untaken lines do not break a run of empty lines, since they produce no
    // output.
    addRow("blanks fold across directives", "#if 1\na\n\n#endif\n\nb", none, "a\n\nb");
    addRow("blanks fold across untaken lines", "a\n\n#if 0\nx\n\n#endif\n\nb", none, "a\n\nb");
    addRow("blank only in untaken branch", "a\n#if 0\n\n#endif\nb", none, "a\nb");
    // Only fully empty lines fold; lines of blanks count as content.
    addRow("line of blanks is not empty", "a\n  \n  ", none, "a\n  \n  ");
    // The lines "", "# c", "" and "" give "", "# c" and "": the comment separates the first empty
    // line from the last two, and those two fold.
    addRow("comment line resets the counter", "\n# c\n\n", none, "\n# c\n");
    addRow("substituted to empty counts as blank", "a\n%N%\n\nb", v(""), "a\n\nb");

    // File type and upload method
    addRow("cli detected", "configure voip\n exit", none, "configure voip\n exit", FileType::Cli);
    addRow("cli detection is case-sensitive", "Configure voip", none, "Configure voip", FileType::Ini);
    addRow("cli detection needs a blank", "configurevoip", none, "configurevoip", FileType::Ini);
    addRow("cli detected in substituted text", "configure %N%", v("data"), "configure data", FileType::Cli);
    // Lines in untaken branches take no part in detection, while #file and #api take effect even
    // there.
    addRow("cli keyword in untaken branch", "#if 0\nconfigure voip\n#endif", none, "", FileType::Ini);
    addRow("file ini", "#file ini\nconfigure voip", none, "configure voip", FileType::Ini);
    addRow("file cli", "#file cli\na", none, "a", FileType::Cli);
    addRow("file cli-incremental", "#file cli-incremental\na", none, "a", FileType::CliIncremental);
    addRow("file word is case-sensitive", "#file CLI\na", none, "a", FileType::Ini);
    addRow("file in untaken branch", "#if 0\n#file cli\n#endif\na", none, "a", FileType::Cli);
    // The last #file wins, and an explicit "#file ini" also overrides the CLI keyword.
    addRow("later file wins", "#file cli\n#file ini", none, "", FileType::Ini);
    addRow("api rest", "#api rest", none, "", FileType::Ini, ApiType::Rest);
    addRow("api web", "#api web", none, "", FileType::Ini, ApiType::Web);
    // Only the words "rest" and "web" change the upload method; "ftp" and "split" leave it None.
    addRow("api unknown word", "#api ftp", none, "", FileType::Ini, ApiType::None);
    addRow("api split is no directive word", "#api split", none, "", FileType::Ini, ApiType::None);
    addRow("later api wins", "#api web\n#api rest", none, "", FileType::Ini, ApiType::Rest);
    addRow("api in untaken branch", "#if 0\n#api web\n#endif", none, "", FileType::Ini, ApiType::Web);
    // A ">>>" marker line gives SeveralFiles whether it comes before or after an #api line.
    addRow("api before marker", "#api rest\na\n>>> b.txt\nb", none, "a\n>>> b.txt\nb", FileType::Ini,
           ApiType::SeveralFiles);
    addRow("marker before api", "a\n>>> b.txt\nb\n#api rest", none, "a\n>>> b.txt\nb", FileType::Ini,
           ApiType::SeveralFiles);
    // The marker must begin the line; with a leading blank it is plain text.
    addRow("marker with leading blank", "a\n >>> b.txt", none, "a\n >>> b.txt", FileType::Ini, ApiType::None);
    addRow("marker in untaken branch", "#if 0\n>>> b.txt\n#endif", none, "", FileType::Ini, ApiType::None);
    // %FILENAME% and %EXT% have no tag here and stay as written; splitOutputFiles fills them
    // later.
    addRow("marker keeps placeholders", ">>> %FILENAME%_2.%EXT%", none, ">>> %FILENAME%_2.%EXT%", FileType::Ini,
           ApiType::SeveralFiles);
    addRow("marker substituted", ">>> %N%.txt", v("b"), ">>> b.txt", FileType::Ini, ApiType::SeveralFiles);
    // A marker produced by an expression also counts.
    addRow("marker from expression", "{{{ '>' + '>>' }}} b.txt", none, ">>> b.txt", FileType::Ini,
           ApiType::SeveralFiles);
}

void TestTemplateEngine::render()
{
    QFETCH(QStringList, templateLines);
    QFETCH(Tags, tags);
    QFETCH(QStringList, expected);
    QFETCH(FileType, fileType);
    QFETCH(ApiType, apiType);

    const QStringList before = templateLines;
    const RenderResult result = TemplateEngine::render(templateLines, tags);
    QCOMPARE(result.outputLines, expected);
    QCOMPARE(result.fileType, fileType);
    QCOMPARE(result.apiType, apiType);
    QCOMPARE(templateLines, before);
}

void TestTemplateEngine::scriptErrorsBecomeText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("nextLine");

    // The error text replaces only the group: the text "a " before it is kept, and the next line's
    // group still gives "3".
    QTest::newRow("unknown name") << QStringLiteral("a {{{ nosuch + 1 }}} b") << QStringLiteral("a ReferenceError")
                                  << QStringLiteral("3");
    QTest::newRow("syntax error") << QStringLiteral("{{{ 1 + }}}") << QStringLiteral("SyntaxError")
                                  << QStringLiteral("3");
    QTest::newRow("thrown value") << QStringLiteral("{{{ throw 'boom' }}}") << QStringLiteral("boom")
                                  << QStringLiteral("3");
}

void TestTemplateEngine::scriptErrorsBecomeText()
{
    QFETCH(QString, line);
    QFETCH(QString, prefix);
    QFETCH(QString, nextLine);

    // A failing expression must not stop the run nor disturb the expressions after it.
    const RenderResult result = TemplateEngine::render({line, QStringLiteral("{{{ 1 + 2 }}}")}, {});
    QCOMPARE(result.outputLines.size(), 2);
    QVERIFY2(result.outputLines.at(0).startsWith(prefix), qPrintable(result.outputLines.at(0)));
    QCOMPARE(result.outputLines.at(1), nextLine);
}

void TestTemplateEngine::eachRunStartsAfresh()
{
    // This run leaves a script variable, an unclosed "#if 0" block and an #api line inside that
    // block. If any of them reached the second run, "typeof z" would not be "undefined", "a" would
    // be hidden, or the method would be Web.
    const QStringList first = {QStringLiteral("{{{ z = 1 }}}"), QStringLiteral("#if 0"), QStringLiteral("#api web")};
    QCOMPARE(TemplateEngine::render(first, {}).outputLines, QStringList{QStringLiteral("1")});

    // Neither script variables, nor the open block, nor the upload method survive into the next run.
    const RenderResult second = TemplateEngine::render({QStringLiteral("{{{ typeof z }}}"), QStringLiteral("a")}, {});
    QCOMPARE(second.outputLines, QStringList({QStringLiteral("undefined"), QStringLiteral("a")}));
    QCOMPARE(second.apiType, ApiType::None);
}

void TestTemplateEngine::limitsStopTheRender_data()
{
    QTest::addColumn<QStringList>("templateLines");
    QTest::addColumn<Tags>("tags");
    QTest::addColumn<QString>("error");

    RenderLimits limits = shortLimits();
    // The message is built from the same budget the render will get, so the texts compare equal.
    const QString outOfTime = TemplateEngine::outOfTimeMessage(limits.scriptBudgetMs);
    QStringList endless;
    for (int i = 0; i < 20; ++i) {
        // Twenty groups that never end: the run must still finish with the out-of-time error.
        endless << QStringLiteral("line %1 {{{ while (1) ; }}}").arg(i);
    }
    // Each takes about half the budget: together they pass it, though none does alone.
    QStringList halves;
    for (int i = 0; i < 6; ++i) {
        // With the 300 ms budget each group spins for 150 ms, under the budget alone, but six of
        // them take about 900 ms.
        halves << QStringLiteral("{{{ var t = Date.now(); while (Date.now() - t < %1) ; %2 }}}")
                      .arg(limits.scriptBudgetMs / 2)
                      .arg(i);
    }
    QTest::newRow("twenty endless loops") << endless << Tags() << outOfTime;
    QTest::newRow("budget for all groups together") << halves << Tags() << outOfTime;
    // The result's conversion to text also runs script, and it is held to the same budget.
    QTest::newRow("endless toString") << QStringList{QStringLiteral(
        "{{{ o = new Object(); o.toString = new Function('while (1) ;'); o }}}")}
                                      << Tags() << outOfTime;
    QTest::newRow("long result")
        << QStringList{QStringLiteral("{{{ s = 'x'; while (s.length <= %1) s += s; s }}}").arg(limits.maxResultLength)}
        << Tags() << TemplateEngine::resultTooLongMessage(limits.maxResultLength);
    QTest::newRow("long result despite a replaced String")
        << QStringList{QStringLiteral("{{{ String = function () { return '' }; 1 }}}"),
                       QStringLiteral("{{{ s = 'x'; while (s.length <= %1) s += s; s }}}").arg(limits.maxResultLength)}
        << Tags() << TemplateEngine::resultTooLongMessage(limits.maxResultLength);
    QTest::newRow("output past the limit by lines")
        << QStringList(QVector<QString>(10, QString(int(limits.maxOutputChars / 8), QLatin1Char('x'))).toList())
        << Tags() << TemplateEngine::outputTooLargeMessage(limits.maxOutputChars);
    QTest::newRow("output past the limit in one substituted line")
        << QStringList{QStringLiteral("%A%").repeated(10)}
        << Tags{{QStringLiteral("A"), QString(int(limits.maxOutputChars / 8), QLatin1Char('a'))}}
        << TemplateEngine::outputTooLargeMessage(limits.maxOutputChars);
    QTest::newRow("output past the limit by expressions")
        << QStringList{QStringLiteral("{{{ A }}}").repeated(12)}
        << Tags{{QStringLiteral("A"), QString(limits.maxResultLength - 1, QLatin1Char('a'))}}
        << TemplateEngine::outputTooLargeMessage(limits.maxOutputChars);
}

void TestTemplateEngine::limitsStopTheRender()
{
    QFETCH(QStringList, templateLines);
    QFETCH(Tags, tags);
    QFETCH(QString, error);

    const RenderResult result
        = TemplateEngine::render(QStringList{QStringLiteral("first")} + templateLines, tags, shortLimits());
    QCOMPARE(result.error, error);
    // No half configuration: the lines before the stop are gone too.
    QVERIFY(result.outputLines.isEmpty());
}

void TestTemplateEngine::withinTheLimits()
{
    const RenderLimits limits = shortLimits();
    // A result of exactly maxResultLength characters is allowed, so the limit is on longer results
    // only.
    const Tags tags{{QStringLiteral("A"), QString(limits.maxResultLength, QLatin1Char('a'))}};
    const RenderResult result = TemplateEngine::render(
        {QStringLiteral("{{{ A }}}"),
         QStringLiteral("{{{ s = 'x'; while (s.length < %1) s += 'x'; s.length }}}").arg(limits.maxResultLength)},
        tags, limits);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.outputLines,
             QStringList({tags.value(QStringLiteral("A")), QString::number(limits.maxResultLength)}));
}

void TestTemplateEngine::renderThread_data()
{
    QTest::addColumn<int>("wait");
    QTest::newRow("blocking") << int(RenderThread::Wait::Blocking);
    QTest::newRow("event loop") << int(RenderThread::Wait::EventLoop);
}

void TestTemplateEngine::renderThread()
{
    QFETCH(int, wait);
    const auto mode = static_cast<RenderThread::Wait>(wait);
    // Short waits for these tests; the first, 100, reappears as the budget in the out-of-time
    // message checked below.
    RenderThread::setWaitsForTesting(100, 100, 20);
    int ticks = 0;
    // The timer can only fire while events are processed, so a positive tick count shows that the
    // wait ran the event loop.
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks]() { ++ticks; });
    ticker.start(10);

    const RenderThread::Outcome plain = RenderThread::run({QStringLiteral("a %N%"), QStringLiteral("{{{ 6 * 7 }}}")},
                                                          {{QStringLiteral("N"), QStringLiteral("1")}}, mode);
    QVERIFY(!plain.abandoned);
    QVERIFY(plain.result.error.isEmpty());
    QCOMPARE(plain.result.outputLines, QStringList({QStringLiteral("a 1"), QStringLiteral("42")}));

    // A built-in function the script engine cannot interrupt, running for seconds.
    ticks = 0;
    const RenderThread::Outcome stuck
        = RenderThread::run({QStringLiteral("{{{ Array(1 << 22).join('xx').length }}}")}, {}, mode);
    QVERIFY(stuck.abandoned);
    QCOMPARE(stuck.result.error, TemplateEngine::outOfTimeMessage(100));
    QVERIFY(stuck.result.outputLines.isEmpty());
    // Only the wizard's way of waiting handles events meanwhile.
    QCOMPARE(ticks > 0, mode == RenderThread::Wait::EventLoop);

    // Waits for the abandoned render before the waits are reset, so it does not run on into later
    // tests.
    RenderThread::waitForAbandoned();
    RenderThread::setWaitsForTesting(0, 0, 0);
}

void TestTemplateEngine::splitOutputFiles_data()
{
    QTest::addColumn<QStringList>("outputLines");
    QTest::addColumn<QString>("chosenPath");
    QTest::addColumn<QStringList>("expected"); // "path|marker name|line|line..."

    const QString site = QStringLiteral("C:/cfg/site.ini");
    // Without a marker, all lines go to the chosen path, and the marker name stays empty.
    QTest::newRow("no marker") << lines("a\nb") << site << QStringList{QStringLiteral("C:/cfg/site.ini||a|b")};
    QTest::newRow("empty output") << QStringList() << site << QStringList();
    // With "C:/cfg/site.ini", %FILENAME% becomes "site" and %EXT% "ini", and the file lands in the
    // chosen path's folder.
    QTest::newRow("placeholders") << lines("a\n>>> %FILENAME%_2.%EXT%\nb") << site
                                  << QStringList{QStringLiteral("C:/cfg/site.ini||a"),
                                                 QStringLiteral("C:/cfg/site_2.ini|site_2.ini|b")};
    QTest::newRow("placeholders with two dots")
        << lines(">>> %FILENAME%_2.%EXT%\nb") << QStringLiteral("C:/cfg/site.a.ini")
        << QStringList{QStringLiteral("C:/cfg/site_2.a.ini|site_2.a.ini|b")};
    // Without a suffix %EXT% is empty, so "%FILENAME%.%EXT%x" becomes "site.x".
    QTest::newRow("placeholders without suffix") << lines(">>> %FILENAME%.%EXT%x\nb") << QStringLiteral("/tmp/site")
                                                 << QStringList{QStringLiteral("/tmp/site.x|site.x|b")};
    // Nothing comes before the marker, so no file is written at the chosen path; a marker with no
    // lines after it gives no file either.
    QTest::newRow("marker first writes nothing at chosen path")
        << lines(">>> x.txt\na") << site << QStringList{QStringLiteral("C:/cfg/x.txt|x.txt|a")};
    QTest::newRow("marker without lines after")
        << lines("a\n>>> x.txt") << site << QStringList{QStringLiteral("C:/cfg/site.ini||a")};
    // Lines of a name that appears twice gather in one file, in first-seen order, and ">>>x.txt"
    // counts as a marker without a blank.
    QTest::newRow("same marker twice") << lines(">>> x.txt\na\n>>> y.txt\nb\n>>>x.txt\nc") << site
                                       << QStringList{QStringLiteral("C:/cfg/x.txt|x.txt|a|c"),
                                                      QStringLiteral("C:/cfg/y.txt|y.txt|b")};
    // A marker naming the chosen file adds to it, and its marker name stays empty.
    QTest::newRow("marker names the chosen path")
        << lines("a\n>>> site.ini\nb") << site << QStringList{QStringLiteral("C:/cfg/site.ini||a|b")};
    QTest::newRow("two spellings of one name")
        << lines(">>> a.txt\n1\n>>> ./a.txt\n2\n>>> sub//b.txt\n3\n>>> sub/b.txt\n4\n>>> ./site.ini\n5") << site
        << QStringList{QStringLiteral("C:/cfg/a.txt|a.txt|1|2"), QStringLiteral("C:/cfg/sub//b.txt|sub//b.txt|3|4"),
                       QStringLiteral("C:/cfg/./site.ini|./site.ini|5")};
    QTest::newRow("name ends at first blank")
        << lines(">>>\tx.txt trailing words\na") << site << QStringList{QStringLiteral("C:/cfg/x.txt|x.txt|a")};
    // A bare ">>>" or an indented marker names no file and is kept as an ordinary line.
    QTest::newRow("bare marker is a line")
        << lines("a\n>>>\nb") << site << QStringList{QStringLiteral("C:/cfg/site.ini||a|>>>|b")};
    QTest::newRow("indented marker is a line")
        << lines("a\n >>> x\nb") << site << QStringList{QStringLiteral("C:/cfg/site.ini||a| >>> x|b")};
    // Empty lines are not folded here and stay in the file they fall in.
    QTest::newRow("blank lines kept") << lines("a\n\n>>> x\n\nb") << site
                                      << QStringList{QStringLiteral("C:/cfg/site.ini||a|"),
                                                     QStringLiteral("C:/cfg/x|x||b")};
}

void TestTemplateEngine::splitOutputFiles()
{
    QFETCH(QStringList, outputLines);
    QFETCH(QString, chosenPath);
    QFETCH(QStringList, expected);

    QStringList actual;
    for (const OutputFile& file : TemplateEngine::splitOutputFiles(outputLines, chosenPath)) {
        // Each file is flattened into one "path|marker|lines" string so that one comparison covers
        // all its fields.
        actual << (QStringList{file.path, file.markerName} + file.lines).join(QLatin1Char('|'));
    }
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestTemplateEngine)
#include "TestTemplateEngine.moc"
