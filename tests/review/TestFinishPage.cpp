/*
 * Drives FinishPage inside a one-page QWizard and checks what it generates from a WizardState, how
 * it saves or loads that output and when it reports itself complete. Each test builds a Fixture,
 * fills the state's template lines and tags, then calls enter() so the page regenerates; widgets
 * are found by object name or type. Dialogs go through Prompts: a test queues a file name or an
 * answer, then reads back the prompts shown, the directories offered and the warnings. Saved files
 * land in a QTemporaryDir and are read back with readLines.
 */
#include "review/FinishPage.h"

#include "TestFiles.h"
#include "TestIsolation.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "device/UploadDialog.h"
#include "engine/RenderThread.h"
#include "engine/TemplateEngine.h"
#include "review/DiffView.h"

#include <QAbstractButton>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QWizard>
#include <QtTest>

using Files = TestFileTree;
// Registers the file-tree alias for the Files column of changesSinceSavedFiles.
Q_DECLARE_METATYPE(Files)

class TestFinishPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void showsGeneratedConfiguration();
    void reenteringRegenerates();
    void markerDisablesLoadAndSaveCompletes();
    void cancelledSaveChangesNothing();
    void failedSaveWarnsAndStaysIncomplete();
    void secondSaveAsksOnceBeforeReplacing();
    void markupShownAsWritten();
    void stuckExpressionShowsError();
    void deviceLoad_data();
    void deviceLoad();
    void changesSinceSavedFiles_data();
    void changesSinceSavedFiles();
    void changesAfterSave();

private:
    // Members are built in declaration order, so state exists before the page that takes it. They
    // are destroyed in reverse, so the wizard, which owns the page after setPage, goes before
    // state.
    struct Fixture
    {
        WizardState state;
        QWizard wizard;
        FinishPage* page = new FinishPage(state);

        Fixture()
        {
            // With 7 as its only id the page is the wizard's start page, which restart() returns
            // to.
            wizard.setPage(7, page);
        }
        void enter()
        {
            // Each call regenerates from the state as it is now; tests call it again after
            // changing template lines or tags.
            wizard.restart();
        }
        bool finishEnabled() const
        {
            return wizard.button(QWizard::FinishButton)->isEnabled();
        }
        QTextEdit* reviewText() const
        {
            return page->findChild<QTextEdit*>(QStringLiteral("reviewText"));
        }
        QPushButton* saveButton() const
        {
            return page->findChild<QPushButton*>(QStringLiteral("saveButton"));
        }
        QPushButton* loadButton() const
        {
            return page->findChild<QPushButton*>(QStringLiteral("loadButton"));
        }
        QTabWidget* tabs() const
        {
            return page->findChild<QTabWidget*>(QStringLiteral("reviewTabs"));
        }
        DiffView* diffView() const
        {
            return page->findChild<DiffView*>();
        }
        QString diffText() const
        {
            return page->findChild<QPlainTextEdit*>(QStringLiteral("diffView"))->toPlainText();
        }
        QString changesLine() const
        {
            return page->findChild<QLabel*>(QStringLiteral("changesLine"))->text();
        }
        // The Changes tab is offered: a second tab, and the bar to pick it.
        bool changesOffered() const
        {
            return tabs()->count() == 2 && tabs()->tabText(1) == QLatin1String("Changes")
                && !tabs()->tabBar()->isHidden();
        }
    };

    static QStringList readLines(const QString& path);
};

// A file that cannot be opened yields the single line <missing>, so a comparison fails showing
// that value. A file ending in a newline splits into a final empty string, which is why expected
// lists end in QString().
QStringList TestFinishPage::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {QStringLiteral("<missing>")};
    }
    return QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
}

void TestFinishPage::initTestCase()
{
    // Runs once before all tests; the tests rely on test mode to queue answers with
    // setNextFileName and setNextAnswer.
    TestIsolation::isolate();
    Prompts::setTestMode(true);
}

void TestFinishPage::init()
{
    // Runs before each test, so counts such as Prompts::shown().size() cover only the current
    // test.
    Prompts::clear();
}

void TestFinishPage::showsGeneratedConfiguration()
{
    Fixture f;
    WizardState& state = f.state;
    state.setTemplateLines(
        QStringList({QStringLiteral("[Section]"), QStringLiteral("ip = %IP%"), QString(), QString(),
                     QStringLiteral("#if %IP% = 10.0.0.3"), QStringLiteral("late = 1"), QStringLiteral("#endif")}));
    state.setTag(2, QStringLiteral("IP"), QStringLiteral("10.0.0.2"));
    state.setTag(3, QStringLiteral("IP"), QStringLiteral("10.0.0.3"));

    f.enter();
    // The later page's answer wins for substitution and conditions alike.
    const QStringList expected
        = {QStringLiteral("[Section]"), QStringLiteral("ip = 10.0.0.3"), QString(), QStringLiteral("late = 1")};
    QCOMPARE(f.page->outputLines(), expected);
    QCOMPARE(f.page->fileType(), FileType::Ini);
    QCOMPARE(f.page->apiType(), ApiType::None);
    QCOMPARE(f.reviewText()->toPlainText(), expected.join(QLatin1Char('\n')));
    // One block per output line shows that no trailing empty block is added.
    QCOMPARE(f.reviewText()->document()->blockCount(), expected.size());
    QCOMPARE(f.reviewText()->textCursor().position(), 0);
    QVERIFY(f.reviewText()->isReadOnly());
    QCOMPARE(f.reviewText()->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(f.reviewText()->fontFamily(), QStringLiteral("Courier New"));
    // The layout is checked cell by cell: the tabs at row 0, column 3; in row 1, column 0 is
    // empty, followed by the sites, load and save buttons.
    auto* grid = qobject_cast<QGridLayout*>(f.page->layout());
    QVERIFY(grid);
    QCOMPARE(grid->itemAtPosition(0, 3)->widget(), f.tabs());
    // With nothing saved before, the text is all there is: one tab and no bar.
    QCOMPARE(f.tabs()->count(), 1);
    QCOMPARE(f.tabs()->widget(0), f.reviewText());
    QVERIFY(f.tabs()->tabBar()->isHidden());
    QVERIFY(!grid->itemAtPosition(1, 0));
    QCOMPARE(grid->itemAtPosition(1, 1)->widget(), f.page->findChild<QPushButton*>(QStringLiteral("sitesButton")));
    QCOMPARE(grid->itemAtPosition(1, 2)->widget(), f.loadButton());
    QCOMPARE(grid->itemAtPosition(1, 3)->widget(), f.saveButton());
    QCOMPARE(f.saveButton()->text(), QStringLiteral("Save File"));
    QCOMPARE(f.loadButton()->text(), QStringLiteral("Load to Device"));
    QVERIFY(f.loadButton()->isEnabled());
    QVERIFY(f.saveButton()->isEnabled());
    // Generating alone does not complete the page; the later tests complete it only by a save or a
    // successful device load.
    QVERIFY(!f.page->isComplete());
    QVERIFY(!f.finishEnabled());
    // The highlighter is at work on the view.
    QVERIFY(!f.reviewText()->document()->firstBlock().layout()->formats().isEmpty());
}

void TestFinishPage::reenteringRegenerates()
{
    Fixture f;
    WizardState& state = f.state;
    state.setTemplateLines(QStringList({QStringLiteral("configure voip"), QStringLiteral("  name %NAME%")}));
    state.setTag(2, QStringLiteral("NAME"), QStringLiteral("one"));
    f.enter();
    QCOMPARE(f.page->fileType(), FileType::Cli);
    // The cursor is moved away so the later position check shows that re-entry puts it back at 0.
    f.reviewText()->moveCursor(QTextCursor::End);

    state.setTag(2, QStringLiteral("NAME"), QStringLiteral("two"));
    // The prepended #api web line does not appear in the shown text but switches apiType to Web,
    // and the tag change replaces one with two.
    state.setTemplateLines(QStringList{QStringLiteral("#api web")} + state.templateLines());
    f.wizard.restart();
    QCOMPARE(f.reviewText()->toPlainText(), QStringLiteral("configure voip\n  name two"));
    QCOMPARE(f.reviewText()->textCursor().position(), 0);
    QCOMPARE(f.page->apiType(), ApiType::Web);
    QVERIFY(f.loadButton()->isEnabled());
}

void TestFinishPage::markerDisablesLoadAndSaveCompletes()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WizardState& state = f.state;
    // The >>> line splits the output into a second file named from the chosen one. With site.ini
    // chosen, %FILENAME% gives site and %EXT% gives ini, so b = 2 goes to site_2.ini. This split
    // yields SeveralFiles, which disables loading to the device.
    state.setTemplateLines(
        QStringList({QStringLiteral("a = 1"), QStringLiteral(">>> %FILENAME%_2.%EXT%"), QStringLiteral("b = 2")}));
    state.setTemplatePath(QStringLiteral("/templates/gw.template"));
    state.setTag(2, QStringLiteral("X"), QStringLiteral("1"));

    f.enter();
    QCOMPARE(f.page->apiType(), ApiType::SeveralFiles);
    QVERIFY(!f.loadButton()->isEnabled());
    QVERIFY(f.loadButton()->toolTip().contains(QStringLiteral("several files")));
    QVERIFY(f.saveButton()->isEnabled());

    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    Prompts::setNextFileName(chosen);
    QSignalSpy completeChanged(f.page, &QWizardPage::completeChanged);
    f.saveButton()->click();

    QCOMPARE(Prompts::shown().size(), 1);
    QCOMPARE(Prompts::shown().at(0).kind, QStringLiteral("save"));
    QCOMPARE(Prompts::shown().at(0).title, QStringLiteral("Save Configuration File"));
    // With no save and no tags file yet, the dialog starts in the template's folder.
    QCOMPARE(Prompts::lastDirectories(), QStringList{QStringLiteral("/templates/config.ini")});
    QCOMPARE(readLines(chosen), QStringList({QStringLiteral("a = 1"), QString()}));
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site_2.ini"))), QStringList({QStringLiteral("b = 2"), QString()}));
    // The tags file takes the configuration's base name. Its lines hold the chosen path, the
    // template path and each tag as %NAME% value, including X, which the template never uses.
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site.tags"))),
             QStringList({chosen, QStringLiteral("/templates/gw.template"), QStringLiteral("%X% 1"), QString()}));
    QCOMPARE(state.outputFileName(), chosen);
    // completeChanged fires once, on the switch to complete, and the Finish button follows it.
    QCOMPARE(completeChanged.count(), 1);
    QVERIFY(f.page->isComplete());
    QVERIFY(f.finishEnabled());
}

void TestFinishPage::cancelledSaveChangesNothing()
{
    Fixture f;
    WizardState& state = f.state;
    state.setTemplateLines(QStringList({QStringLiteral("configure data")}));
    f.enter();
    // An empty name stands for a cancelled dialog. With no template path and no earlier save, the
    // dialog is offered only the name cli.txt.
    Prompts::setNextFileName(QString());
    f.page->saveFile();
    QCOMPARE(Prompts::lastDirectories(), QStringList{QStringLiteral("cli.txt")});
    QVERIFY(state.outputFileName().isEmpty());
    QVERIFY(!f.page->isComplete());
    QVERIFY(Prompts::warningsShown().isEmpty());
}

void TestFinishPage::failedSaveWarnsAndStaysIncomplete()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    f.state.setTemplateLines(QStringList({QStringLiteral("a")}));
    f.enter();

    // A directory where the tags file belongs cannot be replaced by a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("site.tags")));
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    Prompts::setNextFileName(chosen);
    f.page->saveFile();

    QCOMPARE(Prompts::warningsShown().size(), 1);
    // The warning is recorded both in warningsShown and as the last prompt shown, titled Warning.
    QCOMPARE(Prompts::shown().last().title, QStringLiteral("Warning"));
    QVERIFY(Prompts::warningsShown().at(0).contains(dir.filePath(QStringLiteral("site.tags"))));
    // The refusal comes before any write: the configuration is not written either.
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(!f.page->isComplete());
    QVERIFY(!f.finishEnabled());
}

void TestFinishPage::secondSaveAsksOnceBeforeReplacing()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WizardState& state = f.state;
    state.setTemplateLines(
        QStringList({QStringLiteral("first"), QStringLiteral(">>> %FILENAME%_2.%EXT%"), QStringLiteral("part")}));
    // The name set before entry is replaced by the chosen path. The split file keeps its .cfg
    // extension, so the first save writes gw.cfg, gw_2.cfg and gw.tags.
    state.setOutputFileName(QStringLiteral("gw.cfg"));
    f.enter();

    const QString chosen = dir.filePath(QStringLiteral("gw.cfg"));
    Prompts::setNextFileName(chosen);
    f.page->saveFile();
    // Nothing to replace yet: no question; the line names every file written.
    QCOMPARE(Prompts::shown().size(), 1);
    // The status lists bare file names and the folder once, in native separators.
    QCOMPARE(f.page->statusText(),
             QStringLiteral("Saved gw.cfg, gw_2.cfg, gw.tags in ") + QDir::toNativeSeparators(dir.path()));

    state.setTemplateLines(
        QStringList({QStringLiteral("second"), QStringLiteral(">>> %FILENAME%_2.%EXT%"), QStringLiteral("part")}));
    // Re-entering with new template lines drops the page back to incomplete, so the next save must
    // complete it again.
    f.wizard.restart();
    QVERIFY(!f.page->isComplete());

    // One question lists every file the save would replace; Cancel writes none of them.
    const QString expectedQuestion = QStringLiteral("These files exist already and will be replaced:\n")
        + QStringList({QDir::toNativeSeparators(chosen),
                       QDir::toNativeSeparators(dir.filePath(QStringLiteral("gw_2.cfg"))),
                       QDir::toNativeSeparators(dir.filePath(QStringLiteral("gw.tags")))})
              .join(QLatin1Char('\n'));
    // Answer 1 runs first and must leave the file reading first, showing that Cancel writes
    // nothing; answer 0 then replaces and completes the page. Prompts are cleared each round, so
    // each round expects two prompts: the save dialog and the question.
    for (const int answer : {1, 0}) {
        Prompts::clear();
        Prompts::setNextFileName(chosen);
        Prompts::setNextAnswer(answer);
        f.page->saveFile();
        QCOMPARE(Prompts::shown().size(), 2);
        QCOMPARE(Prompts::shown().at(1).kind, QStringLiteral("choose"));
        QCOMPARE(Prompts::shown().at(1).title, QStringLiteral("Replace Files"));
        QCOMPARE(Prompts::shown().at(1).text, expectedQuestion);
        const bool replaced = answer == 0;
        QCOMPARE(readLines(chosen).first(), replaced ? QStringLiteral("second") : QStringLiteral("first"));
        QCOMPARE(f.page->isComplete(), replaced);
    }
    // The second save started where the first one wrote.
    QCOMPARE(Prompts::lastDirectories(), QStringList{chosen});
}

void TestFinishPage::markupShownAsWritten()
{
    Fixture f;
    // Tags, an entity and a line-break element come out literally in the QTextEdit, not as rich
    // text.
    const QStringList lines = {QStringLiteral("<b>bold</b>"), QStringLiteral("a &amp; b"), QStringLiteral("<br>")};
    f.state.setTemplateLines(lines);
    f.enter();
    QCOMPARE(f.reviewText()->toPlainText(), lines.join(QLatin1Char('\n')));
}

void TestFinishPage::deviceLoad_data()
{
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("closed after a failure") << false;
    QTest::newRow("closed after a load") << true;
}

void TestFinishPage::deviceLoad()
{
    Fixture f;
    QFETCH(bool, succeeds);

    f.state.setTemplateLines(QStringList({QStringLiteral("#api rest"), QStringLiteral("a = 1")}));
    f.enter();
    QVERIFY(f.loadButton()->isEnabled());

    // The zero-delay timer fires from the event loop the load dialog runs while click() is still
    // inside it. Without a modal UploadDialog the lambda does nothing and dialogSeen stays false.
    bool dialogSeen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<UploadDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            dialogSeen = true;
            // In the success row finish() comes before reject(), so the page counts as loaded even
            // though the dialog is closed by rejecting; the failure row only rejects.
            if (succeeds) {
                dialog->finish();
            }
            dialog->reject();
        }
    });
    QSignalSpy completeChanged(f.page, &QWizardPage::completeChanged);
    f.loadButton()->click();

    QVERIFY(dialogSeen);
    QCOMPARE(f.page->isComplete(), succeeds);
    QCOMPARE(completeChanged.count(), succeeds ? 1 : 0);
    QCOMPARE(f.finishEnabled(), succeeds);
    QCOMPARE(f.page->statusText(), succeeds ? QStringLiteral("Loaded into the device.") : QString());
}

void TestFinishPage::stuckExpressionShowsError()
{
    // These waits are set through a static call rather than on the fixture, so the test sets them
    // to 0, 0, 0 again at its end.
    RenderThread::setWaitsForTesting(100, 100, 20);
    Fixture f;
    // A built-in function the script engine cannot interrupt, running for seconds.
    f.state.setTemplateLines({QStringLiteral("a"), QStringLiteral("{{{ Array(1 << 22).join('xx').length }}}")});
    // The template line above joins 1 << 22 = 4,194,304 empty entries with xx, a string of
    // 8,388,606 characters. Meanwhile the ticker counts 10 ms timeouts during enter().
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks]() { ++ticks; });
    ticker.start(10);

    f.enter();
    QVERIFY(ticks > 0); // the window went on handling its events meanwhile
    // The stuck render leaves no output lines, only the out-of-time message in the review. Both
    // buttons are disabled, so saveFile opens no dialog.
    QVERIFY(f.page->outputLines().isEmpty());
    QVERIFY2(f.reviewText()->toPlainText().contains(TemplateEngine::outOfTimeMessage(100)),
             qPrintable(f.reviewText()->toPlainText()));
    QVERIFY(!f.saveButton()->isEnabled());
    QVERIFY(!f.loadButton()->isEnabled());
    f.page->saveFile();
    QVERIFY(Prompts::shown().isEmpty());
    QVERIFY(!f.page->isComplete());

    // Mended, the next entry generates again.
    f.state.setTemplateLines({QStringLiteral("a")});
    f.enter();
    QCOMPARE(f.reviewText()->toPlainText(), QStringLiteral("a"));
    // Both buttons come back enabled, so the disabled state is decided on each entry, not kept.
    QVERIFY(f.saveButton()->isEnabled());
    QVERIFY(f.loadButton()->isEnabled());

    // The stuck render is waited out before the waits are set back.
    RenderThread::waitForAbandoned();
    RenderThread::setWaitsForTesting(0, 0, 0);
}

void TestFinishPage::changesSinceSavedFiles_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("templateLines");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QStringList>("diffLines"); // among the lines shown
    QTest::addColumn<QString>("line"); // the line above the diff

    // Rows lay out files in a temporary folder, and {dir} in expected texts stands for that
    // folder. The last row's name ends in /, putting a folder where site.ini would be.
    const QStringList ini = {QStringLiteral("[A]"), QStringLiteral("x = 1")};
    const QString compared = QStringLiteral("Compared with the configuration saved as {dir}/site.ini.");
    // With no file at the saved path the tab is not offered; a folder there (last row) is offered
    // with an explanation and an empty summary.
    QTest::newRow("nothing saved") << Files() << ini << false << QString() << QStringList() << QString();
    QTest::newRow("changed since the save")
        << Files{{QStringLiteral("site.ini"), "[A]\nx = 0\n"}} << ini << true
        << QStringLiteral("1 line changed in 1 section")
        << QStringList{QStringLiteral("@@ -1,2 +1,2 @@ [A]"), QStringLiteral("-x = 0"), QStringLiteral("+x = 1")}
        << compared;
    // site.ini matches the first part, so its diff reads No changes; site_2.ini gains y = 2
    // against the saved [B]. The summaries join with a newline in file order.
    QTest::newRow("split output, one diff per file")
        << Files{{QStringLiteral("site.ini"), "[A]\nx = 1\n"}, {QStringLiteral("site_2.ini"), "[B]\n"}}
        << QStringList{QStringLiteral("[A]"), QStringLiteral("x = 1"), QStringLiteral(">>> %FILENAME%_2.%EXT%"),
                       QStringLiteral("[B]"), QStringLiteral("y = 2")}
        << true << QStringLiteral("No changes\n1 line changed in 1 section")
        << QStringList{QStringLiteral("--- {dir}/site.ini"), QStringLiteral("--- {dir}/site_2.ini"),
                       QStringLiteral("+y = 2")}
        << compared;
    QTest::newRow("unreadable: a folder in its place")
        << Files{{QStringLiteral("site.ini/"), QByteArray()}} << ini << true << QString() << QStringList()
        << QStringLiteral("The saved configuration cannot be compared: {dir}/site.ini is not a regular file.");
}

void TestFinishPage::changesSinceSavedFiles()
{
    QFETCH(Files, files);
    QFETCH(QStringList, templateLines);
    QFETCH(bool, offered);
    QFETCH(QString, summary);
    QFETCH(QStringList, diffLines);
    QFETCH(QString, line);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestFiles::writeTree(dir.path(), files));
    // inDir swaps {dir} for the temporary folder with native separators, the form in which the
    // page shows paths.
    const auto inDir
        = [&dir](QString text) { return text.replace(QLatin1String("{dir}"), QDir::toNativeSeparators(dir.path())); };

    Fixture f;
    // As opening a tags file whose line 1 names site.ini leaves the run.
    f.state.setTemplateLines(templateLines);
    // Both paths point into the temporary folder, so the page compares against the files the row
    // wrote.
    f.state.setSavedOutputPath(dir.filePath(QStringLiteral("site.ini")));
    f.state.setTagsFilePath(dir.filePath(QStringLiteral("site.tags")));
    f.enter();

    QCOMPARE(f.changesOffered(), offered);
    // Even when the Changes tab is offered, the page opens on the generated text.
    QCOMPARE(f.tabs()->currentWidget(), f.reviewText());
    QCOMPARE(f.diffView()->summary(), summary);
    const QStringList shown = f.diffText().split(QLatin1Char('\n'));
    // Lines are checked by membership only, since the full text also carries headers and summaries
    // the row does not list.
    for (const QString& expected : diffLines) {
        QVERIFY2(shown.contains(inDir(expected)), qPrintable(f.diffText()));
    }
    if (offered) {
        QCOMPARE(f.changesLine(), inDir(line));
    }
    // The page's own texts stay.
    QCOMPARE(f.page->title(), QStringLiteral("Review Configuration"));
    // With no tags the text is the template lines joined, including the >>> line of the split row:
    // the review shows one text while the diff compares per file.
    QCOMPARE(f.reviewText()->toPlainText(), templateLines.join(QLatin1Char('\n')));
}

void TestFinishPage::changesAfterSave()
{
    Fixture f;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    f.state.setTemplateLines({QStringLiteral("[A]"), QStringLiteral("x = %X%")});
    f.state.setTag(2, QStringLiteral("X"), QStringLiteral("1"));
    f.enter();
    QVERIFY(!f.changesOffered());

    // Saving sets the saved output path, so the Changes tab appears at once, comparing the output
    // with the file just written.
    Prompts::setNextFileName(dir.filePath(QStringLiteral("site.ini")));
    f.page->saveFile();
    QVERIFY(f.page->isComplete());
    QVERIFY(f.changesOffered());
    QCOMPARE(f.diffView()->summary(), QStringLiteral("No changes"));

    // Re-entering with the new tag regenerates, and the diff is taken against the saved x = 1.
    f.state.setTag(2, QStringLiteral("X"), QStringLiteral("2"));
    f.wizard.restart();
    QVERIFY(f.changesOffered());
    QCOMPARE(f.diffView()->summary(), QStringLiteral("1 line changed in 1 section"));
    const QStringList shown = f.diffText().split(QLatin1Char('\n'));
    QVERIFY2(shown.contains(QStringLiteral("-x = 1")) && shown.contains(QStringLiteral("+x = 2")),
             qPrintable(f.diffText()));

    // Another template opened: its configuration has no saved predecessor yet.
    f.state.setSavedOutputPath(QString());
    // With no saved path left to compare against, the next entry withdraws the tab.
    f.wizard.restart();
    QVERIFY(!f.changesOffered());
}

QTEST_MAIN(TestFinishPage)
#include "TestFinishPage.moc"
