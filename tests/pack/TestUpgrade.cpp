/*
 * Tests the update dialog end to end against a local fake HTTP server. The dialog downloads the
 * installer into a per-test temporary folder, checks its SHA-256 digest and hands it to a
 * replaceable starter that only records calls. initTestCase installs the server and the recording
 * starter once. init gives each test a fresh folder, an empty handler and cleared records, so each
 * test sets its own handler, builds an Upgrade and calls startDownload. Checks then read the
 * dialog's labels and bar by object name, the server's request log and the recorded starts.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"

#include "app/Prompts.h"
#include "pack/FileDownload.h"
#include "pack/InstallerLauncher.h"
#include "pack/UpdateServer.h"
#include "pack/Upgrade.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Lets FakeHttpServer::Reply be stored in a QTest data column, as downloadFailure_data does.
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsDownloadOnCall();
    void digestMismatchDeletesInstaller_data();
    void digestMismatchDeletesInstaller();
    void downloadFailure_data();
    void downloadFailure();
    void progress_data();
    void progress();
    void progressSteps_data();
    void progressSteps();
    void temporaryFileCannotBeCreated();
    void closingWhileDownloadingDeletesPartialFile();
    void offerRunsDialog();
    void installerRefused_data();
    void installerRefused();
    // Starting the installer quits the event loops for good, so this runs last.
    void installerStarted_data();
    void installerStarted();

private:
    QUrl updateServer() const;
    static QLabel* label(const Upgrade& dialog, const char* name);
    static QProgressBar* bar(const Upgrade& dialog);
    QString installerPath() const;
    static QByteArray sha256(const QByteArray& data);
    void serveInstaller(const QByteArray& body, bool withLength = true);

    // A fresh temporary folder per test; replacing it in init deletes the previous one along with
    // its downloads.
    QScopedPointer<QTemporaryDir> m_dir;
    FakeHttpServer* m_server = nullptr;
    // One elevation flag per start attempt, in call order; tests compare the whole list against
    // the expected sequence of attempts.
    QList<bool> m_starts;
    // Each attempt's path and arguments joined by spaces, for comparison with the expected command
    // line.
    QStringList m_startedPaths;
    // Scripted result for each attempt by index; attempts past its end get StartFailed.
    QList<int> m_startAnswers;
};

// Runs once before all tests, so the server and starter outlive every test and the state they
// write is reset in init instead.
void TestUpgrade::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    m_server = new FakeHttpServer(this);
    QVERIFY(m_server->listen());
    // The starter records the call and answers from the script: with answers {5, 33}, the first
    // call (not elevated) gets 5, the second (elevated) gets 33, and a third would get
    // StartFailed.
    InstallerLauncher::setStarter([this](const QString& path, const QStringList& arguments, bool elevated) {
        m_startedPaths.append(path + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
        m_starts.append(elevated);
        return m_startAnswers.value(m_starts.size() - 1, InstallerLauncher::StartFailed);
    });
}

// Runs before each test function and each of its data rows.
void TestUpgrade::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // Points downloads at a "tmp" subfolder of this test's folder, which installerPath and the
    // leftover-file checks also use.
    UpdateServer::setDownloadFolder(m_dir->filePath(QStringLiteral("tmp")));
    // An empty handler drops the previous test's handler, so no test inherits another's replies.
    m_server->setHandler(FakeHttpServer::Handler());
    m_server->clearRequests();
    m_starts.clear();
    m_startedPaths.clear();
    m_startAnswers.clear();
    Prompts::clear();
}

// Runs after each test, before init replaces the folder.
void TestUpgrade::cleanup()
{
    UpdateServer::setDownloadFolder(QString());
}

QUrl TestUpgrade::updateServer() const
{
    return QUrl(m_server->baseUrl());
}

// Looks the label up by object name, so a renamed label makes the lookup return null.
QLabel* TestUpgrade::label(const Upgrade& dialog, const char* name)
{
    return dialog.findChild<QLabel*>(QString::fromLatin1(name));
}

// Takes the first progress bar found; the dialog is expected to hold exactly one.
QProgressBar* TestUpgrade::bar(const Upgrade& dialog)
{
    return dialog.findChild<QProgressBar*>();
}

// The name matches the last segment of the path serveInstaller answers, so this is where a
// complete download lands.
QString TestUpgrade::installerPath() const
{
    return m_dir->filePath(QStringLiteral("tmp/plenwick-setup.exe"));
}

QByteArray TestUpgrade::sha256(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// With withLength false the reply omits Content-Length, so the client cannot learn the size in
// advance.
void TestUpgrade::serveInstaller(const QByteArray& body, bool withLength)
{
    m_server->setHandler([body, withLength](const FakeHttpServer::Request& request) {
        // Any other path gets 404, so a wrong request URL shows up as a download error rather than
        // a served installer.
        if (request.path() != "/install/plenwick/plenwick-setup.exe") {
            return FakeHttpServer::Reply::status_(404);
        }
        FakeHttpServer::Reply reply = FakeHttpServer::Reply::ok(body, "application/octet-stream");
        reply.noContentLength = !withLength;
        return reply;
    });
}

// Checks that constructing the dialog only builds its widgets, and that only startDownload sends
// the request.
void TestUpgrade::startsDownloadOnCall()
{
    // A silent reply never answers, keeping the download pending so the dialog stays in its
    // initial state while it is inspected.
    FakeHttpServer::Reply silent;
    silent.silent = true;
    m_server->setHandler([silent](const FakeHttpServer::Request&) { return silent; });
    Upgrade dialog(updateServer(), sha256("x"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Update"));
    QCOMPARE(label(dialog, "statusLabel")->text(), QStringLiteral("Downloading new version"));
    QCOMPARE(label(dialog, "errorLabel")->text(), QString());
    QCOMPARE(bar(dialog)->minimum(), 0);
    QCOMPARE(bar(dialog)->maximum(), 100);
    QCOMPARE(bar(dialog)->value(), 0);
    auto* buttonBox = dialog.findChild<QDialogButtonBox*>();
    QCOMPARE(buttonBox->standardButtons(), QDialogButtonBox::Cancel);
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    QVERIFY(grid);
    // Each place below is row, column, row span and column span; the button box sits alone in the
    // second column under the full-width rows.
    QCOMPARE(grid->columnMinimumWidth(1), 200);
    // clang-format off
    const QList<QPair<QWidget*, QList<int>>> places = {
        {label(dialog, "statusLabel"), {0, 0, 1, 2}},
        {bar(dialog),                  {1, 0, 1, 2}},
        {label(dialog, "errorLabel"),  {2, 0, 1, 2}},
        {buttonBox,                    {3, 1, 1, 1}},
    };
    // clang-format on
    for (const auto& place : places) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        QVERIFY(grid->indexOf(place.first) >= 0);
        grid->getItemPosition(grid->indexOf(place.first), &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), place.second);
    }
    // Waiting lets any request the constructor might have queued reach the server before checking
    // that there is none.
    QTest::qWait(100);
    QVERIFY(m_server->requests().isEmpty());

    dialog.startDownload();
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
    QCOMPARE(m_server->requests().first().target, QByteArray("/install/plenwick/plenwick-setup.exe"));
    // The download is expected to carry no credentials.
    QVERIFY(m_server->requests().first().header("Authorization").isEmpty());
    // The installer appears under its name only once it has arrived whole.
    QVERIFY(!QFile::exists(installerPath()));
}

void TestUpgrade::digestMismatchDeletesInstaller_data()
{
    QTest::addColumn<QByteArray>("digest");
    const QByteArray body(120000, 'b');
    QByteArray other = sha256(body);
    // Changes one hex digit so the digest surely differs: a '3' at index 10 becomes 'f', and an
    // 'f' becomes 'e'.
    other[10] = other.at(10) == 'f' ? 'e' : 'f';
    QTest::newRow("different digest") << other;
    QTest::newRow("digest of another file") << sha256("another installer");
    // An empty expected digest must also be treated as a mismatch.
    QTest::newRow("no digest") << QByteArray();
}

void TestUpgrade::digestMismatchDeletesInstaller()
{
    QFETCH(QByteArray, digest);
    serveInstaller(QByteArray(120000, 'b'));
    Upgrade dialog(updateServer(), digest);
    dialog.startDownload();
    // QTRY keeps the event loop running until the transfer and the check have finished.
    QTRY_COMPARE(label(dialog, "errorLabel")->text(), QStringLiteral("<i>ERROR: installer verification failed</i>"));
    QVERIFY(!QFile::exists(installerPath()));
    QVERIFY(m_starts.isEmpty());
    // The status still reads downloading, showing the install step was never reached.
    QCOMPARE(label(dialog, "statusLabel")->text(), QStringLiteral("Downloading new version"));
}

void TestUpgrade::downloadFailure_data()
{
    QTest::addColumn<FakeHttpServer::Reply>("reply");
    QTest::addColumn<QString>("error");
    // Error replies carry a body too, so the leftover-file check also covers a saved error body.
    const QByteArray body(50000, 'e');
    QTest::newRow("not found") << FakeHttpServer::Reply::status_(404, body)
                               << QStringLiteral("<i>ERROR: can't download file (203)</i>");
    QTest::newRow("server error") << FakeHttpServer::Reply::status_(500, body)
                                  << QStringLiteral("<i>ERROR: can't download file (401)</i>");
    QTest::newRow("forbidden") << FakeHttpServer::Reply::status_(403, body)
                               << QStringLiteral("<i>ERROR: can't download file (201)</i>");
    // Stopped at a limit: the transfer counts as cancelled.
    FakeHttpServer::Reply endless = FakeHttpServer::Reply::ok(QByteArray());
    endless.endlessBody = true;
    QTest::newRow("endless body") << endless << QStringLiteral("<i>ERROR: can't download file (5)</i>");
    FakeHttpServer::Reply silent;
    silent.silent = true;
    QTest::newRow("silent server") << silent << QStringLiteral("<i>ERROR: can't download file (5)</i>");
}

void TestUpgrade::downloadFailure()
{
    QFETCH(FakeHttpServer::Reply, reply);
    QFETCH(QString, error);
    m_server->setHandler([reply](const FakeHttpServer::Request&) { return reply; });
    // Using the digest of the reply body means a failure can only come from the transfer, not from
    // the check.
    Upgrade dialog(updateServer(), sha256(reply.body));
    auto* download = dialog.findChild<FileDownload*>();
    // A 1 MiB cap ends the endless body and a 300 ms stall limit ends the silent server, keeping
    // both rows short.
    download->setMaxBytes(1024 * 1024);
    download->setStallMs(300);
    dialog.startDownload();
    // The long timeout leaves room for the endless body to reach the cap.
    QTRY_COMPARE_WITH_TIMEOUT(label(dialog, "errorLabel")->text(), error, 20000);
    // Hidden files are listed too, so a partial download under a dot name would also fail the
    // check.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    QVERIFY(m_starts.isEmpty());
    // The download object must have stopped, not merely reported an error.
    QVERIFY(!download->isRunning());
}

void TestUpgrade::progress_data()
{
    QTest::addColumn<bool>("withLength");
    QTest::newRow("with size") << true;
    QTest::newRow("no size") << false;
}

void TestUpgrade::progress()
{
    QFETCH(bool, withLength);
    // Two million bytes arrive in many chunks, giving several progress reports to compare.
    const int size = 2000000;
    // The digest does not match, so nothing is started; only the bar is of interest.
    serveInstaller(QByteArray(size, 'p'), withLength);
    Upgrade dialog(updateServer(), sha256("x"));
    dialog.startDownload();
    // The spy attaches after startDownload; this works because the transfer only advances while
    // the event loop runs inside the QTRY below.
    QSignalSpy values(bar(dialog), &QProgressBar::valueChanged);
    // An error text marks the end of the run here, since the digest never matches.
    QTRY_VERIFY_WITH_TIMEOUT(!label(dialog, "errorLabel")->text().isEmpty(), 20000);
    QList<int> seen;
    for (const QList<QVariant>& value : qAsConst(values)) {
        seen.append(value.first().toInt());
    }
    QVERIFY(!seen.isEmpty());
    // Strictly rising values: the bar never steps back, even when no size is known.
    for (int i = 1; i < seen.size(); ++i) {
        QVERIFY(seen.at(i) > seen.at(i - 1));
    }
    // Once the transfer is complete its size is known; the steps on the way are checked below.
    QCOMPARE(seen.last(), 100);
}

void TestUpgrade::progressSteps_data()
{
    QTest::addColumn<QList<qint64>>("reports"); // pairs of received and total
    QTest::addColumn<int>("value");
    // Known size: 50 of 200 bytes shows 25.
    QTest::newRow("known size") << QList<qint64>{50, 200} << 25;
    // With no total (-1), 200,000 bytes shows 5, while 4,000,000 in the next row shows 100.
    QTest::newRow("no size") << QList<qint64>{200000, -1} << 5;
    QTest::newRow("no size reaches the end") << QList<qint64>{4000000, -1} << 100;
    // Two reports: 3,960,000 bytes shows 99, and a later 4,400,000 with no total is expected to
    // leave it at 99.
    QTest::newRow("no size stops at the end") << QList<qint64>{3960000, -1, 4400000, -1} << 99;
    // Both values lie beyond the 32-bit int range, yet 3,000,000,000 of 6,000,000,000 must still
    // show 50.
    QTest::newRow("large files") << QList<qint64>{3000000000LL, 6000000000LL} << 50;
}

void TestUpgrade::progressSteps()
{
    QFETCH(QList<qint64>, reports);
    QFETCH(int, value);
    // Only the display is of interest: the reports come straight from the download object.
    Upgrade dialog(updateServer(), sha256("x"));
    // Reports are consumed in pairs, so an odd trailing value is ignored.
    for (int i = 0; i + 1 < reports.size(); i += 2) {
        emit dialog.findChild<FileDownload*>()->progress(reports.at(i), reports.at(i + 1));
    }
    QCOMPARE(bar(dialog)->value(), value);
}

void TestUpgrade::temporaryFileCannotBeCreated()
{
    // A folder in the installer's place cannot be removed or opened as a file.
    QVERIFY(QDir().mkpath(installerPath()));
    serveInstaller("installer");
    Upgrade dialog(updateServer(), sha256("installer"));
    dialog.startDownload();
    // The error is checked right after startDownload without polling, so it must be reported at
    // once.
    QCOMPARE(label(dialog, "errorLabel")->text(), QStringLiteral("<i>ERROR: can't create temporary file</i>"));
    QTest::qWait(200);
    // No request is sent when the file cannot be prepared.
    QVERIFY(m_server->requests().isEmpty());
    // The blocking folder is left where it was.
    QVERIFY(QFileInfo(installerPath()).isDir());
}

void TestUpgrade::closingWhileDownloadingDeletesPartialFile()
{
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::ok(QByteArray(1000, 's'));
    // A five-second delay keeps the transfer in flight when the dialog goes out of scope.
    slow.delayMs = 5000;
    m_server->setHandler([slow](const FakeHttpServer::Request&) { return slow; });
    {
        // The inner scope destroys the dialog while its request is still pending.
        Upgrade dialog(updateServer(), sha256("x"));
        dialog.startDownload();
        QTRY_COMPARE(m_server->requests().size(), 1);
    }
    // Checked right after destruction, without waiting, so the partial file must already be gone.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("tmp"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    // A short wait lets any late signal from the abandoned transfer arrive before checking that
    // nothing was started.
    QTest::qWait(100);
    QVERIFY(m_starts.isEmpty());
}

void TestUpgrade::offerRunsDialog()
{
    // Get Update, then the download fails and the user cancels the dialog.
    Prompts::setNextAnswer(1);
    // Polls every 20 ms while offerUpdate blocks in the modal dialog, and closes the dialog once
    // an error appears.
    QTimer closer;
    bool sawError = false;
    connect(&closer, &QTimer::timeout, this, [&]() {
        if (auto* dialog = qobject_cast<Upgrade*>(QApplication::activeModalWidget())) {
            const QString error = label(*dialog, "errorLabel")->text();
            if (!error.isEmpty()) {
                // The expected text matches the 404 row of downloadFailure; no handler is set in
                // this test.
                sawError = error == QStringLiteral("<i>ERROR: can't download file (203)</i>");
                dialog->reject();
            }
        }
    });
    closer.start(20);
    // A safety net: after 20 s any modal dialog is rejected and polling stops, so the test cannot
    // hang.
    QTimer::singleShot(20000, &closer, [&closer]() {
        if (auto* dialog = QApplication::activeModalWidget()) {
            qobject_cast<QDialog*>(dialog)->reject();
        }
        closer.stop();
    });
    // Blocks until the dialog is closed; with arguments 1 and 2 the prompt names versions 1.1 and
    // 1.2.
    Upgrade::offerUpdate(1, 2, updateServer(), nullptr, sha256("x"));
    QVERIFY(sawError);
    QCOMPARE(Prompts::shown().size(), 1);
    QCOMPARE(Prompts::shown().first().text,
             QStringLiteral("An update to Plenwick is available.\nInstalled version: 1.1 \nNew version: 1.2"));
    // Exactly one request, for the installer path.
    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, QByteArray("/install/plenwick/plenwick-setup.exe"));

    // Cancelled or closed: no dialog, no download.
    for (int answer : {0, -1}) {
        Prompts::setNextAnswer(answer);
        Upgrade::offerUpdate(3, 0, updateServer(), nullptr, sha256("x"));
    }
    // Waiting gives any unwanted download time to reach the server before the count is checked.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestUpgrade::installerRefused_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QList<bool>>("elevations");
    QTest::addColumn<QString>("error");
    // Rows whose first answer is 5 expect a second, elevated attempt, and the error shows the last
    // answer; the single answer 2 gets no retry.
    QTest::newRow("denied, then elevation refused")
        << QList<int>{5, 5} << QList<bool>{false, true} << QStringLiteral("<i>ERROR: can't start installer (5)</i>");
    QTest::newRow("denied, then elevation fails")
        << QList<int>{5, 31} << QList<bool>{false, true} << QStringLiteral("<i>ERROR: can't start installer (31)</i>");
    QTest::newRow("not found") << QList<int>{2} << QList<bool>{false}
                               << QStringLiteral("<i>ERROR: can't start installer (2)</i>");
}

void TestUpgrade::installerRefused()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<bool>, elevations);
    QFETCH(QString, error);
    const QByteArray body(70000, 'r');
    serveInstaller(body);
    // Scripted starter answers for this row, served by the starter set in initTestCase.
    m_startAnswers = answers;
    Upgrade dialog(updateServer(), sha256(body));
    dialog.startDownload();
    QTRY_COMPARE(label(dialog, "errorLabel")->text(), error);
    QCOMPARE(m_starts, elevations);
    // Reaching the install step switches the status even when starting fails.
    QCOMPARE(label(dialog, "statusLabel")->text(), QStringLiteral("Installing new version"));
    // Every attempt, plain or elevated, must run the same absolute installer path with /SILENT.
    const QString expectedCall = QFileInfo(installerPath()).absoluteFilePath() + QStringLiteral(" /SILENT");
    for (const QString& call : qAsConst(m_startedPaths)) {
        QCOMPARE(call, expectedCall);
    }
}

void TestUpgrade::installerStarted_data()
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QList<bool>>("elevations");
    QTest::newRow("started") << QList<int>{42} << QList<bool>{false};
    // Same scripting as above: a first answer of 5 leads to an elevated second attempt, which here
    // succeeds.
    QTest::newRow("started elevated") << QList<int>{5, 33} << QList<bool>{false, true};
}

void TestUpgrade::installerStarted()
{
    QFETCH(QList<int>, answers);
    QFETCH(QList<bool>, elevations);
    const QByteArray body(90000, 'i');
    // No Content-Length, so the success path is also covered for a transfer of unknown size.
    serveInstaller(body, false);
    m_startAnswers = answers;
    // An upper-case digest must still match the lower-case hex from sha256, so the comparison is
    // expected to ignore case.
    Upgrade dialog(updateServer(), sha256(body).toUpper());
    dialog.startDownload();
    // Polls until the attempts match the expected ones.
    QTRY_COMPARE(m_starts, elevations);
    QCOMPARE(label(dialog, "statusLabel")->text(), QStringLiteral("Installing new version"));
    QCOMPARE(label(dialog, "errorLabel")->text(), QString());
    QFile installer(installerPath());
    QVERIFY(installer.open(QIODevice::ReadOnly));
    // The installer is kept whole at its final name for the started process.
    QCOMPARE(installer.readAll(), body);
#ifndef Q_OS_WIN
    // Outside Windows, the file must be executable by its owner.
    QVERIFY(installer.permissions() & QFileDevice::ExeOwner);
#endif
}

// Generates main, creating a QApplication because the dialog needs widgets.
QTEST_MAIN(TestUpgrade)
#include "TestUpgrade.moc"
