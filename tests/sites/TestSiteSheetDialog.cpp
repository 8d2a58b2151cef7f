/*
 * Tests the site-sheet dialog, which writes one file per accepted row of a CSV sheet on top of a
 * base of answers. Each of the four cases runs on files in a fresh temporary folder. Each case
 * writes a sheet and opens a SiteBase from the template; the first case instead reaches the dialog
 * from the finish page of a wizard. The cases press the dialog's buttons by object name and wait
 * for hasEnded() before reading the result table, the summary and the files on disk. The first
 * case also runs RenderCommand over the same sheet and compares both output folders byte for byte.
 * The others check that refused or cancelled runs never create the output folder, and that a load
 * column sends each written file to a fake HTTP device.
 */
#include "sites/SiteSheetDialog.h"

#include "FakeDevices.h"
#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "cli/RenderCommand.h"
#include "device/LoadHistory.h"
#include "review/FinishPage.h"
#include "review/RenderJob.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QWizard>
#include <QtTest>

namespace {
    // Field definitions that rows are checked against. PORT takes whole numbers from 1 to 65535
    // and defaults to 5060, and NOTE may be left empty. A sheet column must match one of these
    // paramNames, which is why a COLOUR column is refused.
    const char* const SiteUi = R"({
  "fileName": "site.ini",
  "pages": [
    {"title": "Basics", "items": [
      {"label": "Device name", "paramName": "NAME"},
      {"label": "Port", "paramName": "PORT", "default": "5060", "validator": "int:1,65535"},
      {"label": "Comment", "paramName": "NOTE", "mandatory": false}
    ]}
  ]
})";
    // Each %NAME%-style placeholder takes the value of the field with that paramName. A row's NAME
    // and PORT columns and the base's NOTE therefore all land in one INI file.
    const char* const SiteTemplate = "[SYSTEM Params]\nName = %NAME%\nPort = %PORT%\nNote = %NOTE%\n";

    // Returns a marker instead of empty bytes when the file cannot be opened, so a missing file
    // does not pass for an empty one in a comparison.
    QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Flattens the table into one string per row, with cells joined by '|' and an absent item read
    // as empty. For example, row 2, file site-a.ini, status written and no message give
    // "2|site-a.ini|written|".
    QStringList tableRows(const QTableWidget* table)
    {
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column) {
                cells.append(table->item(row, column) ? table->item(row, column)->text() : QString());
            }
            rows.append(cells.join(QLatin1Char('|')));
        }
        return rows;
    }
} // namespace

class TestSiteSheetDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writesWhatTheCommandLineWrites();
    void refusedRunWritesNothing_data();
    void refusedRunWritesNothing();
    void cancelBeforeWriting();
    void loadsTheDevicesOfAColumn();

private:
    QString path(const QString& name) const;
    void write(const QString& name, const QByteArray& content);
    void openBase(SiteBase& base);

    // One temporary folder serves the whole run; init() empties and refills it before each case,
    // and it is deleted with the test object.
    QTemporaryDir m_dir;
};

void TestSiteSheetDialog::initTestCase()
{
    // Set once before any case. The file prompts are answered from names queued with
    // Prompts::setNextFileName, as the cases below rely on.
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    QVERIFY(m_dir.isValid());
}

void TestSiteSheetDialog::init()
{
    // Removing and recreating the folder means every case starts with only the template and the ui
    // file, whatever an earlier case wrote. Prompts::clear() then drops the names and recorded
    // prompts left by the previous case.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    write(QStringLiteral("site.template"), SiteTemplate);
    write(QStringLiteral("site.ui"), SiteUi);
    Prompts::clear();
}

QString TestSiteSheetDialog::path(const QString& name) const
{
    return m_dir.filePath(name);
}

void TestSiteSheetDialog::write(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    // Parents are created first, so names such as "base/base.ini" can be written in one call.
    QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void TestSiteSheetDialog::openBase(SiteBase& base)
{
    QString error;
    // QVERIFY2 returns only from this helper, so a caller carries on after a failed open; the open
    // error becomes the failure message.
    QVERIFY2(SiteBase::open(path(QStringLiteral("site.template")), QString(), base, &error), qPrintable(error));
}

// From the review page: the answers on screen are the base, one good row and one refused row give the
// table, the files and the report that plenwick-render --sites gives for the same base saved as a tags file.
void TestSiteSheetDialog::writesWhatTheCommandLineWrites()
{
    // Sheet row 2 takes PORT 5070 and is written; row 3 gives 99999, above the validator's 65535,
    // so it is refused. Row numbers count the header line as row 1.
    write(QStringLiteral("sheet.csv"), "NAME,PORT\r\nsite-a,5070\r\nsite-b,99999\r\n");
    WizardState state;
    const RenderJob job = RenderJob::open(path(QStringLiteral("site.template")));
    QVERIFY2(job.isOpen(), qPrintable(job.errorText()));
    // Renders once into the wizard state with NAME and NOTE answered and PORT left to its default.
    // These answers become the base that the sheet rows build on.
    QVERIFY(job.run(state,
                    {{QStringLiteral("NAME"), QStringLiteral("base")},
                     {QStringLiteral("NOTE"), QStringLiteral("from the wizard")}})
                .rendered());
    QWizard wizard;
    auto* page = new FinishPage(state);
    // The finish page goes in at id 7, and the wizard is restarted so that the page is current and
    // its buttons act on the state above.
    wizard.setPage(7, page);
    wizard.restart();

    // The save asks for a file name, and base.tags must appear next to the chosen base.ini,
    // because the command line later reads the base from it.
    Prompts::setNextFileName(path(QStringLiteral("base/base.ini")));
    QVERIFY(QDir().mkpath(path(QStringLiteral("base"))));
    page->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    QVERIFY(QFileInfo::exists(path(QStringLiteral("base/base.tags"))));

    // Queued in the order the sites run asks for them: the sheet to open, the output folder, then
    // the name the report is saved under.
    Prompts::setNextFileName(path(QStringLiteral("sheet.csv")));
    Prompts::setNextFileName(path(QStringLiteral("gui")));
    Prompts::setNextFileName(path(QStringLiteral("saved-report.csv")));
    QStringList rows;
    QString summary;
    bool sawDialog = false;
    bool started = false;
    // The dialog runs modally: start it from the event loop, look at it once its run has ended, close it.
    QTimer poll;
    // Fires every 10 ms inside the dialog's own event loop. It clicks Start once (started prevents
    // a second click) and waits for the run to end. It then copies the table and summary, saves
    // the report and closes the dialog.
    connect(&poll, &QTimer::timeout, page, [&] {
        auto* dialog = page->findChild<SiteSheetDialog*>();
        if (dialog && !started) {
            started = true;
            dialog->findChild<QPushButton*>(QStringLiteral("startButton"))->click();
        }
        if (!dialog || !dialog->hasEnded()) {
            return;
        }
        sawDialog = true;
        // Stopped before the dialog closes, so the lambda never looks for a dialog that is being
        // destroyed.
        poll.stop();
        rows = tableRows(dialog->findChild<QTableWidget*>(QStringLiteral("resultTable")));
        summary = dialog->findChild<QLabel*>(QStringLiteral("summaryLabel"))->text();
        dialog->findChild<QPushButton*>(QStringLiteral("saveReportButton"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    // Started before the click, because the click does not return until the modal dialog is
    // closed.
    poll.start(10);
    // The folder the prompt returns must exist before the run writes into it.
    QVERIFY(QDir().mkpath(path(QStringLiteral("gui"))));
    page->findChild<QPushButton*>(QStringLiteral("sitesButton"))->click();
    QVERIFY(sawDialog);
    // After Cancel the dialog is no longer among the page's children, so it was closed and removed
    // rather than left behind the page.
    QVERIFY(page->findChild<SiteSheetDialog*>() == nullptr);

    const QString reason
        = QStringLiteral("Basics: 'Port' (PORT) does not accept the value '99999': a whole number from 1 to 65535");
    // The refusal names the page, label, parameter, value and the validator's range, and no file
    // is written for that row.
    QCOMPARE(rows, (QStringList{QStringLiteral("2|site-a.ini|written|"), QStringLiteral("3|-|refused|") + reason}));
    QVERIFY2(summary.startsWith(QStringLiteral("Sheet rows: 2; 1 written, 1 refused.")), qPrintable(summary));
    // Entry 0 is the base's save prompt; the next two must be the sheet's open prompt and the
    // folder prompt.
    QCOMPARE(Prompts::shown().at(1).kind, QStringLiteral("open"));
    QCOMPARE(Prompts::shown().at(2).kind, QStringLiteral("folder"));

    QByteArray out;
    QByteArray err;
    {
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // An opened, empty buffer is passed as the command's input, so it reads nothing from the
        // real standard input.
        QBuffer input;
        input.open(QIODevice::ReadOnly);
        // The same sheet runs through the command line into a separate folder, with the base read
        // from the tags file. The refused row makes it end with code 1.
        const int code = RenderCommand::run({QStringLiteral("plenwick-render"), QStringLiteral("--sites"),
                                             path(QStringLiteral("sheet.csv")), QStringLiteral("-o"),
                                             path(QStringLiteral("cli")), path(QStringLiteral("base/base.tags"))},
                                            outStream, errStream, &input);
        QCOMPARE(code, 1);
    }
    // Listed by name, so both folders compare in the same order. Each must hold only the report
    // plus the written row's INI and tags files, with nothing for the refused row.
    const QStringList files = QDir(path(QStringLiteral("gui"))).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files,
             (QStringList{QStringLiteral("report.csv"), QStringLiteral("site-a.ini"), QStringLiteral("site-a.tags")}));
    QCOMPARE(QDir(path(QStringLiteral("cli"))).entryList(QDir::Files, QDir::Name), files);
    // Byte for byte, but for the folder a tags file names on its first line.
    for (const QString& file : files) {
        const QByteArray gui = readAll(path(QStringLiteral("gui/") + file))
                                   .replace(QFile::encodeName(path(QStringLiteral("gui"))),
                                            QFile::encodeName(path(QStringLiteral("cli"))));
        QCOMPARE(gui, readAll(path(QStringLiteral("cli/") + file)));
    }
    // The base's answers reached the rows.
    QVERIFY(readAll(path(QStringLiteral("gui/site-a.ini"))).contains("Note = from the wizard"));
    // The report saved from the dialog must equal the one the run wrote into the output folder.
    QCOMPARE(readAll(path(QStringLiteral("saved-report.csv"))), readAll(path(QStringLiteral("gui/report.csv"))));
}

void TestSiteSheetDialog::refusedRunWritesNothing_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("summary");

    // Each row is a sheet refused as a whole before anything is written, paired with the start of
    // the summary it must give. COLOUR matches no paramName, two rows named same would collide,
    // and an unclosed quote makes the sheet unreadable. For that last case only the opening words
    // are compared.
    QTest::newRow("column no field has")
        << QByteArray("NAME,COLOUR\na,red\n")
        << QStringLiteral("Nothing was written: column COLOUR of the sheet: no field of that name in site.ui");
    QTest::newRow("two rows, one name") << QByteArray(
        "NAME\nsame\nsame\n") << QStringLiteral("Nothing was written: rows 2 and 3 would both write same.ini");
    QTest::newRow("malformed sheet") << QByteArray("NAME\n\"open\n") << QStringLiteral("Nothing was written: sheet ");
}

void TestSiteSheetDialog::refusedRunWritesNothing()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, summary);
    write(QStringLiteral("sheet.csv"), sheet);
    SiteBase base;
    openBase(base);

    SiteSheetDialog dialog(base, path(QStringLiteral("sheet.csv")), path(QStringLiteral("out")));
    dialog.show();
    auto* start = dialog.findChild<QPushButton*>(QStringLiteral("startButton"));
    // Start may already be disabled when the sheet is refused on opening, so it is clicked only
    // when it can be.
    if (start->isEnabled()) {
        start->click();
    }
    // Spins the event loop until the run ends, or fails the case at QTRY_VERIFY's default timeout.
    QTRY_VERIFY(dialog.hasEnded());
    QVERIFY(!start->isEnabled());
    QVERIFY2(dialog.summary().startsWith(summary), qPrintable(dialog.summary()));
    // A refused run fills no table rows, offers no report to save and turns Cancel into Close, and
    // the output folder is never created.
    QCOMPARE(dialog.findChild<QTableWidget*>(QStringLiteral("resultTable"))->rowCount(), 0);
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("saveReportButton"))->isEnabled());
    QCOMPARE(dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->text(), QStringLiteral("Close"));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
}

// Cancel is heard between rows; before the writing has begun nothing at all is written.
void TestSiteSheetDialog::cancelBeforeWriting()
{
    // Two rows leave a gap between rows in which the Cancel click can be heard.
    write(QStringLiteral("sheet.csv"), "NAME\nsite-a\nsite-b\n");
    SiteBase base;
    openBase(base);

    SiteSheetDialog dialog(base, path(QStringLiteral("sheet.csv")), path(QStringLiteral("out")));
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    QVERIFY(dialog.isRunning());
    // Cancel during a run stops it but keeps the dialog open; only the second click, after the run
    // has ended, closes it.
    dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QVERIFY(dialog.isVisible());
    QTRY_VERIFY(dialog.hasEnded());
    QCOMPARE(dialog.summary(), QStringLiteral("Cancelled: nothing was written."));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
    QVERIFY(dialog.isVisible());
    dialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    QVERIFY(!dialog.isVisible());
}

// With a load column, each written site goes into the device its row names, as --load-column does: one
// device takes it, one refuses the login; the table, the report and the load history say so.
void TestSiteSheetDialog::loadsTheDevicesOfAColumn()
{
    // Two servers on different loopback addresses let the DEVICE column name two hosts. The first
    // plays the REST device that accepts ops with pa ss; the second refuses every login with 401.
    FakeHttpServer good;
    QVERIFY(good.listen(QStringLiteral("127.0.0.1")));
    good.setHandler(FakeDevices::rest);
    FakeHttpServer refusing;
    QVERIFY(refusing.listen(QStringLiteral("127.0.0.2")));
    refusing.setHandler(FakeDevices::loginRefused);
    write(QStringLiteral("site.template"), QByteArray("#api rest\n") + SiteTemplate);
    // Column DEVICE holds each row's host and port, so site-a goes to the accepting server as row
    // 2 and site-b to the refusing one as row 3.
    write(QStringLiteral("sheet.csv"),
          ("NAME,DEVICE\nsite-a," + good.hostAndPort() + "\nsite-b," + refusing.hostAndPort() + "\n").toUtf8());
    // Removed so that the history holds only this run's entries and the count of two below is
    // exact.
    QFile::remove(LoadHistory::defaultPath());
    SiteBase base;
    openBase(base);

    SiteSheetDialog dialog(base, path(QStringLiteral("sheet.csv")), path(QStringLiteral("out")));
    dialog.show();
    auto* column = dialog.findChild<QComboBox*>(QStringLiteral("loadColumnCombo"));
    auto* username = dialog.findChild<QLineEdit*>(QStringLiteral("usernameEdit"));
    // The credential fields stay disabled until a load column is chosen.
    QVERIFY(!username->isEnabled());
    column->setCurrentText(QStringLiteral("DEVICE"));
    QVERIFY(username->isEnabled());
    username->setText(QStringLiteral("ops"));
    // Together with the user name this matches FakeDevices::RestCredentials, so only the first
    // device accepts the login.
    dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("pa ss"));
    dialog.findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    // Loading goes over HTTP, so the wait is raised to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.hasEnded(), 20000);

    QCOMPARE(tableRows(dialog.findChild<QTableWidget*>(QStringLiteral("resultTable"))),
             (QStringList{QStringLiteral("2|site-a.ini|loaded|"),
                          QStringLiteral("3|site-b.ini|load failed|invalid username/password")}));
    QVERIFY2(dialog.summary().startsWith(QStringLiteral("Sheet rows: 2; 1 loaded, 1 load failed.")),
             qPrintable(dialog.summary()));
    // The report has a header line and CRLF line ends, with one line per row and an empty message
    // on success.
    QCOMPARE(readAll(path(QStringLiteral("out/report.csv"))),
             QByteArray("row,name,status,message\r\n"
                        "2,site-a.ini,loaded,\r\n"
                        "3,site-b.ini,load failed,invalid username/password\r\n"));
    // Each loaded file gets a log beside it, named with .load.log appended; a finished load ends
    // with Done.
    QVERIFY(readAll(path(QStringLiteral("out/site-a.ini.load.log"))).endsWith("Done\n"));
    const LoadHistoryRead history = LoadHistory::read(LoadHistory::defaultPath());
    // The history gets one entry per load attempt, the refused one included.
    QCOMPARE(history.entries.size(), 2);
}

QTEST_MAIN(TestSiteSheetDialog)
#include "TestSiteSheetDialog.moc"
