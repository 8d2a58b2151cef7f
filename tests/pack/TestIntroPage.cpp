/*
 * Qt Test suite for the wizard's introduction page. Each test builds template pack archives with
 * ZipWriter and points the settings at a local file or at a URL on an in-process FakeHttpServer.
 * It then calls start or a refresh method and checks the page's labels, completeness, extracted
 * files, stored archive and the requests the server received. The server is created once and
 * serves each request from m_replies by path. Before every test, init clears settings, the pack
 * data folder, replies, recorded requests and recorded prompts, and it spends the current hour's
 * update check. Prompts run in test mode, and the tests read what was asked through Prompts::shown
 * and warningsShown.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "ZipWriter.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "pack/IntroPage.h"
#include "pack/Settings.h"
#include "pack/TemplatePackPaths.h"
#include "pack/TemplatePackRefresher.h"
#include "pack/UpdateThrottle.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>
#include <QWizard>

// Lets a Reply be a QTest data column, as in remotePackFailureKeepsOldPack_data.
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

class TestIntroPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void defaultsWithoutSettings();
    void customTexts_data();
    void customTexts();
    void readCustomText_data();
    void readCustomText();
    void pictures();
    void localPack();
    void localPackProblems_data();
    void localPackProblems();
    void remotePack();
    void remotePackFailureKeepsOldPack_data();
    void remotePackFailureKeepsOldPack();
    void skippedEntriesInToolTip();
    void startedByCallOnly();
    void switchingToLocalDropsRunningDownload();
    void updateOffer_data();
    void updateOffer();
    void updateCheckOncePerHour();

private:
    static QString packFile(const QString& name);
    static QByteArray png(const QColor& color);
    static void setLocalPack(const QString& zipPath);
    static void setRemotePack(const QString& url);
    static QString label(IntroPage& page, const char* name);
    QUrl updateServer() const;
    void installOldPack();

    WizardState m_state; // the page only asks it whether to check for updates
    // Replaced in init, so each test writes its archives into a fresh directory that QTemporaryDir
    // removes when it is reset or destroyed.
    QScopedPointer<QTemporaryDir> m_dir;
    // Parented to the test object in initTestCase, which deletes it when the suite ends.
    FakeHttpServer* m_server = nullptr;
    // Maps a request path to the reply the server's handler returns. Any path missing here is
    // answered with 404.
    QHash<QByteArray, FakeHttpServer::Reply> m_replies;
};

namespace {
    // The version label shown when a pack supplies neither version.txt nor support.txt. The
    // customTexts rows show that each of these files replaces one of its first two lines.
    const QString DefaultVersionLabel = QStringLiteral(
        "<i>version: 1.1 (Jul  9 2019)<br />support: support@velmorin.com<br /><br /><br /><br /></i>");
} // namespace

void TestIntroPage::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    m_server = new FakeHttpServer(this);
    QVERIFY(m_server->listen());
    // Unregistered paths get 404, so an update check or pack download without a prepared reply
    // fails instead of hanging.
    m_server->setHandler([this](const FakeHttpServer::Request& request) {
        return m_replies.value(request.path(), FakeHttpServer::Reply::status_(404));
    });
}

void TestIntroPage::init()
{
    TestIsolation::clearSettings();
    // This hour's check counts as done, so pages built here stay off the update server.
    UpdateThrottle::shouldCheck();
    // Removes anything extracted by the previous test, so existence checks such as the one in
    // defaultsWithoutSettings start from nothing.
    QDir(TemplatePackPaths::dataFolder()).removeRecursively();
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_replies.clear();
    m_server->clearRequests();
    Prompts::clear();
}

void TestIntroPage::cleanup()
{
    QDir(TemplatePackPaths::dataFolder()).removeRecursively();
}

// Builds the path of a file inside the folder where the page extracts the current pack.
QString TestIntroPage::packFile(const QString& name)
{
    return TemplatePackPaths::packFolder() + QLatin1Char('/') + name;
}

// Encodes a 6x4 single-colour PNG in memory. Callers convert decoded images to ARGB32 before
// comparing, because the wizard may hold the picture in another pixel format.
QByteArray TestIntroPage::png(const QColor& color)
{
    QImage image(6, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes both the mode and the path. An empty path is allowed and is used by the "empty path" row
// of localPackProblems.
void TestIntroPage::setLocalPack(const QString& zipPath)
{
    Settings::setTemplateMode(PackSource::Local);
    Settings::setValue(Settings::Key::TemplatePath, zipPath);
}

void TestIntroPage::setRemotePack(const QString& url)
{
    Settings::setTemplateMode(PackSource::Remote);
    Settings::setValue(Settings::Key::TemplateUrl, url);
}

// Returns a sentinel instead of an empty string when no label has that object name, so a missing
// label cannot pass a comparison against an empty expected text.
QString TestIntroPage::label(IntroPage& page, const char* name)
{
    auto* found = page.findChild<QLabel*>(QString::fromLatin1(name));
    return found ? found->text() : QStringLiteral("<no label>");
}

QUrl TestIntroPage::updateServer() const
{
    return QUrl(m_server->baseUrl());
}

// Extracts a small pack whose intro is "Old", so that failure tests can show the previous files
// and intro text survive. The page is destroyed on return, but the extracted files stay.
void TestIntroPage::installOldPack()
{
    const QString zip = m_dir->filePath(QStringLiteral("old.zip"));
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("old.template"), "old"}, {QStringLiteral("intro.txt"), "Old"}}));
    setLocalPack(zip);
    IntroPage page(m_state);
    page.start(updateServer());
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    // "Old" becomes "Old " through readCustomText, and the intro label then appends " <br /><br />
    // ".
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Old  <br /><br /> "));
}

void TestIntroPage::defaultsWithoutSettings()
{
    // With cleared settings there is no pack source, so start extracts nothing and, with the
    // hour's check already spent, contacts no server.
    IntroPage page(m_state);
    page.start(updateServer());
    QCOMPARE(page.title(), QStringLiteral("Introduction"));
    QVERIFY(page.isComplete());
    QCOMPARE(label(page, "introLabel"), IntroPage::defaultWelcomeText());
    QVERIFY(IntroPage::defaultWelcomeText().startsWith(
        QStringLiteral("Plenwick simplifies deployment of Velmorin equipment by creating specific device")));
    QVERIFY(IntroPage::defaultWelcomeText().endsWith(
        QStringLiteral("a configuration file that may be loaded to the device.<br /><br /><br />")));
    QCOMPARE(label(page, "versionLabel"), DefaultVersionLabel);
    QCOMPARE(label(page, "updateLabel"), QString());
    QCOMPARE(label(page, "packLabel"), QString());
    QVERIFY(!page.findChild<QProgressBar*>()->isVisibleTo(&page));
    QVERIFY(!QFileInfo::exists(TemplatePackPaths::packFolder()));
    QVERIFY(m_server->requests().isEmpty());

    // Both status labels must draw dark blue text in the active, inactive and disabled palette
    // groups alike.
    for (const char* name : {"updateLabel", "packLabel"}) {
        const QPalette palette = page.findChild<QLabel*>(QString::fromLatin1(name))->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(palette.color(group, QPalette::Text), QColor(Qt::darkBlue));
        }
    }
}

void TestIntroPage::customTexts_data()
{
    QTest::addColumn<ZipWriter::Entries>("entries");
    QTest::addColumn<QString>("intro");
    QTest::addColumn<QString>("version");

    // Lines are joined with spaces, and the blank line becomes " <br /><br /> ". The label then
    // appends one more " <br /><br /> ", giving two separators in all.
    QTest::newRow("intro only") << ZipWriter::Entries{{QStringLiteral("intro.txt"), "Hello\nworld\n\nBye\n"}}
                                << QStringLiteral("Hello world  <br /><br /> Bye  <br /><br /> ")
                                << DefaultVersionLabel;
    // Each file's text, followed by a space, replaces its line of the default version label, while
    // the trailing breaks stay.
    QTest::newRow("version and support") << ZipWriter::Entries{{QStringLiteral("version.txt"), "Pack 7"},
                                                               {QStringLiteral("support.txt"), "call Bob"}}
                                         << IntroPage::defaultWelcomeText()
                                         << QStringLiteral("<i>Pack 7 <br />call Bob <br /><br /><br /><br /></i>");
    // Leading blanks survive, and the CRLF ending is treated as a line end, leaving one space
    // after the text.
    QTest::newRow("support only") << ZipWriter::Entries{{QStringLiteral("support.txt"), "  indented\r\n"}}
                                  << IntroPage::defaultWelcomeText()
                                  << QStringLiteral(
                                         "<i>version: 1.1 (Jul  9 2019)<br />  indented <br /><br /><br /><br /></i>");
    // An empty intro.txt still replaces the default welcome, leaving only the label's appended
    // separator.
    QTest::newRow("empty intro") << ZipWriter::Entries{{QStringLiteral("intro.txt"), ""}}
                                 << QStringLiteral(" <br /><br /> ") << DefaultVersionLabel;
    // The trailing slash makes this a directory entry, so no text can be read. The version line
    // becomes empty rather than falling back to the default.
    QTest::newRow("unreadable version") << ZipWriter::Entries{{QStringLiteral("version.txt/"), ""}}
                                        << IntroPage::defaultWelcomeText()
                                        << QStringLiteral(
                                               "<i><br />support: support@velmorin.com<br /><br /><br /><br /></i>");
    // Only files at the top of the pack customise the page.
    QTest::newRow("customisation in a sub-folder is ignored")
        << ZipWriter::Entries{{QStringLiteral("sub/intro.txt"), "Nested"}} << IntroPage::defaultWelcomeText()
        << DefaultVersionLabel;
}

void TestIntroPage::customTexts()
{
    QFETCH(ZipWriter::Entries, entries);
    QFETCH(QString, intro);
    QFETCH(QString, version);
    const QString zip = m_dir->filePath(QStringLiteral("pack.zip"));
    QVERIFY(ZipWriter::write(zip, entries));
    setLocalPack(zip);
    IntroPage page(m_state);
    page.start(updateServer());
    QCOMPARE(label(page, "introLabel"), intro);
    QCOMPARE(label(page, "versionLabel"), version);
}

void TestIntroPage::readCustomText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QByteArray("Hi") << QStringLiteral("Hi ");
    QTest::newRow("lines flow") << QByteArray("a\nb\n") << QStringLiteral("a b ");
    // A line holding only spaces and tabs counts as blank and becomes a paragraph break.
    QTest::newRow("blank line of spaces") << QByteArray("a\n   \t\nb") << QStringLiteral("a  <br /><br /> b ");
    QTest::newRow("kept untrimmed") << QByteArray("  a  \n") << QStringLiteral("  a   ");
    QTest::newRow("markup passes") << QByteArray("<b>x</b>") << QStringLiteral("<b>x</b> ");
    // An empty file yields a null string, the same result as the missing file checked below.
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestIntroPage::readCustomText()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, text);
    const QString path = m_dir->filePath(QStringLiteral("text.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(IntroPage::readCustomText(path), text);
    QCOMPARE(IntroPage::readCustomText(m_dir->filePath(QStringLiteral("missing.txt"))), QString());
}

void TestIntroPage::pictures()
{
    // The wizard takes its logo anew whenever its introduction page has applied a pack.
    Plenwick wizard;
    // A full wizard is built because the logo is read from the wizard, not from the page.
    auto* page = qobject_cast<IntroPage*>(wizard.page(wizard.introPageId()));
    const QImage builtInLogo = QPixmap(QStringLiteral(":/images/logo.png")).toImage();
    const QImage builtInWelcome = QPixmap(QStringLiteral(":/images/welcome.png")).toImage();
    QVERIFY(!builtInLogo.isNull());
    QVERIFY(!builtInWelcome.isNull());
    QCOMPARE(page->pixmap(QWizard::WatermarkPixmap).toImage(), builtInWelcome);

    // A pack with a logo only: the logo changes at once, the watermark and texts stay.
    const QString zip = m_dir->filePath(QStringLiteral("pack.zip"));
    const QByteArray red = png(Qt::red);
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("logo.png"), red}}));
    setLocalPack(zip);
    // A local refresh completes inside this call, so the pictures are compared without waiting.
    page->downloadTemplatesPack();
    QCOMPARE(wizard.pixmap(QWizard::LogoPixmap).toImage().convertToFormat(QImage::Format_ARGB32),
             QImage::fromData(red).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(page->pixmap(QWizard::WatermarkPixmap).toImage(), builtInWelcome);
    QCOMPARE(label(*page, "introLabel"), IntroPage::defaultWelcomeText());

    // The next pack brings a welcome picture and drops the logo: back to the built-in logo.
    const QByteArray blue = png(Qt::blue);
    // The same archive path is overwritten, so the settings still point at it for the second
    // refresh.
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("welcome.png"), blue}}));
    page->downloadTemplatesPack();
    QCOMPARE(wizard.pixmap(QWizard::LogoPixmap).toImage(), builtInLogo);
    QCOMPARE(page->pixmap(QWizard::WatermarkPixmap).toImage().convertToFormat(QImage::Format_ARGB32),
             QImage::fromData(blue).convertToFormat(QImage::Format_ARGB32));
}

void TestIntroPage::localPack()
{
    const QString zip = m_dir->filePath(QStringLiteral("pack.zip"));
    QVERIFY(ZipWriter::write(zip,
                             {{QStringLiteral("a/b/c.template"), "deep"},
                              {QStringLiteral("a/b/c.ui"), "{}"},
                              {QStringLiteral("top.template"), "top"}}));
    setLocalPack(zip);
    IntroPage page(m_state);
    page.start(updateServer());
    // The spy is created after start, so it counts only changes caused by the later refresh.
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    QVERIFY(page.isComplete());
    QCOMPARE(label(page, "packLabel"), QString());
    QVERIFY(QFileInfo(packFile(QStringLiteral("a/b"))).isDir());
    QVERIFY(QFile::exists(packFile(QStringLiteral("a/b/c.template"))));
    QVERIFY(QFile::exists(packFile(QStringLiteral("top.template"))));
    // The local archive is read in place, not copied.
    QVERIFY(!QFile::exists(TemplatePackPaths::dataFolder() + QStringLiteral("/templates.zip")));

    // The replacement pack lacks a/b/c.*. The checks below show the old tree, including the
    // now-empty folder a, is removed rather than merged.
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("top.template"), "top 2"}}));
    page.downloadTemplatesPack();
    QVERIFY(!QFile::exists(packFile(QStringLiteral("a/b/c.template"))));
    QVERIFY(!QFileInfo::exists(packFile(QStringLiteral("a"))));
    QFile top(packFile(QStringLiteral("top.template")));
    QVERIFY(top.open(QIODevice::ReadOnly));
    QCOMPARE(top.readAll(), QByteArray("top 2"));
    // A local refresh never makes the page incomplete, so completeChanged is not emitted.
    QVERIFY(completeChanged.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

void TestIntroPage::localPackProblems_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("packLabel");
    QTest::addColumn<QString>("toolTip");
    // An empty path or an absent file leaves the old pack in place with no label text and no tool
    // tip.
    QTest::newRow("empty path") << QString() << QByteArray() << QString() << QString();
    QTest::newRow("missing file") << QStringLiteral("missing.zip") << QByteArray() << QString() << QString();
    QTest::newRow("not a zip") << QStringLiteral("bad.zip") << QByteArray("not a zip at all")
                               << QStringLiteral("<i>Failed to open template pack</i>") << QString();
    // Two 3000-byte entries are written normally and then relabelled with compression method 14
    // (LZMA in the ZIP format), so neither can be extracted and the tool tip counts 2.
    QByteArray lzma = ZipWriter::bytes(
        {{QStringLiteral("a.template"), QByteArray(3000, 'a')}, {QStringLiteral("b.template"), QByteArray(3000, 'b')}});
    ZipWriter::setMethod(lzma, 0, 14);
    ZipWriter::setMethod(lzma, 1, 14);
    QTest::newRow("nothing extractable") << QStringLiteral("lzma.zip") << lzma
                                         << QStringLiteral("<i>Failed to extract template pack</i>")
                                         << QStringLiteral(
                                                "Entries of the template pack that could not be extracted: 2");
    // Two MiB of zeros compress to a small archive. The expected failure shows extraction refuses
    // this entry, and no tool tip follows.
    QTest::newRow("zip bomb") << QStringLiteral("bomb.zip")
                              << ZipWriter::bytes({{QStringLiteral("bomb.txt"), QByteArray(2 * 1024 * 1024, '\0')}})
                              << QStringLiteral("<i>Failed to extract template pack</i>") << QString();
}

void TestIntroPage::localPackProblems()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, packLabel);
    QFETCH(QString, toolTip);
    // Installed first so every row can check that the previous pack and intro are untouched.
    installOldPack();

    // Keeps an empty path empty instead of turning it into a path inside the temporary directory.
    const QString full = path.isEmpty() ? QString() : m_dir->filePath(path);
    // Rows with no content leave the file absent. The QFile is closed as it leaves this scope,
    // before the page reads it.
    if (!content.isEmpty()) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    setLocalPack(full);
    IntroPage page(m_state);
    page.start(updateServer());
    QCOMPARE(label(page, "packLabel"), packLabel);
    QCOMPARE(page.findChild<QLabel*>(QStringLiteral("packLabel"))->toolTip(), toolTip);
    // A failing local pack still leaves the page complete, so the wizard can go on with the old
    // pack.
    QVERIFY(page.isComplete());
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Old  <br /><br /> "));
}

void TestIntroPage::remotePack()
{
    const QByteArray archive = ZipWriter::bytes(
        {{QStringLiteral("remote/r.template"), "remote"}, {QStringLiteral("intro.txt"), "Remote pack"}});
    FakeHttpServer::Reply reply = FakeHttpServer::Reply::ok(archive, "application/zip");
    // The delay keeps the download in flight, so the downloading label, the progress bar and the
    // incomplete state can be seen.
    reply.delayMs = 300;
    m_replies.insert("/packs/latest.zip", reply);
    // The blanks around the URL are trimmed, as the request target checked below shows.
    setRemotePack(QStringLiteral("  ") + m_server->baseUrl() + QStringLiteral("/packs/latest.zip "));

    IntroPage page(m_state);
    page.start(updateServer());
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    auto* progress = page.findChild<QProgressBar*>();
    QVERIFY(!page.isComplete());
    QCOMPARE(label(page, "packLabel"), QStringLiteral("<i>Downloading latest template pack...</i>"));
    QVERIFY(progress->isVisibleTo(&page));

    // Polls the event loop for up to 10 s until the download finishes.
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 10000);
    // The page sends exactly one completeChanged, for the step from downloading to done.
    QCOMPARE(completeChanged.size(), 1);
    QCOMPARE(label(page, "packLabel"), QString());
    QVERIFY(!progress->isVisibleTo(&page));
    QVERIFY(QFile::exists(packFile(QStringLiteral("remote/r.template"))));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Remote pack  <br /><br /> "));

    // A downloaded pack is stored byte for byte in the data folder, unlike a local one.
    QFile stored(TemplatePackPaths::dataFolder() + QStringLiteral("/templates.zip"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), archive);

    QCOMPARE(m_server->requests().size(), 1);
    const FakeHttpServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/packs/latest.zip"));
    // With cleared settings no credentials are configured, and none are sent.
    QVERIFY(request.header("Authorization").isEmpty());
}

void TestIntroPage::remotePackFailureKeepsOldPack_data()
{
    QTest::addColumn<FakeHttpServer::Reply>("reply");
    QTest::addColumn<QString>("url"); // empty: the test server's pack
    QTest::addColumn<QString>("packLabel");
    QTest::addColumn<QString>("details"); // below the URL, in the label's tool tip and the message box
    const QString failed = QStringLiteral("<i>Failed to download template pack</i>");
    QTest::newRow("not found") << FakeHttpServer::Reply::status_(404) << QString() << failed
                               << QStringLiteral("HTTP status 404 Not Found");
    QTest::newRow("server error") << FakeHttpServer::Reply::status_(500, "oops") << QString() << failed
                                  << QStringLiteral("HTTP status 500 Internal Server Error");
    // The reason phrase holds markup and a run of spaces. It must come out as literal text with
    // the spaces collapsed to one, both in the tool tip and in the warning's informative text.
    FakeHttpServer::Reply markup = FakeHttpServer::Reply::status_(502);
    markup.reason = "<b>Gone</b>   away";
    QTest::newRow("reason phrase is text")
        << markup << QString() << failed << QStringLiteral("HTTP status 502 <b>Gone</b> away");
    // Combined with the 1 MiB download limit set in the test, a body that never ends must be cut
    // off.
    FakeHttpServer::Reply endless = FakeHttpServer::Reply::ok(QByteArray());
    endless.endlessBody = true;
    QTest::newRow("endless body") << endless << QString() << failed << QStringLiteral("The pack is larger than 1 MiB");
    // The server accepts the request but never answers, which must trip the stall limit.
    FakeHttpServer::Reply silent;
    silent.silent = true;
    QTest::newRow("silent server") << silent << QString() << failed << QStringLiteral("Nothing arrived for 1 s");
    // The download succeeds but the body is not an archive, so the failure is reported as opening
    // the pack, with no details.
    QTest::newRow("not a zip") << FakeHttpServer::Reply::ok("<html>portal</html>") << QString()
                               << QStringLiteral("<i>Failed to open template pack</i>") << QString();
    // Only an empty URL means "no remote pack"; blanks alone make a request that cannot succeed.
    QTest::newRow("blank url") << FakeHttpServer::Reply::ok(QByteArray()) << QStringLiteral("   ") << failed
                               << QStringLiteral("Network error: Protocol \"\" is unknown");
}

void TestIntroPage::remotePackFailureKeepsOldPack()
{
    QFETCH(FakeHttpServer::Reply, reply);
    QFETCH(QString, url);
    QFETCH(QString, packLabel);
    QFETCH(QString, details);
    installOldPack();
    m_replies.insert("/pack.zip", reply);
    // An empty url column selects the test server's /pack.zip, where this row's reply is
    // registered.
    const QString packUrl = url.isEmpty() ? m_server->baseUrl() + QStringLiteral("/pack.zip") : url;
    setRemotePack(packUrl);
    // When there are details, the tool tip and warning show a URL line with the trimmed URL, then
    // the details on the next line.
    const QString shownDetails
        = details.isEmpty() ? QString() : QStringLiteral("URL: ") + packUrl.trimmed() + QLatin1Char('\n') + details;

    IntroPage page(m_state);
    // Lowered limits let the endless and silent rows fail within the timeout. They must be set
    // before start begins the download.
    PackLimits limits;
    limits.downloadBytes = 1024 * 1024;
    limits.stallMs = 300;
    page.findChild<TemplatePackRefresher*>()->setLimits(limits);
    page.start(updateServer());
    QVERIFY(!page.isComplete());
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 20000);
    QCOMPARE(label(page, "packLabel"), packLabel);
    QVERIFY(!page.findChild<QProgressBar*>()->isVisibleTo(&page));
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    // The pack folder holds exactly the old two files, so nothing partial from the failed download
    // is left behind.
    QCOMPARE(QDir(TemplatePackPaths::packFolder()).entryList(QDir::Files),
             QStringList({QStringLiteral("intro.txt"), QStringLiteral("old.template")}));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Old  <br /><br /> "));
    const QString toolTip = page.findChild<QLabel*>(QStringLiteral("packLabel"))->toolTip();
    QCOMPARE(QTextDocumentFragment::fromHtml(toolTip).toPlainText(), shownDetails);
    // At start-up the page alone tells it; a refresh the user asked for also says it in a message box.
    QVERIFY(Prompts::warningsShown().isEmpty());

    // Repeats the refresh as a user request. The same failure must now also produce one warning
    // whose text is the label without its <i> tags.
    page.downloadTemplatesPackAsked();
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 20000);
    QCOMPARE(Prompts::shown().size(), 1);
    QCOMPARE(Prompts::shown().first().kind, QStringLiteral("warning"));
    QCOMPARE(QStringLiteral("<i>") + Prompts::shown().first().text + QStringLiteral("</i>"), packLabel);
    QCOMPARE(Prompts::shown().first().informativeText, shownDetails);
}

void TestIntroPage::skippedEntriesInToolTip()
{
    const QString zip = m_dir->filePath(QStringLiteral("pack.zip"));
    // Only the first entry is relabelled as LZMA. The pack is still applied: the label stays empty
    // while the tool tip reports one skipped entry.
    QByteArray archive = ZipWriter::bytes(
        {{QStringLiteral("lzma.template"), QByteArray(3000, 'l')}, {QStringLiteral("good.template"), "good"}});
    ZipWriter::setMethod(archive, 0, 14);
    QVERIFY(ZipWriter::save(archive, zip));
    setLocalPack(zip);
    IntroPage page(m_state);
    page.start(updateServer());
    auto* packLabel = page.findChild<QLabel*>(QStringLiteral("packLabel"));
    QCOMPARE(packLabel->text(), QString());
    QCOMPARE(packLabel->toolTip(), QStringLiteral("Entries of the template pack that could not be extracted: 1"));
    QVERIFY(QFile::exists(packFile(QStringLiteral("good.template"))));

    // The next pack arrives whole: the tip goes.
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("good.template"), "good"}}));
    page.downloadTemplatesPack();
    QCOMPARE(packLabel->toolTip(), QString());
}

void TestIntroPage::startedByCallOnly()
{
    m_replies.insert("/install/plenwick/info.txt", FakeHttpServer::Reply::ok("VERSION 1.1\n"));
    // Clears settings again, undoing init's spent update check, so the check is due. The remote
    // setting is written after this so it is not wiped.
    TestIsolation::clearSettings();
    setRemotePack(m_server->baseUrl() + QStringLiteral("/pack.zip"));
    IntroPage page(m_state);
    // Construction alone starts nothing: the page is complete and its labels are empty until start
    // is called.
    QVERIFY(page.isComplete());
    QCOMPARE(label(page, "packLabel"), QString());
    QCOMPARE(label(page, "updateLabel"), QString());
    page.start(updateServer());
    QVERIFY(!page.isComplete());
    QCOMPARE(label(page, "updateLabel"), QStringLiteral("<i>Checking for updates...</i>"));
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 10000);
    // Both the update info file and the pack are requested, once each.
    QTRY_COMPARE(m_server->requests().size(), 2);
}

void TestIntroPage::switchingToLocalDropsRunningDownload()
{
    FakeHttpServer::Reply slow
        = FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("remote.template"), "r"}}), "application/zip");
    // The delay keeps the remote download running while the source is switched to a local pack.
    slow.delayMs = 700;
    m_replies.insert("/remote.zip", slow);
    setRemotePack(m_server->baseUrl() + QStringLiteral("/remote.zip"));
    IntroPage page(m_state);
    page.start(updateServer());
    // Waits until the server has actually received the request before switching.
    QTRY_COMPARE(m_server->requests().size(), 1);
    QVERIFY(!page.isComplete());

    // As after choosing a local pack in the settings dialog while the remote one is still arriving.
    const QString zip = m_dir->filePath(QStringLiteral("local.zip"));
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("local.template"), "l"}}));
    setLocalPack(zip);
    // The local refresh finishes at once and makes the page complete, even though the remote reply
    // is still pending.
    page.downloadTemplatesPack();
    QVERIFY(page.isComplete());
    QVERIFY(QFile::exists(packFile(QStringLiteral("local.template"))));

    // Waits past the 700 ms delay, so that the late remote reply, if still handled, would have
    // replaced the pack or changed the label.
    QTest::qWait(1200);
    QVERIFY(QFile::exists(packFile(QStringLiteral("local.template"))));
    QVERIFY(!QFile::exists(packFile(QStringLiteral("remote.template"))));
    QCOMPARE(label(page, "packLabel"), QString());
}

void TestIntroPage::updateOffer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("offered");
    // A digest line of 64 hex characters follows the version line in most rows.
    const QByteArray digest = "SHA256 " + QByteArray(64, 'a') + "\n";
    QTest::newRow("same version") << "VERSION 1.1\n" + digest << QString();
    QTest::newRow("minor above") << "VERSION 1.2\n" + digest << QStringLiteral("1.2");
    QTest::newRow("major above") << "VERSION 2.0\n" + digest << QStringLiteral("2.0");
    QTest::newRow("older") << "VERSION 0.9\n" + digest << QString();
    // The keyword must be upper case. A lower-case line is not recognised, so there is no offer
    // even for a higher version.
    QTest::newRow("lower case") << "version 9.9\n" + digest << QString();
    // The missing digest stops the installer later, not the offer.
    QTest::newRow("newer without digest") << QByteArray("VERSION 3.0\n") << QStringLiteral("3.0");
}

void TestIntroPage::updateOffer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, offered);
    // Undoes init's spent check so that start really asks the server.
    TestIsolation::clearSettings();
    m_replies.insert("/install/plenwick/info.txt", FakeHttpServer::Reply::ok(body));
    // Queues the answer before the prompt can appear, because the prompt is raised from the
    // check's reply.
    Prompts::setNextAnswer(0);

    IntroPage page(m_state);
    page.start(updateServer());
    QCOMPARE(label(page, "updateLabel"), QStringLiteral("<i>Checking for updates...</i>"));
    // The checking label is cleared once the info file has been handled, whether or not an update
    // is offered.
    QTRY_COMPARE(label(page, "updateLabel"), QString());
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, QByteArray("/install/plenwick/info.txt"));
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));

    const QList<Prompts::Shown> shown = Prompts::shown();
    // When no newer version is offered, no prompt of any kind is shown.
    if (offered.isEmpty()) {
        QVERIFY(shown.isEmpty());
        return;
    }
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, QStringLiteral("choose"));
    QCOMPARE(shown.first().title, QStringLiteral("Update"));
    QCOMPARE(shown.first().text,
             QStringLiteral("An update to Plenwick is available.\nInstalled version: 1.1 \nNew version: ") + offered);
    // Cancel chosen: no installer is fetched.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 1);
}

void TestIntroPage::updateCheckOncePerHour()
{
    TestIsolation::clearSettings();
    m_replies.insert("/install/plenwick/info.txt", FakeHttpServer::Reply::ok("VERSION 1.1\n"));
    // The throttle works by clock hour, so the hour is recorded to detect a rollover that would
    // legitimately allow a second check.
    const int hour = QTime::currentTime().hour();
    {
        IntroPage first(m_state);
        first.start(updateServer());
        // The first page finishes its check and is destroyed inside this scope, before the second
        // page starts.
        QTRY_COMPARE(label(first, "updateLabel"), QString());
    }
    IntroPage second(m_state);
    second.start(updateServer());
    // Read right after start: the second page would show the checking text here if it had started
    // a check.
    const QString secondLabel = label(second, "updateLabel");
    // Gives a stray request time to reach the server before the requests are counted.
    QTest::qWait(200);
    if (QTime::currentTime().hour() != hour) {
        QSKIP("The clock turned to the next hour during the test");
    }
    QCOMPARE(secondLabel, QString());
    QCOMPARE(m_server->requests().size(), 1);
}

QTEST_MAIN(TestIntroPage)
#include "TestIntroPage.moc"
