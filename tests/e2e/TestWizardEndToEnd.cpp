/*
 * Drives the whole wizard as a user would, against a copy of the example SBC template in a
 * temporary folder, with settings, prompts and a fake HTTP device reset before each test.
 * firstRunOpensTheExamples checks which folder the first open-file prompt starts in, depending on
 * the saved template mode, a remembered folder and where the examples are found. templateToDevice
 * answers the questionnaire, saves the configuration and its tags file, reloads the tags in a new
 * wizard, uploads through an HTTP proxy that is the fake device, and then renders the same tags
 * file with the command-line renderer. The helpers in the anonymous namespace read files, collect
 * shown field values and cut the uploaded file out of the multipart body.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "WizardDriver.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "cli/RenderCommand.h"
#include "device/UploadDialog.h"
#include "loading/ExamplesLocation.h"
#include "pack/Settings.h"
#include "pack/TemplatePackPaths.h"
#include "questionnaire/QuestionnairePage.h"
#include "review/DiffView.h"
#include "review/FinishPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QUrlQuery>

using namespace WizardDriver;

namespace {
    // Not a loopback address, so the requests go through the proxy, which is the fake device: the IP
    // field keeps its validator and the URLs stay the ones a real device would see.
    const QString DeviceIp = QStringLiteral("192.0.2.20");
    // Requests reach the fake device through the proxy with the full URL, so device() compares
    // request paths against this prefix including the host.
    const QByteArray DeviceUrl = "http://192.0.2.20";
    const QString DeviceUser = QStringLiteral("site admin");
    const QString DevicePassword = QStringLiteral("s3cret pass");
    // uploadedFile looks for this exact boundary, so the upload must use it for its multipart
    // body.
    const QByteArray Boundary = "xcqwlgli_.uRj._CtZfQTs=DgMvAxg3";

    QByteArray sha256Hex(const QString& text)
    {
        // The hex digest of the local 8-bit text, the same form the device's login check builds
        // from user, challenge and password.
        return QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Sha256).toHex();
    }

    QByteArray readAll(const QString& path)
    {
        QFile file(path);
        // An unreadable file yields a marker rather than empty bytes, so a comparison fails with a
        // visible value.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    QStringList readLines(const QString& path)
    {
        // A file ending in a newline gives an empty last element.
        return QString::fromLocal8Bit(readAll(path)).split(QLatin1Char('\n'));
    }

    // What a user sees in every questionnaire field: the text of a line edit, the shown entry of a combo box.
    QHash<QString, QString> shownValues(Plenwick& wizard)
    {
        QHash<QString, QString> values;
        for (int k = 0; k < wizard.inputPageCount(); ++k) {
            // The input pages follow the load page one after another, so page k has the id
            // loadPageId() + 1 + k.
            InputPage* page = inputPage(wizard, wizard.loadPageId() + 1 + k);
            for (const QuestionnaireField& item : page->model().fields()) {
                // Widgets are found by an object name equal to the field name; widgets other than
                // line edits and combo boxes are not recorded.
                QWidget* widget = page->findChild<QWidget*>(item.name());
                if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
                    values.insert(item.name(), edit->text());
                } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                    values.insert(item.name(), combo->currentText());
                }
            }
        }
        return values;
    }

    // The file part of the device's upload form: what the device stores as its configuration.
    QByteArray uploadedFile(const QByteArray& body)
    {
        // The first blank line ends the part headers; the content runs up to the next boundary
        // line.
        const int start = body.indexOf("\r\n\r\n");
        const int end = body.indexOf("\r\n--" + Boundary + "\r\n", start);
        if (start < 0 || end < 0) {
            return QByteArray("<no file part>");
        }
        // end + 2 keeps the CRLF that precedes the boundary: with start 100 and end 150 the part
        // is bytes 104 to 151, length 152 - 104 = 48.
        return body.mid(start + 4, end + 2 - (start + 4));
    }
} // namespace

class TestWizardEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunOpensTheExamples_data();
    void firstRunOpensTheExamples();
    void templateToDevice();

private:
    // A web-interface device that takes the login, serves its current INI file and accepts the upload.
    FakeHttpServer::Reply device(const FakeHttpServer::Request& request);
    // Runs "Load to Device" on the review page, filling the dialog as a user would; returns the status log.
    QString loadToDevice(FinishPage* review);
    void answerTheQuestionnaire(Plenwick& wizard);

    QString templatePath() const;
    QString outPath(const QString& name) const;

    // Replaced in every init, so each test works in a fresh temporary folder.
    QScopedPointer<QTemporaryDir> m_dir;
    // Listens once for all tests; init clears only its request log.
    FakeHttpServer m_device;
};

void TestWizardEndToEnd::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    QVERIFY(m_device.listen());
    m_device.setHandler([this](const FakeHttpServer::Request& request) { return device(request); });
}

void TestWizardEndToEnd::init()
{
    // Settings, prompt records, the device log and the pack folder are cleared so each test starts
    // as a first run.
    TestIsolation::clearSettings();
    Prompts::clear();
    m_device.clearRequests();
    QDir(TemplatePackPaths::packFolder()).removeRecursively();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The SBC template includes ../common/syslog-ntp.inc, so both folders keep their places.
    const QString failure = copyExamples(QStringLiteral(PLENWICK_EXAMPLES_PACK_DIR),
                                         {QStringLiteral("SBC"), QStringLiteral("common")}, m_dir->path());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("out"))));
}

void TestWizardEndToEnd::cleanup()
{
    // Restored after every test, including failed ones, so the examples candidates and the proxy
    // do not leak into the next test.
    ExamplesLocation::setCandidatesForTesting({});
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

QString TestWizardEndToEnd::templatePath() const
{
    return m_dir->filePath(QStringLiteral("SBC/velmorin-sbc.template"));
}

QString TestWizardEndToEnd::outPath(const QString& name) const
{
    return m_dir->filePath(QStringLiteral("out/") + name);
}

FakeHttpServer::Reply TestWizardEndToEnd::device(const FakeHttpServer::Request& request)
{
    const QByteArray path = request.path();
    // The root page answers with a login page, for both the bare URL and the one with a trailing
    // slash.
    if (request.method == "GET" && (path == DeviceUrl || path == DeviceUrl + '/')) {
        return FakeHttpServer::Reply::ok("<html><body>Login</body></html>", "text/html");
    }
    if (request.method == "POST" && path == DeviceUrl + "/UE/Login") {
        const QUrlQuery form(QString::fromUtf8(request.body));
        // Login takes two posts: the first, with c0 = 0, receives session 4711 and the challenge.
        if (form.queryItemValue(QStringLiteral("c0")) == QLatin1String("0")) {
            return FakeHttpServer::Reply::ok("<response><s>4711</s><m>0</m><r>ch4ll3nge</r><n>salt</n></response>",
                                             "text/xml");
        }
        // The second post must carry s = 4711 and c1 = sha256 of "user:challenge:" followed by the
        // hex sha256 of the password; any other value gets a failure reply.
        const QByteArray expected
            = sha256Hex(DeviceUser + QStringLiteral(":ch4ll3nge:") + QString::fromLatin1(sha256Hex(DevicePassword)));
        const bool ok = form.queryItemValue(QStringLiteral("s")) == QLatin1String("4711")
            && form.queryItemValue(QStringLiteral("c1")).toLatin1() == expected;
        return FakeHttpServer::Reply::ok(
            ok ? "<response><login>success</login></response>"
               : "<response><login>failure</login><reason>wrong digest</reason></response>",
            "text/xml");
    }
    if (request.method == "GET" && path == DeviceUrl + "/ConfigurationFile") {
        // The configuration page links to the current INI file, which the next handler serves.
        return FakeHttpServer::Reply::ok("<a href=\"FS/BOARD_SN31337.ini\">current configuration</a>", "text/html");
    }
    if (request.method == "GET" && path == DeviceUrl + "/FS/BOARD_SN31337.ini") {
        return FakeHttpServer::Reply::ok(";Board Type: Corvane N2 SBC\n;Software Version: 7.40A.250.003\n"
                                         "[SYSTEM Params]\nHostName = 'factory'\n");
    }
    if (request.method == "POST" && path == DeviceUrl + "/FileUpload") {
        // The upload is answered with a 302 redirect to the result page, which the client has to
        // follow.
        return FakeHttpServer::Reply::status_(302).header("Location", DeviceUrl + "/UploadResult?status=stored");
    }
    if (request.method == "GET" && path == DeviceUrl + "/UploadResult") {
        return FakeHttpServer::Reply::ok("<html>stored</html>", "text/html");
    }
    if (request.method == "POST" && path == DeviceUrl + "/Forms/ResetBoard") {
        return FakeHttpServer::Reply::ok("<html>resetting</html>", "text/html");
    }
    // Any other request gets 404.
    return FakeHttpServer::Reply::status_(404);
}

QString TestWizardEndToEnd::loadToDevice(FinishPage* review)
{
    QString log;
    bool dialogSeen = false;
    // The zero-delay timer fires on a later event-loop pass, while the upload dialog opened by the
    // load button is expected to be the active modal widget; if it is not, nothing is filled and
    // dialogSeen stays false.
    QTimer::singleShot(0, this, [&] {
        auto* dialog = qobject_cast<UploadDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            return;
        }
        dialogSeen = true;
        const auto edits = dialog->findChildren<QLineEdit*>();
        for (QLineEdit* edit : edits) {
            // The fields are told apart by their exact tooltip text, so a changed tooltip leaves
            // that field empty.
            if (edit->toolTip() == QLatin1String("IP address of the device")) {
                edit->setText(DeviceIp);
            } else if (edit->toolTip() == QLatin1String("WEB interface login username")) {
                edit->setText(DeviceUser);
            } else if (edit->toolTip() == QLatin1String("WEB interface login password")) {
                edit->setText(DevicePassword);
            }
        }
        const QList<QAbstractButton*> buttons = dialog->findChild<QDialogButtonBox*>()->buttons();
        // The first button in the box is taken as Send and the second as Close, so this depends on
        // the button box order.
        QAbstractButton* send = buttons.at(0);
        QAbstractButton* close = buttons.at(1);
        auto* poll = new QTimer(dialog);
        // Every 20 ms the status log is copied into log, so the last text seen before closing is
        // what is returned.
        QObject::connect(poll, &QTimer::timeout, dialog, [&log, dialog, close, poll] {
            log = dialog->findChild<QTextBrowser*>()->toPlainText();
            // "Close" replaces "Cancel" when the session is done; an ERROR line ends it too.
            if (close->text() == QLatin1String("Close") || log.contains(QLatin1String("ERROR: "))) {
                poll->stop();
                close->click();
            }
        });
        poll->start(20);
        // The dialog is rejected after 20 seconds if no end of session is seen, so the test cannot
        // hang.
        QTimer::singleShot(20000, dialog, &QDialog::reject);
        send->click();
    });
    review->findChild<QPushButton*>(QStringLiteral("loadButton"))->click();
    // Without the dialog the log would be empty, so a marker is returned that no check can mistake
    // for success.
    if (!dialogSeen) {
        return QStringLiteral("<no upload dialog>");
    }
    return log;
}

// Answers the SBC questionnaire, checking on the way what a user would notice: a field enabled by
// another field's choice, a refused value holding Next back, and the second-carrier page skipped.
void TestWizardEndToEnd::answerTheQuestionnaire(Plenwick& wizard)
{
    // Page 2 is the first questionnaire page, after the intro and load pages.
    QCOMPARE(wizard.currentId(), 2);
    QVERIFY(choose(wizard, QStringLiteral("SBC_MODEL"), QStringLiteral("Corvane N2 SBC (up to 1000 sessions)")));
    QVERIFY(setLine(wizard, QStringLiteral("HOSTNAME"), QStringLiteral("sbc-e2e")));
    QVERIFY(setLine(wizard, QStringLiteral("MAX_SESSIONS"), QStringLiteral("300")));
    next(wizard)->click();

    QCOMPARE(wizard.currentId(), 3);
    // An incomplete address is refused and holds Next back until a full one is entered.
    QVERIFY(setLine(wizard, QStringLiteral("LAN_IP"), QStringLiteral("10.30.0")));
    QVERIFY(!next(wizard)->isEnabled());
    QVERIFY(setLine(wizard, QStringLiteral("LAN_IP"), QStringLiteral("10.30.0.10")));
    QVERIFY(next(wizard)->isEnabled());
    QVERIFY(setLine(wizard, QStringLiteral("LAN_NETMASK"), QStringLiteral("255.255.0.0")));
    QVERIFY(setLine(wizard, QStringLiteral("LAN_GATEWAY"), QStringLiteral("10.30.0.1")));
    QVERIFY(setLine(wizard, QStringLiteral("WAN_VLAN"), QStringLiteral("100")));
    next(wizard)->click();

    QCOMPARE(wizard.currentId(), 4);
    QLineEdit* proxy = lineEdit(wizard, QStringLiteral("TRUNK1_PROXY"));
    QVERIFY(proxy);
    // The proxy field starts disabled and is enabled only once TRUNK1_PROVIDER is set to "Other
    // carrier".
    QVERIFY(!proxy->isEnabled());
    QVERIFY(choose(wizard, QStringLiteral("TRUNK1_PROVIDER"), QStringLiteral("Other carrier")));
    QVERIFY(proxy->isEnabled());
    QVERIFY(comboBox(wizard, QStringLiteral("TRUNK1_TRANSPORT"))->isEnabled());
    // The proxy has no default and must be given once it is enabled.
    QVERIFY(!next(wizard)->isEnabled());
    QVERIFY(setLine(wizard, QStringLiteral("TRUNK1_PROXY"), QStringLiteral("sip.example.net:5070")));
    QVERIFY(choose(wizard, QStringLiteral("TRUNK1_TRANSPORT"), QStringLiteral("TLS")));
    QVERIFY(next(wizard)->isEnabled());
    // The default "No" for the second trunk is what makes page 5 skipped.
    QCOMPARE(comboBox(wizard, QStringLiteral("USE_TRUNK2"))->currentText(), QStringLiteral("No"));
    next(wizard)->click();

    QCOMPARE(wizard.currentId(), 6); // "Second Carrier" skipped
    QLineEdit* syslogServer = lineEdit(wizard, QStringLiteral("SYSLOG_IP"));
    QVERIFY(syslogServer->isEnabled());
    // Turning syslog off disables its server field, and the review below then has no
    // SyslogServerIP line.
    QVERIFY(choose(wizard, QStringLiteral("SYSLOG_ENABLE"), QStringLiteral("Off")));
    QVERIFY(!syslogServer->isEnabled());
    QVERIFY(setLine(wizard, QStringLiteral("ACCESS_CODE_STRING"), QStringLiteral("0")));
    // Entered in minutes; the review expects NTPServerUTCOffset = -18000, i.e. -300 * 60 seconds.
    QVERIFY(setLine(wizard, QStringLiteral("UTC_OFFSET_MINUTES"), QStringLiteral("-300")));
    next(wizard)->click();
    QCOMPARE(wizard.currentId(), wizard.finishPageId());
}

void TestWizardEndToEnd::firstRunOpensTheExamples_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("expected"); // "examples", "remembered" or empty

    // A mode of -1 writes no TemplateMode setting at all.
    QTest::newRow("first start") << -1 << false << true << QStringLiteral("examples");
    QTest::newRow("remembered folder wins") << 0 << true << true << QStringLiteral("remembered");
    QTest::newRow("pack folder not there yet") << 1 << true << true << QStringLiteral("examples");
    QTest::newRow("nothing installed") << -1 << false << false << QString();
}

void TestWizardEndToEnd::firstRunOpensTheExamples()
{
    QFETCH(int, mode);
    QFETCH(bool, remembered);
    QFETCH(bool, installed);
    QFETCH(QString, expected);

    const QString examples = m_dir->path();
    const QString rememberedFolder = m_dir->filePath(QStringLiteral("out"));
    // The first place looked at is missing, as it is for a program that was never installed there.
    ExamplesLocation::setCandidatesForTesting(
        installed ? QStringList{m_dir->filePath(QStringLiteral("not-installed")), examples} : QStringList());
    if (mode >= 0) {
        Settings::setValue(Settings::Key::TemplateMode, mode);
    }
    if (remembered) {
        Settings::setValue(Settings::Key::OpenPath, rememberedFolder);
    }

    Plenwick wizard;
    wizard.show();
    next(wizard)->click();
    QCOMPARE(wizard.currentId(), wizard.loadPageId());
    loadFile(wizard, templatePath());

    // Exactly one folder is recorded, because only one open prompt was raised.
    QCOMPARE(Prompts::lastDirectories().size(), 1);
    const QString dir = Prompts::lastDirectories().first();
    if (expected == QLatin1String("examples")) {
        QCOMPARE(dir, examples);
    } else if (expected == QLatin1String("remembered")) {
        QCOMPARE(dir, rememberedFolder);
    } else {
        QVERIFY2(dir.isEmpty(), qPrintable(dir));
    }
    // Whatever folder it started in, the chosen template is loaded.
    QVERIFY(next(wizard)->isEnabled());
}

void TestWizardEndToEnd::templateToDevice()
{
    QHash<QString, QString> shown;
    QHash<QString, QString> tags;
    QStringList review;
    const QString configPath = outPath(QStringLiteral("site.ini"));
    const QString tagsPath = outPath(QStringLiteral("site.tags"));

    // First run: the template from the examples, every page answered, saved.
    {
        Plenwick wizard;
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QCOMPARE(wizard.currentId(), wizard.introPageId());
        next(wizard)->click();
        QVERIFY(!next(wizard)->isEnabled());
        loadFile(wizard, templatePath());
        // Loading the template builds the full list of pages, ids 0 to 7.
        QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));
        // The shared block is shown in place of its #include line.
        QVERIFY(!templateView(wizard)->toPlainText().contains(QLatin1String("#include")));
        QVERIFY(templateView(wizard)->toPlainText().contains(QLatin1String("NTPServerUTCOffset")));
        QVERIFY(next(wizard)->isEnabled());
        next(wizard)->click();

        answerTheQuestionnaire(wizard);
        // A failed QVERIFY inside the helper returns only from the helper, so the test stops here
        // itself.
        if (QTest::currentTestFailed()) {
            return;
        }
        auto* page = qobject_cast<FinishPage*>(wizard.page(wizard.finishPageId()));
        QVERIFY(page);
        review = page->findChild<QTextEdit*>(QStringLiteral("reviewText"))->toPlainText().split(QLatin1Char('\n'));
        const QStringList expectedLines = {
            QStringLiteral(";Board Type: Corvane N2 SBC"),
            QStringLiteral(";HW Board Type: 81"),
            QStringLiteral(";Board Default Gateway: 10.30.0.1"),
            QStringLiteral("HostName = 'sbc-e2e'"),
            QStringLiteral("EnableSyslog = 0"),
            QStringLiteral("NTPServerUTCOffset = -18000"),
            QStringLiteral("SBCMaxSessions = 300"),
            QStringLiteral("InterfaceTable 0 = 6, 10, 10.30.0.10, 16, 10.30.0.1, \"LAN\", 1, \"eth1\";"),
            QStringLiteral("InterfaceTable 1 = 5, 10, 203.0.113.10, 29, 203.0.113.9, \"WAN\", 100, \"eth2.100\";"),
            QStringLiteral("AccessList 0 = \"management from the LAN\", 10.30.0.10, 0.0.255.255, \"LAN\", \"any\", 0;"),
            QStringLiteral("MediaRealm 0 = \"MR-LAN\", \"LAN\", 20000, 300, 21199;"),
            QStringLiteral("ProxyIp 10 = \"PS-Carrier1\", 0, \"sip.example.net:5070\", 2;"),
            QStringLiteral("IPGroup 1 = 0, \"Carrier1\", \"PS-Carrier1\", \"MR-WAN\", \"+15550100\", 30, \"generic\";"),
            QStringLiteral("IPOutboundManipulation 0 = \"Strip access code\", \"PBX\", \"0\", 1, \"\";"),
        };
        for (const QString& line : expectedLines) {
            QVERIFY2(review.contains(line), qPrintable(line));
        }
        // None of these may appear: the second carrier and syslog server were turned off, and a
        // "%" would mean a tag was left unreplaced.
        for (const QString& absent : {QStringLiteral("ProxySet 2"), QStringLiteral("SyslogServerIP"),
                                      QStringLiteral("sip1.ardent-telecom"), QStringLiteral("%")}) {
            QVERIFY2(!page->findChild<QTextEdit*>(QStringLiteral("reviewText"))->toPlainText().contains(absent),
                     qPrintable(absent));
        }
        // Finish stays disabled until the configuration has been saved or loaded to the device.
        QVERIFY(!finish(wizard)->isEnabled());

        // In test mode the next save prompt answers with this path.
        Prompts::setNextFileName(configPath);
        page->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // The dialog starts beside the template, not in the process's working folder.
        QCOMPARE(Prompts::lastDirectories().last(), m_dir->filePath(QStringLiteral("SBC/velmorin-sbc.ini")));
        QVERIFY(finish(wizard)->isEnabled());
        // The saved file is the review text plus one final newline.
        QCOMPARE(readAll(configPath), (review.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
        // The tags file holds the configuration path, then the template path, then "%NAME% value"
        // lines.
        const QStringList tagLines = readLines(tagsPath);
        QCOMPARE(tagLines.value(0), configPath);
        QCOMPARE(tagLines.value(1), templatePath());
        for (const QString& line : {QStringLiteral("%HOSTNAME% sbc-e2e"), QStringLiteral("%SBC_MODEL% N2"),
                                    QStringLiteral("%TRUNK1_PROXY% sip.example.net:5070"),
                                    QStringLiteral("%LAN_PREFIX_LEN% 16"), QStringLiteral("%ACCESS_CODE_STRING% 0")}) {
            QVERIFY2(tagLines.contains(line), qPrintable(line));
        }
        // Answers on the skipped second-carrier page are not written as tags.
        QVERIFY(!tagLines.join(QLatin1Char('\n')).contains(QLatin1String("%TRUNK2_")));

        // The values and tags from the first run are kept to compare with the second run.
        shown = shownValues(wizard);
        tags = wizard.state().allTags();
    }

    // A later run, in a new wizard: the tags file brings every answer back and regenerates the same configuration.
    Prompts::clear();
    const QByteArray savedConfig = readAll(configPath);
    {
        Plenwick wizard;
        wizard.show();
        next(wizard)->click();
        // Loading the tags file in place of the template fills every field with the saved answers.
        loadFile(wizard, tagsPath);
        QVERIFY(next(wizard)->isEnabled());
        QCOMPARE(shownValues(wizard), shown);
        QVERIFY(lineEdit(wizard, QStringLiteral("TRUNK1_PROXY"))->isEnabled());
        next(wizard)->click();
        // Only the questionnaire pages 2, 3, 4 and 6 are passed, so page 5 is skipped again.
        QCOMPARE(nextToTheEnd(wizard), QList<int>({2, 3, 4, 6}));
        QCOMPARE(wizard.currentId(), wizard.finishPageId());
        QVERIFY(!lineEdit(wizard, QStringLiteral("SYSLOG_IP"))->isEnabled());
        QCOMPARE(wizard.state().allTags(), tags);

        auto* page = qobject_cast<FinishPage*>(wizard.page(wizard.finishPageId()));
        QCOMPARE(page->findChild<QTextEdit*>(QStringLiteral("reviewText"))->toPlainText().split(QLatin1Char('\n')),
                 review);
        QVERIFY(page->findChild<QPushButton*>(QStringLiteral("loadButton"))->isEnabled());
        QVERIFY(!finish(wizard)->isEnabled());
        // The file the tags file names is compared with: nothing changed since it was saved.
        QCOMPARE(page->findChild<QTabWidget*>(QStringLiteral("reviewTabs"))->count(), 2);
        QCOMPARE(page->findChild<DiffView*>()->summary(), QStringLiteral("No changes"));

        // Straight into the device: Finish follows the successful load alone.
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_device.port()));
        const QString log = loadToDevice(page);
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QVERIFY2(log.endsWith(QLatin1String("Done")), qPrintable(log));
        QVERIFY(finish(wizard)->isEnabled());
        QByteArray uploaded;
        // The last upload request wins if there are several.
        for (const FakeHttpServer::Request& request : m_device.requests()) {
            if (request.method == "POST" && request.path() == DeviceUrl + "/FileUpload") {
                uploaded = uploadedFile(request.body);
            }
        }
        QByteArray crlf = savedConfig;
        crlf.replace("\n", "\r\n");
        // The device receives the saved configuration with CRLF line endings.
        QCOMPARE(uploaded, crlf);

        // Saving again proposes the first save's path and writes the same bytes.
        const QString secondPath = outPath(QStringLiteral("again.ini"));
        Prompts::setNextFileName(secondPath);
        page->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // The second save proposes the path of the first save.
        QCOMPARE(Prompts::lastDirectories().last(), configPath);
        QCOMPARE(readAll(secondPath), savedConfig);
        // The first line names the configuration file, which differs, so it is skipped; every
        // other tag line must match.
        QCOMPARE(readLines(outPath(QStringLiteral("again.tags"))).mid(1), readLines(tagsPath).mid(1));
    }

    // The headless companion gives the same bytes from the same tags file.
    QByteArray outBytes;
    QByteArray errBytes;
    int code = -1;
    {
        // The streams are scoped so their destructors flush into the byte arrays before they are
        // checked.
        QTextStream out(&outBytes);
        QTextStream err(&errBytes);
        code = RenderCommand::run({QStringLiteral("plenwick-render"), tagsPath}, out, err, nullptr);
    }
    QCOMPARE(code, 0);
    QCOMPARE(outBytes, savedConfig);
    QVERIFY2(errBytes.isEmpty(), errBytes.constData());

    // ... and, compared with the saved file, finds nothing changed.
    outBytes.clear();
    {
        QTextStream out(&outBytes);
        QTextStream err(&errBytes);
        // With --diff-exit, exit code 0 and no output mean the rendered result equals the saved
        // file; errBytes was already checked empty above.
        code = RenderCommand::run({QStringLiteral("plenwick-render"), QStringLiteral("--diff-exit"), tagsPath}, out,
                                  err, nullptr);
    }
    QCOMPARE(code, 0);
    QVERIFY2(outBytes.isEmpty(), outBytes.constData());
    QVERIFY2(errBytes.isEmpty(), errBytes.constData());
}

QTEST_MAIN(TestWizardEndToEnd)
#include "TestWizardEndToEnd.moc"
