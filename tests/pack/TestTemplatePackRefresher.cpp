/*
 * Drives the template pack refresher through local and remote sources against an in-process fake
 * HTTP server, then checks the steps, results and files it leaves behind. Each test starts from
 * cleared settings and an empty data folder. It picks a source by writing the template mode plus a
 * path or URL into settings, calls refresh() and reads what Recorder collected from the
 * stepStarted and finished signals. Local packs finish inside refresh(); remote ones finish later,
 * so those tests poll with QTRY_COMPARE or wait on a signal spy. One server instance serves every
 * test, so init() resets its handler and request log.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "ZipWriter.h"

#include "pack/Settings.h"
#include "pack/TemplatePackPaths.h"
#include "pack/TemplatePackRefresher.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Registered so QTest data columns and QVariant can carry server replies and outcomes, which
// QFETCH then copies out per row.
Q_DECLARE_METATYPE(FakeHttpServer::Reply)
Q_DECLARE_METATYPE(TemplatePackRefresher::Outcome)

using Step = TemplatePackRefresher::Step;
using Outcome = TemplatePackRefresher::Outcome;

class TestTemplatePackRefresher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void localPack();
    void localPackWithNothingToDo();
    void remotePack();
    void remoteFailureKeepsOldPack_data();
    void remoteFailureKeepsOldPack();
    void skippedEntriesReported();
    void storedCredentials_data();
    void storedCredentials();
    void newDownloadReplacesRunningOne();
    void changedSourceCancelsDownload();

private:
    // Records what a refresher reports, in order.
    struct Recorder
    {
        explicit Recorder(TemplatePackRefresher& refresher);
        QList<Step> steps;
        QList<TemplatePackRefresher::Result> results;
    };

    static QString packFile(const QString& name);
    static QByteArray readFile(const QString& path);
    void setRemotePack(const QString& path);
    void installOldPack();

    // Recreated in init() for every test; local archives are written here, outside the data folder
    // that the refresher manages.
    QScopedPointer<QTemporaryDir> m_dir;
    // Created once with the test object as parent, so it outlives every test; init() resets its
    // handler and request log between tests.
    FakeHttpServer* m_server = nullptr;
};

// The refresher is the context object of both connections, so they end when it is destroyed; the
// lists keep emission order, which lets tests compare whole step sequences.
TestTemplatePackRefresher::Recorder::Recorder(TemplatePackRefresher& refresher)
{
    QObject::connect(&refresher, &TemplatePackRefresher::stepStarted, &refresher,
                     [this](Step step) { steps.append(step); });
    QObject::connect(&refresher, &TemplatePackRefresher::finished, &refresher,
                     [this](const TemplatePackRefresher::Result& result) { results.append(result); });
}

void TestTemplatePackRefresher::initTestCase()
{
    TestIsolation::isolate();
    m_server = new FakeHttpServer(this);
    // Every remote test builds its URLs from baseUrl(), so a failed listen stops the whole run
    // here instead of failing each test separately.
    QVERIFY(m_server->listen());
}

void TestTemplatePackRefresher::init()
{
    // Wipes settings and any installed pack so no test sees a source or files left by another.
    TestIsolation::clearSettings();
    QDir(TemplatePackPaths::dataFolder()).removeRecursively();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // A default-constructed handler and an empty request log make each test's replies and request
    // counts its own; tests that need replies enqueue or install them.
    m_server->setHandler(FakeHttpServer::Handler());
    m_server->clearRequests();
}

void TestTemplatePackRefresher::cleanup()
{
    // Removes the pack again, so a failing test's leftovers can't reach the next one even before
    // init() runs.
    QDir(TemplatePackPaths::dataFolder()).removeRecursively();
}

QString TestTemplatePackRefresher::packFile(const QString& name)
{
    return TemplatePackPaths::packFolder() + QLatin1Char('/') + name;
}

QByteArray TestTemplatePackRefresher::readFile(const QString& path)
{
    QFile file(path);
    // A failed open returns a marker rather than an empty array, so a missing file can never match
    // an expected content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestTemplatePackRefresher::setRemotePack(const QString& path)
{
    // Remote mode plus a URL on the fake server; the path lets handlers choose which reply to
    // send.
    Settings::setTemplateMode(PackSource::Remote);
    Settings::setValue(Settings::Key::TemplateUrl, QString(m_server->baseUrl() + path));
}

// A pack unpacked from a downloaded archive, so both the folder and "templates.zip" hold something.
void TestTemplatePackRefresher::installOldPack()
{
    // One queued OK reply serves this single download; its archive holds only old.template.
    m_server->enqueue(FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("old.template"), "old"}})));
    setRemotePack(QStringLiteral("/old.zip"));
    TemplatePackRefresher refresher;
    QSignalSpy finished(&refresher, &TemplatePackRefresher::finished);
    refresher.refresh();
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.first().first().value<TemplatePackRefresher::Result>().outcome, Outcome::Updated);
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    // Drops this setup download from the log so the calling test counts only its own requests.
    m_server->clearRequests();
}

void TestTemplatePackRefresher::localPack()
{
    const QString zip = m_dir->filePath(QStringLiteral("pack.zip"));
    // The nested entry checks that subfolders are created while unpacking.
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("a/b/c.template"), "deep"}, {QStringLiteral("top.ui"), "{}"}}));
    Settings::setTemplateMode(PackSource::Local);
    Settings::setValue(Settings::Key::TemplatePath, zip);

    TemplatePackRefresher refresher;
    Recorder recorder(refresher);
    refresher.refresh();
    // Unpacked before refresh() returns, read in place rather than copied.
    QCOMPARE(recorder.steps, QList<Step>({Step::Copying, Step::Extracting}));
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, Outcome::Updated);
    QCOMPARE(readFile(packFile(QStringLiteral("a/b/c.template"))), QByteArray("deep"));
    // A local source leaves no copy at archivePath(), unlike a remote one.
    QVERIFY(!QFile::exists(TemplatePackRefresher::archivePath()));
    QVERIFY(!refresher.isDownloading());
    // A local pack never touches the network.
    QVERIFY(m_server->requests().isEmpty());
}

void TestTemplatePackRefresher::localPackWithNothingToDo()
{
    TemplatePackRefresher refresher;
    Recorder recorder(refresher);

    // No pack, a local pack without a path, a remote one without a URL: not a word.
    refresher.refresh();
    Settings::setTemplateMode(PackSource::Local);
    refresher.refresh();
    Settings::setTemplateMode(PackSource::Remote);
    refresher.refresh();
    QVERIFY(recorder.steps.isEmpty());
    QVERIFY(recorder.results.isEmpty());

    Settings::setTemplateMode(PackSource::Local);
    Settings::setValue(Settings::Key::TemplatePath, m_dir->filePath(QStringLiteral("missing.zip")));
    refresher.refresh();
    // A path to a file that doesn't exist is a different case: the Copying step starts, the result
    // is Unchanged, and no pack folder is created.
    QCOMPARE(recorder.steps, QList<Step>({Step::Copying}));
    QCOMPARE(recorder.results.size(), 1);
    QCOMPARE(recorder.results.first().outcome, Outcome::Unchanged);
    QVERIFY(!QFileInfo::exists(TemplatePackPaths::packFolder()));
}

void TestTemplatePackRefresher::remotePack()
{
    const QByteArray archive = ZipWriter::bytes({{QStringLiteral("remote/r.template"), "remote"}});
    m_server->enqueue(FakeHttpServer::Reply::ok(archive, "application/zip"));
    Settings::setTemplateMode(PackSource::Remote);
    // The spaces around the URL must be trimmed; the request target checked below carries none of
    // them.
    Settings::setValue(Settings::Key::TemplateUrl,
                       QString(QStringLiteral("  ") + m_server->baseUrl() + QStringLiteral("/packs/latest.zip ")));

    TemplatePackRefresher refresher;
    Recorder recorder(refresher);
    QSignalSpy progress(&refresher, &TemplatePackRefresher::progress);
    refresher.refresh();
    // refresh() returns while the download runs, after only the Downloading step; Extracting
    // follows once the body has arrived.
    QVERIFY(refresher.isDownloading());
    QCOMPARE(recorder.steps, QList<Step>({Step::Downloading}));
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);

    QCOMPARE(recorder.steps, QList<Step>({Step::Downloading, Step::Extracting}));
    QCOMPARE(recorder.results.first().outcome, Outcome::Updated);
    QCOMPARE(recorder.results.first().skippedEntries, 0);
    QVERIFY(!refresher.isDownloading());
    QCOMPARE(readFile(packFile(QStringLiteral("remote/r.template"))), QByteArray("remote"));
    // The downloaded bytes are kept unchanged at archivePath(), directly inside the data folder.
    QCOMPARE(readFile(TemplatePackRefresher::archivePath()), archive);
    QCOMPARE(QFileInfo(TemplatePackRefresher::archivePath()).absolutePath(),
             QFileInfo(TemplatePackPaths::dataFolder()).absoluteFilePath());
    QVERIFY(!progress.isEmpty());
    // The last progress report's first argument equals the full archive size, the byte count of
    // the zip built above.
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(archive.size()));

    QCOMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));
    QCOMPARE(m_server->requests().first().target, QByteArray("/packs/latest.zip"));
    // No credentials are stored, so the single GET carries no Authorization header.
    QVERIFY(m_server->requests().first().header("Authorization").isEmpty());
}

void TestTemplatePackRefresher::remoteFailureKeepsOldPack_data()
{
    QTest::addColumn<FakeHttpServer::Reply>("reply");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<bool>("archiveKept");

    // Download failures: a 404, a body that never ends and a server that never answers all yield
    // DownloadFailed and leave the old archive byte-identical.
    QTest::newRow("not found") << FakeHttpServer::Reply::status_(404) << Outcome::DownloadFailed << true;
    FakeHttpServer::Reply endless = FakeHttpServer::Reply::ok(QByteArray());
    endless.endlessBody = true;
    QTest::newRow("endless body") << endless << Outcome::DownloadFailed << true;
    FakeHttpServer::Reply silent;
    silent.silent = true;
    QTest::newRow("silent server") << silent << Outcome::DownloadFailed << true;
    // An HTML page where a zip is expected downloads but can't be opened; rows with archiveKept
    // false skip the archive comparison and check only the pack folder.
    QTest::newRow("not a zip") << FakeHttpServer::Reply::ok("<html>portal</html>") << Outcome::OpenFailed << false;
    QByteArray lzma = ZipWriter::bytes({{QStringLiteral("new.template"), QByteArray(3000, 'n')}});
    // Sets compression method 14, which the variable name marks as LZMA, on the only entry,
    // leaving nothing that can be unpacked.
    ZipWriter::setMethod(lzma, 0, 14);
    QTest::newRow("nothing extractable") << FakeHttpServer::Reply::ok(lzma) << Outcome::ExtractFailed << false;
    // Two MiB of zero bytes, twice the 1 MiB download limit set below, is expected to fail at
    // extraction rather than at download.
    QTest::newRow("zip bomb") << FakeHttpServer::Reply::ok(
        ZipWriter::bytes({{QStringLiteral("bomb.txt"), QByteArray(2 * 1024 * 1024, '\0')}}))
                              << Outcome::ExtractFailed << false;
}

void TestTemplatePackRefresher::remoteFailureKeepsOldPack()
{
    QFETCH(FakeHttpServer::Reply, reply);
    QFETCH(Outcome, outcome);
    QFETCH(bool, archiveKept);
    // The old pack is installed from the queued reply before the handler is set, so the handler
    // answers only the new download.
    installOldPack();
    const QByteArray oldArchive = readFile(TemplatePackRefresher::archivePath());
    m_server->setHandler([reply](const FakeHttpServer::Request&) { return reply; });
    setRemotePack(QStringLiteral("/new.zip"));

    TemplatePackRefresher refresher;
    PackLimits limits;
    // A 1 MiB cap and a 300 ms stall limit bound the endless and silent rows; the 20 s wait leaves
    // room for them.
    limits.downloadBytes = 1024 * 1024;
    limits.stallMs = 300;
    refresher.setLimits(limits);
    Recorder recorder(refresher);
    refresher.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 20000);
    QCOMPARE(recorder.results.first().outcome, outcome);
    QVERIFY(!refresher.isDownloading());
    // The old pack's files survive every failure row.
    QCOMPARE(QDir(TemplatePackPaths::packFolder()).entryList(QDir::Files),
             QStringList({QStringLiteral("old.template")}));
    if (archiveKept) {
        QCOMPARE(readFile(TemplatePackRefresher::archivePath()), oldArchive);
    }
    // Only the archive and the pack folder may remain, hidden entries included, so a failed
    // attempt must leave no temporary file behind.
    QCOMPARE(QDir(TemplatePackPaths::dataFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("templates.zip"), QStringLiteral("templatesPack")}));
}

void TestTemplatePackRefresher::skippedEntriesReported()
{
    // Two entries, where only the first gets method 14: one entry is skipped and the other
    // unpacked.
    QByteArray archive = ZipWriter::bytes(
        {{QStringLiteral("lzma.template"), QByteArray(3000, 'l')}, {QStringLiteral("good.template"), "good"}});
    ZipWriter::setMethod(archive, 0, 14);
    m_server->enqueue(FakeHttpServer::Reply::ok(archive));
    setRemotePack(QStringLiteral("/pack.zip"));
    TemplatePackRefresher refresher;
    Recorder recorder(refresher);
    refresher.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
    // A partly unpacked archive still counts as Updated, with the number of skipped entries in the
    // result.
    QCOMPARE(recorder.results.first().outcome, Outcome::Updated);
    QCOMPARE(recorder.results.first().skippedEntries, 1);
    QVERIFY(QFile::exists(packFile(QStringLiteral("good.template"))));
}

void TestTemplatePackRefresher::storedCredentials_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    // The password contains a colon, which must reach the header unchanged, since Basic
    // authentication splits user and password at the first colon.
    QTest::newRow("right credentials") << QStringLiteral("alice") << QStringLiteral("s3cret:x") << true;
    QTest::newRow("wrong password") << QStringLiteral("alice") << QStringLiteral("guess") << false;
    // With nothing stored, the 401 can't be answered, so the download fails.
    QTest::newRow("none stored") << QString() << QString() << false;
}

void TestTemplatePackRefresher::storedCredentials()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const QByteArray archive = ZipWriter::bytes({{QStringLiteral("secret.template"), "s"}});
    // The only header the handler accepts, built from the credentials in the first row.
    const QByteArray expected = "Basic " + QByteArray("alice:s3cret:x").toBase64();
    m_server->setHandler([archive, expected](const FakeHttpServer::Request& request) {
        if (request.header("Authorization") != expected) {
            // A missing or different header gets a 401 with a Basic challenge.
            return FakeHttpServer::Reply::status_(401).header("WWW-Authenticate", "Basic realm=\"templates\"");
        }
        return FakeHttpServer::Reply::ok(archive, "application/zip");
    });
    setRemotePack(QStringLiteral("/pack.zip"));
    Settings::setValue(Settings::Key::TemplateAuthUsername, username);
    // Without a credential store in this test the password is read from where older versions kept it.
    QSettings(QStringLiteral("Velmorin"), QStringLiteral("plenwick"))
        .setValue(QStringLiteral("template/authPassword"), password);

    TemplatePackRefresher refresher;
    Recorder recorder(refresher);
    refresher.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
    QCOMPARE(recorder.results.first().outcome, accepted ? Outcome::Updated : Outcome::DownloadFailed);
    QCOMPARE(QFile::exists(packFile(QStringLiteral("secret.template"))), accepted);
    // The first request goes out without credentials; when a username is stored, the last one
    // carries user:password in base64.
    QVERIFY(m_server->requests().first().header("Authorization").isEmpty());
    if (!username.isEmpty()) {
        QCOMPARE(m_server->requests().last().header("Authorization"),
                 "Basic " + (username + QLatin1Char(':') + password).toUtf8().toBase64());
    }
    // A refused login is not retried over and over.
    QVERIFY(m_server->requests().size() <= 3);
}

void TestTemplatePackRefresher::newDownloadReplacesRunningOne()
{
    m_server->setHandler([](const FakeHttpServer::Request& request) {
        // Only /old.zip is delayed by 700 ms, so the first download is still running when the
        // second refresh starts.
        if (request.path() == "/old.zip") {
            FakeHttpServer::Reply slow
                = FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("old.template"), "o"}}));
            slow.delayMs = 700;
            return slow;
        }
        return FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("new.template"), "n"}}));
    });
    setRemotePack(QStringLiteral("/old.zip"));
    TemplatePackRefresher refresher;
    Recorder recorder(refresher);
    refresher.refresh();
    // Waits until the first request has reached the server before changing the URL.
    QTRY_COMPARE(m_server->requests().size(), 1);

    // As after accepting the settings dialog with a new URL.
    setRemotePack(QStringLiteral("/new.zip"));
    refresher.refresh();
    QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
    QCOMPARE(recorder.results.first().outcome, Outcome::Updated);
    // Waits past the 700 ms delay to show that the replaced download neither emits a second result
    // nor writes old.template.
    QTest::qWait(1000);
    QCOMPARE(recorder.results.size(), 1);
    QVERIFY(QFile::exists(packFile(QStringLiteral("new.template"))));
    QVERIFY(!QFile::exists(packFile(QStringLiteral("old.template"))));
}

void TestTemplatePackRefresher::changedSourceCancelsDownload()
{
    FakeHttpServer::Reply slow
        = FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("remote.template"), "r"}}));
    // A 700 ms delay keeps the download running while the source changes.
    slow.delayMs = 700;
    m_server->setHandler([slow](const FakeHttpServer::Request&) { return slow; });
    setRemotePack(QStringLiteral("/remote.zip"));
    TemplatePackRefresher refresher;
    Recorder recorder(refresher);
    refresher.refresh();
    QTRY_COMPARE(m_server->requests().size(), 1);

    const QString zip = m_dir->filePath(QStringLiteral("local.zip"));
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("local.template"), "l"}}));
    Settings::setTemplateMode(PackSource::Local);
    Settings::setValue(Settings::Key::TemplatePath, zip);
    // Switching to a local source during a download finishes inside refresh() with two results:
    // Cancelled for the download, then Updated for the local pack.
    refresher.refresh();
    QVERIFY(!refresher.isDownloading());
    QCOMPARE(recorder.results.size(), 2);
    QCOMPARE(recorder.results.at(0).outcome, Outcome::Cancelled);
    QCOMPARE(recorder.results.at(1).outcome, Outcome::Updated);

    // Waits past the delay, so a late reply would show up as a third result or a remote.template
    // file.
    QTest::qWait(1200);
    QCOMPARE(recorder.results.size(), 2);
    QVERIFY(QFile::exists(packFile(QStringLiteral("local.template"))));
    QVERIFY(!QFile::exists(packFile(QStringLiteral("remote.template"))));

    // Switching the pack off drops a download the same way.
    setRemotePack(QStringLiteral("/remote.zip"));
    refresher.refresh();
    Settings::setTemplateMode(PackSource::None);
    refresher.refresh();
    // The cancellation is reported before refresh() returns, with no wait.
    QCOMPARE(recorder.results.size(), 3);
    QCOMPARE(recorder.results.at(2).outcome, Outcome::Cancelled);
}

// Provides a main with a QCoreApplication, so signals and network replies are delivered without a
// GUI.
QTEST_GUILESS_MAIN(TestTemplatePackRefresher)
#include "TestTemplatePackRefresher.moc"
