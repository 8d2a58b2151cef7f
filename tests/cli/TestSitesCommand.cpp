/*
 * Runs the render command in sheet mode. In this mode each row of a CSV sheet is rendered through
 * one template and the site.ui field description beside it into its own output file, and can also
 * be loaded onto a device. Each test calls RenderCommand::run in-process through run(), which
 * captures the exit code, standard output and standard error, and can supply bytes as standard
 * input. init() rebuilds the temporary folder before every test with the same template and field
 * description, and initTestCase() shortens device waits once for the whole run. The tests check
 * the per-row console lines, report.csv, the written files and, for loads, the fake HTTP devices
 * and the load history.
 */
#include "FakeDevices.h"
#include "FakeHttpServer.h"
#include "TestIsolation.h"

#include "cli/RenderCommand.h"
#include "device/LoadHistory.h"
#include "sites/SiteRun.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace {
    // Field description used by every test: one page with two fields, where PORT has a default and
    // an integer range check. The refusal text expected in writeAndReport is built from this page
    // title, label, field name and range.
    const char* const SiteUi = R"({
  "fileName": "site.ini",
  "pages": [
    {"title": "Basics", "items": [
      {"label": "Device name", "paramName": "NAME"},
      {"label": "Port", "paramName": "PORT", "default": "5060", "validator": "int:1,65535"}
    ]}
  ]
})";

    // code starts at -1 so that a Run that was never filled in never looks like a defined exit
    // code.
    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };

    using Reply = FakeHttpServer::Reply;

    // Shortened device timeouts, so loads against fake devices finish quickly and a device that
    // never answers fails on the noProgress limit.
    DeviceSession::Waits quickWaits()
    {
        DeviceSession::Waits waits;
        waits.putIni = 300;
        waits.test = 200;
        waits.reset = 200;
        waits.noProgress = 500;
        return waits;
    }

} // namespace

class TestSitesCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writeAndReport();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void usageErrors_data();
    void usageErrors();
    void loadTwoDevicesOneRefusesLogin();
    void silentDevicesHoldUpNoOther();
    void exampleSheets();

private:
    Run run(const QStringList& args, const QByteArray& input = QByteArray());
    void write(const QString& name, const QByteArray& content);
    QString path(const QString& name) const;
    QByteArray readAll(const QString& name) const;

    // One temporary folder shared by all tests; init() empties and recreates it, so each test
    // starts with only site.template and site.ui in it.
    QTemporaryDir m_dir;
};

// Runs once before any test; the waits installed here stay in force for every RenderCommand::run
// call in this file.
void TestSitesCommand::initTestCase()
{
    TestIsolation::isolate();
    QVERIFY(m_dir.isValid());
    RenderCommand::setDeviceWaitsForTesting(quickWaits());
}

void TestSitesCommand::init()
{
    // removeRecursively deletes the folder itself, so mkpath has to recreate it before the fixture
    // files are written into it.
    QDir(m_dir.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir.path()));
    // The leading #api line appears in none of the rendered outputs checked below, while %NAME%
    // and %PORT% are filled per row.
    write(QStringLiteral("site.template"), "#api rest\n[SYSTEM Params]\nName = %NAME%\nPort = %PORT%\n");
    write(QStringLiteral("site.ui"), SiteUi);
}

// Runs the command as a program would, with the program name prepended as the first argument and
// the given bytes as standard input (read by --password-file -). Both output streams are captured
// as UTF-8 text.
Run TestSitesCommand::run(const QStringList& args, const QByteArray& input)
{
    QByteArray outBytes;
    QByteArray errBytes;
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    Run result;
    {
        QTextStream out(&outBytes);
        QTextStream err(&errBytes);
        result.code = RenderCommand::run(QStringList{QStringLiteral("plenwick-render")} + args, out, err, &in);
    }
    result.out = QString::fromUtf8(outBytes);
    result.err = QString::fromUtf8(errBytes);
    return result;
}

// Creates or truncates a file in the test folder; a failing QVERIFY here returns only from this
// helper but still marks the running test as failed.
void TestSitesCommand::write(const QString& name, const QByteArray& content)
{
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

QString TestSitesCommand::path(const QString& name) const
{
    return m_dir.filePath(name);
}

// A missing or unreadable file reads as empty, so comparing it with expected content fails as a
// plain mismatch.
QByteArray TestSitesCommand::readAll(const QString& name) const
{
    QFile file(path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSitesCommand::writeAndReport()
{
    // The sheet uses semicolons and CRLF line ends, with a blank line as row 3. Row 2 keeps its
    // own port 5061 although --set PORT=7000 is given. Row 4 is refused because 0 is below
    // 1..65535. Row 5 has an empty PORT cell, which --set fills with 7000. Row numbers count the
    // header as row 1, and the blank line still uses up number 3.
    write(QStringLiteral("sheet.csv"), "\xEF\xBB\xBFNAME;PORT\r\nsite-a;5061\r\n\r\nsite-b;0\r\nsite-c;\r\n");
    const Run result = run({QStringLiteral("--sites"), path(QStringLiteral("sheet.csv")), QStringLiteral("-o"),
                            path(QStringLiteral("out")), QStringLiteral("--set"), QStringLiteral("PORT=7000"),
                            path(QStringLiteral("site.template"))});
    // One refused row makes the run exit 1, while the other rows are still written; a refused row
    // shows - as its name because no file was written for it.
    QCOMPARE(result.code, 1);
    QCOMPARE(
        result.out,
        QStringLiteral(
            "row 2 site-a.ini: written\n"
            "row 4 -: refused: Basics: 'Port' (PORT) does not accept the value '0': a whole number from 1 to 65535\n"
            "row 5 site-c.ini: written\n"));
    QCOMPARE(result.err, QString());
    // report.csv repeats the console lines as CSV with CRLF line ends and an empty message column
    // for written rows.
    QCOMPARE(
        readAll(QStringLiteral("out/report.csv")),
        QByteArray("row,name,status,message\r\n"
                   "2,site-a.ini,written,\r\n"
                   "4,,refused,Basics: 'Port' (PORT) does not accept the value '0': a whole number from 1 to 65535\r\n"
                   "5,site-c.ini,written,\r\n"));
    // The template's #api line is not part of the written file, and the row's own port beats the
    // --set value.
    QCOMPARE(readAll(QStringLiteral("out/site-a.ini")), QByteArray("[SYSTEM Params]\nName = site-a\nPort = 5061\n"));
    QCOMPARE(readAll(QStringLiteral("out/site-c.ini")), QByteArray("[SYSTEM Params]\nName = site-c\nPort = 7000\n"));

    // A written site reopens as a single run would open it, with the row's answers.
    const Run reopened = run({path(QStringLiteral("out/site-c.tags"))});
    QCOMPARE(reopened.code, 0);
    QCOMPARE(reopened.out, QStringLiteral("[SYSTEM Params]\nName = site-c\nPort = 7000\n"));

    // This sheet uses commas and LF line ends. With no failing row the exit code is 0, and --name
    // builds each output name from the row's fields: NAME x gives x.cfg.
    write(QStringLiteral("good.csv"), "NAME\nx\ny\n");
    const Run good = run({QStringLiteral("--sites"), path(QStringLiteral("good.csv")), QStringLiteral("-o"),
                          path(QStringLiteral("out2")), QStringLiteral("--name"), QStringLiteral("%NAME%.cfg"),
                          path(QStringLiteral("site.template"))});
    QCOMPARE(good.code, 0);
    QCOMPARE(good.out, QStringLiteral("row 2 x.cfg: written\nrow 3 y.cfg: written\n"));
}

void TestSitesCommand::refusedBeforeWriting_data()
{
    // Each row is a sheet that must be rejected as a whole; message is only a fragment that must
    // appear in the single error line.
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown column") << QByteArray("NAME,COLOR\na,b\n") << QStringList()
                                    << "column COLOR of the sheet: no field of that name in site.ui";
    // Without %NAME% in --name every row maps to same.ini, so rows 2 and 3 collide and neither is
    // written.
    QTest::newRow("duplicate names") << QByteArray("NAME\na\nb\n")
                                     << QStringList{QStringLiteral("--name"), QStringLiteral("same.ini")}
                                     << "rows 2 and 3 would both write same.ini";
    // Names are checked for every row before writing: row 3's ../x would put x.ini in the parent
    // of the output folder, so even row 2 is not written.
    QTest::newRow("name leaves the folder") << QByteArray("NAME\nok\n../x\n") << QStringList()
                                            << "row 3: the output name ../x.ini would leave the output folder";
    QTest::newRow("unclosed quote") << QByteArray("NAME\n\"a\nb\n") << QStringList() << "line 2";
    // An empty file has no header row at all; only the start of the message naming the sheet is
    // checked.
    QTest::newRow("no header") << QByteArray("") << QStringList() << "sheet ";
}

void TestSitesCommand::refusedBeforeWriting()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, extra);
    QFETCH(QString, message);
    write(QStringLiteral("sheet.csv"), sheet);
    const Run result = run(QStringList{QStringLiteral("--sites"), path(QStringLiteral("sheet.csv")),
                                       QStringLiteral("-o"), path(QStringLiteral("out"))}
                           + extra + QStringList{path(QStringLiteral("site.template"))});
    // Exit code 1, nothing on standard output and exactly one line on standard error, prefixed
    // with the program name.
    QCOMPARE(result.code, 1);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(QStringLiteral("plenwick-render: ")), qPrintable(result.err));
    QVERIFY2(result.err.contains(message), qPrintable(result.err));
    QCOMPARE(result.err.count(QLatin1Char('\n')), 1);
    // The output folder must not exist afterwards, which shows the sheet was refused before
    // anything was created.
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
}

void TestSitesCommand::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    // Argument combinations rejected as usage: --sites without -o, zero jobs, --load together with
    // --sites, and --name without --sites.
    QTest::newRow("no folder") << QStringList{QStringLiteral("--sites"), QStringLiteral("s.csv"),
                                              QStringLiteral("site.template")};
    QTest::newRow("jobs zero") << QStringList{
        QStringLiteral("--sites"), QStringLiteral("s.csv"), QStringLiteral("-o"),           QStringLiteral("out"),
        QStringLiteral("--jobs"),  QStringLiteral("0"),     QStringLiteral("site.template")};
    QTest::newRow("load with sites") << QStringList{
        QStringLiteral("--sites"), QStringLiteral("s.csv"),     QStringLiteral("-o"),           QStringLiteral("out"),
        QStringLiteral("--load"),  QStringLiteral("127.0.0.1"), QStringLiteral("site.template")};
    QTest::newRow("name without sites") << QStringList{QStringLiteral("--name"), QStringLiteral("%NAME%"),
                                                       QStringLiteral("site.template")};
}

void TestSitesCommand::usageErrors()
{
    QFETCH(QStringList, args);
    const Run result = run(args);
    // Usage errors exit with 2, apart from 1 for refused rows and 3 for failed loads.
    QCOMPARE(result.code, 2);
    QVERIFY2(result.err.startsWith(QStringLiteral("plenwick-render: ")), qPrintable(result.err));
}

void TestSitesCommand::loadTwoDevicesOneRefusesLogin()
{
    // One fake device answers as a REST device and the other refuses the login; each listens on
    // its own loopback address, so the two rows reach different hosts.
    FakeHttpServer good;
    QVERIFY(good.listen(QStringLiteral("127.0.0.1")));
    good.setHandler(FakeDevices::rest);
    FakeHttpServer refusing;
    QVERIFY(refusing.listen(QStringLiteral("127.0.0.2")));
    refusing.setHandler(FakeDevices::loginRefused);
    // The DEVICE column holds each row's host and port and is named by --load-column below.
    write(QStringLiteral("sheet.csv"),
          ("NAME,DEVICE\nsite-a," + good.hostAndPort() + "\nsite-b," + refusing.hostAndPort() + "\n").toUtf8());
    // With no history file at the start, the two entries read back at the end can only come from
    // this run.
    QFile::remove(LoadHistory::defaultPath());
    // --password-file - reads the password from standard input; it contains a blank so it can be
    // searched for in logs and history.
    const Run result = run({QStringLiteral("--sites"), path(QStringLiteral("sheet.csv")), QStringLiteral("-o"),
                            path(QStringLiteral("out")), QStringLiteral("--load-column"), QStringLiteral("DEVICE"),
                            QStringLiteral("--username"), QStringLiteral("ops"), QStringLiteral("--password-file"),
                            QStringLiteral("-"), path(QStringLiteral("site.template"))},
                           "pa ss\n");
    // A failed load makes the run exit 3 even though site-a was loaded.
    QCOMPARE(result.code, 3);
    QCOMPARE(result.out,
             QStringLiteral("row 2 site-a.ini: loaded\n"
                            "row 3 site-b.ini: load failed: invalid username/password\n"));
    QCOMPARE(readAll(QStringLiteral("out/report.csv")),
             QByteArray("row,name,status,message\r\n"
                        "2,site-a.ini,loaded,\r\n"
                        "3,site-b.ini,load failed,invalid username/password\r\n"));

    // Each row gets its own log named after its output file: the loaded one ends with Done, the
    // refused one carries the error line.
    const QByteArray goodLog = readAll(QStringLiteral("out/site-a.ini.load.log"));
    QVERIFY2(goodLog.endsWith("Done\n"), goodLog.constData());
    QVERIFY(!goodLog.contains("ERROR: "));
    const QByteArray refusedLog = readAll(QStringLiteral("out/site-b.ini.load.log"));
    QVERIFY2(refusedLog.contains("ERROR: invalid username/password\n"), refusedLog.constData());
    QVERIFY(!refusedLog.contains("Done"));
    // The password must not appear in the log of the failed login.
    QVERIFY(!refusedLog.contains("pa ss"));

    // site-a counts as uploaded only if some PUT carried its rendered Name line; the refusing
    // device must never receive site-b's content.
    bool uploaded = false;
    for (const auto& request : good.requests()) {
        uploaded = uploaded || (request.method == "PUT" && request.body.contains("Name = site-a"));
    }
    QVERIFY(uploaded);
    for (const auto& request : refusing.requests()) {
        QVERIFY(!request.body.contains("Name = site-b"));
    }

    // Each load is in the history under its own device, with the file the row wrote.
    const LoadHistoryRead history = LoadHistory::read(LoadHistory::defaultPath());
    QVERIFY(history.warnings.isEmpty());
    QCOMPARE(history.entries.size(), 2);
    for (const LoadRecord& entry : history.entries) {
        const bool isGood = entry.address == good.hostAndPort();
        QCOMPARE(entry.outcome, isGood ? LoadRecord::Outcome::Done : LoadRecord::Outcome::Failed);
        QCOMPARE(entry.outputFileName, isGood ? QStringLiteral("site-a.ini") : QStringLiteral("site-b.ini"));
        QCOMPARE(entry.templatePath, path(QStringLiteral("site.template")));
        // Only a completed load records a digest; the failed entry's digest stays empty.
        QCOMPARE(entry.sha256.isEmpty(), !isGood);
        QVERIFY(!entry.statusLines.join(QLatin1Char('\n')).contains(QStringLiteral("pa ss")));
    }
    // The two entries name different devices, so neither load was recorded twice under one
    // address.
    QVERIFY(history.entries.at(0).address != history.entries.at(1).address);
}

// Three devices that never answer come first; the fourth is loaded while they are still silent,
// and each silent one ends on its own no-progress limit.
void TestSitesCommand::silentDevicesHoldUpNoOther()
{
    std::vector<std::unique_ptr<FakeHttpServer>> devices;
    QByteArray sheet = "NAME,DEVICE\n";
    int silentSeen = 0;
    // Rows 2 to 4 go to devices whose handler counts the request and answers silently, and row 5
    // goes to one answering as a REST device. With --jobs 4 all four loads may run at once.
    for (int i = 0; i < 4; ++i) {
        devices.push_back(std::make_unique<FakeHttpServer>());
        FakeHttpServer& device = *devices.back();
        // Each device listens on its own loopback address, numbered from i + 2.
        QVERIFY(device.listen(QStringLiteral("127.0.0.%1").arg(i + 2)));
        if (i < 3) {
            device.setHandler([&silentSeen](const FakeHttpServer::Request&) {
                ++silentSeen;
                Reply reply;
                reply.silent = true;
                return reply;
            });
        } else {
            device.setHandler([](const FakeHttpServer::Request& request) { return FakeDevices::rest(request); });
        }
        sheet += "site-" + QByteArray::number(i) + "," + device.hostAndPort().toUtf8() + "\n";
    }
    write(QStringLiteral("sheet.csv"), sheet);
    // Here the password comes from a file rather than standard input.
    write(QStringLiteral("secret"), "pa ss\n");
    const Run result = run({QStringLiteral("--sites"), path(QStringLiteral("sheet.csv")), QStringLiteral("-o"),
                            path(QStringLiteral("out")), QStringLiteral("--load-column"), QStringLiteral("DEVICE"),
                            QStringLiteral("--jobs"), QStringLiteral("4"), QStringLiteral("--username"),
                            QStringLiteral("ops"), QStringLiteral("--password-file"), path(QStringLiteral("secret")),
                            path(QStringLiteral("site.template"))});
    // Console lines are in row order; the three silent rows end with the no-answer message and
    // still exit 3 as a failed load.
    QCOMPARE(result.code, 3);
    QCOMPARE(result.out,
             QStringLiteral("row 2 site-0.ini: load failed: no answer from the device\n"
                            "row 3 site-1.ini: load failed: no answer from the device\n"
                            "row 4 site-2.ini: load failed: no answer from the device\n"
                            "row 5 site-3.ini: loaded\n"));
    // Every silent device was asked and failed on its own limit; the good one was still loaded.
    QCOMPARE(silentSeen, 3);
}

// The sheets the README shows, over the SBC example they were written for.
void TestSitesCommand::exampleSheets()
{
    // The examples folder is reached from the test data folder fixed at compile time.
    const QString examples = QStringLiteral(PLENWICK_TEST_DATA_DIR "/../../examples");
    const QString sbc = examples + QStringLiteral("/pack/SBC/velmorin-sbc.template");
    // No --set and no --name: every value comes from the example sheet and every name from the
    // default pattern.
    const Run result = run({QStringLiteral("--sites"), examples + QStringLiteral("/sites/sbc-sites.csv"),
                            QStringLiteral("-o"), path(QStringLiteral("out")), sbc});
    QVERIFY2(result.code == 0, qPrintable(result.out + result.err));
    QCOMPARE(result.out,
             QStringLiteral("row 2 sbc-berlin.ini: written\n"
                            "row 3 sbc-hamburg.ini: written\n"
                            "row 4 sbc-munich.ini: written\n"
                            "row 5 sbc-koeln.ini: written\n"));
    // Only that row turns the second carrier on.
    QVERIFY(readAll(QStringLiteral("out/sbc-hamburg.ini")).contains("PS-Carrier2"));
    QVERIFY(!readAll(QStringLiteral("out/sbc-berlin.ini")).contains("PS-Carrier2"));

    // The loading sheet is the same with the device column; its rows pass the same checks.
    SiteBase base;
    QVERIFY(SiteBase::open(sbc, QString(), base, nullptr));
    const CsvResult sheet = CsvReader::readFile(examples + QStringLiteral("/sites/sbc-sites-devices.csv"));
    QVERIFY(sheet.ok());
    SiteRun::Options options;
    options.folder = path(QStringLiteral("devices"));
    options.loadColumn = QStringLiteral("DEVICE");
    SiteRun sites(base, sheet.sheet, options);
    // prepare() returns an empty string when every row passes the checks, and it runs before
    // write(), which must report 4 for this sheet.
    QCOMPARE(sites.prepare(), QString());
    QCOMPARE(sites.write(), 4);
    // The first row's host is taken from the column named as loadColumn.
    QCOMPARE(sites.rows().first().host, QStringLiteral("192.0.2.11"));
}

QTEST_GUILESS_MAIN(TestSitesCommand)
#include "TestSitesCommand.moc"
