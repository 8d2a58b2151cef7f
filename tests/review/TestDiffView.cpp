/*
 * Checks how DiffView lays out ConfigDiff results as unified-diff text: per file a --- and a +++
 * header, a summary line, then @@ hunks of context, removed and added lines, with a blank line
 * between files. showsFiles runs a table of file lists against the exact text and against
 * DiffView::summary(). coloursByKind walks the text blocks for their character formats, and
 * newFilesReplaceOld checks that a second setFiles call leaves nothing of the first.
 */
#include "review/DiffView.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

using Files = QVector<DiffView::File>;
// Registers the vector alias so QTest::addColumn and QFETCH can carry it as a data column.
Q_DECLARE_METATYPE(Files)

class TestDiffView : public QObject
{
    Q_OBJECT

private slots:
    void showsFiles_data();
    void showsFiles();
    void coloursByKind();
    void newFilesReplaceOld();

private:
    static QStringList ini();
    static QPlainTextEdit* text(const DiffView& view);
};

QStringList TestDiffView::ini()
{
    return {
        QStringLiteral("[SYSTEM Params]"), // 1
        QStringLiteral("HostName = 'site-a'"),
        QStringLiteral("A = 1"),
        QStringLiteral("B = 2"),
        QStringLiteral("C = 3"), // 5
        QStringLiteral("D = 4"),
        QStringLiteral("E = 5"),
        QStringLiteral("F = 6"),
        QStringLiteral("[SBC Params]"), // 9
        QStringLiteral("SBCMaxSessions = 100"),
    };
}

// A null result means no editor has that object name, which showsFiles catches with QVERIFY before
// use.
QPlainTextEdit* TestDiffView::text(const DiffView& view)
{
    return view.findChild<QPlainTextEdit*>(QStringLiteral("diffView"));
}

void TestDiffView::showsFiles_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("summary");

    QStringList twoEdits = ini();
    twoEdits[1] = QStringLiteral("HostName = 'site-b'");
    twoEdits[9] = QStringLiteral("SBCMaxSessions = 200");
    QTest::newRow("one INI file, two sections")
        << Files{{QStringLiteral("site.ini"), QStringLiteral("site.ini (new)"),
                  ConfigDiff::compare(ini(), twoEdits, ConfigDiff::IniSections)}}
        << QStringList{QStringLiteral("--- site.ini"),
                       QStringLiteral("+++ site.ini (new)"),
                       QStringLiteral("2 lines changed in 2 sections"),
                       QStringLiteral("@@ -1,5 +1,5 @@ [SYSTEM Params]"),
                       QStringLiteral(" [SYSTEM Params]"),
                       QStringLiteral("-HostName = 'site-a'"),
                       QStringLiteral("+HostName = 'site-b'"),
                       QStringLiteral(" A = 1"),
                       QStringLiteral(" B = 2"),
                       QStringLiteral(" C = 3"),
                       QStringLiteral("@@ -7,4 +7,4 @@ [SBC Params]"),
                       QStringLiteral(" E = 5"),
                       QStringLiteral(" F = 6"),
                       QStringLiteral(" [SBC Params]"),
                       QStringLiteral("-SBCMaxSessions = 100"),
                       QStringLiteral("+SBCMaxSessions = 200")}
        << QStringLiteral("2 lines changed in 2 sections");

    // One inserted line turns the old range 1,3 into the new 1,4. The second file compares
    // cliBefore with itself, so it shows only headers and No changes. The empty expected entry is
    // the blank line between files, and the summaries join with a newline in file order.
    const QStringList cliBefore
        = {QStringLiteral("configure data"), QStringLiteral("  dns name-server 10.0.0.53"), QStringLiteral("exit")};
    const QStringList cliAfter = {QStringLiteral("configure data"), QStringLiteral("  dns name-server 10.0.0.53"),
                                  QStringLiteral("  ntp on"), QStringLiteral("exit")};
    QTest::newRow("split output: a changed part and an unchanged one")
        << Files{{QStringLiteral("gw.txt"), QStringLiteral("gw.txt (new)"),
                  ConfigDiff::compare(cliBefore, cliAfter, ConfigDiff::CliBlocks)},
                 {QStringLiteral("gw_2.txt"), QStringLiteral("gw_2.txt (new)"),
                  ConfigDiff::compare(cliBefore, cliBefore, ConfigDiff::CliBlocks)}}
        << QStringList{QStringLiteral("--- gw.txt"),
                       QStringLiteral("+++ gw.txt (new)"),
                       QStringLiteral("1 line changed in 1 section"),
                       QStringLiteral("@@ -1,3 +1,4 @@ configure data"),
                       QStringLiteral(" configure data"),
                       QStringLiteral("   dns name-server 10.0.0.53"),
                       QStringLiteral("+  ntp on"),
                       QStringLiteral(" exit"),
                       QString(),
                       QStringLiteral("--- gw_2.txt"),
                       QStringLiteral("+++ gw_2.txt (new)"),
                       QStringLiteral("No changes")}
        << QStringLiteral("1 line changed in 1 section\nNo changes");

    // An empty document splits into one empty string, hence a list holding one empty QString.
    QTest::newRow("no files") << Files() << QStringList{QString()} << QString();
}

void TestDiffView::showsFiles()
{
    QFETCH(Files, files);
    QFETCH(QStringList, shown);
    QFETCH(QString, summary);

    DiffView view;
    view.setFiles(files);
    QPlainTextEdit* edit = text(view);
    QVERIFY(edit);
    QCOMPARE(edit->toPlainText().split(QLatin1Char('\n')), shown);
    QCOMPARE(view.summary(), summary);
    QVERIFY(edit->isReadOnly());
    QVERIFY(edit->font().fixedPitch());
    QCOMPARE(edit->textCursor().position(), 0);
}

void TestDiffView::coloursByKind()
{
    QStringList after = ini();
    after[3] = QStringLiteral("B = 20");
    DiffView view;
    view.setFiles(
        {{QStringLiteral("a"), QStringLiteral("b"), ConfigDiff::compare(ini(), after, ConfigDiff::IniSections)}});

    int added = 0;
    int removed = 0;
    // Only the first format range of each block is examined. Lines starting with @@ and the
    // summary line match no branch and only need some range; empty lines may have none.
    for (QTextBlock block = text(view)->document()->firstBlock(); block.isValid(); block = block.next()) {
        const QString line = block.text();
        const QVector<QTextLayout::FormatRange> ranges = block.textFormats();
        QVERIFY2(!ranges.isEmpty() || line.isEmpty(), qPrintable(line));
        const QTextCharFormat format = ranges.isEmpty() ? QTextCharFormat() : ranges.first().format;
        const QColor colour = format.foreground().color();
        // Only red and green are compared, so any shade passes while one of them dominates.
        const bool greenish = colour.green() > colour.red();
        const bool reddish = colour.red() > colour.green();
        // +++ and --- are tested first because they also start with + and -, and would otherwise
        // be checked for colour and counted.
        if (line.startsWith(QLatin1String("+++")) || line.startsWith(QLatin1String("---"))) {
            QVERIFY2(format.fontWeight() == QFont::Bold, qPrintable(line));
        } else if (line.startsWith(QLatin1Char('+'))) {
            QVERIFY2(greenish && format.hasProperty(QTextFormat::ForegroundBrush), qPrintable(line));
            ++added;
        } else if (line.startsWith(QLatin1Char('-'))) {
            QVERIFY2(reddish && format.hasProperty(QTextFormat::ForegroundBrush), qPrintable(line));
            ++removed;
        } else if (line.startsWith(QLatin1Char(' '))) {
            QVERIFY2(!format.hasProperty(QTextFormat::ForegroundBrush), qPrintable(line));
            QVERIFY2(!format.hasProperty(QTextFormat::BackgroundBrush), qPrintable(line));
        }
    }
    QCOMPARE(added, 1);
    QCOMPARE(removed, 1);
}

void TestDiffView::newFilesReplaceOld()
{
    // The first call shows one added line, the second compares ini() with itself; text and summary
    // must hold only the second.
    QStringList after = ini();
    after.append(QStringLiteral("X = 1"));
    DiffView view;
    view.setFiles({{QStringLiteral("old-a"), QStringLiteral("new-a"),
                    ConfigDiff::compare(ini(), after, ConfigDiff::IniSections)}});
    view.setFiles({{QStringLiteral("old-b"), QStringLiteral("new-b"),
                    ConfigDiff::compare(ini(), ini(), ConfigDiff::IniSections)}});
    QCOMPARE(text(view)->toPlainText(), QStringLiteral("--- old-b\n+++ new-b\nNo changes"));
    QCOMPARE(view.summary(), QStringLiteral("No changes"));
}

QTEST_MAIN(TestDiffView)
#include "TestDiffView.moc"
