#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "ZipWriter.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "pack/IntroPage.h"
#include "pack/Settings.h"
#include "pack/TemplatePackPaths.h"
#include "pack/UpdateServer.h"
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
#include <QWizard>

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
    void storedCredentials_data();
    void storedCredentials();
    void newDownloadReplacesRunningOne();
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
    void installOldPack();

    QScopedPointer<QTemporaryDir> m_dir;
    WizardState m_state; // the page only asks it whether to check for updates
    FakeHttpServer* m_server = nullptr;
    QHash<QByteArray, FakeHttpServer::Reply> m_replies;
};

namespace {
    const QString DefaultVersionLabel = QStringLiteral(
        "<i>version: 1.1 (Jul  9 2019)<br />support: support@velmorin.com<br /><br /><br /><br /></i>");
} // namespace

void TestIntroPage::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    m_server = new FakeHttpServer(this);
    QVERIFY(m_server->listen());
    m_server->setHandler([this](const FakeHttpServer::Request& request) {
        return m_replies.value(request.path(), FakeHttpServer::Reply::status_(404));
    });
    UpdateServer::setBaseUrl(QUrl(m_server->baseUrl()));
}

void TestIntroPage::init()
{
    TestIsolation::clearSettings();
    // This hour's check counts as done, so pages built here stay off the update server.
    UpdateThrottle::shouldCheck();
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

QString TestIntroPage::packFile(const QString& name)
{
    return TemplatePackPaths::packFolder() + QLatin1Char('/') + name;
}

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

QString TestIntroPage::label(IntroPage& page, const char* name)
{
    auto* found = page.findChild<QLabel*>(QString::fromLatin1(name));
    return found ? found->text() : QStringLiteral("<no label>");
}

void TestIntroPage::installOldPack()
{
    const QString zip = m_dir->filePath(QStringLiteral("old.zip"));
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("old.template"), "old"}, {QStringLiteral("intro.txt"), "Old"}}));
    setLocalPack(zip);
    IntroPage page(m_state);
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Old  <br /><br /> "));
}

void TestIntroPage::defaultsWithoutSettings()
{
    IntroPage page(m_state);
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

    QTest::newRow("intro only") << ZipWriter::Entries{{QStringLiteral("intro.txt"), "Hello\nworld\n\nBye\n"}}
                                << QStringLiteral("Hello world  <br /><br /> Bye  <br /><br /> ")
                                << DefaultVersionLabel;
    QTest::newRow("version and support") << ZipWriter::Entries{{QStringLiteral("version.txt"), "Pack 7"},
                                                               {QStringLiteral("support.txt"), "call Bob"}}
                                         << IntroPage::defaultWelcomeText()
                                         << QStringLiteral("<i>Pack 7 <br />call Bob <br /><br /><br /><br /></i>");
    QTest::newRow("support only") << ZipWriter::Entries{{QStringLiteral("support.txt"), "  indented\r\n"}}
                                  << IntroPage::defaultWelcomeText()
                                  << QStringLiteral(
                                         "<i>version: 1.1 (Jul  9 2019)<br />  indented <br /><br /><br /><br /></i>");
    QTest::newRow("empty intro") << ZipWriter::Entries{{QStringLiteral("intro.txt"), ""}}
                                 << QStringLiteral(" <br /><br /> ") << DefaultVersionLabel;
    QTest::newRow("unreadable version") << ZipWriter::Entries{{QStringLiteral("version.txt/"), ""}}
                                        << IntroPage::defaultWelcomeText()
                                        << QStringLiteral(
                                               "<i><br />support: support@velmorin.com<br /><br /><br /><br /></i>");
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
    QCOMPARE(label(page, "introLabel"), intro);
    QCOMPARE(label(page, "versionLabel"), version);
}

void TestIntroPage::readCustomText_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QByteArray("Hi") << QStringLiteral("Hi ");
    QTest::newRow("lines flow") << QByteArray("a\nb\n") << QStringLiteral("a b ");
    QTest::newRow("blank line of spaces") << QByteArray("a\n   \t\nb") << QStringLiteral("a  <br /><br /> b ");
    QTest::newRow("kept untrimmed") << QByteArray("  a  \n") << QStringLiteral("  a   ");
    QTest::newRow("markup passes") << QByteArray("<b>x</b>") << QStringLiteral("<b>x</b> ");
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
    page->downloadTemplatesPack();
    QCOMPARE(wizard.pixmap(QWizard::LogoPixmap).toImage().convertToFormat(QImage::Format_ARGB32),
             QImage::fromData(red).convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(page->pixmap(QWizard::WatermarkPixmap).toImage(), builtInWelcome);
    QCOMPARE(label(*page, "introLabel"), IntroPage::defaultWelcomeText());

    // The next pack brings a welcome picture and drops the logo: back to the built-in logo.
    const QByteArray blue = png(Qt::blue);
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
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    QVERIFY(page.isComplete());
    QCOMPARE(label(page, "packLabel"), QString());
    QVERIFY(QFileInfo(packFile(QStringLiteral("a/b"))).isDir());
    QVERIFY(QFile::exists(packFile(QStringLiteral("a/b/c.template"))));
    QVERIFY(QFile::exists(packFile(QStringLiteral("top.template"))));
    // The local archive is read in place, not copied.
    QVERIFY(!QFile::exists(TemplatePackPaths::dataFolder() + QStringLiteral("/templates.zip")));

    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("top.template"), "top 2"}}));
    page.downloadTemplatesPack();
    QVERIFY(!QFile::exists(packFile(QStringLiteral("a/b/c.template"))));
    QVERIFY(!QFileInfo::exists(packFile(QStringLiteral("a"))));
    QFile top(packFile(QStringLiteral("top.template")));
    QVERIFY(top.open(QIODevice::ReadOnly));
    QCOMPARE(top.readAll(), QByteArray("top 2"));
    QVERIFY(completeChanged.isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

void TestIntroPage::localPackProblems_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("packLabel");
    QTest::newRow("empty path") << QString() << QByteArray() << QString();
    QTest::newRow("missing file") << QStringLiteral("missing.zip") << QByteArray() << QString();
    QTest::newRow("not a zip") << QStringLiteral("bad.zip") << QByteArray("not a zip at all")
                               << QStringLiteral("<i>Failed to open template pack</i>");
}

void TestIntroPage::localPackProblems()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(QString, packLabel);
    installOldPack();

    const QString full = path.isEmpty() ? QString() : m_dir->filePath(path);
    if (!content.isEmpty()) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    setLocalPack(full);
    IntroPage page(m_state);
    QCOMPARE(label(page, "packLabel"), packLabel);
    QVERIFY(page.isComplete());
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Old  <br /><br /> "));
}

void TestIntroPage::remotePack()
{
    const QByteArray archive = ZipWriter::bytes(
        {{QStringLiteral("remote/r.template"), "remote"}, {QStringLiteral("intro.txt"), "Remote pack"}});
    FakeHttpServer::Reply reply = FakeHttpServer::Reply::ok(archive, "application/zip");
    reply.delayMs = 300;
    m_replies.insert("/packs/latest.zip", reply);
    setRemotePack(QStringLiteral("  ") + m_server->baseUrl() + QStringLiteral("/packs/latest.zip "));

    IntroPage page(m_state);
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    auto* progress = page.findChild<QProgressBar*>();
    QVERIFY(!page.isComplete());
    QCOMPARE(label(page, "packLabel"), QStringLiteral("<i>Downloading latest template pack...</i>"));
    QVERIFY(progress->isVisibleTo(&page));

    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 10000);
    QCOMPARE(completeChanged.size(), 1);
    QCOMPARE(label(page, "packLabel"), QString());
    QVERIFY(!progress->isVisibleTo(&page));
    QVERIFY(QFile::exists(packFile(QStringLiteral("remote/r.template"))));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Remote pack  <br /><br /> "));

    QFile stored(TemplatePackPaths::dataFolder() + QStringLiteral("/templates.zip"));
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), archive);

    QCOMPARE(m_server->requests().size(), 1);
    const FakeHttpServer::Request request = m_server->requests().first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.target, QByteArray("/packs/latest.zip"));
    QVERIFY(request.header("Authorization").isEmpty());
}

void TestIntroPage::remotePackFailureKeepsOldPack_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("url"); // empty: the test server's pack
    QTest::addColumn<QString>("packLabel");
    QTest::newRow("not found") << 404 << QByteArray() << QString()
                               << QStringLiteral("<i>Failed to download template pack</i>");
    QTest::newRow("server error") << 500 << QByteArray("oops") << QString()
                                  << QStringLiteral("<i>Failed to download template pack</i>");
    QTest::newRow("not a zip") << 200 << QByteArray("<html>portal</html>") << QString()
                               << QStringLiteral("<i>Failed to open template pack</i>");
    // Only an empty URL means "no remote pack"; blanks alone make a request that cannot succeed.
    QTest::newRow("blank url") << 200 << QByteArray() << QStringLiteral("   ")
                               << QStringLiteral("<i>Failed to download template pack</i>");
}

void TestIntroPage::remotePackFailureKeepsOldPack()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, url);
    QFETCH(QString, packLabel);
    installOldPack();
    m_replies.insert("/pack.zip", FakeHttpServer::Reply::status_(status, body));
    setRemotePack(url.isEmpty() ? m_server->baseUrl() + QStringLiteral("/pack.zip") : url);

    IntroPage page(m_state);
    QVERIFY(!page.isComplete());
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 10000);
    QCOMPARE(label(page, "packLabel"), packLabel);
    QVERIFY(!page.findChild<QProgressBar*>()->isVisibleTo(&page));
    QVERIFY(QFile::exists(packFile(QStringLiteral("old.template"))));
    QCOMPARE(QDir(TemplatePackPaths::packFolder()).entryList(QDir::Files),
             QStringList({QStringLiteral("intro.txt"), QStringLiteral("old.template")}));
    QCOMPARE(label(page, "introLabel"), QStringLiteral("Old  <br /><br /> "));
}

void TestIntroPage::storedCredentials_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right credentials") << QStringLiteral("alice") << QStringLiteral("s3cret:x") << true;
    QTest::newRow("wrong password") << QStringLiteral("alice") << QStringLiteral("guess") << false;
    QTest::newRow("none stored") << QString() << QString() << false;
}

void TestIntroPage::storedCredentials()
{
    QFETCH(QString, username);
    QFETCH(QString, password);
    QFETCH(bool, accepted);
    const QByteArray archive = ZipWriter::bytes({{QStringLiteral("secret.template"), "s"}});
    const QByteArray expected = "Basic " + QByteArray("alice:s3cret:x").toBase64();
    m_server->setHandler([archive, expected](const FakeHttpServer::Request& request) {
        if (request.header("Authorization") != expected) {
            return FakeHttpServer::Reply::status_(401).header("WWW-Authenticate", "Basic realm=\"templates\"");
        }
        return FakeHttpServer::Reply::ok(archive, "application/zip");
    });
    setRemotePack(m_server->baseUrl() + QStringLiteral("/pack.zip"));
    Settings::setValue(Settings::Key::TemplateAuthUsername, username);
    // Without a credential store in this test the password is read from where older versions kept it.
    QSettings(QStringLiteral("Velmorin"), QStringLiteral("plenwick"))
        .setValue(QStringLiteral("template/authPassword"), password);

    IntroPage page(m_state);
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 10000);
    m_server->setHandler([this](const FakeHttpServer::Request& request) {
        return m_replies.value(request.path(), FakeHttpServer::Reply::status_(404));
    });
    QCOMPARE(QFile::exists(packFile(QStringLiteral("secret.template"))), accepted);
    QCOMPARE(label(page, "packLabel"),
             accepted ? QString() : QStringLiteral("<i>Failed to download template pack</i>"));
    QVERIFY(m_server->requests().first().header("Authorization").isEmpty());
    if (!username.isEmpty()) {
        QCOMPARE(m_server->requests().last().header("Authorization"),
                 "Basic " + (username + QLatin1Char(':') + password).toUtf8().toBase64());
    }
    // A refused login is not retried over and over.
    QVERIFY(m_server->requests().size() <= 3);
}

void TestIntroPage::newDownloadReplacesRunningOne()
{
    FakeHttpServer::Reply slow
        = FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("old.template"), "o"}}), "application/zip");
    slow.delayMs = 700;
    m_replies.insert("/old.zip", slow);
    m_replies.insert(
        "/new.zip",
        FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("new.template"), "n"}}), "application/zip"));
    setRemotePack(m_server->baseUrl() + QStringLiteral("/old.zip"));
    IntroPage page(m_state);
    QTRY_COMPARE(m_server->requests().size(), 1);

    // As after accepting the settings dialog with a new URL.
    setRemotePack(m_server->baseUrl() + QStringLiteral("/new.zip"));
    page.downloadTemplatesPack();
    QTRY_VERIFY_WITH_TIMEOUT(page.isComplete(), 10000);
    QVERIFY(QFile::exists(packFile(QStringLiteral("new.template"))));

    QTest::qWait(1000);
    QVERIFY(page.isComplete());
    QVERIFY(QFile::exists(packFile(QStringLiteral("new.template"))));
    QVERIFY(!QFile::exists(packFile(QStringLiteral("old.template"))));
}

void TestIntroPage::switchingToLocalDropsRunningDownload()
{
    FakeHttpServer::Reply slow
        = FakeHttpServer::Reply::ok(ZipWriter::bytes({{QStringLiteral("remote.template"), "r"}}), "application/zip");
    slow.delayMs = 700;
    m_replies.insert("/remote.zip", slow);
    setRemotePack(m_server->baseUrl() + QStringLiteral("/remote.zip"));
    IntroPage page(m_state);
    QTRY_COMPARE(m_server->requests().size(), 1);
    QVERIFY(!page.isComplete());

    // As after choosing a local pack in the settings dialog while the remote one is still arriving.
    const QString zip = m_dir->filePath(QStringLiteral("local.zip"));
    QVERIFY(ZipWriter::write(zip, {{QStringLiteral("local.template"), "l"}}));
    setLocalPack(zip);
    page.downloadTemplatesPack();
    QVERIFY(page.isComplete());
    QVERIFY(QFile::exists(packFile(QStringLiteral("local.template"))));

    QTest::qWait(1200);
    QVERIFY(QFile::exists(packFile(QStringLiteral("local.template"))));
    QVERIFY(!QFile::exists(packFile(QStringLiteral("remote.template"))));
    QCOMPARE(label(page, "packLabel"), QString());
}

void TestIntroPage::updateOffer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("offered");
    const QByteArray digest = "SHA256 " + QByteArray(64, 'a') + "\n";
    QTest::newRow("same version") << "VERSION 1.1\n" + digest << QString();
    QTest::newRow("minor above") << "VERSION 1.2\n" + digest << QStringLiteral("1.2");
    QTest::newRow("major above") << "VERSION 2.0\n" + digest << QStringLiteral("2.0");
    QTest::newRow("older") << "VERSION 0.9\n" + digest << QString();
    QTest::newRow("lower case") << "version 9.9\n" + digest << QString();
    // The missing digest stops the installer later, not the offer.
    QTest::newRow("newer without digest") << QByteArray("VERSION 3.0\n") << QStringLiteral("3.0");
}

void TestIntroPage::updateOffer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, offered);
    TestIsolation::clearSettings();
    m_replies.insert("/install/plenwick/info.txt", FakeHttpServer::Reply::ok(body));
    Prompts::setNextAnswer(0);

    IntroPage page(m_state);
    QCOMPARE(label(page, "updateLabel"), QStringLiteral("<i>Checking for updates...</i>"));
    QTRY_COMPARE(label(page, "updateLabel"), QString());
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().first().target, QByteArray("/install/plenwick/info.txt"));
    QCOMPARE(m_server->requests().first().method, QByteArray("GET"));

    const QList<Prompts::Shown> shown = Prompts::shown();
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
    const int hour = QTime::currentTime().hour();
    {
        IntroPage first(m_state);
        QTRY_COMPARE(label(first, "updateLabel"), QString());
    }
    IntroPage second(m_state);
    const QString secondLabel = label(second, "updateLabel");
    QTest::qWait(200);
    if (QTime::currentTime().hour() != hour) {
        QSKIP("The clock turned to the next hour during the test");
    }
    QCOMPARE(secondLabel, QString());
    QCOMPARE(m_server->requests().size(), 1);
}

QTEST_MAIN(TestIntroPage)
#include "TestIntroPage.moc"
