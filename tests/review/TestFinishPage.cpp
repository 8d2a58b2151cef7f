#include "review/FinishPage.h"

#include "TestIsolation.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "device/UploadDialog.h"

#include <QAbstractButton>
#include <QFile>
#include <QGridLayout>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QWizard>
#include <QtTest>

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
    void secondSaveProposesFirstPath();
    void markupShownAsWritten();
    void deviceLoad_data();
    void deviceLoad();

private:
    struct Fixture
    {
        QWizard wizard;
        FinishPage* page = new FinishPage;

        Fixture()
        {
            wizard.setPage(7, page);
            wizard.restart(); // enters the page
        }
        bool finishEnabled() const
        {
            return wizard.button(QWizard::FinishButton)->isEnabled();
        }
    };

    static QStringList readLines(const QString& path);
};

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
    TestIsolation::isolate();
    Prompts::setTestMode(true);
}

void TestFinishPage::init()
{
    WizardState::instance().reset();
    Prompts::clear();
}

void TestFinishPage::showsGeneratedConfiguration()
{
    WizardState& state = WizardState::instance();
    state.templateLines
        = QStringList({QStringLiteral("[Section]"), QStringLiteral("ip = %IP%"), QString(), QString(),
                       QStringLiteral("#if %IP% = 10.0.0.3"), QStringLiteral("late = 1"), QStringLiteral("#endif")});
    state.setTag(2, QStringLiteral("IP"), QStringLiteral("10.0.0.2"));
    state.setTag(3, QStringLiteral("IP"), QStringLiteral("10.0.0.3"));

    Fixture f;
    // The later page's answer wins for substitution and conditions alike.
    const QStringList expected
        = {QStringLiteral("[Section]"), QStringLiteral("ip = 10.0.0.3"), QString(), QStringLiteral("late = 1")};
    QCOMPARE(f.page->outputLines, expected);
    QCOMPARE(f.page->fileType, 1);
    QCOMPARE(f.page->apiType, 0);
    QCOMPARE(f.page->reviewText->toPlainText(), expected.join(QLatin1Char('\n')));
    QCOMPARE(f.page->reviewText->document()->blockCount(), expected.size());
    QCOMPARE(f.page->reviewText->textCursor().position(), 0);
    QVERIFY(f.page->reviewText->isReadOnly());
    QCOMPARE(f.page->reviewText->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(f.page->reviewText->fontFamily(), QStringLiteral("Courier New"));
    auto* grid = qobject_cast<QGridLayout*>(f.page->layout());
    QVERIFY(grid);
    QCOMPARE(grid->itemAtPosition(0, 3)->widget(), f.page->reviewText);
    QVERIFY(!grid->itemAtPosition(1, 0) && !grid->itemAtPosition(1, 1));
    QCOMPARE(grid->itemAtPosition(1, 2)->widget(), f.page->loadButton);
    QCOMPARE(grid->itemAtPosition(1, 3)->widget(), f.page->saveButton);
    QCOMPARE(f.page->saveButton->text(), QStringLiteral("Save File"));
    QCOMPARE(f.page->loadButton->text(), QStringLiteral("Load to Device"));
    QVERIFY(f.page->loadButton->isEnabled());
    QVERIFY(f.page->saveButton->isEnabled());
    QVERIFY(!f.page->isComplete());
    QVERIFY(!f.page->completed);
    QVERIFY(!f.finishEnabled());
    // The highlighter is at work on the view.
    QVERIFY(!f.page->reviewText->document()->firstBlock().layout()->formats().isEmpty());
}

void TestFinishPage::reenteringRegenerates()
{
    WizardState& state = WizardState::instance();
    state.templateLines = QStringList({QStringLiteral("configure voip"), QStringLiteral("  name %NAME%")});
    state.setTag(2, QStringLiteral("NAME"), QStringLiteral("one"));
    Fixture f;
    QCOMPARE(f.page->fileType, 3);
    f.page->reviewText->moveCursor(QTextCursor::End);

    state.setTag(2, QStringLiteral("NAME"), QStringLiteral("two"));
    state.templateLines.prepend(QStringLiteral("#api web"));
    f.wizard.restart();
    QCOMPARE(f.page->reviewText->toPlainText(), QStringLiteral("configure voip\n  name two"));
    QCOMPARE(f.page->reviewText->textCursor().position(), 0);
    QCOMPARE(f.page->apiType, 2);
    QVERIFY(f.page->loadButton->isEnabled());
}

void TestFinishPage::markerDisablesLoadAndSaveCompletes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WizardState& state = WizardState::instance();
    state.templateLines
        = QStringList({QStringLiteral("a = 1"), QStringLiteral(">>> %FILENAME%_2.%EXT%"), QStringLiteral("b = 2")});
    state.templatePath = QStringLiteral("/templates/gw.template");
    state.setTag(2, QStringLiteral("X"), QStringLiteral("1"));

    Fixture f;
    QCOMPARE(f.page->apiType, 3);
    QVERIFY(!f.page->loadButton->isEnabled());
    QVERIFY(f.page->saveButton->isEnabled());
    const QMap<QString, QStringList> files
        = FinishPage::splitOutputFiles(f.page->outputLines, QStringLiteral("C:/cfg/site.a.ini"));
    QCOMPARE(files,
             (QMap<QString, QStringList>{{QStringLiteral("C:/cfg/site.a.ini"), {QStringLiteral("a = 1")}},
                                         {QStringLiteral("C:/cfg/site_2.a.ini"), {QStringLiteral("b = 2")}}}));

    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    Prompts::setNextFileName(chosen);
    QSignalSpy completeChanged(f.page, &QWizardPage::completeChanged);
    f.page->saveButton->click();

    QCOMPARE(Prompts::shown().size(), 1);
    QCOMPARE(Prompts::shown().at(0).kind, QStringLiteral("save"));
    QCOMPARE(Prompts::shown().at(0).title, QStringLiteral("Save Configuration File"));
    QCOMPARE(Prompts::lastDirectories(), QStringList{QStringLiteral("config.ini")});
    QCOMPARE(readLines(chosen), QStringList({QStringLiteral("a = 1"), QString()}));
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site_2.ini"))), QStringList({QStringLiteral("b = 2"), QString()}));
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site.tags"))),
             QStringList({chosen, QStringLiteral("/templates/gw.template"), QStringLiteral("%X% 1"), QString()}));
    QCOMPARE(state.outputFileName, chosen);
    QCOMPARE(completeChanged.count(), 1);
    QVERIFY(f.page->isComplete());
    QVERIFY(f.page->completed);
    QVERIFY(f.finishEnabled());
}

void TestFinishPage::cancelledSaveChangesNothing()
{
    WizardState& state = WizardState::instance();
    state.templateLines = QStringList({QStringLiteral("configure data")});
    Fixture f;
    Prompts::setNextFileName(QString());
    f.page->saveFile();
    QCOMPARE(Prompts::lastDirectories(), QStringList{QStringLiteral("cli.txt")});
    QVERIFY(state.outputFileName.isEmpty());
    QVERIFY(!f.page->isComplete());
    QVERIFY(Prompts::warningsShown().isEmpty());
}

void TestFinishPage::failedSaveWarnsAndStaysIncomplete()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WizardState::instance().templateLines = QStringList({QStringLiteral("a")});
    Fixture f;

    // A directory where the tags file belongs cannot be replaced by a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("site.tags")));
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    Prompts::setNextFileName(chosen);
    f.page->saveFile();

    QCOMPARE(Prompts::warningsShown().size(), 1);
    QCOMPARE(Prompts::shown().last().title, QStringLiteral("Warning"));
    QVERIFY(Prompts::warningsShown().at(0).contains(dir.filePath(QStringLiteral("site.tags"))));
    // The refusal comes before any write: the configuration is not written either.
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(!f.page->isComplete());
    QVERIFY(!f.finishEnabled());
}

void TestFinishPage::secondSaveProposesFirstPath()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WizardState& state = WizardState::instance();
    state.templateLines = QStringList({QStringLiteral("first")});
    state.outputFileName = QStringLiteral("gw.cfg");
    Fixture f;

    const QString chosen = dir.filePath(QStringLiteral("gw.cfg"));
    Prompts::setNextFileName(chosen);
    f.page->saveFile();
    state.templateLines = QStringList({QStringLiteral("second")});
    f.wizard.restart();
    Prompts::setNextFileName(chosen);
    f.page->saveFile();

    QCOMPARE(Prompts::lastDirectories(), QStringList({QStringLiteral("gw.cfg"), chosen}));
    QCOMPARE(readLines(chosen), QStringList({QStringLiteral("second"), QString()}));
    QVERIFY(f.page->isComplete());
}

void TestFinishPage::markupShownAsWritten()
{
    const QStringList lines = {QStringLiteral("<b>bold</b>"), QStringLiteral("a &amp; b"), QStringLiteral("<br>")};
    WizardState::instance().templateLines = lines;
    Fixture f;
    QCOMPARE(f.page->reviewText->toPlainText(), lines.join(QLatin1Char('\n')));
}

void TestFinishPage::deviceLoad_data()
{
    QTest::addColumn<bool>("succeeds");

    QTest::newRow("closed after a failure") << false;
    QTest::newRow("closed after a load") << true;
}

void TestFinishPage::deviceLoad()
{
    QFETCH(bool, succeeds);

    WizardState::instance().templateLines = QStringList({QStringLiteral("#api rest"), QStringLiteral("a = 1")});
    Fixture f;
    QVERIFY(f.page->loadButton->isEnabled());

    bool dialogSeen = false;
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<UploadDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            dialogSeen = true;
            if (succeeds) {
                dialog->finish();
            }
            dialog->reject();
        }
    });
    QSignalSpy completeChanged(f.page, &QWizardPage::completeChanged);
    f.page->loadButton->click();

    QVERIFY(dialogSeen);
    QCOMPARE(f.page->isComplete(), succeeds);
    QCOMPARE(completeChanged.count(), succeeds ? 1 : 0);
    QCOMPARE(f.finishEnabled(), succeeds);
}

QTEST_MAIN(TestFinishPage)
#include "TestFinishPage.moc"
