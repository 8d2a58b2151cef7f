/*
 * Runs the update checker against a fake HTTP server and checks the offer it reports through its
 * finished signal. Each test builds its own server, network manager and checker. check() starts
 * the request, isRunning() stays true until finished is emitted, and the emitted UpdateInfo says
 * whether a version was found. Failure cases must still emit finished exactly once with no
 * version; these include a body over the size limit, a stalled reply and a base URL the checker
 * refuses.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"

#include "pack/UpdateChecker.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(FakeHttpServer::Reply)

class TestUpdateChecker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reportsOffer_data();
    void reportsOffer();
    void failureOffersNothing_data();
    void failureOffersNothing();
    void untrustedServerNeverAsked_data();
    void untrustedServerNeverAsked();
};

void TestUpdateChecker::initTestCase()
{
    TestIsolation::isolate();
}

void TestUpdateChecker::reportsOffer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("newer");
    QTest::addColumn<QByteArray>("sha256");
    const QByteArray digest(64, 'a');
    // A 64-character digest line after the version; the checker must pass it through unchanged in
    // UpdateInfo.
    QTest::newRow("newer with digest") << "VERSION 1.2\nSHA256 " + digest + "\n" << true << digest;
    QTest::newRow("same version") << QByteArray("VERSION 1.1\n") << false << QByteArray();
    QTest::newRow("no version") << QByteArray("<html>portal</html>") << false << QByteArray();
}

void TestUpdateChecker::reportsOffer()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, newer);
    QFETCH(QByteArray, sha256);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.enqueue(FakeHttpServer::Reply::ok(body));

    QNetworkAccessManager manager;
    // The base URL may end in a slash; the path is appended once.
    UpdateChecker checker(&manager, QUrl(server.baseUrl() + QStringLiteral("/")));
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.check();
    QVERIFY(checker.isRunning());
    QVERIFY(finished.wait(10000));
    QVERIFY(!checker.isRunning());

    const UpdateInfo info = finished.first().first().value<UpdateInfo>();
    QCOMPARE(info.isNewer(), newer);
    QCOMPARE(info.sha256, sha256);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().method, QByteArray("GET"));
    // The request goes to the fixed version-info path under the base URL, without credentials.
    QCOMPARE(server.requests().first().target, QByteArray("/install/plenwick/info.txt"));
    QVERIFY(server.requests().first().header("Authorization").isEmpty());
}

void TestUpdateChecker::failureOffersNothing_data()
{
    QTest::addColumn<FakeHttpServer::Reply>("reply");

    // A 404 whose body holds a version line must still report no version.
    QTest::newRow("not found") << FakeHttpServer::Reply::status_(404, "VERSION 9.9");
    FakeHttpServer::Reply endless = FakeHttpServer::Reply::ok("VERSION 9.9\n");
    endless.endlessBody = true;
    QTest::newRow("endless body") << endless;
    // The offer is in the first bytes, but a version file this long is not one.
    QTest::newRow("too long") << FakeHttpServer::Reply::ok("VERSION 9.9\n" + QByteArray(2000, ' '));
    FakeHttpServer::Reply silent;
    silent.silent = true;
    QTest::newRow("silent server") << silent;
}

void TestUpdateChecker::failureOffersNothing()
{
    QFETCH(FakeHttpServer::Reply, reply);
    FakeHttpServer server;
    QVERIFY(server.listen());
    server.setHandler([reply](const FakeHttpServer::Request&) { return reply; });

    QNetworkAccessManager manager;
    UpdateChecker checker(&manager, QUrl(server.baseUrl()));
    PackLimits limits;
    // 1000 bytes is below the 2012-byte body of the too-long row, and 300 ms ends the silent and
    // endless rows quickly.
    limits.updateInfoBytes = 1000;
    limits.stallMs = 300;
    checker.setLimits(limits);
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.check();
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.size(), 1);
    QVERIFY(!finished.first().first().value<UpdateInfo>().hasVersion);
    QVERIFY(!checker.isRunning());
    // A short extra wait shows that no second finished follows the first.
    QTest::qWait(100);
    QCOMPARE(finished.size(), 1);
}

void TestUpdateChecker::untrustedServerNeverAsked_data()
{
    QTest::addColumn<QString>("baseUrl");
    // Plain http off loopback and non-http schemes are refused, as is an empty URL.
    QTest::newRow("plain http elsewhere") << QStringLiteral("http://updates.example.com");
    QTest::newRow("other scheme") << QStringLiteral("ftp://updates.example.com");
    QTest::newRow("empty") << QString();
}

void TestUpdateChecker::untrustedServerNeverAsked()
{
    QFETCH(QString, baseUrl);
    QNetworkAccessManager manager;
    UpdateChecker checker(&manager, QUrl(baseUrl));
    QSignalSpy finished(&checker, &UpdateChecker::finished);
    checker.check();
    // finished is emitted inside check() itself, before any event loop runs, and no server exists
    // to answer.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!finished.first().first().value<UpdateInfo>().hasVersion);
    QVERIFY(!checker.isRunning());
}

QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "TestUpdateChecker.moc"
