/*
 * Checks which foreground colours the INI highlighter paints, by turning a block's format ranges
 * into a string with one letter per character and comparing it with an expected string.
 * formats_data supplies lines that are coloured whole and lines with partial runs. formats
 * highlights each line alone in a fresh document. attachesToTextEdit checks the three ways the
 * highlighter gets its document: a text edit as parent, a bare document as parent, or no parent
 * with the document set later.
 */
#include "review/IniHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QtTest>

class TestIniHighlighter : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void attachesToTextEdit();

private:
    static QString coloursOf(const QTextBlock& block);
};

// One letter per character: G dark green, R dark red, Y dark yellow, M dark magenta, "." uncoloured.
QString TestIniHighlighter::coloursOf(const QTextBlock& block)
{
    // clang-format off
    const QList<QPair<QColor, QChar>> letters = {
        {QColor(Qt::darkGreen), QLatin1Char('G')},
        {QColor(Qt::darkRed), QLatin1Char('R')},
        {QColor(Qt::darkYellow), QLatin1Char('Y')},
        {QColor(Qt::darkMagenta), QLatin1Char('M')},
    };
    // clang-format on
    QString colours(block.length() - 1, QLatin1Char('.'));
    // colours has block.length() - 1 entries because a block's length counts its closing
    // separator. Where ranges overlap, the later range overwrites the earlier one. A colour that
    // is not in the table becomes '?', which no expected string contains, so an unexpected colour
    // fails the comparison.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        QChar letter = QLatin1Char('?');
        for (const auto& known : letters) {
            if (range.format.foreground().color() == known.first) {
                letter = known.second;
            }
        }
        // The bound on colours.size() keeps a range that reaches the separator position from
        // writing past the string.
        for (int i = range.start; i < range.start + range.length && i < colours.size(); ++i) {
            colours[i] = letter;
        }
    }
    return colours;
}

void TestIniHighlighter::formats_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("colours");

    // Each row is named after its own text and expects every character in one letter, so "exit"
    // becomes "YYYY".
    const auto whole = [](const char* text, char letter) {
        const QString line = QString::fromUtf8(text);
        QTest::newRow(text) << line << QString(line.size(), QLatin1Char(letter));
    };
    whole("; comment", 'G');
    whole("  ; comment", 'G');
    whole("[SYSTEM Params]", 'R');
    whole("FORMAT Index = Name;", 'R');
    whole("configure voip", 'R');
    whole(";configure exit", 'G');
    whole("[exit", 'R');
    // "exit" with zero to three leading blanks is yellow throughout. A longer word such as
    // "exit-code", or a line indented with tabs, is green throughout instead.
    whole("exit", 'Y');
    whole("  exit", 'Y');
    whole("   exit", 'Y');
    whole(">>> exit", 'Y');
    whole(">>> second.txt", 'M');
    whole("  exit-code 5", 'G');
    whole("\t\tname %A%", 'G');

    // clang-format off
    const struct { const char* name; const char* line; const char* colours; } rows[] = {
        {"one leading blank before configure", " configure voip", "..............."},
        {"three blanks", "   ip-address %VOIP_IP%", "..............YYYYYYYYY"},
        {"two blanks then a blank", "  \tx %A%", ".....YYY"},
        {"two runs", "%A%%B%", "YYYYYY"},
        {"percentages", "50% of 60%", ".........."},
        {"run at line start", "%VOIP_IP% x", "YYYYYYYYY.."},
        {"dash closes a run", "%A-B%", "....."},
        {"dash then a run", "%A-B%C%", "....YYY"},
        {"empty run", "a %% b", "..YY.."},
        {"unicode letters", "x %\u00c4\u0661%", "..YYYY"},
        {"open run at end", "a %B", "...."},
        {"empty line", "", ""},
        {"lower-case format", "format %X%", ".......YYY"},
        {"sections only at the very start", " [x] %X%", ".....YYY"},
    };
    // clang-format on
    for (const auto& row : rows) {
        QTest::newRow(row.name) << QString::fromUtf8(row.line) << QString::fromLatin1(row.colours);
    }
}

void TestIniHighlighter::formats()
{
    QFETCH(QString, line);
    QFETCH(QString, colours);

    QTextDocument document;
    IniHighlighter highlighter(&document);
    document.setPlainText(line);
    // The explicit rehighlight makes sure the formats are computed for the text now in the
    // document before the layout is read.
    highlighter.rehighlight();
    QCOMPARE(coloursOf(document.firstBlock()), colours);
}

void TestIniHighlighter::attachesToTextEdit()
{
    QTextEdit edit;
    // The edit owns the highlighter as its QObject parent, so the highlighter is never deleted
    // here. The check below requires that it picked up the edit's document.
    auto* highlighter = new IniHighlighter(&edit);
    QCOMPARE(highlighter->document(), edit.document());
    edit.setPlainText(QStringLiteral("plain\n[Section]"));
    highlighter->rehighlight();
    // Each block is coloured on its own, so only the second block, the section line, turns red.
    QCOMPARE(coloursOf(edit.document()->firstBlock()), QStringLiteral("....."));
    QCOMPARE(coloursOf(edit.document()->lastBlock()), QStringLiteral("RRRRRRRRR"));

    // A bare document as parent is highlighted too; no parent leaves it detached until a document is set.
    QTextDocument document;
    QCOMPARE(IniHighlighter(&document).document(), &document);
    // With no parent, document() is null until setDocument attaches it, and rehighlight then
    // colours that document.
    IniHighlighter detached(nullptr);
    QCOMPARE(detached.document(), static_cast<QTextDocument*>(nullptr));
    detached.setDocument(&document);
    document.setPlainText(QStringLiteral(">>> x"));
    detached.rehighlight();
    QCOMPARE(coloursOf(document.firstBlock()), QStringLiteral("MMMMM"));
}

QTEST_MAIN(TestIniHighlighter)
#include "TestIniHighlighter.moc"
