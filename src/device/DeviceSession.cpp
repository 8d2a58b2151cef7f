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

    QNetworkRequest multipartRequest(const QUrl& url)
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QString(QStringLiteral("multipart/form-data; boundary=") + Boundary));
        return request;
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
    QString replyText(QNetworkReply* reply)
    {
        return QString::fromUtf8(reply->readAll());
    }

    QString errorNumber(QNetworkReply* reply)
    {
        return QString::number(static_cast<int>(reply->error()));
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

QNetworkAccessManager* DeviceSession::networkAccessManager() const
{
    return manager.data();
}

// REST session

void DeviceSession::getStatus()
{
    logMessage(QStringLiteral("Connecting to the device via REST API"));
    track(manager->get(QNetworkRequest(deviceUrl(QStringLiteral("/api/v1/status")))),
          &DeviceSession::finishedGetStatus);
}

void DeviceSession::finishedGetStatus()
{
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    const QNetworkReply::NetworkError error = finished->error();
    if (error == QNetworkReply::AuthenticationRequiredError) {
        logError(QStringLiteral("invalid username/password"));
        fail();
        return;
    }
    if (error > 200 && error < 300) {
        logMessage(QStringLiteral("REST API is not supported (err=%1)").arg(errorNumber(finished)));
        getLoginPage();
        return;
    }
    if (error != QNetworkReply::NoError) {
        logError(QStringLiteral("can't connect to the device (err=%1)").arg(errorNumber(finished)));
        fail();
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(finished->readAll(), &parseError);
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

    const QNetworkRequest request
        = multipartRequest(deviceUrl(QStringLiteral("/api/v1/files/") + restUploadSuffix(fileType)));
    track(manager->put(request, body.toLocal8Bit()), &DeviceSession::finishedUploadFile);
}

void DeviceSession::finishedUploadFile()
{
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("failed to upload file (err=%1)").arg(errorNumber(finished)));
        fail();
        return;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(finished->readAll(), &parseError);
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
    track(manager->get(QNetworkRequest(deviceUrl(QString()))), &DeviceSession::finishedLoginPage);
}

void DeviceSession::finishedLoginPage()
{
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't connect to the device (err=%1)").arg(errorNumber(finished)));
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
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't login to the device"));
        fail();
        return;
    }
    // Nothing in this reply fails the login: unreadable XML just leaves the values read so far.
    QXmlStreamReader xml(replyText(finished));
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
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't login to the device"));
        fail();
        return;
    }
    QString failure = QStringLiteral("invalid username / password");
    bool success = false;
    QXmlStreamReader xml(replyText(finished));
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
    track(manager->get(QNetworkRequest(deviceUrl(QStringLiteral("/ConfigurationFile")))),
          &DeviceSession::finishedFilePage);
}

void DeviceSession::finishedFilePage()
{
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't get files page"));
        logout();
        fail();
        return;
    }
    QRegExp iniName(QStringLiteral("FS/BOARD_SN\\d+\\.ini"), Qt::CaseSensitive, QRegExp::RegExp);
    if (iniName.indexIn(replyText(finished)) >= 0) {
        iniPath = iniName.cap(0);
    } else {
        iniPath = QStringLiteral("FS/BOARD.ini");
    }
    getINI();
}

void DeviceSession::getINI()
{
    logMessage(QStringLiteral("Downloading configuration file"));
    track(manager->get(QNetworkRequest(deviceUrl(QStringLiteral("/") + iniPath))), &DeviceSession::finishedGetINI);
}

void DeviceSession::finishedGetINI()
{
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't get configuration file"));
        logout();
        fail();
        return;
    }
    const QString ini = replyText(finished);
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
    track(manager->post(multipartRequest(deviceUrl(upload.path)), body.toLocal8Bit()), &DeviceSession::finishedPutINI);
    logMessage(QStringLiteral("Waiting for upload to complete"));
}

void DeviceSession::finishedPutINI()
{
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't upload configuration file"));
    } else {
        const QVariant location = finished->header(QNetworkRequest::LocationHeader);
        if (location.isValid()) {
            resultUrl = location.toUrl().toString();
            destroyTimer();
            getFileResult();
            return;
        }
        logError(QStringLiteral("can't find Location header in response"));
    }
    destroyTimer();
    logout();
    fail();
}

void DeviceSession::getFileResult()
{
    logMessage(QStringLiteral("Checking upload status"));
    track(manager->get(QNetworkRequest(QUrl(resultUrl, QUrl::TolerantMode))), &DeviceSession::finishedFileResult);
}

void DeviceSession::finishedFileResult()
{
    // The result page only has to be fetched; what it says is the device's business.
    if (!takeReply()) {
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
    track(manager->get(QNetworkRequest(deviceUrl(QString()))), &DeviceSession::finishedTest);
}

void DeviceSession::finishedTest()
{
    if (!takeReply()) {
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
    QNetworkReply* finished = takeReply();
    if (!finished) {
        return;
    }
    if (finished->error() != QNetworkReply::NoError) {
        logError(QStringLiteral("can't reset the device"));
        destroyTimer();
        logout();
        fail();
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
    track(manager->get(QNetworkRequest(deviceUrl(QStringLiteral("/PressLogOff")))), &DeviceSession::finishedLogout);
}

void DeviceSession::finishedLogout()
{
    takeReply();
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

void DeviceSession::finish()
{
    // The caller writes the closing "Done" line when it sees this outcome.
    emit ended(Outcome::Done);
}

void DeviceSession::fail()
{
    emit ended(Outcome::Failed);
}

void DeviceSession::stop()
{
    emit ended(Outcome::Stopped);
}

// Requests, replies and timers

QUrl DeviceSession::deviceUrl(const QString& path) const
{
    return QUrl(QStringLiteral("http://") + host + path, QUrl::TolerantMode);
}

QNetworkRequest DeviceSession::formRequest(const QString& path) const
{
    QNetworkRequest request(deviceUrl(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    return request;
}

void DeviceSession::track(QNetworkReply* newReply, Handler handler)
{
    reply = newReply;
    connect(newReply, &QNetworkReply::finished, this, handler);
    connect(newReply, &QNetworkReply::finished, this, &DeviceSession::settle);
}

QNetworkReply* DeviceSession::takeReply()
{
    auto* finished = qobject_cast<QNetworkReply*>(sender());
    if (finished && finished != reply) {
        finished->deleteLater();
        return nullptr;
    }
    finished = reply;
    reply = nullptr;
    if (finished) {
        finished->deleteLater();
    }
    return finished;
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
