#include "device/DeviceSession.h"

#include "device/ConfigIdentity.h"
#include "device/DeviceBackup.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

// The steps of a run, one request each; the handler of a reply starts the next step.
//
//   REST         Status --> Upload --> Done
//                Status answered with a content error (no REST API): the web forms, from LoginPage
//   Web forms    LoginPage --> Username --> Password --> FilesPage --> GetIni --> (device identified) --> PutIni
//                PutIni --> FileResult --> Reset --> Done                 INI file, CLI startup script
//                           FileResult --> Done                          "Restart" in the result URL
//                           FileResult --> Logout, Done                  incremental CLI script
//   Time-out     PutIni silent for Waits::putIni --> Test (reachability GET)
//                Test answered --> LoginPage --> Username --> Password --> Reset --> Done   (login again, reset)
//                Test silent for Waits::test --> Done; Reset silent for Waits::reset --> Done
//   Held         with setAskBeforeUpload, the run stops before Upload or PutIni until the caller continues
//                or cancels (Logout, Cancelled); a backup is written between GetIni and PutIni
//   Failure      ERROR line, Logout once the web login has succeeded, Failed (failStep); a device of unknown
//                version or product: Logout, Stopped
//
// Every request also ends when nothing arrives for Waits::noProgress ("no answer from the device", or silence
// where silence is success) and when its body passes DeviceLimits::MaxReplyBytes; Waits::whole bounds the run.

using namespace DeviceProtocol;

DeviceSession::DeviceSession(const QStringList& lines, FileType fileType, ApiType apiType, const Waits& waits,
                             QNetworkAccessManager* manager, QObject* parent)
    : QObject(parent)
    , m_lines(lines)
    , m_fileType(fileType)
    , m_apiType(apiType)
    , m_waits(waits)
    , m_externalManager(manager)
{
}

DeviceSession::~DeviceSession()
{
    // Replies die with their managers after this object is gone; none may call back into it.
    const auto ownReplies = findChildren<QNetworkReply*>();
    for (QNetworkReply* own : ownReplies) {
        own->disconnect(this);
    }
    if (m_externalManager) {
        m_externalManager->disconnect(this);
        const auto sharedReplies = m_externalManager->findChildren<QNetworkReply*>();
        for (QNetworkReply* shared : sharedReplies) {
            if (shared->disconnect(this) && !shared->isFinished()) {
                shared->abort();
            }
        }
    }
}

void DeviceSession::setBackupFolder(const QString& folder, BackupLayout layout)
{
    m_backupFolder = folder;
    m_backupLayout = layout;
}

void DeviceSession::setAskBeforeUpload(bool ask)
{
    m_askBeforeUpload = ask;
}

void DeviceSession::startSession(const QString& host, const QString& username, const QString& password)
{
    abandonReply();
    destroyTimer();
    m_host = host;
    m_username = username;
    m_password = password;
    m_reloginAfterUpload = false;
    m_loggedIn = false;
    m_reportedProduct.clear();
    m_reportedVersion.clear();
    m_webInterfaceUsed = false;
    m_fileSendStarted = false;
    m_pendingUpload = PendingUpload::None;
    m_currentConfiguration.reset();
    m_backupPath.clear();
    delete m_wholeRunTimer;
    m_wholeRunTimer = nullptr;
    if (m_waits.whole > 0) {
        m_wholeRunTimer = new QTimer(this);
        m_wholeRunTimer->setSingleShot(true);
        connect(m_wholeRunTimer, &QTimer::timeout, this, &DeviceSession::wholeRunTimeout);
        m_wholeRunTimer->start(m_waits.whole);
    }

    logMessage(tr("Initializing network access manager"));
    if (m_externalManager) {
        m_manager = m_externalManager;
    } else {
        // An earlier manager stays alive as a child; its abandoned replies are no longer connected to a handler.
        m_manager = new QNetworkAccessManager(this);
    }
    m_authAttempted = false;
    connect(m_manager.data(), &QNetworkAccessManager::authenticationRequired, this, &DeviceSession::authenticate,
            Qt::UniqueConnection);
    if (m_apiType == ApiType::Web) {
        getLoginPage();
    } else {
        getStatus();
    }
}

void DeviceSession::continueUpload()
{
    const PendingUpload pending = m_pendingUpload;
    m_pendingUpload = PendingUpload::None;
    switch (pending) {
    case PendingUpload::Rest:
        uploadFile();
        break;
    case PendingUpload::Web:
        putINI();
        break;
    case PendingUpload::None:
        break;
    }
}

void DeviceSession::cancelUpload()
{
    if (m_pendingUpload == PendingUpload::None) {
        return;
    }
    if (m_loggedIn) {
        logout();
    }
    end(Outcome::Cancelled);
}

std::optional<QString> DeviceSession::currentConfigurationText() const
{
    if (!m_currentConfiguration) {
        return std::nullopt;
    }
    return replyText(*m_currentConfiguration);
}

QString DeviceSession::currentConfigurationName() const
{
    return m_currentConfiguration ? m_iniPath.section(QLatin1Char('/'), -1) : QString();
}

bool DeviceSession::isIdle() const
{
    return !m_reply && !(m_timer && m_timer->isActive());
}

bool DeviceSession::isLoggingOut() const
{
    return m_reply && m_replyHandler == &DeviceSession::finishedLogout;
}

QNetworkAccessManager* DeviceSession::networkAccessManager() const
{
    return m_manager.data();
}

// REST

void DeviceSession::getStatus()
{
    logMessage(tr("Connecting to the device via REST API"));
    get(deviceUrl(QStringLiteral("/api/v1/status")), &DeviceSession::finishedGetStatus);
}

void DeviceSession::finishedGetStatus()
{
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->error == QNetworkReply::AuthenticationRequiredError) {
        failStep(tr("invalid username/password"));
        return;
    }
    if (answer->error > 200 && answer->error < 300) {
        logMessage(tr("REST API is not supported (err=%1)").arg(answer->errorNumber()));
        getLoginPage();
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't connect to the device (err=%1)").arg(answer->errorNumber()));
        return;
    }

    const Status status = readStatus(answer->body);
    if (!status.parsed) {
        failStep(tr("failed to parse /status API response: ") + status.parseError);
        return;
    }
    // The product is shown even when the version is missing; only both let the upload go ahead.
    if (status.version) {
        logMessage(tr("Version: ") + *status.version);
        m_reportedVersion = *status.version;
    } else {
        logError(tr("can't read device version"));
    }
    if (!status.product) {
        failStep(tr("can't read device product type"));
        return;
    }
    logMessage(tr("Product: ") + *status.product);
    m_reportedProduct = *status.product;
    if (!status.version) {
        fail();
        return;
    }
    if (!m_backupFolder.isEmpty()) {
        logMessage(tr("No backup: the REST API offers no download of the device's configuration"));
    }
    if (m_askBeforeUpload) {
        holdUpload(PendingUpload::Rest);
        return;
    }
    uploadFile();
}

void DeviceSession::uploadFile()
{
    logMessage(tr("Uploading configuration file"));
    QNetworkRequest request = newRequest(deviceUrl(restUploadPath(m_fileType)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, multipartContentType());
    m_fileSendStarted = true;
    track(m_manager->put(request, restUploadBody(m_lines)), &DeviceSession::finishedUploadFile);
}

void DeviceSession::finishedUploadFile()
{
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->failed()) {
        failStep(tr("failed to upload file (err=%1)").arg(answer->errorNumber()));
        return;
    }
    if (const std::optional<QString> description = readUploadDescription(answer->body)) {
        logMessage(*description);
    }
    finish();
}

// Web forms: login

void DeviceSession::getLoginPage()
{
    logMessage(tr("Connecting to the device via Web API"));
    m_webInterfaceUsed = true;
    m_loggedIn = false;
    get(deviceUrl(QString()), &DeviceSession::finishedLoginPage);
}

void DeviceSession::finishedLoginPage()
{
    // The page only has to answer; what it shows is not read.
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't connect to the device (err=%1)").arg(answer->errorNumber()));
        return;
    }
    sendUsername();
}

void DeviceSession::sendUsername()
{
    logMessage(tr("Sending username"));
    postForm(QStringLiteral("/UE/Login"), usernameForm(m_username), &DeviceSession::finishedSendUsername);
}

void DeviceSession::finishedSendUsername()
{
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't login to the device"));
        return;
    }
    // Nothing in this reply fails the login: unreadable XML just leaves the values read so far.
    readLoginChallenge(replyText(answer->body), m_login);
    sendPassword();
}

void DeviceSession::sendPassword()
{
    logMessage(tr("Sending password"));
    postForm(QStringLiteral("/UE/Login"), passwordForm(m_login.session, loginDigest(m_login, m_username, m_password)),
             &DeviceSession::finishedSendPassword);
}

void DeviceSession::finishedSendPassword()
{
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't login to the device"));
        return;
    }
    const LoginResult login = readLoginResult(replyText(answer->body));
    if (!login.success) {
        failStep(login.reason.value_or(tr("invalid username / password")));
        return;
    }
    m_loggedIn = true;
    if (m_reloginAfterUpload) {
        resetDevice();
    } else {
        getFilePage();
    }
}

// Web forms: identification and upload

void DeviceSession::getFilePage()
{
    logMessage(tr("Getting files page"));
    get(deviceUrl(QStringLiteral("/ConfigurationFile")), &DeviceSession::finishedFilePage);
}

void DeviceSession::finishedFilePage()
{
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't get files page"));
        return;
    }
    m_iniPath = readIniPath(replyText(answer->body));
    getINI();
}

void DeviceSession::getINI()
{
    logMessage(tr("Downloading configuration file"));
    get(deviceUrl(QStringLiteral("/") + m_iniPath), &DeviceSession::finishedGetINI);
}

void DeviceSession::finishedGetINI()
{
    const std::optional<Answer> answer = takeDeliveredAnswer();
    if (!answer) {
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't get configuration file"));
        return;
    }
    const QString ini = replyText(answer->body);
    const QString version = softwareVersion(ini);
    if (version.isEmpty()) {
        logMessage(tr("unknown version"));
        logout();
        stop();
        return;
    }
    logMessage(tr("Version: ") + version);
    m_reportedVersion = version;
    const QString product = boardType(ini);
    if (product.isEmpty()) {
        logMessage(tr("unknown product"));
        logout();
        stop();
        return;
    }
    logMessage(tr("Product: ") + product);
    m_reportedProduct = product;
    deviceIdentified(answer->body);
}

// The device is known and its current configuration is in hand; from here on it gets replaced.
void DeviceSession::deviceIdentified(const QByteArray& currentIni)
{
    m_currentConfiguration = currentIni;
    if (!backUp(currentIni)) {
        return;
    }
    if (m_askBeforeUpload) {
        holdUpload(PendingUpload::Web);
        return;
    }
    putINI();
}

// Nothing is sent that could not be undone: without its backup the upload does not start.
bool DeviceSession::backUp(const QByteArray& currentIni)
{
    if (m_backupFolder.isEmpty()) {
        return true;
    }
    const DeviceBackup::Result backup
        = DeviceBackup::write(m_backupFolder, m_backupLayout == BackupLayout::PerDevice ? m_host : QString(), m_iniPath,
                              currentIni, QDateTime::currentDateTime());
    if (!backup.saved()) {
        failStep(tr("can't save a backup of the device's configuration (%1); nothing was sent").arg(backup.error));
        return false;
    }
    m_backupPath = backup.path;
    logMessage(tr("Backup saved: ") + backup.path);
    return true;
}

void DeviceSession::holdUpload(PendingUpload upload)
{
    m_pendingUpload = upload;
    emit uploadPending();
}

void DeviceSession::putINI()
{
    logMessage(tr("Uploading configuration file"));
    startWait(m_waits.putIni, &DeviceSession::putIniTimeout);
    QNetworkRequest request = newRequest(deviceUrl(QLatin1String(fileTypeInfo(m_fileType).webPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, multipartContentType());
    m_fileSendStarted = true;
    track(m_manager->post(request, webUploadBody(m_fileType, m_lines)), &DeviceSession::finishedPutINI);
    logMessage(tr("Waiting for upload to complete"));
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
    if (answer->failed()) {
        failStep(tr("can't upload configuration file"));
        return;
    }
    if (!answer->location.isValid()) {
        failStep(tr("can't find Location header in response"));
        return;
    }
    m_resultUrl = answer->location.toUrl().toString();
    destroyTimer();
    getFileResult();
}

void DeviceSession::getFileResult()
{
    logMessage(tr("Checking upload status"));
    get(QUrl(m_resultUrl, QUrl::TolerantMode), &DeviceSession::finishedFileResult);
}

void DeviceSession::finishedFileResult()
{
    // The result page only has to be fetched; what it says is the device's business.
    if (!takeDeliveredAnswer()) {
        return;
    }
    if (m_fileType == FileType::CliIncremental) {
        logout();
        finish();
    } else if (resultMeansRestart(m_resultUrl)) {
        logMessage(tr("Device will reset to apply the new configuration"));
        finish();
    } else {
        resetDevice();
    }
}

// Web forms: upload time-out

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
    logMessage(tr("Testing whether device is still up"));
    startWait(m_waits.test, &DeviceSession::testTimeout);
    get(deviceUrl(QString()), &DeviceSession::finishedTest);
}

void DeviceSession::finishedTest()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery == Delivery::NoAnswer) {
        // Silence, as when the test wait ends; once that has ended, there is nothing left to decide.
        if (m_timer) {
            destroyTimer();
            finish();
        }
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    // Any answer at all means the device is up; its state after the upload is unknown, so log in again.
    destroyTimer();
    m_reloginAfterUpload = true;
    getLoginPage();
}

void DeviceSession::testTimeout()
{
    if (!isCurrentTimer()) {
        return;
    }
    finish();
}

// Web forms: reset and logout

void DeviceSession::resetDevice()
{
    logMessage(tr("Resetting the device"));
    startWait(m_waits.reset, &DeviceSession::resetTimeout);
    postForm(QStringLiteral("/Forms/ResetBoard"), resetForm(), &DeviceSession::finishedReset);
}

void DeviceSession::finishedReset()
{
    const std::optional<Answer> answer = takeAnswer();
    if (!answer) {
        return;
    }
    if (answer->delivery == Delivery::NoAnswer) {
        // Silence counts as success, as when the reset wait ends.
        if (m_timer) {
            destroyTimer();
            finish();
        }
        return;
    }
    if (answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return;
    }
    if (answer->failed()) {
        failStep(tr("can't reset the device"));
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
    m_loggedIn = false;
    get(deviceUrl(QStringLiteral("/PressLogOff")), &DeviceSession::finishedLogout);
}

void DeviceSession::finishedLogout()
{
    takeAnswer();
}

void DeviceSession::wholeRunTimeout()
{
    // The outstanding request is given up for good; a logout may still follow.
    if (m_reply) {
        QNetworkReply* givenUp = m_reply;
        abandonReply();
        givenUp->abort();
    }
    failStep(tr("the load did not end within %1 s").arg((m_waits.whole + 999) / 1000));
    settle();
}

// HTTP authentication, for any request of the run

void DeviceSession::authenticate(QNetworkReply* authReply, QAuthenticator* authenticator)
{
    // Credentials go once per run, and only to the device itself: a Location header may point elsewhere.
    if (m_authAttempted || authReply != m_reply) {
        return;
    }
    const QUrl device = deviceUrl(QString());
    if (authReply->url().host().compare(device.host(), Qt::CaseInsensitive) != 0
        || authReply->url().port(80) != device.port(80)) {
        return;
    }
    authenticator->setUser(m_username);
    authenticator->setPassword(m_password);
    m_authAttempted = true;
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
    if (m_loggedIn) {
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
    m_pendingUpload = PendingUpload::None;
    if (m_wholeRunTimer) {
        m_wholeRunTimer->stop();
    }
    emit ended(outcome);
}

// Requests, replies and timers

QUrl DeviceSession::deviceUrl(const QString& path) const
{
    return QUrl(QStringLiteral("http://") + m_host + path, QUrl::TolerantMode);
}

QNetworkRequest DeviceSession::newRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(m_waits.noProgress);
    // Qt would inflate a compressed reply before the session can count its bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    return request;
}

void DeviceSession::get(const QUrl& url, Handler handler)
{
    track(m_manager->get(newRequest(url)), handler);
}

void DeviceSession::postForm(const QString& path, const FormPairs& pairs, Handler handler)
{
    QNetworkRequest request = newRequest(deviceUrl(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    track(m_manager->post(request, formBody(pairs)), handler);
}

void DeviceSession::track(QNetworkReply* newReply, Handler handler)
{
    m_reply = newReply;
    m_replyHandler = handler;
    m_replyBody = std::make_shared<Body>();
    // The body is read as it arrives, also after the session has abandoned the reply, so a device that sends
    // without end is cut off at the cap rather than filling the memory.
    newReply->setReadBufferSize(DeviceLimits::ReadChunkBytes);
    connect(newReply, &QNetworkReply::readyRead, newReply, [newReply, body = m_replyBody]() {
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

// The finished current request, released; nothing for a reply the run has moved on from.
std::optional<DeviceSession::Answer> DeviceSession::takeAnswer()
{
    auto* finished = qobject_cast<QNetworkReply*>(sender());
    if (finished && finished != m_reply) {
        finished->deleteLater();
        return std::nullopt;
    }
    finished = m_reply;
    const std::shared_ptr<Body> body = m_replyBody;
    m_reply = nullptr;
    m_replyHandler = nullptr;
    m_replyBody.reset();
    if (!finished) {
        return std::nullopt;
    }
    finished->deleteLater();

    Answer answer;
    answer.error = finished->error();
    if (body->tooLarge) {
        answer.delivery = Delivery::TooLarge;
        return answer;
    }
    if (answer.error == QNetworkReply::OperationCanceledError) {
        // The session aborts only replies it has already let go; this one ran into the no-progress limit.
        answer.delivery = Delivery::NoAnswer;
        return answer;
    }
    body->bytes += finished->readAll();
    if (body->bytes.size() > DeviceLimits::MaxReplyBytes) {
        answer.delivery = Delivery::TooLarge;
        return answer;
    }
    answer.body = body->bytes;
    answer.location = finished->header(QNetworkRequest::LocationHeader);
    return answer;
}

// As takeAnswer(), for the steps where a request without an answer, or with too much of one, fails the run.
std::optional<DeviceSession::Answer> DeviceSession::takeDeliveredAnswer()
{
    std::optional<Answer> answer = takeAnswer();
    if (answer && answer->delivery != Delivery::Complete) {
        failStep(deliveryError(answer->delivery));
        return std::nullopt;
    }
    return answer;
}

QString DeviceSession::Answer::errorNumber() const
{
    return QString::number(static_cast<int>(error));
}

QString DeviceSession::deliveryError(Delivery delivery)
{
    switch (delivery) {
    case Delivery::NoAnswer:
        return tr("no answer from the device");
    case Delivery::TooLarge:
        return tr("the device's answer is larger than %1 MiB").arg(DeviceLimits::MaxReplyBytes >> 20);
    case Delivery::Complete:
        break;
    }
    return QString();
}

void DeviceSession::abandonReply()
{
    if (!m_reply) {
        return;
    }
    m_reply->disconnect(this);
    if (m_reply->isFinished()) {
        m_reply->deleteLater();
    } else {
        connect(m_reply, &QNetworkReply::finished, m_reply, &QObject::deleteLater);
    }
    m_reply = nullptr;
    m_replyHandler = nullptr;
    m_replyBody.reset();
}

void DeviceSession::startWait(int ms, Handler handler)
{
    destroyTimer();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, handler);
    connect(m_timer, &QTimer::timeout, this, &DeviceSession::settle);
    m_timer->start(ms);
}

bool DeviceSession::isCurrentTimer() const
{
    QObject* source = sender();
    return m_timer && (!source || source == m_timer);
}

void DeviceSession::destroyTimer()
{
    if (!m_timer) {
        return;
    }
    m_timer->stop();
    m_timer->disconnect(this);
    m_timer->deleteLater();
    m_timer = nullptr;
}

void DeviceSession::settle()
{
    if (isIdle()) {
        emit idle();
    }
}
