/*
 * Exercises the upload dialog against a fake HTTP server that the whole application reaches
 * through an application-wide proxy. initTestCase starts the server and points the proxy at it.
 * init clears settings, the load history file and the server's handler and recorded requests
 * before every test. Each test then installs a handler that plays the device, finds the dialog's
 * widgets by object name, clicks Send and polls with the QTRY macros until the dialog reports
 * loaded or re-enables its inputs. It then checks the log view, the requests the server saw, the
 * saved settings and the history file.
 */
#include "device/UploadDialog.h"

#include "FakeDevices.h"
#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "app/Prompts.h"
#include "device/ConfirmLoadDialog.h"
#include "device/DeviceBackup.h"
#include "device/LoadHistory.h"
#include "device/LoadHistoryDialog.h"
#include "pack/Settings.h"
#include "pack/SettingsDialog.h"

#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>

namespace {
    // Not a loopback address, so requests go through the proxy, which is the fake device.
    const QString DeviceIp = QStringLiteral("192.0.2.10");
    // Requests through an HTTP proxy carry the absolute URL, so the handlers compare
    // request.path() against the full URL, scheme and host included.
    const QByteArray StatusUrl = "http://192.0.2.10/api/v1/status";
    const QByteArray UploadUrl = "http://192.0.2.10/api/v1/files/ini";

    // Each paragraph of the browser becomes one entry. An empty log gives a list holding one empty
    // string, not an empty list.
    QStringList logLines(QTextBrowser* log)
    {
        return log->toPlainText().split(QLatin1Char('\n'));
    }

    // Takes the colour of the first fragment of the last paragraph; the tests use it to tell a
    // dark red error line from the dark blue closing line.
    QColor lastLineColour(QTextBrowser* log)
    {
        return log->document()->lastBlock().begin().fragment().charFormat().foreground().color();
    }

    // The dialog's parts, by object name.
    template <typename Widget> Widget* part(const UploadDialog& dialog, const char* name)
    {
        // findChild searches all descendants. qFatal stops the whole run instead of failing one
        // test, so a renamed object name shows up at once rather than as a null pointer
        // dereference later.
        Widget* widget = dialog.findChild<Widget*>(QLatin1String(name));
        if (!widget) {
            qFatal("the upload dialog has no %s", name);
        }
        return widget;
    }

    QLabel* headingLabel(const UploadDialog& dialog)
    {
        return part<QLabel>(dialog, "headingLabel");
    }

    QTextBrowser* logView(const UploadDialog& dialog)
    {
        return part<QTextBrowser>(dialog, "logView");
    }

    QLineEdit* ipEdit(const UploadDialog& dialog)
    {
        return part<QLineEdit>(dialog, "ipEdit");
    }

    QLineEdit* usernameEdit(const UploadDialog& dialog)
    {
        return part<QLineEdit>(dialog, "usernameEdit");
    }

    QLineEdit* passwordEdit(const UploadDialog& dialog)
    {
        return part<QLineEdit>(dialog, "passwordEdit");
    }

    // The web device, reached through the proxy.
    FakeHttpServer::Reply webDevice(const FakeHttpServer::Request& request)
    {
        // Has the handler signature the server takes, so tests can pass it straight to setHandler.
        return FakeDevices::web(request, "192.0.2.10");
    }

    QByteArray readAll(const QString& path)
    {
        // A missing or unreadable file gives an empty array, so the comparisons that use it fail
        // instead of aborting.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
} // namespace

class TestUploadDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase and cleanupTestCase once, init before every test function, and
    // each _data slot before its test to supply the rows it is run with.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void construction_data();
    void construction();
    void sendButtonRule_data();
    void sendButtonRule();
    void longCredentialsCannotBeTyped();
    void loadsThroughRest();
    void errorReenablesInputs_data();
    void errorReenablesInputs();
    void cancelWhileWaiting();
    void historyOfOneLoad();
    void historyOutcome_data();
    void historyOutcome();
    void historyThatCannotBeWritten();
    void passwordKeptForTheRun();
    void confirmBeforeLoad_data();
    void confirmBeforeLoad();

private:
    // The index is the position in the button box's buttons() list; construction checks that 0 is
    // Send and 1 is Cancel.
    static QPushButton* button(UploadDialog& dialog, int index);

    // Shared by every test: it listens once for the whole run, and init resets its handler and
    // request log.
    FakeHttpServer server;
};

void TestUploadDialog::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    QVERIFY(server.listen());
    // server.port() is only meaningful after listen has succeeded, which the QVERIFY above
    // guarantees; from here on every request the dialog makes lands on the fake server.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
}

void TestUploadDialog::cleanupTestCase()
{
    // Restores direct connections so nothing left running after the tests still targets a closed
    // port.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestUploadDialog::init()
{
    TestIsolation::clearSettings();
    // Every test starts with no history file; historyOutcome relies on the file staying absent
    // when history is turned off.
    QFile::remove(LoadHistory::defaultPath());
    server.clearRequests();
    // Drops the previous test's handler and the values its lambda captured, so a test that forgets
    // to set one gets no stale device.
    server.setHandler(nullptr);
}

QPushButton* TestUploadDialog::button(UploadDialog& dialog, int index)
{
    return qobject_cast<QPushButton*>(part<QDialogButtonBox>(dialog, "buttonBox")->buttons().at(index));
}

void TestUploadDialog::construction_data()
{
    QTest::addColumn<FileType>("fileType");
    QTest::addColumn<QString>("heading");

    // The expected heading includes the bold markup and trailing break because the label's raw
    // text is compared.
    QTest::newRow("ini") << FileType::Ini << QStringLiteral("<b>Load generated INI file to the device</b><br />");
    QTest::newRow("incremental cli") << FileType::CliIncremental
                                     << QStringLiteral("<b>Load generated CLI script to the device</b><br />");
    QTest::newRow("cli") << FileType::Cli
                         << QStringLiteral("<b>Load generated CLI startup script to the device</b><br />");
}

void TestUploadDialog::construction()
{
    QFETCH(FileType, fileType);
    QFETCH(QString, heading);

    // A stored address the validator would refuse: the fields are not checked until edited.
    SettingsDialog::setDeviceIp(QStringLiteral("not an address"));
    SettingsDialog::setDeviceUsername(QStringLiteral("operator"));

    // Nothing is sent on construction: the fields are only filled from the stored settings, which
    // the last check on the request log confirms.
    UploadDialog dialog({QStringLiteral("a")}, fileType, ApiType::Rest);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Load to Device"));
    QCOMPARE(headingLabel(dialog)->text(), heading);
    QCOMPARE(ipEdit(dialog)->text(), QStringLiteral("not an address"));
    QCOMPARE(usernameEdit(dialog)->text(), QStringLiteral("operator"));
    // Compared with whatever the settings accessor returns rather than a literal, so the check
    // holds for any stored or default password.
    QCOMPARE(passwordEdit(dialog)->text(), SettingsDialog::devicePassword());
    QCOMPARE(passwordEdit(dialog)->echoMode(), QLineEdit::Password);
    QCOMPARE(button(dialog, 0)->text(), QStringLiteral("Send"));
    QCOMPARE(button(dialog, 1)->text(), QStringLiteral("Cancel"));
    // Send starts enabled even though the stored address is not valid, because checking happens
    // only when a field is edited.
    QVERIFY(button(dialog, 0)->isEnabled());
    QVERIFY(!dialog.loaded());
    QVERIFY(logView(dialog)->toPlainText().isEmpty());
    QVERIFY(server.requests().isEmpty());
}

void TestUploadDialog::sendButtonRule_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("complete") << QStringLiteral("10.0.0.1") << QStringLiteral("u") << QStringLiteral("p") << true;
    // The address rule asks for four dot-separated numeric parts and no port; the parts are not
    // range-checked, so 300 still passes.
    QTest::newRow("octets are not range-checked")
        << QStringLiteral("300.1.1.1") << QStringLiteral("u") << QStringLiteral("p") << true;
    QTest::newRow("three parts") << QStringLiteral("10.0.1") << QStringLiteral("u") << QStringLiteral("p") << false;
    QTest::newRow("with a port") << QStringLiteral("10.0.0.1:80") << QStringLiteral("u") << QStringLiteral("p")
                                 << false;
    QTest::newRow("no username") << QStringLiteral("10.0.0.1") << QString() << QStringLiteral("p") << false;
    QTest::newRow("no password") << QStringLiteral("10.0.0.1") << QStringLiteral("u") << QString() << false;
}

void TestUploadDialog::sendButtonRule()
{
    QFETCH(QString, ip);
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, enabled);

    UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
    // Priming with different valid values makes each value from the row a real change that
    // triggers the check, even when it equals what the field started with.
    ipEdit(dialog)->setText(QStringLiteral("1.1.1.1"));
    usernameEdit(dialog)->setText(QStringLiteral("x"));
    passwordEdit(dialog)->setText(QStringLiteral("y"));
    ipEdit(dialog)->setText(ip);
    usernameEdit(dialog)->setText(username);
    passwordEdit(dialog)->setText(password);
    QCOMPARE(button(dialog, 0)->isEnabled(), enabled);
}

void TestUploadDialog::longCredentialsCannotBeTyped()
{
    UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
    usernameEdit(dialog)->clear();
    // The fields cap at 64 characters; typing 65 keys drops the last one, so the same limit
    // applies to typed input.
    QTest::keyClicks(usernameEdit(dialog), QString(65, QLatin1Char('u')));
    QCOMPARE(usernameEdit(dialog)->text(), QString(64, QLatin1Char('u')));
    passwordEdit(dialog)->clear();
    QTest::keyClicks(passwordEdit(dialog), QString(65, QLatin1Char('p')));
    QCOMPARE(passwordEdit(dialog)->text(), QString(64, QLatin1Char('p')));
}

// Send with the fields as typed: the credentials go to the device's HTTP authentication, the fields are
// remembered, and the log shows the device's own words as text.
void TestUploadDialog::loadsThroughRest()
{
    // HTTP Basic authentication is base64 of user and password joined by a colon. Both parts
    // contain spaces, so the test also shows they reach the device untrimmed.
    const QByteArray credentials = "Basic " + QByteArray("gui user:pass word").toBase64();
    server.setHandler([credentials](const FakeHttpServer::Request& request) {
        if (request.method == "GET" && request.path() == StatusUrl) {
            // Without the exact header the status request is refused, so the run can only reach
            // the upload with the typed credentials.
            if (request.header("Authorization") != credentials) {
                return FakeDevices::loginRefused();
            }
            return FakeHttpServer::Reply::ok("{\"versionID\":\"7.40\",\"productType\":\"X\"}", "application/json");
        }
        if (request.method == "PUT" && request.path() == UploadUrl) {
            // The description holds an HTML anchor; the expected log line keeps it as literal
            // text, so the dialog must not render the device's words as markup.
            return FakeHttpServer::Reply::ok("{\"description\":\"<a href='http://x.invalid'>stored</a>\"}",
                                             "application/json");
        }
        // Any other request gets 404, which would end the run before Done.
        return FakeHttpServer::Reply::status_(404);
    });

    UploadDialog dialog({QStringLiteral("a"), QStringLiteral("b")}, FileType::Ini, ApiType::Rest);
    dialog.show();
    // Key clicks and mouse clicks only reach the widgets once the window is mapped.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ipEdit(dialog)->clear();
    QTest::keyClicks(ipEdit(dialog), DeviceIp);
    usernameEdit(dialog)->clear();
    QTest::keyClicks(usernameEdit(dialog), QStringLiteral("gui user"));
    passwordEdit(dialog)->clear();
    QTest::keyClicks(passwordEdit(dialog), QStringLiteral("pass word"));
    QVERIFY(button(dialog, 0)->isEnabled());

    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    // Right after the click, before any reply, the inputs are locked and the address and user name
    // are already in the settings.
    QVERIFY(!ipEdit(dialog)->isEnabled());
    QVERIFY(!button(dialog, 0)->isEnabled());
    QCOMPARE(SettingsDialog::deviceIp(), DeviceIp);
    QCOMPARE(SettingsDialog::deviceUsername(), QStringLiteral("gui user"));

    // QTRY keeps the event loop running, so the network replies are processed while it polls, for
    // up to 5000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(dialog.loaded(), 5000);
    // With the REST API no backup is made, and the log says so between the product line and the
    // upload.
    QCOMPARE(logLines(logView(dialog)),
             (QStringList{QStringLiteral("Initializing network access manager"),
                          QStringLiteral("Connecting to the device via REST API"), QStringLiteral("Version: 7.40"),
                          QStringLiteral("Product: X"),
                          QStringLiteral("No backup: the REST API offers no download of the device's configuration"),
                          QStringLiteral("Uploading configuration file"),
                          QStringLiteral("<a href='http://x.invalid'>stored</a>"), QStringLiteral("Done")}));
    QCOMPARE(lastLineColour(logView(dialog)), QColor(QStringLiteral("darkblue")));
    QVERIFY(logView(dialog)->document()->lastBlock().begin().fragment().charFormat().fontItalic());
    // After a successful load, Cancel becomes Close and every input stays disabled, so the same
    // dialog cannot send again.
    QCOMPARE(button(dialog, 1)->text(), QStringLiteral("Close"));
    QVERIFY(!ipEdit(dialog)->isEnabled());
    QVERIFY(!usernameEdit(dialog)->isEnabled());
    QVERIFY(!passwordEdit(dialog)->isEnabled());
    QVERIFY(!button(dialog, 0)->isEnabled());

    const auto requests = server.requests();
    // Three requests, the second carrying the credentials and the third the PUT, mean one status
    // request went out before the authorised one.
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.at(1).header("Authorization"), credentials);
    QCOMPARE(requests.at(2).method, QByteArray("PUT"));
    QCOMPARE(requests.at(2).path(), UploadUrl);
}

void TestUploadDialog::errorReenablesInputs_data()
{
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("error");

    QTest::newRow("refused") << false << QStringLiteral("ERROR: can't connect to the device (err=401)");
    // A silent reply is never answered, so this row ends through the dialog's no-progress wait
    // instead of an HTTP error.
    QTest::newRow("no answer") << true << QStringLiteral("ERROR: no answer from the device");
}

void TestUploadDialog::errorReenablesInputs()
{
    QFETCH(bool, silent);
    QFETCH(QString, error);

    server.setHandler([silent](const FakeHttpServer::Request&) {
        FakeHttpServer::Reply reply = FakeHttpServer::Reply::status_(500);
        reply.silent = silent;
        return reply;
    });
    SettingsDialog::setDeviceIp(DeviceIp);

    DeviceSession::Waits waits;
    // A short no-progress wait keeps the silent row well inside the 5000 ms poll below.
    waits.noProgress = 300;
    UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Rest, nullptr, waits);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);

    // Re-enabled inputs are the sign that the run has ended after a failure.
    QTRY_VERIFY_WITH_TIMEOUT(ipEdit(dialog)->isEnabled(), 5000);
    QCOMPARE(logLines(logView(dialog)).last(), error);
    QCOMPARE(lastLineColour(logView(dialog)), QColor(QStringLiteral("darkred")));
    QVERIFY(usernameEdit(dialog)->isEnabled());
    QVERIFY(passwordEdit(dialog)->isEnabled());
    QVERIFY(button(dialog, 0)->isEnabled());
    // After a failure the second button stays Cancel, unlike the Close shown after a load.
    QCOMPARE(button(dialog, 1)->text(), QStringLiteral("Cancel"));
    QVERIFY(!dialog.loaded());

    // A second Send runs again from the start and keeps the earlier log.
    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    // Two copies of both the error and the first log line show the log is appended to, not
    // cleared, on a second Send.
    QTRY_COMPARE_WITH_TIMEOUT(logLines(logView(dialog)).count(error), 2, 5000);
    QCOMPARE(logLines(logView(dialog)).count(QStringLiteral("Initializing network access manager")), 2);
}

void TestUploadDialog::cancelWhileWaiting()
{
    // A reply marked silent is never sent, so the dialog stays waiting with its request open.
    server.setHandler([](const FakeHttpServer::Request&) {
        FakeHttpServer::Reply reply;
        reply.silent = true;
        return reply;
    });
    SettingsDialog::setDeviceIp(DeviceIp);

    UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    // Waiting for the first request makes sure the dialog is really waiting on the device when
    // Cancel is pressed.
    QTRY_COMPARE(server.requests().size(), 1);

    // Cancel must stay usable while a request is outstanding, and pressing it rejects and hides
    // the dialog at once.
    QVERIFY(button(dialog, 1)->isEnabled());
    QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.loaded());
}

// A load from the dialog leaves one complete entry, without the password, the user name or the login digest,
// and the History button lists it for the address typed.
void TestUploadDialog::historyOfOneLoad()
{
    server.setHandler(webDevice);
    SettingsDialog::setDeviceIp(DeviceIp);
    SettingsDialog::setDeviceUsername(QStringLiteral("opsuser"));
    // Known user name and password are stored so the history file can be searched for them
    // afterwards.
    SettingsDialog::setDevicePassword(QStringLiteral("s3cret-pw"));
    const QStringList lines{QStringLiteral("[SYSTEM Params]"), QStringLiteral("Name = gw1")};

    UploadDialog dialog(lines, FileType::Ini, ApiType::Web);
    // Supplies the template path and output file name that end up in the history record.
    dialog.setLoadSubject(QStringLiteral("/pack/site.template"), QStringLiteral("gw1.ini"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Taken before the click so the record's time must fall between this moment and the check.
    const QDateTime sent = QDateTime::currentDateTimeUtc();
    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.loaded(), 5000);

    QByteArray digest;
    for (const auto& request : server.requests()) {
        const QUrlQuery form(QString::fromLatin1(request.body));
        // The login request whose form has c0 set to 1 carries the digest in c1; the test keeps it
        // to make sure the history never contains it.
        if (request.body.contains("c0=1")) {
            digest = form.queryItemValue(QStringLiteral("c1")).toLatin1();
        }
    }
    QCOMPARE(digest.size(), 64);
    const QByteArray file = readAll(LoadHistory::defaultPath());
    // One newline means one entry, one line per load.
    QCOMPARE(file.count('\n'), 1);
    QVERIFY(!file.contains("s3cret-pw"));
    QVERIFY(!file.contains("opsuser"));
    QVERIFY(!file.contains(digest));

    const LoadHistoryRead read = LoadHistory::read(LoadHistory::defaultPath());
    QVERIFY(read.warnings.isEmpty());
    QCOMPARE(read.entries.size(), 1);
    const LoadRecord& record = read.entries.first();
    QVERIFY(record.time >= sent && record.time <= QDateTime::currentDateTimeUtc());
    QCOMPARE(record.address, DeviceIp);
    QCOMPARE(record.product, QStringLiteral("Corvane K5"));
    QVERIFY(!record.version.isEmpty());
    QVERIFY(record.statusLines.contains(QStringLiteral("Version: ") + record.version));
    QCOMPARE(record.templatePath, QStringLiteral("/pack/site.template"));
    QCOMPARE(record.outputFileName, QStringLiteral("gw1.ini"));
    QCOMPARE(record.fileType, FileType::Ini);
    QCOMPARE(record.method, LoadRecord::Method::Web);
    // The hash covers the lines each ended by CR LF, so for these two lines it is taken over
    // "[SYSTEM Params]\r\nName = gw1\r\n", the content actually uploaded.
    QCOMPARE(record.sha256,
             QString::fromLatin1(
                 QCryptographicHash::hash("[SYSTEM Params]\r\nName = gw1\r\n", QCryptographicHash::Sha256).toHex()));
    // What the device held before, kept as it was served, in the device's own backups folder.
    QVERIFY(record.statusLines.contains(QStringLiteral("Backup saved: ") + record.backupPath));
    // Backups go in a folder named after the device address under the backup root.
    QCOMPARE(QFileInfo(record.backupPath).absolutePath(), DeviceBackup::defaultRoot() + QLatin1Char('/') + DeviceIp);
    QCOMPARE(readAll(record.backupPath), QByteArray(";Software Version: 7.20A\n;Board Type: Corvane K5\n"));
    QCOMPARE(record.outcome, LoadRecord::Outcome::Done);
    // The log as the dialog showed it.
    QCOMPARE(record.statusLines, logLines(logView(dialog)));

    QStringList listed;
    // The zero timer fires inside the history dialog's own event loop, once it is open. It reads
    // columns 1 to 3 of each row and rejects the dialog, so the click below can return. If no
    // history dialog is found, listed stays empty and the comparison fails.
    QTimer::singleShot(0, &dialog, [&dialog, &listed] {
        auto* history = dialog.findChild<LoadHistoryDialog*>();
        if (history) {
            auto* list = history->findChild<QTreeWidget*>(QStringLiteral("entryList"));
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                listed.append(list->topLevelItem(i)->text(1) + QLatin1Char(' ') + list->topLevelItem(i)->text(2)
                              + QLatin1Char(' ') + list->topLevelItem(i)->text(3));
            }
            history->reject();
        }
    });
    QTest::mouseClick(part<QPushButton>(dialog, "historyButton"), Qt::LeftButton);
    // One row: the typed address, the outcome word and the output file name.
    QCOMPARE(listed, QStringList{DeviceIp + QStringLiteral(" done gw1.ini")});
}

void TestUploadDialog::historyOutcome_data()
{
    QTest::addColumn<bool>("keepHistory");
    QTest::addColumn<bool>("deviceAnswers");
    QTest::addColumn<QString>("outcome"); // empty: no entry at all

    QTest::newRow("refused login") << true << true << QStringLiteral("failed");
    QTest::newRow("closed while waiting") << true << false << QStringLiteral("cancelled");
    QTest::newRow("history turned off, refused") << false << true << QString();
    QTest::newRow("history turned off, closed") << false << false << QString();
}

// A run that fails or that the user walks away from is an entry too, unless the history is turned off.
void TestUploadDialog::historyOutcome()
{
    QFETCH(bool, keepHistory);
    QFETCH(bool, deviceAnswers);
    QFETCH(QString, outcome);

    // Every request is refused; a silent reply instead leaves the dialog waiting, so the user's
    // close becomes the outcome.
    server.setHandler([deviceAnswers](const FakeHttpServer::Request&) {
        FakeHttpServer::Reply reply = FakeDevices::loginRefused();
        reply.silent = !deviceAnswers;
        return reply;
    });
    SettingsDialog::setDeviceIp(DeviceIp);
    SettingsDialog::setKeepLoadHistory(keepHistory);
    {
        UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
        // Cancel is clicked only once the run has failed or a request is in flight, matching the
        // two outcomes in the rows.
        if (deviceAnswers) {
            QTRY_VERIFY_WITH_TIMEOUT(ipEdit(dialog)->isEnabled(), 5000);
        } else {
            QTRY_COMPARE(server.requests().size(), 1);
        }
        QTest::mouseClick(button(dialog, 1), Qt::LeftButton);
    }

    if (outcome.isEmpty()) {
        // With history off the file is never created, even for a failed or cancelled run.
        QVERIFY(!QFileInfo::exists(LoadHistory::defaultPath()));
        return;
    }
    const LoadHistoryRead read = LoadHistory::read(LoadHistory::defaultPath());
    QCOMPARE(read.entries.size(), 1);
    const LoadRecord& record = read.entries.first();
    // describe separates its fields with two spaces; the third field is the outcome word.
    QCOMPARE(LoadHistory::describe(record).split(QStringLiteral("  ")).at(2), outcome);
    QCOMPARE(record.method, LoadRecord::Method::Rest);
    // No hash is recorded when nothing was uploaded.
    QVERIFY(record.sha256.isEmpty());
    // value returns an empty string if the log is shorter, so a short log fails the comparison
    // instead of aborting.
    QCOMPARE(record.statusLines.value(1), QStringLiteral("Connecting to the device via REST API"));
    if (deviceAnswers) {
        QCOMPARE(record.statusLines.last(), QStringLiteral("ERROR: invalid username/password"));
    }
}

// The load is what matters: a history that cannot be written is a warning under it, not a failure.
void TestUploadDialog::historyThatCannotBeWritten()
{
    // A directory at the history file's path stops the file from being written there.
    QVERIFY(QDir().mkpath(LoadHistory::defaultPath()));
    server.setHandler(webDevice);
    SettingsDialog::setDeviceIp(DeviceIp);

    UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Web);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(dialog.loaded(), 5000);
    const QStringList log = logLines(logView(dialog));
    // The load still finishes with Done; the history warning follows as the last line.
    QCOMPARE(log.at(log.size() - 2), QStringLiteral("Done"));
    QVERIFY2(log.last().startsWith(QStringLiteral("WARNING: The load history ")), qPrintable(log.last()));
    QCOMPARE(button(dialog, 1)->text(), QStringLiteral("Close"));
    // rmdir only removes an empty directory, so this also shows the failed write left nothing
    // inside it.
    QVERIFY(QDir().rmdir(LoadHistory::defaultPath()));
}

// The tests run without a credential store: a password sent once is offered again in the same run,
// instead of the factory default, and never written to the settings file.
void TestUploadDialog::passwordKeptForTheRun()
{
    // Every request gets 404, so the run fails, but only after the typed password has been used.
    server.setHandler([](const FakeHttpServer::Request&) { return FakeHttpServer::Reply::status_(404); });
    {
        UploadDialog dialog({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
        auto* note = part<QLabel>(dialog, "passwordNote");
        // isHidden rather than isVisible, because this dialog is never shown and isVisible would
        // be false either way.
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(),
                 QStringLiteral("This system has no credential store: the password is kept until Plenwick quits"));
        ipEdit(dialog)->setText(DeviceIp);
        passwordEdit(dialog)->setText(QStringLiteral("typed-once"));
        QTest::mouseClick(button(dialog, 0), Qt::LeftButton);
        // Send is re-enabled once the failed run has ended.
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, 0)->isEnabled(), 5000);
    }
    // A new dialog in the same process is offered the password used before, while the settings
    // file never holds it.
    UploadDialog again({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
    QCOMPARE(passwordEdit(again)->text(), QStringLiteral("typed-once"));
    QVERIFY(!TestIsolation::settingsFileBytes().contains("typed-once"));
}

// With the setting on, the run stops after the download and shows what would change: Load goes on as usual,
// Cancel logs out and sends nothing. With it off nothing is asked and the device sees the usual requests.
void TestUploadDialog::confirmBeforeLoad_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<ApiType>("apiType");
    QTest::addColumn<FileType>("fileType");
    // The button pressed, or closeUploadDialog while asked; empty: never asked.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expectedRequests");
    QTest::addColumn<int>("outcome"); // LoadRecord::Outcome in the history

    // The web device's requests up to and including the download of its current configuration, the
    // point where the question is asked.
    const QStringList identified
        = {QStringLiteral("GET /"), QStringLiteral("POST /UE/Login"), QStringLiteral("POST /UE/Login"),
           QStringLiteral("GET /ConfigurationFile"), QStringLiteral("GET /FS/BOARD_SN1.ini")};
    // After a yes, the upload, the upload summary and the board reset follow.
    const QStringList loaded = identified
        + QStringList{QStringLiteral("POST /FileUpload"), QStringLiteral("GET /UploadSummary"),
                      QStringLiteral("POST /Forms/ResetBoard")};
    // Stored as an int because the column is declared int.
    const int done = int(LoadRecord::Outcome::Done);

    QTest::newRow("setting off: as before") << false << ApiType::Web << FileType::Ini << QString() << loaded << done;
    QTest::newRow("load") << true << ApiType::Web << FileType::Ini << QStringLiteral("loadButton") << loaded << done;
    QTest::newRow("cancel: logout, nothing sent")
        << true << ApiType::Web << FileType::Ini << QStringLiteral("cancelButton")
        << identified + QStringList{QStringLiteral("GET /PressLogOff")} << int(LoadRecord::Outcome::Cancelled);
    QTest::newRow("upload dialog closed: logout, nothing sent")
        << true << ApiType::Web << FileType::Ini << QStringLiteral("closeUploadDialog")
        << identified + QStringList{QStringLiteral("GET /PressLogOff")} << int(LoadRecord::Outcome::Cancelled);
    // A CLI script goes to a different upload form than an INI file.
    QTest::newRow("cli script: a note in place of the changes")
        << true << ApiType::Web << FileType::Cli << QStringLiteral("loadButton")
        << identified
            + QStringList{QStringLiteral("POST /FileUpload1"), QStringLiteral("GET /UploadSummary"),
                          QStringLiteral("POST /Forms/ResetBoard")}
        << done;
    // The REST API downloads nothing, so only the status request comes before the question and
    // only the PUT follows it.
    QTest::newRow("rest: a note in place of the changes")
        << true << ApiType::Rest << FileType::Ini << QStringLiteral("loadButton")
        << QStringList{QStringLiteral("GET /api/v1/status"), QStringLiteral("PUT /api/v1/files/ini")} << done;
}

void TestUploadDialog::confirmBeforeLoad()
{
    QFETCH(bool, confirm);
    QFETCH(ApiType, apiType);
    QFETCH(FileType, fileType);
    QFETCH(QString, answer);
    QFETCH(QStringList, expectedRequests);
    QFETCH(int, outcome);

    // One handler serves both APIs: REST status and PUT are answered here, everything else goes to
    // the web device.
    server.setHandler([](const FakeHttpServer::Request& request) {
        if (request.path().endsWith("/api/v1/status")) {
            return FakeHttpServer::Reply::ok("{\"versionID\":\"7.40\",\"productType\":\"X\"}", "application/json");
        }
        return request.method == "PUT" ? FakeHttpServer::Reply::ok("{}", "application/json") : webDevice(request);
    });
    const auto requestKeys = [this] {
        QStringList keys;
        for (const auto& request : server.requests()) {
            keys.append(
                QString::fromLatin1(request.method + ' ' + request.path().mid(int(qstrlen("http://192.0.2.10")))));
        }
        return keys;
    };
    SettingsDialog::setDeviceIp(DeviceIp);
    // Written through the generic settings key, since this test only needs the stored value.
    Settings::setValue(Settings::Key::DeviceConfirmLoad, confirm);

    UploadDialog dialog({QStringLiteral("[SYSTEM Params]"), QStringLiteral("Name = gw1")}, fileType, apiType);
    dialog.setLoadSubject(QStringLiteral("/pack/site.template"), QStringLiteral("gw1.ini"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(button(dialog, 0), Qt::LeftButton);

    if (answer.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(dialog.loaded(), 5000);
        QVERIFY(!dialog.findChild<ConfirmLoadDialog*>());
    } else {
        ConfirmLoadDialog* asked = nullptr;
        // The assignment inside the condition leaves asked pointing at the question dialog once it
        // is found and visible.
        QTRY_VERIFY_WITH_TIMEOUT((asked = dialog.findChild<ConfirmLoadDialog*>()) && asked->isVisible(), 5000);
        QCOMPARE(asked->windowTitle(), QStringLiteral("Changes"));
        // Nothing has gone to the device while the question is open.
        QCOMPARE(requestKeys(), expectedRequests.mid(0, apiType == ApiType::Web ? 5 : 1));
        if (apiType == ApiType::Web && fileType == FileType::Ini) {
            auto* view = asked->findChild<QPlainTextEdit*>(QStringLiteral("diffView"));
            QVERIFY(view);
            const QString text = view->toPlainText();
            // The diff compares the device's file, named by address and path, with the generated
            // output file, line by line.
            QVERIFY2(text.startsWith(QStringLiteral("--- 192.0.2.10/BOARD_SN1.ini\n+++ gw1.ini\n")), qPrintable(text));
            // The line removed comes from the device's current configuration, the line added from
            // the generated lines.
            QVERIFY2(text.contains(QStringLiteral("\n-;Board Type: Corvane K5\n")), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("\n+Name = gw1")), qPrintable(text));
        } else {
            // Where no comparison is possible, a note naming the REST API or CLI script takes the
            // place of the diff.
            QVERIFY(!asked->findChild<DiffView*>());
            auto* note = asked->findChild<QLabel*>(QStringLiteral("noteLabel"));
            QVERIFY(note
                    && note->text().contains(apiType == ApiType::Rest ? QStringLiteral("REST API")
                                                                      : QStringLiteral("CLI script")));
        }
        if (answer == QLatin1String("closeUploadDialog")) {
            // Closing the upload dialog while the question is open must also remove the question
            // dialog.
            dialog.reject();
            QTRY_VERIFY_WITH_TIMEOUT(!dialog.findChild<ConfirmLoadDialog*>(), 5000);
        } else {
            // The row's answer is the object name of the button to press.
            QTest::mouseClick(asked->findChild<QPushButton*>(answer), Qt::LeftButton);
        }
        if (answer == QLatin1String("closeUploadDialog")) {
            QVERIFY(!dialog.loaded());
        } else if (answer == QLatin1String("loadButton")) {
            QTRY_VERIFY_WITH_TIMEOUT(dialog.loaded(), 5000);
        } else {
            // Cancelling the question ends the run like a failure: inputs return, Send is enabled
            // again and the log says nothing was sent.
            QTRY_VERIFY_WITH_TIMEOUT(ipEdit(dialog)->isEnabled(), 5000);
            QVERIFY(!dialog.loaded());
            QCOMPARE(logLines(logView(dialog)).last(), QStringLiteral("Cancelled: nothing was sent to the device"));
            QVERIFY(button(dialog, 0)->isEnabled());
        }
    }
    // Polling lets the logout or the upload and reset that follow the answer reach the server
    // before the full list is compared.
    QTRY_COMPARE_WITH_TIMEOUT(requestKeys(), expectedRequests, 5000);

    const LoadHistoryRead read = LoadHistory::read(LoadHistory::defaultPath());
    QCOMPARE(read.entries.size(), 1);
    QCOMPARE(int(read.entries.first().outcome), outcome);
    // Only a completed load records a hash; a cancelled one leaves it empty.
    QCOMPARE(read.entries.first().sha256.isEmpty(), outcome != int(LoadRecord::Outcome::Done));
}

// QTEST_MAIN creates the application object and runs every slot; the moc include is needed because
// the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestUploadDialog)
#include "TestUploadDialog.moc"
