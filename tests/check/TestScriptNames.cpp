/*
 * Table-driven test of ScriptNames::scan, which reports the free names a script snippet reads and
 * the names it assigns. Each row gives a snippet and both expected lists. The comparison is exact,
 * so order matters: names appear once, in order of first appearance. The rows cover which tokens
 * are not names (members, keys, literals, comments, keywords) and which constructs are not looked
 * into (function bodies, catch blocks, names guarded by typeof).
 */
#include "check/ScriptNames.h"

#include <QtTest>

class TestScriptNames : public QObject
{
    Q_OBJECT

private slots:
    void scan_data();
    void scan();
};

void TestScriptNames::scan_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("read");
    QTest::addColumn<QStringList>("assigned");

    // Turns space-separated names into lists; SkipEmptyParts makes "" an empty list rather than a
    // list holding one empty name.
    const auto row = [](const char* name, const char* program, const QString& read, const QString& assigned) {
        const auto words = [](const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); };
        QTest::newRow(name) << QString::fromUtf8(program) << words(read) << words(assigned);
    };
    // A is read twice but listed once, ahead of B_2.
    row("sum", " A + B_2 * A ", "A B_2", "");
    row("assignment", "x = PORT + 1", "PORT", "x");
    row("comparison is no assignment", "x == 1 || y === 2 || z != 3 || w <= 4", "x y z w", "");
    // A compound assignment counts only as a read.
    row("compound assignment reads", "n += 1", "n", "");
    // Each comma in the var list starts a new declaration. a is also read, because c's value uses
    // it.
    row("var list", "var a = 1, b, c = a + d", "a d", "a b c");
    // Commas inside call parentheses separate arguments, not declarations.
    row("commas in a call are no declarations", "var m = Math.max(p, q)", "Math p q", "m");
    // Names after a dot are members, so floor and toString are not reported.
    row("member names", "Math.floor(N / 2).toString()", "Math N", "");
    row("strings and numbers", "'A' + \"B\" + 0x1F + 1e3 + .5 + 'it\\'s C'", "", "");
    row("comments", "A /* B */ + C // D", "A C", "");
    row("conditional", "A > 1 ? B : C", "A C", "");
    row("object literal keys", "({key: V}).key", "V", "");
    // A name guarded by typeof is not reported, not even for its later plain use.
    row("a name tested with typeof", "typeof Q == 'undefined' ? 0 : Q", "", "");
    row("keywords", "true && !false && null === this", "", "");
    // Neither p nor Z inside the function body is reported.
    row("functions are not followed", "(function (p) { return p + Z; })(1)", "", "");
    row("catch is not followed", "try { A } catch (e) { e }", "", "");
    // A name assigned earlier is still reported when it is read later.
    row("assigned, then read", "y = 2; y + x", "y x", "y");
}

void TestScriptNames::scan()
{
    QFETCH(QString, program);
    QFETCH(QStringList, read);
    QFETCH(QStringList, assigned);
    const ScriptNames::Names names = ScriptNames::scan(program);
    QCOMPARE(names.read, read);
    QCOMPARE(names.assigned, assigned);
}

// Needs no GUI.
QTEST_GUILESS_MAIN(TestScriptNames)
#include "TestScriptNames.moc"
