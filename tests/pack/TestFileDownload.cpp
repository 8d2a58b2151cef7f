/*
 * Drives FileDownload against a local FakeHttpServer. The tests check that a download writes the
 * served body to its target, and that each failure ends with exactly one finished signal, a set
 * outcome and error, and the earlier file left as it was. They also check that a target which
 * cannot be created is refused before any request goes out. init gives each run a fresh temporary
 * folder, and target() lies in a data subfolder that deliversBodyToFile never creates, so the
 * download is expected to make it.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"

#include "pack/FileDownload.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(FakeHttpServer::Reply)
Q_DECLARE_METATYPE(FileDownload::Outcome)

class TestFileDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void deliversBodyToFile();
    void failureKeepsOldFile_data();
    void failureKeepsOldFile();
    void targetCannotBeCreated();
    void newDownloadReplacesRunningOne();

private:
    QString target() const;
    static QByteArray readFile(const QString& path);

    // Reset by init before each run, which deletes the previous folder, so no file from one run
    // leaks into the next.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestFileDownload::initTestCase()
{
    TestIsolation::isolate();
}

void TestFileDownload::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestFileDownload::target() const
{
    return m_dir->filePath(QStringLiteral("data/templates.zip"));
}

QByteArray TestFileDownload::readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file reads as a marker that can never equal an expected body, so a failure is
    // not mistaken for an empty download.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestFileDownload::deliversBodyToFile()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    const QByteArray body(300000, 'p');
    server.enqueue(FakeHttpServer::Reply::ok(body, "application/zip"));

    QNetworkAccessManager manager;
    FileDownload download;
    QSignalSpy finished(&download, &FileDownload::finished);
    QSignalSpy progress(&download, &FileDownload::progress);
    QVERIFY(download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/pack.zip")), target()));
    QVERIFY(download.isRunning());
    QVERIFY(finished.wait(10000));

    QVERIFY(!download.isRunning());
    QCOMPARE(download.outcome(), FileDownload::Outcome::Downloaded);
    QCOMPARE(download.error(), QNetworkReply::NoError);
    QCOMPARE(readFile(target()), body);
    QVERIFY(!progress.isEmpty());
    // The last progress report must give all 300000 bytes as both the amount received and the
    // total.
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(body.size()));
    QCOMPARE(progress.last().at(1).toLongLong(), qint64(body.size()));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    QCOMPARE(server.requests().first().path(), QByteArray("/pack.zip"));
}

void TestFileDownload::failureKeepsOldFile_data()
{
    QTest::addColumn<FakeHttpServer::Reply>("reply");
    QTest::addColumn<FileDownload::Outcome>("outcome");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    // Only the silent server needs the short stall; on a busy machine a server that does send can pause
    // longer than that between two pieces, and those rows must end for their own reason.
    QTest::addColumn<int>("stallMs");
    // A 15 s stall limit for every row whose server does send.
    const int patient = 15000;

    QTest::newRow("not found") << FakeHttpServer::Reply::status_(404, "missing") << FileDownload::Outcome::NetworkFailed
                               << QNetworkReply::ContentNotFoundError << patient;
    FakeHttpServer::Reply endless = FakeHttpServer::Reply::ok(QByteArray());
    endless.endlessBody = true;
    // An endless body never finishes, so only the size cap can end it.
    QTest::newRow("endless body") << endless << FileDownload::Outcome::TooLarge << QNetworkReply::OperationCanceledError
                                  << patient;
    // 3 MiB against the 1 MiB cap set in the test; this reply announces its length.
    QTest::newRow("announced too large") << FakeHttpServer::Reply::ok(QByteArray(3 * 1024 * 1024, 'l'))
                                         << FileDownload::Outcome::TooLarge << QNetworkReply::OperationCanceledError
                                         << patient;
    FakeHttpServer::Reply unannounced = FakeHttpServer::Reply::ok(QByteArray(3 * 1024 * 1024, 'u'));
    // The same size without a Content-Length, so TooLarge cannot come from an announced length.
    unannounced.noContentLength = true;
    QTest::newRow("too large without a length")
        << unannounced << FileDownload::Outcome::TooLarge << QNetworkReply::OperationCanceledError << patient;
    FakeHttpServer::Reply silent;
    silent.silent = true;
    // A server that never answers can only be ended by the stall timer, here 300 ms.
    QTest::newRow("silent server") << silent << FileDownload::Outcome::Stalled << QNetworkReply::OperationCanceledError
                                   << 300;
}

void TestFileDownload::failureKeepsOldFile()
{
    QFETCH(FakeHttpServer::Reply, reply);
    QFETCH(FileDownload::Outcome, outcome);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(int, stallMs);
    // The old archive is put in place first, and each failure must leave it byte for byte.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("data"))));
    QFile old(target());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old archive");
    old.close();

    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([reply](const FakeHttpServer::Request&) { return reply; });
    QNetworkAccessManager manager;
    FileDownload download;
    download.setMaxBytes(1024 * 1024);
    download.setStallMs(stallMs);
    QSignalSpy finished(&download, &FileDownload::finished);
    QVERIFY(download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/pack.zip")), target()));
    // 30 s is enough to cover the 15 s stall limit of the rows that send.
    QVERIFY(finished.wait(30000));

    // Exactly one finished signal per download, whatever the cause of failure.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!download.isRunning());
    QCOMPARE(download.outcome(), outcome);
    QCOMPARE(download.error(), error);
    QCOMPARE(readFile(target()), QByteArray("old archive"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Files | QDir::Hidden),
             QStringList({QStringLiteral("templates.zip")}));
}

void TestFileDownload::targetCannotBeCreated()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    // A folder sits at the target path, so no file can be created there.
    QVERIFY(QDir().mkpath(target()));
    QNetworkAccessManager manager;
    FileDownload download;
    QSignalSpy finished(&download, &FileDownload::finished);
    QVERIFY(!download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/pack.zip")), target()));
    QVERIFY(!download.isRunning());
    // The wait gives any queued finished signal time to arrive; none must, and no request may
    // reach the server.
    QTest::qWait(100);
    QVERIFY(finished.isEmpty());
    QVERIFY(server.requests().isEmpty());
}

void TestFileDownload::newDownloadReplacesRunningOne()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([](const FakeHttpServer::Request& request) {
        if (request.path() == "/old.zip") {
            FakeHttpServer::Reply reply = FakeHttpServer::Reply::ok("old");
            // The old reply is held back 800 ms so that the second start comes while the first
            // download is still running.
            reply.delayMs = 800;
            return reply;
        }
        return FakeHttpServer::Reply::ok("new");
    });

    QNetworkAccessManager manager;
    FileDownload download;
    QSignalSpy finished(&download, &FileDownload::finished);
    QVERIFY(download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/old.zip")), target()));
    // Waits until the old request has reached the server, so it is really in flight when it is
    // replaced.
    QTRY_COMPARE(server.requests().size(), 1);
    QVERIFY(download.start(&manager, QUrl(server.baseUrl() + QStringLiteral("/new.zip")), target()));

    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(readFile(target()), QByteArray("new"));
    // The dropped request must stay silent even after its server answers.
    QTest::qWait(1200);
    // 1200 ms outlasts the 800 ms delay, so by now the old answer has come back and must have been
    // ignored.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(readFile(target()), QByteArray("new"));
}

QTEST_GUILESS_MAIN(TestFileDownload)
#include "TestFileDownload.moc"
