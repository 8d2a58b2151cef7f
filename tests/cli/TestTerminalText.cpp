/*
 * Checks that TerminalText::printable keeps ordinary text, tabs and non-ASCII letters but turns
 * each control character into one replacement character, one for one. This way the text cannot
 * clear the screen, set a window title or start a forged line. Escape sequences lose only their
 * control bytes, so the rest stays visible, as with [2J.
 */
#include "cli/TerminalText.h"

#include <QTest>

class TestTerminalText : public QObject
{
    Q_OBJECT

private slots:
    void printable_data();
    void printable();
};

void TestTerminalText::printable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QString bad = QString(QChar::ReplacementCharacter);
    QTest::newRow("plain text stays") << QStringLiteral("Version: 7.40 \u00fc")
                                      << QStringLiteral("Version: 7.40 \u00fc");
    QTest::newRow("tab stays") << QStringLiteral("a\tb") << QStringLiteral("a\tb");
    QTest::newRow("ANSI clear screen") << QStringLiteral("\x1b[2J") << bad + QStringLiteral("[2J");
    QTest::newRow("OSC window title with BEL")
        << QStringLiteral("\x1b]0;owned\x07") << bad + QStringLiteral("]0;owned") + bad;
    QTest::newRow("forged line") << QStringLiteral("x\r\nDone")
                                 << QStringLiteral("x") + bad + bad + QStringLiteral("Done");
    QTest::newRow("C1 controls: CSI and NEL") << QStringLiteral("\u009b31m\u0085") << bad + QStringLiteral("31m") + bad;
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("a\u2028b\u2029") << QStringLiteral("a") + bad + QStringLiteral("b") + bad;
    // fromLatin1 with an explicit length keeps the embedded NUL, where a plain literal would end
    // at it.
    QTest::newRow("delete and NUL") << QString::fromLatin1("a\x7f\0b", 4)
                                    << QStringLiteral("a") + bad + bad + QStringLiteral("b");
}

void TestTerminalText::printable()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TerminalText::printable(text), expected);
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "TestTerminalText.moc"
