/*
 * Runs whole DeviceSession uploads against FakeHttpServer, which plays a device with both a REST
 * and a web interface. deviceReply first hands out replies scripted per "METHOD path" key from the
 * pending map, one per request in order, and otherwise falls back to usualReply, the answers of an
 * ordinary device. Record() turns the session's statusLine and ended signals into prefixed lines
 * and outcome names. runScript() then compares those, the ordered list of requests the server saw
 * and chosen headers or bodies with each table row. The server, pending and waits are shared by
 * all test functions, so each run clears pending and the request log before it starts.
 */
#include "device/DeviceSession.h"

#include "FakeDevices.h"
#include "FakeHttpServer.h"
#include "device/DeviceBackup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
    // The blank in the user name checks percent-encoding in the username form ("web%20admin") and
    // shows up in the Basic credentials.
    const QString User = QStringLiteral("web admin");
    const QString Password = QStringLiteral("secret");
    // The Authorization value expected once the session offers Basic credentials for User and
    // Password.
    const QByteArray BasicCredentials = "Basic " + QByteArray("web admin:secret").toBase64();

    // Must equal the boundary DeviceProtocol uses, since the expected bodies are written out here
    // with it.
    const QByteArray Boundary = "xcqwlgli_.uRj._CtZfQTs=DgMvAxg3";
    const QByteArray MultipartType = "multipart/form-data; boundary=xcqwlgli_.uRj._CtZfQTs=DgMvAxg3";
    const QByteArray FormType = "application/x-www-form-urlencoded";

    // Digests of the login with User, Password, challenge "CHALLENGE" and salt "SALT".
    const QByteArray Mode0Digest = "34149711a32836deb9b2d37648b7e438fa229553807ad0690cd5eea32a0a2f5d";
    // Both digests match the challenge and salt sent by UsernameReply: mode 1 is what the usual
    // device sends, mode 0 is scripted in the "login mode 0" row.
    const QByteArray Mode1Digest = "43b1765a433174778508d5d9f14ebd74965a4dda553e82bfcd591141a8d376ea";
    // No challenge and no salt read: H(H("secret:") + ":").
    const QByteArray EmptyDigest = "fd6665e81d5803c2a42abb8c9d095be84ebc2bcdaa1cbb19776d659e93397974";

    // Served to the username step; it sets session S1 and mode 1, which passwordBody relies on.
    const QByteArray UsernameReply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<response><s>S1</s><m>1</m><r>CHALLENGE</r><n>SALT</n></response>";
    const QByteArray LoginSuccess = "<?xml version=\"1.0\"?><response><login>success</login></response>";
    // The version line is reported as "Version: 7.2" and the board line as the product
    // (Flow::identify); rows that change these lines end the run as Stopped.
    const QByteArray DeviceIni = ";Software Version: 7.20A.100.004\n;Board Type: Corvane K5\n[SYSTEM Params]\n";

    // Milliseconds the session waits for an upload reply; the late-reply row delays its reply past
    // this.
    const int PutIniWait = 300;
    // Milliseconds the reachability test waits after a silent upload.
    const int TestWait = 1000;
    const int ResetWait = 250;
    // Pause after the run ends, long enough for a stray request to show up in the log.
    const int SettleMs = 300;
    const int NoProgressWait = 400; // between the upload wait and the reachability test's wait

    using Reply = FakeHttpServer::Reply;

    // A reply that leaves the request to the ordinary device.
    Reply usual()
    {
        // Status 0 tells deviceReply to fall back to usualReply; scripts use it to let the first
        // of two same-key requests get the usual answer.
        Reply reply;
        reply.status = 0;
        return reply;
    }

    Reply silent()
    {
        // A silent reply stays silent in deviceReply; the tests use it for a device that never
        // answers.
        Reply reply;
        reply.silent = true;
        return reply;
    }

    Reply json(const QByteArray& body)
    {
        return Reply::ok(body, "application/json");
    }

    Reply xml(const QByteArray& body)
    {
        return Reply::ok(body, "text/xml");
    }

    Reply redirect(const QByteArray& location)
    {
        // The location may hold "{host}", which deviceReply swaps for this server's host and port.
        return Reply::status_(302).header("Location", location);
    }

    QByteArray md5Hex(const QByteArray& data)
    {
        return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    }

    // Splits a Digest Authorization header into its parameters, e.g. `Digest username="web admin",
    // nc=00000001` gives username "web admin" and nc 00000001.
    QMap<QByteArray, QByteArray> digestParameters(QByteArray header)
    {
        QMap<QByteArray, QByteArray> parameters;
        // Drops the scheme word; the parameters follow the first space.
        header = header.mid(header.indexOf(' ') + 1);
        for (const QByteArray& part : header.split(',')) {
            const int equals = part.indexOf('=');
            QByteArray value = part.mid(equals + 1).trimmed();
            // Quoted values lose their quotes, unquoted ones such as nc and qop are kept as they
            // are.
            if (value.startsWith('"') && value.endsWith('"')) {
                value = value.mid(1, value.size() - 2);
            }
            parameters.insert(part.left(equals).trimmed(), value);
        }
        return parameters;
    }

    // Status lines ("P:" plain, "E:" error, "H:" highlighted) and requests of the steps of a run.
    namespace Flow {
        // Outcome names as record() stores them, one per ended signal.
        const QStringList done = {QStringLiteral("Done")};
        const QStringList failed = {QStringLiteral("Failed")};
        const QStringList stopped = {QStringLiteral("Stopped")};

        // The REST run reports both lines before its first request.
        const QStringList restStart = {QStringLiteral("P:Initializing network access manager"),
                                       QStringLiteral("P:Connecting to the device via REST API")};
        const QStringList webStart = {QStringLiteral("P:Initializing network access manager")};
        const QStringList login = {QStringLiteral("P:Connecting to the device via Web API"),
                                   QStringLiteral("P:Sending username"), QStringLiteral("P:Sending password")};
        const QStringList identify
            = {QStringLiteral("P:Getting files page"), QStringLiteral("P:Downloading configuration file"),
               QStringLiteral("P:Version: 7.2"), QStringLiteral("P:Product: Corvane K5")};
        const QStringList putIni
            = {QStringLiteral("P:Uploading configuration file"), QStringLiteral("P:Waiting for upload to complete")};
        const QStringList checkResult = {QStringLiteral("P:Checking upload status")};
        const QStringList resetLine = {QStringLiteral("P:Resetting the device")};
        const QStringList doneLine = {QStringLiteral("H:Done")};
        const QStringList testLine = {QStringLiteral("P:Testing whether device is still up")};

        // Requests are listed as "METHOD target", in the order the server received them.
        const QStringList status = {QStringLiteral("GET /api/v1/status")};
        // The root page is fetched, then two posts to the login URL: the username form and the
        // password form.
        const QStringList loginRequests
            = {QStringLiteral("GET /"), QStringLiteral("POST /UE/Login"), QStringLiteral("POST /UE/Login")};
        // The files page, then the file it names; the usual device names the one with a serial
        // number.
        const QStringList identifyRequests
            = {QStringLiteral("GET /ConfigurationFile"), QStringLiteral("GET /FS/BOARD_SN12345.ini")};
        const QStringList upload = {QStringLiteral("POST /FileUpload")};
        const QStringList summary = {QStringLiteral("GET /UploadSummary")};
        const QStringList resetRequest = {QStringLiteral("POST /Forms/ResetBoard")};
        const QStringList logout = {QStringLiteral("GET /PressLogOff")};
        const QStringList testRequest = {QStringLiteral("GET /")};
    } // namespace Flow
} // namespace

// One expectation on a logged request: index into server.requests(), a header name or "body", and
// the exact bytes. An empty value expects the header to be missing, as the first REST request
// shows with no Authorization.
struct Check
{
    int request;
    QByteArray field; // "body" or a header name
    QByteArray value;
};
using Checks = QList<Check>;
using Script = QList<QPair<QByteArray, Reply>>;
// The declarations let Checks, Script and Reply serve as QTest column types.
Q_DECLARE_METATYPE(Checks)
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(FakeHttpServer::Reply)

class TestDeviceSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void session_data();
    void session();
    void noAnswer_data();
    void noAnswer();
    void endlessPeers_data();
    void endlessPeers();
    void wholeRunLimit();
    void digestAuthentication();
    void credentialsOnlyForTheDevice();
    void newRunStartsOver();
    void backup_data();
    void backup();
    void askBeforeUpload_data();
    void askBeforeUpload();

private:
    // Filled only by the connections set up in record(); outcomes stays empty until ended fires.
    struct Recorder
    {
        QStringList lines;
        QStringList outcomes;
    };

    // Shared by session_data and noAnswer_data, whose rows both go through runScript.
    static void addScriptColumns();
    void runScript(const DeviceSession::Waits& runWaits);
    void record(DeviceSession& session, Recorder& recorder);
    Reply deviceReply(const FakeHttpServer::Request& request);
    Reply usualReply(const QByteArray& key, const FakeHttpServer::Request& request);
    QStringList requestKeys() const;
    static QByteArray key(const FakeHttpServer::Request& request);

    // Listens for the whole test case; deviceReply answers all its requests.
    FakeHttpServer server;
    // Queues of scripted replies keyed by "METHOD path"; a queue drains one reply per matching
    // request.
    QMap<QByteArray, QList<Reply>> pending;
    // Base waits; noAnswer and endlessPeers copy them and add a no-progress limit.
    DeviceSession::Waits waits;
};

void TestDeviceSession::initTestCase()
{
    // Listen first: hostAndPort() is only known once the port is bound.
    QVERIFY(server.listen());
    // The handler captures this, so the queues and the usual device are looked up at request time.
    server.setHandler([this](const FakeHttpServer::Request& request) { return deviceReply(request); });
    waits.putIni = PutIniWait;
    waits.test = TestWait;
    waits.reset = ResetWait;
}

QByteArray TestDeviceSession::key(const FakeHttpServer::Request& request)
{
    // Built from path(), which scripts and usualReply match; requestKeys() uses the full target,
    // so recorded keys can keep a query such as "?action=RESTART".
    return request.method + ' ' + request.path();
}

QStringList TestDeviceSession::requestKeys() const
{
    QStringList keys;
    const auto requests = server.requests();
    for (const auto& request : requests) {
        keys.append(QString::fromLatin1(request.method + ' ' + request.target));
    }
    return keys;
}

// Scripted replies first, in order per request; then a device that knows both interfaces.
FakeHttpServer::Reply TestDeviceSession::deviceReply(const FakeHttpServer::Request& request)
{
    const QByteArray requestKey = key(request);
    Reply reply = usual();
    // value() avoids inserting an empty queue for keys that have no script.
    if (!pending.value(requestKey).isEmpty()) {
        reply = pending[requestKey].takeFirst();
    }
    // A scripted usual() reply and an unscripted request both take the ordinary answer; a silent
    // one is passed on as it is.
    if (reply.status == 0 && !reply.silent) {
        reply = usualReply(requestKey, request);
    }
    // Fills in the real host and port so redirects point back at this server.
    for (auto& header : reply.headers) {
        header.second.replace("{host}", server.hostAndPort().toLatin1());
    }
    return reply;
}

FakeHttpServer::Reply TestDeviceSession::usualReply(const QByteArray& requestKey,
                                                    const FakeHttpServer::Request& request)
{
    if (requestKey == "GET /") {
        return Reply::ok("<html><body>Login</body></html>", "text/html");
    }
    if (requestKey == "POST /UE/Login") {
        // Both login steps post to the same URL, so the body tells them apart: c0=0 is the
        // username step, which gets the challenge, the password step gets success.
        return xml(request.body.contains("c0=0") ? UsernameReply : LoginSuccess);
    }
    if (requestKey == "GET /ConfigurationFile") {
        return Reply::ok("<html><a href=\"FS/BOARD_SN12345.ini\">Save</a></html>", "text/html");
    }
    if (requestKey == "GET /FS/BOARD_SN12345.ini" || requestKey == "GET /FS/BOARD.ini") {
        return Reply::ok(DeviceIni);
    }
    // A prefix match covers /FileUpload, /FileUpload1 and /FileUpload2; the reply redirects to the
    // result page.
    if (requestKey.startsWith("POST /FileUpload")) {
        return redirect("http://{host}/UploadSummary");
    }
    // Any PUT under /api/v1/files/ is accepted with a description, so every file type succeeds.
    if (requestKey.startsWith("PUT /api/v1/files/")) {
        return json("{\"description\":\"Configuration accepted\"}");
    }
    if (requestKey == "GET /UploadSummary" || requestKey == "POST /Forms/ResetBoard"
        || requestKey == "GET /PressLogOff") {
        return Reply::ok("<html></html>", "text/html");
    }
    // Everything else, the REST status included, answers 404; unless scripted, a REST run
    // therefore falls back to the web interface.
    return Reply::status_(404);
}

void TestDeviceSession::record(DeviceSession& session, Recorder& recorder)
{
    connect(&session, &DeviceSession::statusLine, this, [&recorder](const QString& text, DeviceSession::LineKind kind) {
        // Any kind other than Plain and Error, the highlighted one, gets "H:".
        const char* prefix = kind == DeviceSession::LineKind::Plain ? "P:"
            : kind == DeviceSession::LineKind::Error                ? "E:"
                                                                    : "H:";
        recorder.lines.append(QLatin1String(prefix) + text);
    });
    connect(&session, &DeviceSession::ended, this, [&recorder](DeviceSession::Outcome outcome) {
        // What every caller shows when the run completes.
        if (outcome == DeviceSession::Outcome::Done) {
            recorder.lines.append(QStringLiteral("H:Done"));
        }
        // valueToKey gives the enumerator name, such as "Done" or "Failed", for Outcome.
        recorder.outcomes.append(
            QString::fromLatin1(QMetaEnum::fromType<DeviceSession::Outcome>().valueToKey(static_cast<int>(outcome))));
    });
}

void TestDeviceSession::addScriptColumns()
{
    QTest::addColumn<FileType>("fileType");
    QTest::addColumn<ApiType>("apiType");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QStringList>("expectedRequests");
    QTest::addColumn<QStringList>("expectedOutcomes");
    QTest::addColumn<Checks>("checks");
}

void TestDeviceSession::session_data()
{
    addScriptColumns();

    const QStringList ab = {QStringLiteral("a"), QStringLiteral("b")};
    using namespace Flow;

    // Lines shared by every REST run that reads its status and starts uploading.
    const QStringList restOk = restStart
        + QStringList{QStringLiteral("P:Version: 7.40"), QStringLiteral("P:Product: X"),
                      QStringLiteral("P:Uploading configuration file")};
    // The status both REST fields read from, version "7.40" and product "X".
    const Reply statusOk = json("{\"versionID\":\"7.40\",\"productType\":\"X\"}");

    // Expected upload bodies, written out byte by byte once.
    const auto filePart
        = [](const QByteArray& name, const QByteArray& fileName, const QByteArray& content) -> QByteArray {
        return "--" + Boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" + fileName
            + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content;
    };
    const auto restUpload = [&filePart](const QByteArray& content) -> QByteArray {
        return filePart("file", "conf.txt", content) + "--" + Boundary + "--\r\n";
    };
    // Web bodies always carry the content "a\r\nb\r\n", the two lines of ab.
    const auto webUpload
        = [&filePart](const QByteArray& name, const QByteArray& fileName, const QByteArray& submit) -> QByteArray {
        return filePart(name, fileName, "a\r\nb\r\n") + "--" + Boundary
            + "\r\nContent-Disposition: form-data; name=\"Submit\"\r\n\r\n" + submit + "\r\n--" + Boundary + "--\r\n";
    };
    const QByteArray restBody = restUpload("a\r\nb\r\n");
    const QByteArray usernameBody = "t=1&c0=0&c1=web%20admin";
    // Session S1 and the mode 1 digest come from UsernameReply.
    const QByteArray passwordBody = "t=1&s=S1&c0=1&c1=" + Mode1Digest;
    const QByteArray resetBody
        = "Submit=Reset&WsBurnToFLASH=1&WsResetGracefulOption=0&ResetTimer=0&WsLockGracefulOption=0&LockTimer=0";

    // The full web run for a file type that ends with a reset: identify, upload, read the result,
    // reset, done.
    const QStringList webIni = webStart + login + identify + putIni + checkResult + resetLine + doneLine;
    const QStringList webIniRequests = loginRequests + identifyRequests + upload + summary + resetRequest;

    // REST API

    QTest::newRow("rest ini")
        << FileType::Ini << ApiType::Rest << ab << Script{{"GET /api/v1/status", statusOk}}
        << restOk + QStringList{QStringLiteral("P:Configuration accepted"), QStringLiteral("H:Done")}
        << status + QStringList{QStringLiteral("PUT /api/v1/files/ini")} << done
        << Checks{{0, "Authorization", ""}, {1, "Content-Type", MultipartType}, {1, "body", restBody}};
    // ApiType::None also starts with REST here; an empty reply body is accepted and no description
    // line is added.
    QTest::newRow("rest incremental cli, empty reply")
        << FileType::CliIncremental << ApiType::None << ab
        << Script{{"GET /api/v1/status", statusOk}, {"PUT /api/v1/files/cliScript/incremental", Reply::ok("")}}
        << restOk + doneLine << status + QStringList{QStringLiteral("PUT /api/v1/files/cliScript/incremental")} << done
        << Checks{{1, "body", restBody}};
    // A reply that is not JSON still completes the upload, without a description line.
    QTest::newRow("rest cli, reply not json")
        << FileType::Cli << ApiType::Rest << ab
        << Script{{"GET /api/v1/status", statusOk}, {"PUT /api/v1/files/cliScript", Reply::ok("saved")}}
        << restOk + doneLine << status + QStringList{QStringLiteral("PUT /api/v1/files/cliScript")} << done
        << Checks{{1, "Content-Type", MultipartType}};
    QTest::newRow("rest description not a string")
        << FileType::Ini << ApiType::Rest << ab
        << Script{{"GET /api/v1/status", statusOk}, {"PUT /api/v1/files/ini", json("{\"description\":5}")}}
        << restOk + doneLine << status + QStringList{QStringLiteral("PUT /api/v1/files/ini")} << done << Checks{};
    QTest::newRow("rest empty configuration")
        << FileType::Ini << ApiType::Rest << QStringList() << Script{{"GET /api/v1/status", statusOk}}
        << restOk + QStringList{QStringLiteral("P:Configuration accepted"), QStringLiteral("H:Done")}
        << status + QStringList{QStringLiteral("PUT /api/v1/files/ini")} << done
        << Checks{{1, "body", restUpload(QByteArray())}};
    // With no script, the status request gets 404 from usualReply; request 2 is then the username
    // post of the web login.
    QTest::newRow("rest 404 falls back to the web interface")
        << FileType::Ini << ApiType::Rest << ab << Script{}
        << restStart + QStringList{QStringLiteral("P:REST API is not supported (err=203)")} + login + identify + putIni
            + checkResult + resetLine + doneLine
        << status + webIniRequests << done << Checks{{2, "body", usernameBody}};
    // After two 401 replies the run fails: credentials go only with the second request, and there
    // is no third try.
    QTest::newRow("rest 401 twice: credentials once")
        << FileType::Ini << ApiType::Rest << ab
        << Script{{"GET /api/v1/status", FakeDevices::loginRefused()},
                  {"GET /api/v1/status", FakeDevices::loginRefused()}}
        << restStart + QStringList{QStringLiteral("E:invalid username/password")} << status + status << failed
        << Checks{{0, "Authorization", ""}, {1, "Authorization", BasicCredentials}};
    QTest::newRow("rest 401 then accepted")
        << FileType::Ini << ApiType::Rest << ab
        << Script{{"GET /api/v1/status", FakeDevices::loginRefused()}, {"GET /api/v1/status", statusOk}}
        << restOk + QStringList{QStringLiteral("P:Configuration accepted"), QStringLiteral("H:Done")}
        << status + status + QStringList{QStringLiteral("PUT /api/v1/files/ini")} << done
        << Checks{{1, "Authorization", BasicCredentials}};
    // Both fields are checked before the run fails: the version error comes first, then the
    // product is still reported.
    QTest::newRow("rest versionID a number")
        << FileType::Ini << ApiType::Rest << ab
        << Script{{"GET /api/v1/status", json("{\"versionID\":7.40,\"productType\":\"X\"}")}}
        << restStart + QStringList{QStringLiteral("E:can't read device version"), QStringLiteral("P:Product: X")}
        << status << failed << Checks{};
    QTest::newRow("rest productType missing")
        << FileType::Ini << ApiType::Rest << ab << Script{{"GET /api/v1/status", json("{\"versionID\":\"7.40\"}")}}
        << restStart
            + QStringList{QStringLiteral("P:Version: 7.40"), QStringLiteral("E:can't read device product type")}
        << status << failed << Checks{};
    QTest::newRow("rest status is a json array")
        << FileType::Ini << ApiType::Rest << ab << Script{{"GET /api/v1/status", json("[\"7.40\"]")}}
        << restStart
            + QStringList{QStringLiteral("E:can't read device version"),
                          QStringLiteral("E:can't read device product type")}
        << status << failed << Checks{};
    {
        const QByteArray broken = "{\"versionID\": \"7.40\"";
        QJsonParseError parseError;
        QJsonDocument::fromJson(broken, &parseError);
        QTest::newRow("rest bad json") << FileType::Ini << ApiType::Rest << ab
                                       << Script{{"GET /api/v1/status", json(broken)}}
                                       << restStart
                + QStringList{QStringLiteral("E:failed to parse /status API response: ") + parseError.errorString()}
                                       << status << failed << Checks{};
    }
    // A server error fails the run with a connect error instead of falling back.
    QTest::newRow("rest server error") << FileType::Ini << ApiType::Rest << ab
                                       << Script{{"GET /api/v1/status", Reply::status_(500)}}
                                       << restStart
            + QStringList{QStringLiteral("E:can't connect to the device (err=401)")}
                                       << status << failed << Checks{};
    // 403 falls back to the web interface like 404, with its own code in the message.
    QTest::newRow("rest forbidden falls back")
        << FileType::Ini << ApiType::None << ab << Script{{"GET /api/v1/status", Reply::status_(403)}}
        << restStart + QStringList{QStringLiteral("P:REST API is not supported (err=201)")} + login + identify + putIni
            + checkResult + resetLine + doneLine
        << status + webIniRequests << done << Checks{};
    // A refused PUT fails the run after the status was read.
    QTest::newRow("rest upload refused") << FileType::Ini << ApiType::Rest << ab
                                         << Script{{"GET /api/v1/status", statusOk},
                                                   {"PUT /api/v1/files/ini", Reply::status_(500)}}
                                         << restOk + QStringList{QStringLiteral("E:failed to upload file (err=401)")}
                                         << status + QStringList{QStringLiteral("PUT /api/v1/files/ini")} << failed
                                         << Checks{};

    // Web interface

    QTest::newRow("web ini")
        << FileType::Ini << ApiType::Web << ab << Script{} << webIni << webIniRequests << done
        << Checks{{1, "Content-Type", FormType},      {1, "body", usernameBody},
                  {2, "Content-Type", FormType},      {2, "body", passwordBody},
                  {5, "Content-Type", MultipartType}, {5, "body", webUpload("INI", "BOARD.ini", "Load INI File")},
                  {7, "Content-Type", FormType},      {7, "body", resetBody}};
    // The incremental script uploads to /FileUpload2 and ends with a logout instead of a reset, so
    // no reset line is shown.
    QTest::newRow("web incremental cli: logout, then done")
        << FileType::CliIncremental << ApiType::Web << ab << Script{}
        << webStart + login + identify + putIni + checkResult + doneLine
        << loginRequests + identifyRequests + QStringList{QStringLiteral("POST /FileUpload2")} + summary + logout
        << done << Checks{{5, "body", webUpload("CLISCRIPT", "cli.txt", "Load CLI Script File")}};
    // The startup script uses /FileUpload1 and resets, with the same lines as the INI run.
    QTest::newRow("web cli startup script")
        << FileType::Cli << ApiType::Web << ab << Script{} << webIni
        << loginRequests + identifyRequests + QStringList{QStringLiteral("POST /FileUpload1")} + summary + resetRequest
        << done << Checks{{5, "body", webUpload("CLISTARTUPSCRIPT", "cli.txt", "Load CLI Startup Script")}};
    // Mode 0 switches the password digest to the user form, and the session S0 is sent with it.
    QTest::newRow("login mode 0") << FileType::Ini << ApiType::Web << ab
                                  << Script{{"POST /UE/Login",
                                             xml("<response><s>S0</s><m>0</m><r>CHALLENGE</r><n>SALT</n></response>")}}
                                  << webIni << webIniRequests << done
                                  << Checks{{2, "body", "t=1&s=S0&c0=1&c1=" + Mode0Digest}};
    // Unreadable XML leaves session, challenge and salt empty, yet the run still posts the
    // password and succeeds.
    QTest::newRow("username reply not xml")
        << FileType::Ini << ApiType::Web << ab << Script{{"POST /UE/Login", Reply::ok("not xml at all")}} << webIni
        << webIniRequests << done << Checks{{2, "body", "t=1&s=&c0=1&c1=" + EmptyDigest}};
    // An empty session element sends "s=" while the rest of the challenge still counts.
    QTest::newRow("empty session element")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", xml("<response><s/><m>1</m><r>CHALLENGE</r><n>SALT</n></response>")}} << webIni
        << webIniRequests << done << Checks{{2, "body", "t=1&s=&c0=1&c1=" + Mode1Digest}};
    // Reading stops inside r: the session S7 is kept, but challenge and salt stay empty, so the
    // empty-input digest is sent.
    QTest::newRow("username reply breaks off")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", xml("<response><s>S7</s><r><x/>CHALLENGE</r><n>SALT</n></response>")}} << webIni
        << webIniRequests << done << Checks{{2, "body", "t=1&s=S7&c0=1&c1=" + EmptyDigest}};
    // Nothing was logged in, so a failed login page ends the run without a logout.
    QTest::newRow("login page unreachable")
        << FileType::Ini << ApiType::Web << ab << Script{{"GET /", Reply::status_(500)}}
        << webStart
            + QStringList{QStringLiteral("P:Connecting to the device via Web API"),
                          QStringLiteral("E:can't connect to the device (err=401)")}
        << QStringList{QStringLiteral("GET /")} << failed << Checks{};
    QTest::newRow("username refused") << FileType::Ini << ApiType::Web << ab
                                      << Script{{"POST /UE/Login", Reply::status_(500)}}
                                      << webStart
            + QStringList{QStringLiteral("P:Connecting to the device via Web API"),
                          QStringLiteral("P:Sending username"), QStringLiteral("E:can't login to the device")}
                                      << QStringList{QStringLiteral("GET /"), QStringLiteral("POST /UE/Login")}
                                      << failed << Checks{};
    // The first post takes the usual challenge; the refused second one fails the run without a
    // logout.
    QTest::newRow("password post fails") << FileType::Ini << ApiType::Web << ab
                                         << Script{{"POST /UE/Login", usual()}, {"POST /UE/Login", Reply::status_(403)}}
                                         << webStart + login
            + QStringList{QStringLiteral("E:can't login to the device")}
                                         << loginRequests << failed << Checks{};
    // With no reason given, a fixed message is shown.
    QTest::newRow("login refused without reason")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", usual()}, {"POST /UE/Login", xml("<response><login>failure</login></response>")}}
        << webStart + login + QStringList{QStringLiteral("E:invalid username / password")} << loginRequests << failed
        << Checks{};
    // The device's reason text becomes the error line.
    QTest::newRow("login refused with reason")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", usual()},
                  {"POST /UE/Login", xml("<response><login>failure</login><reason>account locked</reason></response>")}}
        << webStart + login + QStringList{QStringLiteral("E:account locked")} << loginRequests << failed << Checks{};
    QTest::newRow("login 'Success' is refused")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", usual()}, {"POST /UE/Login", xml("<response><login>Success</login></response>")}}
        << webStart + login + QStringList{QStringLiteral("E:invalid username / password")} << loginRequests << failed
        << Checks{};
    // The later success wins, so the run goes on to the end.
    QTest::newRow("later login element decides")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", usual()},
                  {"POST /UE/Login", xml("<r><login>failure</login><login>success</login></r>")}}
        << webIni << webIniRequests << done << Checks{};
    // The reason read before the break becomes the error.
    QTest::newRow("password reply breaks off before success")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /UE/Login", usual()},
                  {"POST /UE/Login", xml("<r><reason>busy</reason><login><b/>success</login></r>")}}
        << webStart + login + QStringList{QStringLiteral("E:busy")} << loginRequests << failed << Checks{};
    // Without a serial-numbered name, the default FS/BOARD.ini is downloaded.
    QTest::newRow("files page without serial name")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"GET /ConfigurationFile", Reply::ok("<html>no file here</html>")}} << webIni
        << loginRequests + QStringList{QStringLiteral("GET /ConfigurationFile"), QStringLiteral("GET /FS/BOARD.ini")}
            + upload + summary + resetRequest
        << done << Checks{};
    // Failures after the login end with a logout.
    QTest::newRow("files page unavailable")
        << FileType::Ini << ApiType::Web << ab << Script{{"GET /ConfigurationFile", Reply::status_(500)}}
        << webStart + login
            + QStringList{QStringLiteral("P:Getting files page"), QStringLiteral("E:can't get files page")}
        << loginRequests + QStringList{QStringLiteral("GET /ConfigurationFile")} + logout << failed << Checks{};
    QTest::newRow("configuration file unavailable")
        << FileType::Ini << ApiType::Web << ab << Script{{"GET /FS/BOARD_SN12345.ini", Reply::status_(404)}}
        << webStart + login
            + QStringList{QStringLiteral("P:Getting files page"), QStringLiteral("P:Downloading configuration file"),
                          QStringLiteral("E:can't get configuration file")}
        << loginRequests + identifyRequests + logout << failed << Checks{};
    // An unrecognised version stops the run, with a plain line and a logout, and counts as
    // Stopped, not Failed.
    QTest::newRow("unknown version") << FileType::Ini << ApiType::Web << ab
                                     << Script{{"GET /FS/BOARD_SN12345.ini",
                                                Reply::ok(";Software Version: 10.2\n;Board Type: Corvane K5\n")}}
                                     << webStart + login
            + QStringList{QStringLiteral("P:Getting files page"), QStringLiteral("P:Downloading configuration file"),
                          QStringLiteral("P:unknown version")}
                                     << loginRequests + identifyRequests + logout << stopped << Checks{};
    // The device's file is read as text up to its first NUL byte.
    QTest::newRow("configuration file cut at a NUL byte")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"GET /FS/BOARD_SN12345.ini",
                   Reply::ok(QByteArray(";Board Type: Corvane K5\n\0;Software Version: 7.2\n", 48))}}
        << webStart + login
            + QStringList{QStringLiteral("P:Getting files page"), QStringLiteral("P:Downloading configuration file"),
                          QStringLiteral("P:unknown version")}
        << loginRequests + identifyRequests + logout << stopped << Checks{};
    // A board line with another key is not taken as the product; the version is still reported.
    QTest::newRow("unknown product") << FileType::Ini << ApiType::Web << ab
                                     << Script{{"GET /FS/BOARD_SN12345.ini",
                                                Reply::ok(";Software Version: 7.2\n;HW Board Type: 60\n")}}
                                     << webStart + login
            + QStringList{QStringLiteral("P:Getting files page"), QStringLiteral("P:Downloading configuration file"),
                          QStringLiteral("P:Version: 7.2"), QStringLiteral("P:unknown product")}
                                     << loginRequests + identifyRequests + logout << stopped << Checks{};
    // The result page asks for a restart: the run says the device will reset, and sends neither
    // reset nor logout.
    QTest::newRow("restart in Location") << FileType::Ini << ApiType::Web << ab
                                         << Script{{"POST /FileUpload",
                                                    redirect("http://{host}/UploadDone?action=RESTART")}}
                                         << webStart + login + identify + putIni + checkResult
            + QStringList{QStringLiteral("P:Device will reset to apply the new configuration"),
                          QStringLiteral("H:Done")}
                                         << loginRequests + identifyRequests + upload
            + QStringList{QStringLiteral("GET /UploadDone?action=RESTART")}
                                         << done << Checks{};
    // For the incremental script, the restart page is still fetched but ignored, and the run logs
    // out as usual.
    QTest::newRow("restart ignored for incremental cli")
        << FileType::CliIncremental << ApiType::Web << ab
        << Script{{"POST /FileUpload2", redirect("http://{host}/Restart")}}
        << webStart + login + identify + putIni + checkResult + doneLine
        << loginRequests + identifyRequests
            + QStringList{QStringLiteral("POST /FileUpload2"), QStringLiteral("GET /Restart")} + logout
        << done << Checks{};
    // An upload answer without a redirect fails the run after a logout.
    QTest::newRow("no Location") << FileType::Ini << ApiType::Web << ab
                                 << Script{{"POST /FileUpload", Reply::ok("<html>stored</html>", "text/html")}}
                                 << webStart + login + identify + putIni
            + QStringList{QStringLiteral("E:can't find Location header in response")}
                                 << loginRequests + identifyRequests + upload + logout << failed << Checks{};
    QTest::newRow("upload refused") << FileType::Ini << ApiType::Web << ab
                                    << Script{{"POST /FileUpload", Reply::status_(500)}}
                                    << webStart + login + identify + putIni
            + QStringList{QStringLiteral("E:can't upload configuration file")}
                                    << loginRequests + identifyRequests + upload + logout << failed << Checks{};
    // The silent upload is followed by a test of the root page; the device answers, so the run
    // logs in again and resets. Request 10 is that reset: login 0 to 2, identify 3 and 4, upload
    // 5, test 6, login 7 to 9.
    QTest::newRow("upload silent, device still up: login again and reset")
        << FileType::CliIncremental << ApiType::Web << ab << Script{{"POST /FileUpload2", silent()}}
        << webStart + login + identify + putIni + testLine + login + resetLine + doneLine
        << loginRequests + identifyRequests + QStringList{QStringLiteral("POST /FileUpload2")} + testRequest
            + loginRequests + resetRequest
        << done << Checks{{10, "body", resetBody}};
    // The first root request is the login page; the second, the test, gets no answer, which the
    // run takes as the device resetting and so done.
    QTest::newRow("upload and test silent")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /FileUpload", silent()}, {"GET /", usual()}, {"GET /", silent()}}
        << webStart + login + identify + putIni + testLine + doneLine
        << loginRequests + identifyRequests + upload + testRequest << done << Checks{};
    {
        Reply late = redirect("http://{host}/UploadSummary");
        // 300 + 350 = 650 ms, well past the upload wait, so the reply arrives while the test is
        // already running.
        late.delayMs = PutIniWait + 350;
        QTest::newRow("late upload reply is ignored")
            << FileType::Ini << ApiType::Web << ab
            << Script{{"POST /FileUpload", late}, {"GET /", usual()}, {"GET /", silent()}}
            << webStart + login + identify + putIni + testLine + doneLine
            << loginRequests + identifyRequests + upload + testRequest << done << Checks{};
    }
    {
        Reply lateTest = Reply::ok("<html></html>", "text/html");
        // 1000 + 400 = 1400 ms, so the test wait ends first and Done is reported; the late answer
        // then starts a new login and reset, and ended fires a second time.
        lateTest.delayMs = TestWait + 400;
        QTest::newRow("late test reply still logs in and resets")
            << FileType::Ini << ApiType::Web << ab
            << Script{{"POST /FileUpload", silent()}, {"GET /", usual()}, {"GET /", lateTest}}
            << webStart + login + identify + putIni + testLine + doneLine + login + resetLine + doneLine
            << loginRequests + identifyRequests + upload + testRequest + loginRequests + resetRequest
            << QStringList{QStringLiteral("Done"), QStringLiteral("Done")} << Checks{};
    }
    // A refused reset fails the run and is followed by a logout.
    QTest::newRow("reset refused") << FileType::Ini << ApiType::Web << ab
                                   << Script{{"POST /Forms/ResetBoard", Reply::status_(500)}}
                                   << webStart + login + identify + putIni + checkResult + resetLine
            + QStringList{QStringLiteral("E:can't reset the device")}
                                   << webIniRequests + logout << failed << Checks{};
    // No answer to the reset is taken as the device going down, and the run completes.
    QTest::newRow("reset silent") << FileType::Ini << ApiType::Web << ab << Script{{"POST /Forms/ResetBoard", silent()}}
                                  << webIni << webIniRequests << done << Checks{};
}

void TestDeviceSession::session()
{
    runScript(waits);
}

void TestDeviceSession::runScript(const DeviceSession::Waits& runWaits)
{
    QFETCH(FileType, fileType);
    QFETCH(ApiType, apiType);
    QFETCH(QStringList, lines);
    QFETCH(Script, script);
    QFETCH(QStringList, expectedLines);
    QFETCH(QStringList, expectedRequests);
    QFETCH(QStringList, expectedOutcomes);
    QFETCH(Checks, checks);

    // The server outlives each row, so scripts and the request log must be reset before the
    // session starts.
    pending.clear();
    for (const auto& step : script) {
        pending[step.first].append(step.second);
    }
    server.clearRequests();

    // A new session per row, with the row's lines, types and the given waits.
    DeviceSession session(lines, fileType, apiType, runWaits);
    Recorder recorder;
    record(session, recorder);
    session.startSession(server.hostAndPort(), User, Password);

    // The outcome comes first; the request list is then waited for as well, since a logout can
    // reach the server after ended.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, expectedOutcomes, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(requestKeys(), expectedRequests, 5000);
    // Nothing more may follow: no second upload, no request from an abandoned reply.
    QTest::qWait(SettleMs);
    QCOMPARE(recorder.lines, expectedLines);
    QCOMPARE(requestKeys(), expectedRequests);
    QCOMPARE(recorder.outcomes, expectedOutcomes);

    const auto requests = server.requests();
    for (const Check& check : checks) {
        // at() assumes the row's index is within the requests made, which the request comparison
        // above makes sure of.
        const FakeHttpServer::Request& request = requests.at(check.request);
        const QByteArray actual = check.field == "body" ? request.body : request.header(check.field);
        QVERIFY2(actual == check.value,
                 qPrintable(QStringLiteral("request %1 %2:\n%3\nexpected:\n%4")
                                .arg(check.request)
                                .arg(QString::fromLatin1(check.field), QString::fromLatin1(actual),
                                     QString::fromLatin1(check.value))));
    }
}

// A device that stops answering ends the run once nothing has arrived for the no-progress limit, except where
// silence is the device's way of saying yes.
void TestDeviceSession::noAnswer_data()
{
    addScriptColumns();
    using namespace Flow;
    const QStringList ab = {QStringLiteral("a"), QStringLiteral("b")};
    // The one error line every row here ends with when the no-progress limit hits.
    const QStringList noAnswer = {QStringLiteral("E:no answer from the device")};
    const Reply statusOk = json("{\"versionID\":\"7.40\",\"productType\":\"X\"}");

    // The limit applies to the first REST request too.
    QTest::newRow("rest status") << FileType::Ini << ApiType::Rest << ab << Script{{"GET /api/v1/status", silent()}}
                                 << restStart + noAnswer << status << failed << Checks{};
    // Also after the status, while waiting for the PUT's answer.
    QTest::newRow("rest upload") << FileType::Ini << ApiType::Rest << ab
                                 << Script{{"GET /api/v1/status", statusOk}, {"PUT /api/v1/files/ini", silent()}}
                                 << restStart
            + QStringList{QStringLiteral("P:Version: 7.40"), QStringLiteral("P:Product: X"),
                          QStringLiteral("P:Uploading configuration file")}
            + noAnswer << status + QStringList{QStringLiteral("PUT /api/v1/files/ini")}
                                 << failed << Checks{};
    // The only request is the silent login page, which equals testRequest's single "GET /".
    QTest::newRow("login page: no logout before the login")
        << FileType::Ini << ApiType::Web << ab << Script{{"GET /", silent()}}
        << webStart + QStringList{QStringLiteral("P:Connecting to the device via Web API")} + noAnswer << testRequest
        << failed << Checks{};
    // The silent second post ends the run without a logout.
    QTest::newRow("password") << FileType::Ini << ApiType::Web << ab
                              << Script{{"POST /UE/Login", usual()}, {"POST /UE/Login", silent()}}
                              << webStart + login + noAnswer << loginRequests << failed << Checks{};
    // Logged in by then, the run logs out after the error.
    QTest::newRow("files page: logout") << FileType::Ini << ApiType::Web << ab
                                        << Script{{"GET /ConfigurationFile", silent()}}
                                        << webStart + login + QStringList{QStringLiteral("P:Getting files page")}
            + noAnswer << loginRequests + QStringList{QStringLiteral("GET /ConfigurationFile")} + logout
                                        << failed << Checks{};
    QTest::newRow("upload result: logout")
        << FileType::Ini << ApiType::Web << ab << Script{{"GET /UploadSummary", silent()}}
        << webStart + login + identify + putIni + checkResult + noAnswer
        << loginRequests + identifyRequests + upload + summary + logout << failed << Checks{};
    // The reachability test waits longer than the limit here, so the limit ends it: silence is still success.
    QTest::newRow("reachability test: silence is success")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"POST /FileUpload", silent()}, {"GET /", usual()}, {"GET /", silent()}}
        << webStart + login + identify + putIni + testLine + doneLine
        << loginRequests + identifyRequests + upload + testRequest << done << Checks{};
    // The logout itself gets no answer; the run has already failed and shows no further error
    // line.
    QTest::newRow("silent logout is left alone")
        << FileType::Ini << ApiType::Web << ab
        << Script{{"GET /ConfigurationFile", Reply::status_(500)}, {"GET /PressLogOff", silent()}}
        << webStart + login
            + QStringList{QStringLiteral("P:Getting files page"), QStringLiteral("E:can't get files page")}
        << loginRequests + QStringList{QStringLiteral("GET /ConfigurationFile")} + logout << failed << Checks{};
}

void TestDeviceSession::noAnswer()
{
    DeviceSession::Waits quick = waits;
    // 400 ms, shorter than the test wait and longer than the upload wait.
    quick.noProgress = NoProgressWait;
    runScript(quick);
}

// Peers that hold the connection without ever completing an answer: the no-progress limit and the size cap end
// the run on the first request, whichever interface it starts with.
void TestDeviceSession::endlessPeers_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<ApiType>("apiType");
    QTest::addColumn<QStringList>("expectedLines");

    using namespace Flow;
    const QStringList web = webStart + QStringList{QStringLiteral("P:Connecting to the device via Web API")};
    const QString noAnswer = QStringLiteral("E:no answer from the device");
    const QString tooLarge = QStringLiteral("E:the device's answer is larger than 16 MiB");
    // endlessHeaders and endlessBody make the fake keep sending without ever finishing the reply.
    Reply headerLines;
    headerLines.endlessHeaders = true;
    // JSON content type with a body that never ends; the REST run hits the 16 MiB cap.
    Reply endlessBody = json(QByteArray());
    endlessBody.endlessBody = true;

    // Here silence and endless header lines both end with the no-progress message, while an
    // endless body ends with the size message.
    QTest::newRow("rest, silent") << silent() << ApiType::Rest << restStart + QStringList{noAnswer};
    QTest::newRow("rest, endless header lines") << headerLines << ApiType::Rest << restStart + QStringList{noAnswer};
    QTest::newRow("rest, endless status body") << endlessBody << ApiType::Rest << restStart + QStringList{tooLarge};
    QTest::newRow("web, endless header lines") << headerLines << ApiType::Web << web + QStringList{noAnswer};
    // The login page is never read, but what arrives of it is still counted.
    QTest::newRow("web, endless login page") << endlessBody << ApiType::Web << web + QStringList{tooLarge};
}

void TestDeviceSession::endlessPeers()
{
    QFETCH(Reply, reply);
    QFETCH(ApiType, apiType);
    QFETCH(QStringList, expectedLines);

    // A server of its own, so these endless replies never reach the shared one.
    FakeHttpServer device;
    QVERIFY(device.listen());
    // The reply is captured by value and served for every request.
    device.setHandler([reply](const FakeHttpServer::Request&) { return reply; });
    DeviceSession::Waits quick = waits;
    quick.noProgress = NoProgressWait;
    DeviceSession session({QStringLiteral("a")}, FileType::Ini, apiType, quick);
    Recorder recorder;
    record(session, recorder);
    session.startSession(device.hostAndPort(), User, Password);

    // A long timeout, since 16 MiB has to arrive before the size cap ends the run.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, QStringList{QStringLiteral("Failed")}, 20000);
    QCOMPARE(recorder.lines, expectedLines);
    // Once failed, the session has nothing left in flight.
    QVERIFY(session.isIdle());
    // Exactly one request: neither limit leads to a retry, a fallback or a logout.
    QCOMPARE(device.requests().size(), 1);
}

// The limit on the whole run holds even while the device keeps the current request alive; a logged-in
// session still logs out, and only that logout remains outstanding.
void TestDeviceSession::wholeRunLimit()
{
    pending.clear();
    // The files page never answers, so the run is logged in and waiting when the whole-run limit
    // strikes.
    pending["GET /ConfigurationFile"].append(silent());
    server.clearRequests();

    DeviceSession::Waits limited = waits;
    // 700 ms for the whole run; the message shows it as 1 s.
    limited.whole = 700;
    DeviceSession session({QStringLiteral("a")}, FileType::Ini, ApiType::Web, limited);
    Recorder recorder;
    record(session, recorder);
    bool loggingOutAtEnd = false;
    // Reads the state at the moment ended fires; the test expects the logout still running then.
    connect(&session, &DeviceSession::ended, this, [&]() { loggingOutAtEnd = session.isLoggingOut(); });
    session.startSession(server.hostAndPort(), User, Password);

    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, QStringList{QStringLiteral("Failed")}, 10000);
    QCOMPARE(recorder.lines.last(), QStringLiteral("E:the load did not end within 1 s"));
    QVERIFY(loggingOutAtEnd);
    // The session only becomes idle once that logout has been answered.
    QTRY_VERIFY(session.isIdle());
    QCOMPARE(requestKeys().last(), QStringLiteral("GET /PressLogOff"));
}

// The HTTP layer answers a Digest challenge with the typed credentials; the fake device checks the response.
void TestDeviceSession::digestAuthentication()
{
    FakeHttpServer device;
    QVERIFY(device.listen());
    const QByteArray realm = "device";
    const QByteArray nonce = "6f1a2b3c4d5e";
    // The handler captures realm and nonce by reference; both live until the test ends, as does
    // the server.
    device.setHandler([&](const FakeHttpServer::Request& request) {
        // PUTs are accepted without checking credentials; only the status read needs the digest.
        if (request.method == "PUT") {
            return json("{\"description\":\"ok\"}");
        }
        const QByteArray authorization = request.header("Authorization");
        if (authorization.startsWith("Digest ")) {
            const auto p = digestParameters(authorization);
            // The response is recomputed from the request's own parameters: HA1 from user, realm
            // and password, HA2 from method and uri, then both joined with nonce, nc, cnonce and
            // qop.
            const QByteArray ha1 = md5Hex(p.value("username") + ':' + realm + ':' + Password.toUtf8());
            const QByteArray ha2 = md5Hex(request.method + ':' + p.value("uri"));
            const QByteArray expected = md5Hex(ha1 + ':' + nonce + ':' + p.value("nc") + ':' + p.value("cnonce") + ':'
                                               + p.value("qop") + ':' + ha2);
            // All three must match, or the reply is a new 401 with the same challenge.
            if (p.value("username") == User.toUtf8() && p.value("nonce") == nonce && p.value("response") == expected) {
                return json("{\"versionID\":\"7.40\",\"productType\":\"X\"}");
            }
        }
        return Reply::status_(401).header(
            "WWW-Authenticate", "Digest realm=\"" + realm + "\", nonce=\"" + nonce + "\", qop=\"auth\", algorithm=MD5");
    });

    DeviceSession session({QStringLiteral("a")}, FileType::Ini, ApiType::Rest, waits);
    Recorder recorder;
    record(session, recorder);
    session.startSession(device.hostAndPort(), User, Password);

    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, QStringList{QStringLiteral("Done")}, 5000);
    const auto requests = device.requests();
    QVERIFY(requests.size() >= 2);
    // The first request goes out without credentials; the challenge makes the HTTP layer answer
    // with a Digest header.
    QVERIFY(requests.at(0).header("Authorization").isEmpty());
    QVERIFY(requests.at(1).header("Authorization").startsWith("Digest "));
    QCOMPARE(requests.last().method, QByteArray("PUT"));
}

// A Location that points away from the device must not be handed the device's credentials.
void TestDeviceSession::credentialsOnlyForTheDevice()
{
    FakeHttpServer elsewhere;
    QVERIFY(elsewhere.listen());
    // Refuses every request, so offered credentials would show up in its request log.
    elsewhere.setHandler([](const FakeHttpServer::Request&) { return FakeDevices::loginRefused(); });

    pending.clear();
    // The upload redirects to the other server's result page; baseUrl already holds scheme, host
    // and port.
    pending["POST /FileUpload"].append(
        redirect(QString(elsewhere.baseUrl() + QStringLiteral("/UploadSummary")).toLatin1()));
    server.clearRequests();

    DeviceSession session({QStringLiteral("a")}, FileType::Ini, ApiType::Web, waits);
    Recorder recorder;
    record(session, recorder);
    session.startSession(server.hostAndPort(), User, Password);

    // The refused result page does not stop the run: it still finishes and resets the device.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, QStringList{QStringLiteral("Done")}, 5000);
    QCOMPARE(elsewhere.requests().size(), 1);
    QVERIFY(elsewhere.requests().at(0).header("Authorization").isEmpty());
    QCOMPARE(requestKeys().last(), QStringLiteral("POST /Forms/ResetBoard"));
}

// Sending again after a failure is a complete new run: the credentials are offered once more.
void TestDeviceSession::newRunStartsOver()
{
    pending.clear();
    // Four status replies across two runs: two refusals for the first run, then a refusal and a
    // success for the second.
    pending["GET /api/v1/status"]
        = {FakeDevices::loginRefused(), FakeDevices::loginRefused(), FakeDevices::loginRefused(),
           json("{\"versionID\":\"7.40\",\"productType\":\"X\"}")};
    server.clearRequests();

    DeviceSession session({QStringLiteral("a")}, FileType::Ini, ApiType::Rest, waits);
    Recorder recorder;
    record(session, recorder);
    QSignalSpy idle(&session, &DeviceSession::idle);

    // The first run sends a wrong password and fails after two requests.
    session.startSession(server.hostAndPort(), User, QStringLiteral("wrong"));
    QTRY_COMPARE(recorder.outcomes, QStringList{QStringLiteral("Failed")});
    QTRY_VERIFY(session.isIdle());
    QVERIFY(idle.count() >= 1);
    // Kept only to compare the pointer with the one the second run uses.
    QNetworkAccessManager* first = session.networkAccessManager();

    session.startSession(server.hostAndPort(), User, Password);
    // The second run goes through the refusal again and then uploads.
    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, (QStringList{QStringLiteral("Failed"), QStringLiteral("Done")}), 5000);
    QVERIFY(session.networkAccessManager() != first);

    const auto requests = server.requests();
    // Five requests: two status reads in the first run, then two status reads and the PUT in the
    // second.
    QCOMPARE(requests.size(), 5);
    QCOMPARE(requests.at(1).header("Authorization"), "Basic " + QByteArray("web admin:wrong").toBase64());
    // The new run starts again without credentials instead of reusing those of the failed run.
    QVERIFY(requests.at(2).header("Authorization").isEmpty());
    QCOMPARE(requests.at(3).header("Authorization"), BasicCredentials);
    // Each run sets up its own network access manager and says so.
    QCOMPARE(recorder.lines.count(QStringLiteral("P:Initializing network access manager")), 2);
    QCOMPARE(recorder.lines.last(), QStringLiteral("H:Done"));
}

// Ways the backup folder is prepared before the run.
enum class BackupFolder
{
    Writable,
    // Backups go straight into the root instead of a folder per device.
    Flat,
    ReadOnly,
    BlockedByFile, // a file where the device's folder would go: refused even where permissions do not bind
};
Q_DECLARE_METATYPE(BackupFolder)

// The web session keeps what the device served before replacing it; without that copy nothing is sent.
void TestDeviceSession::backup_data()
{
    // lineAfterProduct is the start of the line that must directly follow the product line.
    QTest::addColumn<ApiType>("apiType");
    QTest::addColumn<BackupFolder>("folder");
    QTest::addColumn<QString>("expectedOutcome");
    QTest::addColumn<QString>("lineAfterProduct"); // its start
    QTest::addColumn<bool>("uploaded");

    QTest::newRow("web: per device") << ApiType::Web << BackupFolder::Writable << QStringLiteral("Done")
                                     << QStringLiteral("P:Backup saved: ") << true;
    QTest::newRow("web: into the folder itself")
        << ApiType::Web << BackupFolder::Flat << QStringLiteral("Done") << QStringLiteral("P:Backup saved: ") << true;
    QTest::newRow("web: read-only folder") << ApiType::Web << BackupFolder::ReadOnly << QStringLiteral("Failed")
                                           << QStringLiteral("E:can't save a backup") << false;
    QTest::newRow("web: file in the way") << ApiType::Web << BackupFolder::BlockedByFile << QStringLiteral("Failed")
                                          << QStringLiteral("E:can't save a backup") << false;
    QTest::newRow("rest: no download, no backup")
        << ApiType::Rest << BackupFolder::Writable << QStringLiteral("Done") << QStringLiteral("P:No backup: ") << true;
}

void TestDeviceSession::backup()
{
    QFETCH(ApiType, apiType);
    QFETCH(BackupFolder, folder);
    QFETCH(QString, expectedOutcome);
    QFETCH(QString, lineAfterProduct);
    QFETCH(bool, uploaded);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("backups"));
    // The per-device folder name comes from DeviceBackup::safeName for this server's host and port
    // with an empty second argument.
    const QString deviceFolder = root + QLatin1Char('/') + DeviceBackup::safeName(server.hostAndPort(), QString());
    QVERIFY(QDir().mkpath(root));
    if (folder == BackupFolder::ReadOnly) {
        // Read and search only, no write, for the owner.
        QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QFile probe(root + QStringLiteral("/probe"));
        // A user whose writes still succeed, such as a superuser, cannot test this; the probe is
        // removed, write access restored and the row skipped.
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QSKIP("this user writes into read-only folders");
        }
    }
    if (folder == BackupFolder::BlockedByFile) {
        // An empty file at the folder's path; it stays because QFile's destructor only closes it.
        QFile blocker(deviceFolder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }

    pending.clear();
    // Only the REST row needs a status reply; the web rows use the usual device.
    if (apiType == ApiType::Rest) {
        pending["GET /api/v1/status"].append(json("{\"versionID\":\"7.40\",\"productType\":\"X\"}"));
    }
    server.clearRequests();
    DeviceSession session({QStringLiteral("a")}, FileType::Ini, apiType, waits);
    session.setBackupFolder(root,
                            folder == BackupFolder::Flat ? DeviceSession::BackupLayout::Flat
                                                         : DeviceSession::BackupLayout::PerDevice);
    Recorder recorder;
    record(session, recorder);
    session.startSession(server.hostAndPort(), User, Password);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, QStringList{expectedOutcome}, 10000);
    QTRY_VERIFY(session.isIdle());
    // Write access is given back before the checks, so a failing check still lets QTemporaryDir
    // remove the folder.
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The backup line, or its error, is expected right after the product line, before any upload.
    const int product = recorder.lines.indexOf(QRegExp(QStringLiteral("P:Product: .*")));
    QVERIFY2(product >= 0 && recorder.lines.value(product + 1).startsWith(lineAfterProduct),
             qPrintable(recorder.lines.join(QLatin1Char('\n'))));
    const QStringList keys = requestKeys();
    // Either upload request counts as sending.
    const bool sent
        = keys.contains(QStringLiteral("POST /FileUpload")) || keys.contains(QStringLiteral("PUT /api/v1/files/ini"));
    QCOMPARE(sent, uploaded);

    if (lineAfterProduct.startsWith(QLatin1String("P:Backup saved: "))) {
        // The path follows the prefix on that line and must match what the session reports.
        const QString path = recorder.lines.at(product + 1).mid(lineAfterProduct.size());
        QCOMPARE(session.backupPath(), path);
        QCOMPARE(QFileInfo(path).absolutePath(), folder == BackupFolder::Flat ? root : deviceFolder);
        // The backup file name is eight digits, a dash, six digits, a dash, then the device's own
        // file name.
        QVERIFY2(QRegExp(QStringLiteral("\\d{8}-\\d{6}-BOARD_SN12345\\.ini")).exactMatch(QFileInfo(path).fileName()),
                 qPrintable(path));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // The backup holds exactly the bytes the device served.
        QCOMPARE(saved.readAll(), DeviceIni);
    } else {
        QVERIFY(session.backupPath().isEmpty());
        // A failed backup leaves nothing behind except the blocking file; the REST row never
        // downloads and creates nothing.
        const QStringList left
            = folder == BackupFolder::BlockedByFile ? QStringList{QFileInfo(deviceFolder).fileName()} : QStringList();
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), left);
    }
    if (!uploaded) {
        // Logged in by then: the run still logs out.
        QCOMPARE(keys.last(), QStringLiteral("GET /PressLogOff"));
    }
}

// Asked to, the run holds the upload back until the caller answers; a cancel logs out and sends nothing.
void TestDeviceSession::askBeforeUpload_data()
{
    QTest::addColumn<ApiType>("apiType");
    QTest::addColumn<bool>("load");
    QTest::addColumn<QStringList>("expectedRequests");
    QTest::addColumn<QString>("expectedOutcome");
    QTest::addColumn<bool>("hasCurrent");

    using namespace Flow;
    // The five web requests made before the upload: three for the login, two for identification.
    const QStringList web = loginRequests + identifyRequests;
    QTest::newRow("web, load") << ApiType::Web << true << web + upload + summary + resetRequest
                               << QStringLiteral("Done") << true;
    // Cancelling a web run logs out, and the outcome is Cancelled.
    QTest::newRow("web, cancel") << ApiType::Web << false << web + logout << QStringLiteral("Cancelled") << true;
    QTest::newRow("rest, load") << ApiType::Rest << true
                                << status + QStringList{QStringLiteral("PUT /api/v1/files/ini")}
                                << QStringLiteral("Done") << false;
    // Cancelling a REST run sends nothing more after the status read.
    QTest::newRow("rest, cancel") << ApiType::Rest << false << status << QStringLiteral("Cancelled") << false;
}

void TestDeviceSession::askBeforeUpload()
{
    QFETCH(ApiType, apiType);
    QFETCH(bool, load);
    QFETCH(QStringList, expectedRequests);
    QFETCH(QString, expectedOutcome);
    QFETCH(bool, hasCurrent);

    pending.clear();
    if (apiType == ApiType::Rest) {
        pending["GET /api/v1/status"].append(json("{\"versionID\":\"7.40\",\"productType\":\"X\"}"));
    }
    server.clearRequests();
    DeviceSession session({QStringLiteral("a")}, FileType::Ini, apiType, waits);
    // Set before startSession, so the run holds before its upload.
    session.setAskBeforeUpload(true);
    Recorder recorder;
    record(session, recorder);
    // uploadPending fires once, when the run reaches the upload.
    QSignalSpy asked(&session, &DeviceSession::uploadPending);
    session.startSession(server.hostAndPort(), User, Password);

    QTRY_COMPARE_WITH_TIMEOUT(asked.count(), 1, 10000);
    QVERIFY(session.isUploadPending());
    QVERIFY(recorder.outcomes.isEmpty());
    // Only the web run downloads the current file, so only it has a configuration and name to
    // show.
    QCOMPARE(session.currentConfiguration().has_value(), hasCurrent);
    if (hasCurrent) {
        QCOMPARE(*session.currentConfiguration(), DeviceIni);
        QCOMPARE(session.currentConfigurationName(), QStringLiteral("BOARD_SN12345.ini"));
    }
    // The held run waits for its answer without a word to the device.
    QTest::qWait(SettleMs);
    // Counted after the pause, so a request sent while the run is held would show up in the count
    // below.
    const int requestsWhileHeld = server.requests().size();

    if (load) {
        // The answer resumes the run from where it was held.
        session.continueUpload();
    } else {
        session.cancelUpload();
    }
    QTRY_COMPARE_WITH_TIMEOUT(recorder.outcomes, QStringList{expectedOutcome}, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(requestKeys(), expectedRequests, 5000);
    // 5 for web, 1 for REST: nothing was sent while held.
    QCOMPARE(requestsWhileHeld, (apiType == ApiType::Web ? 5 : 1));
    QVERIFY(!session.isUploadPending());
    // A second answer changes nothing.
    session.continueUpload();
    QTest::qWait(SettleMs);
    QCOMPARE(requestKeys(), expectedRequests);
}

// Runs the tests with a QCoreApplication, so no GUI is needed.
QTEST_GUILESS_MAIN(TestDeviceSession)
#include "TestDeviceSession.moc"
