#include "FakeHttpServer.h"
#include "TestIsolation.h"
#include "ZipWriter.h"

#include "pack/TemplatePack.h"
#include "pack/TemplatePackDownload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestTemplatePack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void extractsSubFolders();
    void secondPackReplacesFirst();
    void hostileEntryNamesStayInside_data();
    void hostileEntryNamesStayInside();
    void safeEntryName_data();
    void safeEntryName();
    void brokenArchiveKeepsOldPack_data();
    void brokenArchiveKeepsOldPack();
    void unwritableEntryIsSkipped();
    void corruptEntryIsSkipped();
    void openedCalledOnlyForReadableArchive();
    void downloadDeliversBody();
    void downloadFailureReported();
    void newDownloadReplacesRunningOne();

private:
    QString zipPath() const;
    QString packFolder() const;
    QStringList packFiles() const;
    static QByteArray readFile(const QString& path);

    QScopedPointer<QTemporaryDir> m_dir;
};

void TestTemplatePack::initTestCase()
{
    TestIsolation::isolate();
}

void TestTemplatePack::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestTemplatePack::zipPath() const
{
    return m_dir->filePath(QStringLiteral("templates.zip"));
}

QString TestTemplatePack::packFolder() const
{
    return m_dir->filePath(QStringLiteral("data/templatesPack"));
}

// Every file below the temporary folder, so files written outside the pack folder show up too.
QStringList TestTemplatePack::packFiles() const
{
    QStringList files;
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(m_dir->path()).relativeFilePath(it.next()));
    }
    files.removeAll(QStringLiteral("templates.zip"));
    files.sort();
    return files;
}

QByteArray TestTemplatePack::readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestTemplatePack::extractsSubFolders()
{
    QVERIFY(ZipWriter::write(zipPath(),
                             {{QStringLiteral("top.template"), "top"},
                              {QStringLiteral("a/"), QByteArray()},
                              {QStringLiteral("a/b/c.template"), "deep"},
                              {QStringLiteral("empty/"), QByteArray()},
                              {QStringLiteral("a/b/c.ui"), "{}"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);
    QCOMPARE(
        packFiles(),
        QStringList({QStringLiteral("data/templatesPack/a/b/c.template"), QStringLiteral("data/templatesPack/a/b/c.ui"),
                     QStringLiteral("data/templatesPack/top.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/a/b/c.template")), QByteArray("deep"));
    QVERIFY(QFileInfo(packFolder() + QStringLiteral("/empty")).isDir());
}

void TestTemplatePack::secondPackReplacesFirst()
{
    QVERIFY(
        ZipWriter::write(zipPath(), {{QStringLiteral("one.template"), "1"}, {QStringLiteral("two.template"), "2"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("two.template"), "2b"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);

    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/two.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/two.template")), QByteArray("2b"));
    // Neither the staging folder nor the old pack is left behind.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("templatesPack")}));
}

void TestTemplatePack::hostileEntryNamesStayInside_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << QStringLiteral("../evil.txt");
    QTest::newRow("parent twice") << QStringLiteral("../../evil.txt");
    QTest::newRow("parent in the middle") << QStringLiteral("a/../../evil.txt");
    QTest::newRow("parent with backslashes") << QStringLiteral("..\\evil.txt");
    QTest::newRow("absolute") << m_dir->filePath(QStringLiteral("evil.txt"));
    QTest::newRow("drive letter") << QStringLiteral("C:/evil.txt");
}

void TestTemplatePack::hostileEntryNamesStayInside()
{
    QFETCH(QString, name);
    QVERIFY(ZipWriter::write(zipPath(), {{name, "evil"}, {QStringLiteral("good.template"), "good"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/good.template")}));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("evil.txt"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("data/evil.txt"))));
}

void TestTemplatePack::safeEntryName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("a.template") << true;
    QTest::newRow("nested") << QStringLiteral("a/b/c.template") << true;
    QTest::newRow("dots inside a name") << QStringLiteral("a..b/c...template") << true;
    QTest::newRow("folder entry") << QStringLiteral("a/") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("../a") << false;
    QTest::newRow("trailing parent") << QStringLiteral("a/..") << false;
    QTest::newRow("leading slash") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("leading backslash") << QStringLiteral("\\a") << false;
    QTest::newRow("drive") << QStringLiteral("c:a") << false;
}

void TestTemplatePack::safeEntryName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(TemplatePack::isSafeEntryName(name), safe);
}

void TestTemplatePack::brokenArchiveKeepsOldPack_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("exists");
    const QByteArray good = ZipWriter::bytes({{QStringLiteral("new.template"), QByteArray(5000, 'n')}});
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not a zip") << QByteArray("<html>Login required</html>") << true;
    QTest::newRow("truncated") << good.left(good.size() / 2) << true;
}

void TestTemplatePack::brokenArchiveKeepsOldPack()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, exists);
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("old.template"), "old"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);

    QFile::remove(zipPath());
    if (exists) {
        QVERIFY(TemplatePack::saveArchive(archive, zipPath()));
    }
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::OpenFailed);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/old.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/old.template")), QByteArray("old"));
}

void TestTemplatePack::unwritableEntryIsSkipped()
{
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("old.template"), "old"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);

    // "a" is written as a file first, so neither "a/b.template" nor the folder entry "a/c/" has a place
    // to go; the entries around them still arrive.
    QVERIFY(ZipWriter::write(zipPath(),
                             {{QStringLiteral("new.template"), "new"},
                              {QStringLiteral("a"), "file"},
                              {QStringLiteral("a/b.template"), "lost"},
                              {QStringLiteral("a/c/"), QByteArray()},
                              {QStringLiteral("z/last.template"), "last"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);
    QCOMPARE(packFiles(),
             QStringList({QStringLiteral("data/templatesPack/a"), QStringLiteral("data/templatesPack/new.template"),
                          QStringLiteral("data/templatesPack/z/last.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/a")), QByteArray("file"));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/z/last.template")), QByteArray("last"));
}

void TestTemplatePack::corruptEntryIsSkipped()
{
    const QByteArray marker(2000, 'x');
    QByteArray archive
        = ZipWriter::bytes({{QStringLiteral("bad.template"), marker}, {QStringLiteral("good.template"), "good"}});
    QVERIFY(!archive.isEmpty());
    // Damage the compressed data of the first entry; its header and the directory stay intact.
    const int dataStart = 30 + int(QStringLiteral("bad.template").size());
    for (int i = dataStart; i < dataStart + 8; ++i) {
        archive[i] = static_cast<char>(archive.at(i) ^ 0x5a);
    }
    QVERIFY(TemplatePack::saveArchive(archive, zipPath()));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()), TemplatePack::Result::Extracted);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/good.template")}));
}

void TestTemplatePack::openedCalledOnlyForReadableArchive()
{
    int calls = 0;
    const auto opened = [&calls]() { ++calls; };
    QVERIFY(TemplatePack::saveArchive("junk", zipPath()));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder(), opened), TemplatePack::Result::OpenFailed);
    QCOMPARE(calls, 0);
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("a.template"), "a"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder(), opened), TemplatePack::Result::Extracted);
    QCOMPARE(calls, 1);
}

void TestTemplatePack::downloadDeliversBody()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body(300000, 'p');
    server.enqueue(FakeHttpServer::Reply::ok(body, "application/zip"));

    QNetworkAccessManager manager;
    TemplatePackDownload download;
    QSignalSpy finished(&download, &TemplatePackDownload::finished);
    QSignalSpy progress(&download, &TemplatePackDownload::progress);
    download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/pack.zip")));
    QVERIFY(download.isRunning());
    QVERIFY(finished.wait(10000));

    QVERIFY(!download.isRunning());
    QVERIFY(download.succeeded());
    QCOMPARE(download.takeData(), body);
    QVERIFY(download.takeData().isEmpty());
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(body.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(body.size()));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    QCOMPARE(server.requests().first().path(), QByteArray("/pack.zip"));
}

void TestTemplatePack::downloadFailureReported()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(FakeHttpServer::Reply::status_(404, "missing"));

    QNetworkAccessManager manager;
    TemplatePackDownload download;
    QSignalSpy finished(&download, &TemplatePackDownload::finished);
    download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/pack.zip")));
    QVERIFY(finished.wait(10000));
    QVERIFY(!download.succeeded());
    QCOMPARE(download.error(), QNetworkReply::ContentNotFoundError);
    QVERIFY(download.takeData().isEmpty());
}

void TestTemplatePack::newDownloadReplacesRunningOne()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([](const FakeHttpServer::Request& request) {
        if (request.path() == "/old.zip") {
            FakeHttpServer::Reply reply = FakeHttpServer::Reply::ok("old");
            reply.delayMs = 800;
            return reply;
        }
        return FakeHttpServer::Reply::ok("new");
    });

    QNetworkAccessManager manager;
    TemplatePackDownload download;
    QSignalSpy finished(&download, &TemplatePackDownload::finished);
    download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/old.zip")));
    QTRY_COMPARE(server.requests().size(), 1);
    download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/new.zip")));

    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(download.takeData(), QByteArray("new"));
    // The dropped request must stay silent even after its server answers.
    QTest::qWait(1200);
    QCOMPARE(finished.size(), 1);
}

QTEST_GUILESS_MAIN(TestTemplatePack)
#include "TestTemplatePack.moc"
