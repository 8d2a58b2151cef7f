#include "device/DeviceSession.h"

#include "device/ConfigIdentity.h"
#include "device/Sha256.h"
#include "engine/TemplateEngine.h"

#include <QAuthenticator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegExp>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {
    const QString Boundary = QStringLiteral("xcqwlgli_.uRj._CtZfQTs=DgMvAxg3");
    const QString CrLf = QStringLiteral("\r\n");

    QString restUploadSuffix(int fileType)
    {
        switch (fileType) {
        case TemplateEngine::FileTypeIni:
            return QStringLiteral("ini");
        case TemplateEngine::FileTypeCliIncremental:
            return QStringLiteral("cliScript/incremental");
        case TemplateEngine::FileTypeCli:
            return QStringLiteral("cliScript");
        default:
            return QString();
        }
    }

    struct WebUpload
    {
        QString path;
        QString disposition;
        QString submit;
    };

    WebUpload webUpload(int fileType)
    {
        switch (fileType) {
        case TemplateEngine::FileTypeIni:
            return {QStringLiteral("/FileUpload"),
                    QStringLiteral("Content-Disposition: form-data; name=\"INI\"; filename=\"BOARD.ini\""),
                    QStringLiteral("Load INI File")};
        case TemplateEngine::FileTypeCliIncremental:
            return {QStringLiteral("/FileUpload2"),
                    QStringLiteral("Content-Disposition: form-data; name=\"CLISCRIPT\"; filename=\"cli.txt\""),
                    QStringLiteral("Load CLI Script File")};
        case TemplateEngine::FileTypeCli:
            return {QStringLiteral("/FileUpload1"),
                    QStringLiteral("Content-Disposition: form-data; name=\"CLISTARTUPSCRIPT\"; filename=\"cli.txt\""),
                    QStringLiteral("Load CLI Startup Script")};
        default:
            return {};
        }
    }

    QString delimiter()
    {
        return QStringLiteral("--") + Boundary + CrLf;
    }

    QString closingDelimiter()
    {
        return QStringLiteral("--") + Boundary + QStringLiteral("--") + CrLf;
    }

    // The part that carries the configuration as a file, every line ended by CR LF.
    QString filePart(const QString& disposition, const QStringList& lines)
    {
        QString part
            = delimiter() + disposition + CrLf + QStringLiteral("Content-Type: application/octet-stream") + CrLf + CrLf;
        for (const QString& line : lines) {
            part += line;
            part += CrLf;
        }
        return part;
    }

    void setMultipartType(QNetworkRequest& request)
    {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QString(QStringLiteral("multipart/form-data; boundary=") + Boundary));
    }

    QByteArray formBody(const QList<QPair<QString, QString>>& pairs)
    {
        QUrlQuery query;
        for (const auto& pair : pairs) {
            // QUrlQuery drops the "=" of a null value; every pair goes out as key=value, empty or not.
            query.addQueryItem(pair.first, pair.second.isNull() ? QStringLiteral("") : pair.second);
        }
        return query.query(QUrl::FullyEncoded).toUtf8();
    }

    // Text replies end at the first NUL byte, as the device's pages are C strings.
    QString replyText(const QByteArray& body)
    {
        return QString::fromUtf8(body.constData());
    }

    QString errorNumber(QNetworkReply::NetworkError error)
    {
        return QString::number(static_cast<int>(error));
    }
} // namespace

DeviceSession::DeviceSession(const QStringList& lines_, int fileType_, int apiType_, const Waits& waits_,
                             QNetworkAccessManager* manager_, QObject* parent)
    : QObject(parent)
    , lines(lines_)
    , fileType(fileType_)
    , apiType(apiType_)
    , waits(waits_)
    , externalManager(manager_)
{
}

DeviceSession::~DeviceSession()
{
    // Replies die with their managers after this object is gone; none may call back into it.
    const auto ownReplies = findChildren<QNetworkReply*>();
    for (QNetworkReply* own : ownReplies) {
        own->disconnect(this);
    }
    if (externalManager) {
        externalManager->disconnect(this);
        const auto sharedReplies = externalManager->findChildren<QNetworkReply*>();
        for (QNetworkReply* shared : sharedReplies) {
            if (shared->disconnect(this) && !shared->isFinished()) {
                shared->abort();
            }
        }
    }
}

void DeviceSession::startSession(const QString& host_, const QString& username_, const QString& password_)
{
    abandonReply();
    destroyTimer();
    host = host_;
    username = username_;
    password = password_;
    reloginAfterUpload = false;
    loggedIn = false;
    delete wholeRunTimer;
    wholeRunTimer = nullptr;
    if (waits.whole > 0) {
        wholeRunTimer = new QTimer(this);
        wholeRunTimer->setSingleShot(true);
        connect(wholeRunTimer, &QTimer::timeout, this, &DeviceSession::wholeRunTimeout);
        wholeRunTimer->start(waits.whole);
    }

    logMessage(QStringLiteral("Initializing network access manager"));
    if (externalManager) {
        manager = externalManager;
    } else {
        // An earlier manager stays alive as a child; its abandoned replies are no longer connected to a handler.
        manager = new QNetworkAccessManager(this);
    }
    authAttempted = false;
    connect(manager.data(), &QNetworkAccessManager::authenticationRequired, this, &DeviceSession::authenticate,
            Qt::UniqueConnection);
    if (apiType == TemplateEngine::ApiWeb) {
        getLoginPage();
    } else {
        getStatus();
    }
}

bool DeviceSession::isIdle() const
{
    return !reply && !(timer && timer->isActive());
}

bool DeviceSession::isLoggingOut() const
{
    return reply && replyHandler == &DeviceSession::finishedLogout;
}

QNetworkAccessManager* DeviceSession::networkAccessManager() const
{
    return manager.data();
}

// REST session

void DeviceSession::getStatus()
{
    logMessage(QStringLiteral("Connecting to the device via REST API"));
    track(manager->get(newRequest(deviceUrl(QStringLiteral("/api/v1/status")))), &DeviceSession::finishedGetStatus);
}

void DeviceSession::finishedGetStatus()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    const QNetworkReply::NetworkError error = answer->error;
    if (error == QNetworkReply::AuthenticationRequiredError) {
        logError(QStringLiteral("invalid username/password"));
        fail();
        return;
    }
    if (error > 200 && error < 300) {
        logMessage(QStringLiteral("REST API is not supported (err=%1)").arg(errorNumber(error)));
        getLoginPage();
        return;
    }
    if (error != QNetworkReply::NoError) {
        logError(QStringLiteral("can't connect to the device (err=%1)").arg(errorNumber(error)));
        fail();
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer->body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logError(QStringLiteral("failed to parse /status API response: ") + parseError.errorString());
        fail();
        return;
    }
    const QJsonObject status = document.object();
    bool versionRead = false;
    const QJsonValue version = status.value(QStringLiteral("versionID"));
    if (version.isString()) {
        logMessage(QStringLiteral("Version: ") + version.toString());
        versionRead = true;
    } else {
        logError(QStringLiteral("can't read device version"));
    }
    const QJsonValue product = status.value(QStringLiteral("productType"));
    if (product.isString()) {
        logMessage(QStringLiteral("Product: ") + product.toString());
        if (versionRead) {
            uploadFile();
            return;
        }
    } else {
        logError(QStringLiteral("can't read device product type"));
    }
    fail();
}

void DeviceSession::uploadFile()
{
    logMessage(QStringLiteral("Uploading configuration file"));
    const QString body
        = filePart(QStringLiteral("Content-Disposition: form-data; name=\"file\"; filename=\"conf.txt\""), lines)
        + closingDelimiter();

    QNetworkRequest request = newRequest(deviceUrl(QStringLiteral("/api/v1/files/") + restUploadSuffix(fileType)));
    setMultipartType(request);
    track(manager->put(request, body.toLocal8Bit()), &DeviceSession::finishedUploadFile);
}

void DeviceSession::finishedUploadFile()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        logError(QStringLiteral("failed to upload file (err=%1)").arg(errorNumber(answer->error)));
        fail();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(answer->body, &parseError);
    if (parseError.error == QJsonParseError::NoError) {
        const QJsonValue description = document.object().value(QStringLiteral("description"));
        if (description.isString()) {
            logMessage(description.toString());
        }
    }
    finish();
}

// Web-interface session: login

void DeviceSession::getLoginPage()
{
    logMessage(QStringLiteral("Connecting to the device via Web API"));
    loggedIn = false;
    track(manager->get(newRequest(deviceUrl(QString()))), &DeviceSession::finishedLoginPage);
}

void DeviceSession::finishedLoginPage()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        logError(QStringLiteral("can't connect to the device (err=%1)").arg(errorNumber(answer->error)));
        fail();
        return;
    }
    sendUsername();
}

void DeviceSession::sendUsername()
{
    logMessage(QStringLiteral("Sending username"));
    const QByteArray body = formBody({{QStringLiteral("t"), QStringLiteral("1")},
                                      {QStringLiteral("c0"), QStringLiteral("0")},
                                      {QStringLiteral("c1"), username}});
    track(manager->post(formRequest(QStringLiteral("/UE/Login")), body), &DeviceSession::finishedSendUsername);
}

void DeviceSession::finishedSendUsername()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        logError(QStringLiteral("can't login to the device"));
        fail();
        return;
    }
    // Nothing in this reply fails the login: unreadable XML just leaves the values read so far.
    QXmlStreamReader xml(replyText(answer->body));
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        QString* target = nullptr;
        if (xml.name() == QLatin1String("s")) {
            target = &loginSession;
        } else if (xml.name() == QLatin1String("m")) {
            target = &loginMode;
        } else if (xml.name() == QLatin1String("r")) {
            target = &loginChallenge;
        } else if (xml.name() == QLatin1String("n")) {
            target = &loginSalt;
        }
        if (target) {
            *target = xml.readElementText();
        }
    }
    sendPassword();
}

void DeviceSession::sendPassword()
{
    logMessage(QStringLiteral("Sending password"));
    const QChar colon(QLatin1Char(':'));
    QString digest;
    if (loginMode == QLatin1String("0")) {
        digest = sha256Hex(QString(username + colon + loginChallenge + colon + sha256Hex(password)));
    } else {
        digest = sha256Hex(QString(sha256Hex(QString(password + colon + loginSalt)) + colon + loginChallenge));
    }
    const QByteArray body = formBody({{QStringLiteral("t"), QStringLiteral("1")},
                                      {QStringLiteral("s"), loginSession},
                                      {QStringLiteral("c0"), QStringLiteral("1")},
                                      {QStringLiteral("c1"), digest}});
    track(manager->post(formRequest(QStringLiteral("/UE/Login")), body), &DeviceSession::finishedSendPassword);
}

void DeviceSession::finishedSendPassword()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        logError(QStringLiteral("can't login to the device"));
        fail();
        return;
    }
    QString failure = QStringLiteral("invalid username / password");
    bool success = false;
    QXmlStreamReader xml(replyText(answer->body));
    while (!xml.atEnd() && !xml.hasError()) {
        xml.readNext();
        if (!xml.isStartElement()) {
            continue;
        }
        if (xml.name() == QLatin1String("login")) {
            success = xml.readElementText() == QLatin1String("success");
        } else if (xml.name() == QLatin1String("reason")) {
            failure = xml.readElementText();
        }
    }
    if (!success) {
        logError(failure);
        fail();
        return;
    }
    loggedIn = true;
    if (reloginAfterUpload) {
        resetDevice();
    } else {
        getFilePage();
    }
}

// Web-interface session: identification and upload

void DeviceSession::getFilePage()
{
    logMessage(QStringLiteral("Getting files page"));
    track(manager->get(newRequest(deviceUrl(QStringLiteral("/ConfigurationFile")))), &DeviceSession::finishedFilePage);
}

void DeviceSession::finishedFilePage()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        failStep(QStringLiteral("can't get files page"));
        return;
    }
    QRegExp iniName(QStringLiteral("FS/BOARD_SN\\d+\\.ini"), Qt::CaseSensitive, QRegExp::RegExp);
    if (iniName.indexIn(replyText(answer->body)) >= 0) {
        iniPath = iniName.cap(0);
    } else {
        iniPath = QStringLiteral("FS/BOARD.ini");
    }
    getINI();
}

void DeviceSession::getINI()
{
    logMessage(QStringLiteral("Downloading configuration file"));
    track(manager->get(newRequest(deviceUrl(QStringLiteral("/") + iniPath))), &DeviceSession::finishedGetINI);
}

void DeviceSession::finishedGetINI()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        failStep(QStringLiteral("can't get configuration file"));
        return;
    }
    const QString ini = replyText(answer->body);
    const QString version = softwareVersion(ini);
    if (version.isEmpty()) {
        logMessage(QStringLiteral("unknown version"));
        logout();
        stop();
        return;
    }
    logMessage(QStringLiteral("Version: ") + version);
    const QString product = boardType(ini);
    if (product.isEmpty()) {
        logMessage(QStringLiteral("unknown product"));
        logout();
        stop();
        return;
    }
    logMessage(QStringLiteral("Product: ") + product);
    putINI();
}

void DeviceSession::putINI()
{
    logMessage(QStringLiteral("Uploading configuration file"));
    const WebUpload upload = webUpload(fileType);
    const QString body = filePart(upload.disposition, lines) + delimiter()
        + QStringLiteral("Content-Disposition: form-data; name=\"Submit\"") + CrLf + CrLf + upload.submit + CrLf
        + closingDelimiter();

    startWait(waits.putIni, &DeviceSession::putIniTimeout);
    QNetworkRequest request = newRequest(deviceUrl(upload.path));
    setMultipartType(request);
    track(manager->post(request, body.toLocal8Bit()), &DeviceSession::finishedPutINI);
    logMessage(QStringLiteral("Waiting for upload to complete"));
}

void DeviceSession::finishedPutINI()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery == Delivery::NoAnswer) {
        // Only when the no-progress limit is the shorter one; otherwise the upload wait has ended first.
        destroyTimer();
        testDevice();
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        failStep(QStringLiteral("can't upload configuration file"));
        return;
    }
    if (!answer->location.isValid()) {
        failStep(QStringLiteral("can't find Location header in response"));
        return;
    }
    resultUrl = answer->location.toUrl().toString();
    destroyTimer();
    getFileResult();
}

void DeviceSession::getFileResult()
{
    logMessage(QStringLiteral("Checking upload status"));
    track(manager->get(newRequest(QUrl(resultUrl, QUrl::TolerantMode))), &DeviceSession::finishedFileResult);
}

void DeviceSession::finishedFileResult()
{
    // The result page only has to be fetched; what it says is the device's business.
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (fileType == TemplateEngine::FileTypeCliIncremental) {
        logout();
        finish();
    } else if (resultUrl.contains(QLatin1String("Restart"), Qt::CaseInsensitive)) {
        logMessage(QStringLiteral("Device will reset to apply the new configuration"));
        finish();
    } else {
        resetDevice();
    }
}

// Web-interface session: upload time-out

void DeviceSession::putIniTimeout()
{
    if (!isCurrentTimer()) {
        return;
    }
    // The upload may still complete; it must not act on the requests that follow.
    abandonReply();
    testDevice();
}

void DeviceSession::testDevice()
{
    logMessage(QStringLiteral("Testing whether device is still up"));
    startWait(waits.test, &DeviceSession::testTimeout);
    track(manager->get(newRequest(deviceUrl(QString()))), &DeviceSession::finishedTest);
}

void DeviceSession::finishedTest()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery == Delivery::NoAnswer) {
        // Silence, as when the test wait ends; once that has ended, there is nothing left to decide.
        if (timer) {
            destroyTimer();
            finish();
        }
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    destroyTimer();
    reloginAfterUpload = true;
    getLoginPage();
}

void DeviceSession::testTimeout()
{
    if (!isCurrentTimer()) {
        return;
    }
    finish();
}

// Web-interface session: reset and logout

void DeviceSession::resetDevice()
{
    logMessage(QStringLiteral("Resetting the device"));
    startWait(waits.reset, &DeviceSession::resetTimeout);
    const QByteArray body = formBody({{QStringLiteral("Submit"), QStringLiteral("Reset")},
                                      {QStringLiteral("WsBurnToFLASH"), QStringLiteral("1")},
                                      {QStringLiteral("WsResetGracefulOption"), QStringLiteral("0")},
                                      {QStringLiteral("ResetTimer"), QStringLiteral("0")},
                                      {QStringLiteral("WsLockGracefulOption"), QStringLiteral("0")},
                                      {QStringLiteral("LockTimer"), QStringLiteral("0")}});
    track(manager->post(formRequest(QStringLiteral("/Forms/ResetBoard")), body), &DeviceSession::finishedReset);
}

void DeviceSession::finishedReset()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery == Delivery::NoAnswer) {
        // Silence counts as success, as when the reset wait ends.
        if (timer) {
            destroyTimer();
            finish();
        }
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->error != QNetworkReply::NoError) {
        failStep(QStringLiteral("can't reset the device"));
        return;
    }
    destroyTimer();
    finish();
}

void DeviceSession::resetTimeout()
{
    if (!isCurrentTimer()) {
        return;
    }
    finish();
}

void DeviceSession::logout()
{
    loggedIn = false;
    track(manager->get(newRequest(deviceUrl(QStringLiteral("/PressLogOff")))), &DeviceSession::finishedLogout);
}

void DeviceSession::finishedLogout()
{
    takeAnswer();
}

void DeviceSession::wholeRunTimeout()
{
    // The outstanding request is given up for good; a logout may still follow.
    if (reply) {
        QNetworkReply* givenUp = reply;
        abandonReply();
        givenUp->abort();
    }
    failStep(QStringLiteral("the load did not end within %1 s").arg((waits.whole + 999) / 1000));
    settle();
}

// HTTP authentication, for any request of the run

void DeviceSession::authenticate(QNetworkReply* authReply, QAuthenticator* authenticator)
{
    // Credentials go once per run, and only to the device itself: a Location header may point elsewhere.
    if (authAttempted || authReply != reply) {
        return;
    }
    const QUrl device = deviceUrl(QString());
    if (authReply->url().host().compare(device.host(), Qt::CaseInsensitive) != 0
        || authReply->url().port(80) != device.port(80)) {
        return;
    }
    authenticator->setUser(username);
    authenticator->setPassword(password);
    authAttempted = true;
}

// Reporting

void DeviceSession::logMessage(const QString& text)
{
    emit statusLine(text, LineKind::Plain);
}

void DeviceSession::logError(const QString& text)
{
    emit statusLine(text, LineKind::Error);
}

// Every failure of a run ends here: the ERROR line, a logout when the web login had succeeded, the outcome.
void DeviceSession::failStep(const QString& error)
{
    logError(error);
    destroyTimer();
    if (loggedIn) {
        logout();
    }
    fail();
}

void DeviceSession::finish()
{
    // The caller writes the closing "Done" line when it sees this outcome.
    end(Outcome::Done);
}

void DeviceSession::fail()
{
    end(Outcome::Failed);
}

void DeviceSession::stop()
{
    end(Outcome::Stopped);
}

void DeviceSession::end(Outcome outcome)
{
    if (wholeRunTimer) {
        wholeRunTimer->stop();
    }
    emit ended(outcome);
}

// Requests, replies and timers

QUrl DeviceSession::deviceUrl(const QString& path) const
{
    return QUrl(QStringLiteral("http://") + host + path, QUrl::TolerantMode);
}

QNetworkRequest DeviceSession::newRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(waits.noProgress);
    // Qt would inflate a compressed reply before the session can count its bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

QNetworkRequest DeviceSession::formRequest(const QString& path) const
{
    QNetworkRequest request = newRequest(deviceUrl(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

void DeviceSession::track(QNetworkReply* newReply, Handler handler)
{
    reply = newReply;
    replyHandler = handler;
    replyBody = std::make_shared<Body>();
    // The body is read as it arrives, also after the session has abandoned the reply, so a device that sends
    // without end is cut off at the cap rather than filling the memory.
    newReply->setReadBufferSize(DeviceLimits::ReadChunkBytes);
    connect(newReply, &QNetworkReply::readyRead, newReply, [newReply, body = replyBody]() {
        if (body->tooLarge) {
            return;
        }
        body->bytes += newReply->readAll();
        if (body->bytes.size() > DeviceLimits::MaxReplyBytes) {
            body->tooLarge = true;
            body->bytes.clear();
            newReply->abort();
        }
    });
    connect(newReply, &QNetworkReply::finished, this, handler);
    connect(newReply, &QNetworkReply::finished, this, &DeviceSession::settle);
}

std::optional<DeviceSession::Answer> DeviceSession::takeAnswer()
{
    auto* finished = qobject_cast<QNetworkReply*>(sender());
    if (finished && finished != reply) {
        finished->deleteLater();
        return std::nullopt;
    }
    finished = reply;
    const std::shared_ptr<Body> body = replyBody;
    reply = nullptr;
    replyHandler = nullptr;
    replyBody.reset();
    if (!finished) {
        return std::nullopt;
    }
    finished->deleteLater();

    Answer answer;
    answer.error = finished->error();
    if (body->tooLarge) {
        answer.delivery = Delivery::TooLarge;
    } else if (answer.error == QNetworkReply::OperationCanceledError) {
        // The session aborts only replies it has already let go; this one ran into the no-progress limit.
        answer.delivery = Delivery::NoAnswer;
    } else {
        body->bytes += finished->readAll();
        if (body->bytes.size() > DeviceLimits::MaxReplyBytes) {
            answer.delivery = Delivery::TooLarge;
            return answer;
        }
        answer.body = body->bytes;
        answer.location = finished->header(QNetworkRequest::LocationHeader);
    }
    return answer;
}

QString DeviceSession::deliveryError(Delivery delivery)
{
    switch (delivery) {
    case Delivery::NoAnswer:
        return QStringLiteral("no answer from the device");
    case Delivery::TooLarge:
        return QStringLiteral("the device's answer is larger than %1 MiB").arg(DeviceLimits::MaxReplyBytes >> 20);
    case Delivery::Complete:
        break;
    }
    return QString();
}

void DeviceSession::abandonReply()
{
    if (!reply) {
        return;
    }
    reply->disconnect(this);
    if (reply->isFinished()) {
        reply->deleteLater();
    } else {
        connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    reply = nullptr;
}

void DeviceSession::startWait(int ms, Handler handler)
{
    destroyTimer();
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, handler);
    connect(timer, &QTimer::timeout, this, &DeviceSession::settle);
    timer->start(ms);
}

bool DeviceSession::isCurrentTimer() const
{
    QObject* source = sender();
    return timer && (!source || source == timer);
}

void DeviceSession::destroyTimer()
{
    if (!timer) {
        return;
    }
    timer->stop();
    timer->disconnect(this);
    timer->deleteLater();
    timer = nullptr;
}

void DeviceSession::settle()
{
    if (isIdle()) {
        emit idle();
    }
}
