/*
 * Drives the Check button and findings list on the Plenwick wizard's load page. init builds and
 * shows a fresh wizard for each test and steps to the load page, and cleanup destroys it, so no
 * test sees another's widgets. load() feeds a path through Prompts' test mode and clicks Browse
 * instead of showing a file dialog. Tests click Check and compare the listed findings with what
 * TemplateCheck::run reports. They also double-click findings and inspect the cursor and highlight
 * in the page's template view.
 */
#include "TestIsolation.h"
#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "check/TemplateCheck.h"
#include "loading/LoadFilePage.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

namespace {
    // Set by the build; the same mistakes fixture the checker tests use.
    const QString MistakesDir = QStringLiteral(PLENWICK_TEST_DATA_DIR "/check/mistakes");
    const QString MistakesTemplate = MistakesDir + QStringLiteral("/mistakes.template");
} // namespace

// The load page's Check button and its list of findings.
class TestLoadPageCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void enabledOnceATemplateIsLoaded();
    void listsWhatTheCommandLineReports();
    void doubleClickShowsTheLine_data();
    void doubleClickShowsTheLine();
    void findingsOutsideTheTemplateShowNoLine();
    void cleanTemplate();
    void loadingAgainClearsTheFindings();

private:
    // Queues the path for the next file prompt and clicks Browse; any warning shown while loading
    // fails the test.
    void load(const QString& path);
    QListWidgetItem* itemStartingWith(const QString& text) const;
    void doubleClick(QListWidgetItem* item);
    QPushButton* checkButton() const;
    QListWidget* findings() const;
    QTextEdit* templateView() const;

    // Owns the wizard so that cleanup can destroy it. m_page points into it and is cleared at the
    // same time.
    QScopedPointer<Plenwick> m_wizard;
    LoadFilePage* m_page = nullptr;
};

void TestLoadPageCheck::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
}

void TestLoadPageCheck::init()
{
    Prompts::clear();
    m_wizard.reset(new Plenwick);
    m_page = qobject_cast<LoadFilePage*>(m_wizard->page(m_wizard->loadPageId()));
    QVERIFY(m_page);
    // Shown before the tests run, because isVisible is false for every widget inside a hidden
    // window.
    m_wizard->show();
    // The load page must be reached by a single next() from the start page.
    m_wizard->next();
    QCOMPARE(m_wizard->currentPage(), m_page);
}

void TestLoadPageCheck::cleanup()
{
    m_wizard.reset();
    m_page = nullptr;
}

void TestLoadPageCheck::load(const QString& path)
{
    Prompts::setNextFileName(path);
    m_page->findChild<QPushButton*>(QStringLiteral("browseButton"))->click();
    QVERIFY(Prompts::warningsShown().isEmpty());
}

QListWidgetItem* TestLoadPageCheck::itemStartingWith(const QString& text) const
{
    for (int i = 0; i < findings()->count(); ++i) {
        if (findings()->item(i)->text().startsWith(text)) {
            return findings()->item(i);
        }
    }
    return nullptr;
}

void TestLoadPageCheck::doubleClick(QListWidgetItem* item)
{
    // Scrolled first, so the item's rectangle lies inside the viewport and the clicks land on it.
    findings()->scrollToItem(item);
    const QPoint at = findings()->visualItemRect(item).center();
    // The first click selects, the second one of the pair opens.
    QTest::mouseClick(findings()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(findings()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Widgets are looked up by object name, so renaming one in the page makes these return null.
QPushButton* TestLoadPageCheck::checkButton() const
{
    return m_page->findChild<QPushButton*>(QStringLiteral("checkButton"));
}

QListWidget* TestLoadPageCheck::findings() const
{
    return m_page->findChild<QListWidget*>(QStringLiteral("checkFindings"));
}

QTextEdit* TestLoadPageCheck::templateView() const
{
    return m_page->findChild<QTextEdit*>(QStringLiteral("templateView"));
}

void TestLoadPageCheck::enabledOnceATemplateIsLoaded()
{
    QVERIFY(checkButton());
    QCOMPARE(checkButton()->text(), QStringLiteral("Check"));
    // Before any template is loaded, Check is disabled and the list is hidden.
    QVERIFY(!checkButton()->isEnabled());
    QVERIFY(!findings()->isVisible());
    load(MistakesTemplate);
    QVERIFY(checkButton()->isEnabled());
    // Loading alone does not run the check, so the list stays hidden.
    QVERIFY(!findings()->isVisible());
}

void TestLoadPageCheck::listsWhatTheCommandLineReports()
{
    load(MistakesTemplate);
    checkButton()->click();
    QVERIFY(findings()->isVisible());
    const CheckReport report = TemplateCheck::run(MistakesTemplate);
    QVERIFY(!report.findings.isEmpty());
    QStringList expected;
    for (const CheckFinding& finding : report.findings) {
        // Built the way the command line prints it: the path relative to the template's folder
        // with native separators, so "inc/level2.inc" shows as "inc\level2.inc" on Windows.
        expected.append(finding.text(QDir::toNativeSeparators(QDir(MistakesDir).relativeFilePath(finding.file))));
    }
    QStringList shown;
    for (int i = 0; i < findings()->count(); ++i) {
        shown.append(findings()->item(i)->text());
    }
    // The order must match the report's order as well.
    QCOMPARE(shown, expected);
}

void TestLoadPageCheck::doubleClickShowsTheLine_data()
{
    QTest::addColumn<QString>("finding");
    QTest::addColumn<QString>("line"); // the template view's line that is shown

    // Included files are expanded into the template view, so a finding in an include lands on its
    // expanded line.
    QTest::newRow("two includes deep") << QStringLiteral("inc/level2.inc:3:") << QStringLiteral("Level2 = %UNKNOWN2%");
    QTest::newRow("one include deep") << QStringLiteral("inc/level1.inc:4:") << QStringLiteral("After = %UNKNOWN1%");
    QTest::newRow("main template, after the includes")
        << QStringLiteral("mistakes.template:22:") << QStringLiteral("#endif");
    // A missing include is shown by the comment line left in its place.
    QTest::newRow("missing include") << QStringLiteral("mistakes.template:12:")
                                     << QStringLiteral("; couldn't find #include missing.inc");
}

void TestLoadPageCheck::doubleClickShowsTheLine()
{
    QFETCH(QString, finding);
    QFETCH(QString, line);
    load(MistakesTemplate);
    checkButton()->click();
    // Converted, so the prefix matches the native separators in the shown text.
    QListWidgetItem* item = itemStartingWith(QDir::toNativeSeparators(finding));
    QVERIFY2(item, qPrintable(finding));

    doubleClick(item);
    const QTextCursor cursor = templateView()->textCursor();
    QCOMPARE(cursor.block().text(), line);
    const QList<QTextEdit::ExtraSelection> highlights = templateView()->extraSelections();
    // Exactly one highlight, on the same block as the cursor, and the cursor must be scrolled into
    // view.
    QCOMPARE(highlights.size(), 1);
    QCOMPARE(highlights.first().cursor.block().blockNumber(), cursor.block().blockNumber());
    QVERIFY(templateView()->viewport()->rect().intersects(templateView()->cursorRect()));
}

void TestLoadPageCheck::findingsOutsideTheTemplateShowNoLine()
{
    load(MistakesTemplate);
    checkButton()->click();
    // Shows a line first, so there is a cursor position to compare against afterwards.
    doubleClick(itemStartingWith(QDir::toNativeSeparators(QStringLiteral("inc/level2.inc:3:"))));
    const int shown = templateView()->textCursor().blockNumber();
    // A finding in the UI file has no line in the template view, so double-clicking it must leave
    // the cursor where it was.
    QListWidgetItem* uiFinding = itemStartingWith(QStringLiteral("mistakes.ui:"));
    QVERIFY(uiFinding);
    doubleClick(uiFinding);
    QCOMPARE(templateView()->textCursor().blockNumber(), shown);
}

void TestLoadPageCheck::cleanTemplate()
{
    load(QStringLiteral(PLENWICK_EXAMPLES_DIR "/SBC/velmorin-sbc.template"));
    checkButton()->click();
    // A template without mistakes yields one informational item; double-clicking it must not
    // highlight anything.
    QCOMPARE(findings()->count(), 1);
    QCOMPARE(findings()->item(0)->text(), QStringLiteral("No mistakes found."));
    doubleClick(findings()->item(0));
    QVERIFY(templateView()->extraSelections().isEmpty());
}

void TestLoadPageCheck::loadingAgainClearsTheFindings()
{
    load(MistakesTemplate);
    checkButton()->click();
    doubleClick(itemStartingWith(QStringLiteral("mistakes.template:4:")));
    QCOMPARE(templateView()->extraSelections().size(), 1);
    // Loading another template must hide and empty the list and drop the highlight left by the
    // earlier double-click.
    load(QStringLiteral(PLENWICK_EXAMPLES_DIR "/Router/velmorin-router.template"));
    QVERIFY(!findings()->isVisible());
    QCOMPARE(findings()->count(), 0);
    QVERIFY(templateView()->extraSelections().isEmpty());
}

// QTEST_MAIN, because the wizard needs a QApplication.
QTEST_MAIN(TestLoadPageCheck)
#include "TestLoadPageCheck.moc"
