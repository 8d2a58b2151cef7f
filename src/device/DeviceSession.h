#pragma once

#include "device/DeviceLimits.h"
#include "device/DeviceProtocol.h"
#include "engine/FileTypes.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkRequest;
class QTimer;
class QUrl;

// Loads a generated configuration into a device over HTTP: through its REST API, falling back to its
// web interface when the device has none, or straight through the web interface. One request is
// outstanding at a time; each reply handler decides the next step. Progress is reported as plain-text
// status lines, the end of a run as an outcome; the caller decides how to show them.
class DeviceSession : public QObject
{
    Q_OBJECT

public:
    enum class LineKind
    {
        Plain,
        Error,
    };
    Q_ENUM(LineKind)

    // Done: the configuration was loaded. Failed: an Error line ended the run; the caller may start again.
    // Stopped: the device could not be identified; the run ended without an Error line. Cancelled: the
    // caller declined the upload it was asked about; nothing was sent.
    enum class Outcome
    {
        Done,
        Failed,
        Stopped,
        Cancelled,
    };
    Q_ENUM(Outcome)

    // Time limits in milliseconds.
    struct Waits
    {
        int putIni = 10000; // after the upload POST, before testing whether the device is still up
        int test = 5000; // after the reachability GET; silence counts as success
        int reset = 5000; // after the reset POST; silence counts as success
        int noProgress = DeviceLimits::NoProgressMs; // any request during which nothing arrives
        int whole = 0; // the whole run, from Send to the outcome; 0 for no limit
    };

    // apiType Web starts with the web interface, any other with the REST API. Without a manager each run
    // creates its own as a child, so no credentials are cached from one run to the next.
    DeviceSession(const QStringList& lines, FileType fileType, ApiType apiType, const Waits& waits,
                  QNetworkAccessManager* manager = nullptr, QObject* parent = nullptr);
    ~DeviceSession() override;
    Q_DISABLE_COPY(DeviceSession)

    // Where the web session keeps the device's current configuration before replacing it; an empty folder
    // (the default) keeps none. PerDevice puts it into a subfolder named after the address, as under
    // DeviceBackup::defaultRoot(). A backup that cannot be written fails the run before anything is sent.
    enum class BackupLayout
    {
        PerDevice,
        Flat,
    };
    void setBackupFolder(const QString& folder, BackupLayout layout = BackupLayout::PerDevice);
    // Stop before sending the file and emit uploadPending(); the caller then calls continueUpload() or
    // cancelUpload(). Off by default: the run goes straight on.
    void setAskBeforeUpload(bool ask);

    // Starts a complete new run. host is an address with an optional port ("192.168.1.1", "127.0.0.1:8080").
    void startSession(const QString& host, const QString& username, const QString& password);

    // While an upload is pending: send the file, or log out (web) and end the run as Cancelled.
    void continueUpload();
    void cancelUpload();
    bool isUploadPending() const
    {
        return m_pendingUpload != PendingUpload::None;
    }
    // The device's configuration as it served it, from the download before the upload; nullopt when
    // the run has none (the REST API offers no download).
    std::optional<QByteArray> currentConfiguration() const
    {
        return m_currentConfiguration;
    }
    // The same as text, as the session reads the device's pages.
    std::optional<QString> currentConfigurationText() const;
    // The device's name of that file ("BOARD_SN12345.ini"); empty when there is none.
    QString currentConfigurationName() const;
    // The backup the last run wrote; empty when it wrote none.
    QString backupPath() const
    {
        return m_backupPath;
    }

    // No request of the run is outstanding and no wait is running.
    bool isIdle() const;
    // The outstanding request is the logout that follows a failure or an incremental upload.
    bool isLoggingOut() const;
    QNetworkAccessManager* networkAccessManager() const;
    // What the session sends.
    const QStringList& lines() const
    {
        return m_lines;
    }
    FileType fileType() const
    {
        return m_fileType;
    }

    // What the last run learnt, for the load history: empty until the device reported it.
    QString deviceProduct() const
    {
        return m_reportedProduct;
    }
    QString deviceVersion() const
    {
        return m_reportedVersion;
    }
    // The last run went through the web interface (from the start or after the REST API was refused).
    bool usedWebInterface() const
    {
        return m_webInterfaceUsed;
    }
    // The last run started sending the file.
    bool fileSent() const
    {
        return m_fileSendStarted;
    }

signals:
    // Every line of the status log, as plain text (not escaped), but the closing "Done": ended(Done) stands
    // for it, so the caller writes it the way it shows its own lines.
    void statusLine(const QString& text, DeviceSession::LineKind kind);
    // The run stopped before sending the file because it was asked to (setAskBeforeUpload).
    void uploadPending();
    // Emitted where the run ends; a logout may still be outstanding then (see isLoggingOut()). A device that
    // answers after a time-out was taken as success can lead to a second Done.
    void ended(DeviceSession::Outcome outcome);
    // Emitted when a reply or a time-out has been handled and nothing of the run is pending any more.
    void idle();

private slots:
    void finishedGetStatus();
    void finishedUploadFile();
    void finishedLoginPage();
    void finishedSendUsername();
    void finishedSendPassword();
    void finishedFilePage();
    void finishedGetINI();
    void finishedPutINI();
    void finishedFileResult();
    void finishedTest();
    void finishedReset();
    void finishedLogout();
    void putIniTimeout();
    void testTimeout();
    void resetTimeout();
    void wholeRunTimeout();
    void authenticate(QNetworkReply* authReply, QAuthenticator* authenticator);

private:
    using Handler = void (DeviceSession::*)();

    // The upload the run holds back for the caller's answer.
    enum class PendingUpload
    {
        None,
        Rest,
        Web,
    };

    // How a finished request ended, apart from its HTTP outcome.
    enum class Delivery
    {
        Complete,
        NoAnswer, // nothing arrived for Waits::noProgress
        TooLarge, // the body grew past DeviceLimits::MaxReplyBytes and was cut off
    };
    // The body read so far of one reply; shared with the reply's reader, which outlives an abandoned reply's
    // tie to the session.
    struct Body
    {
        QByteArray bytes;
        bool tooLarge = false;
    };
    // A finished request of the run, released.
    struct Answer
    {
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        Delivery delivery = Delivery::Complete;
        QByteArray body;
        QVariant location;

        bool failed() const
        {
            return error != QNetworkReply::NoError;
        }
        QString errorNumber() const;
    };

    void getStatus();
    void uploadFile();
    void getLoginPage();
    void sendUsername();
    void sendPassword();
    void getFilePage();
    void getINI();
    void deviceIdentified(const QByteArray& currentIni);
    bool backUp(const QByteArray& currentIni);
    void holdUpload(PendingUpload upload);
    void putINI();
    void getFileResult();
    void testDevice();
    void resetDevice();
    void logout();

    void logMessage(const QString& text);
    void logError(const QString& text);
    void failStep(const QString& error);
    void finish();
    void fail();
    void stop();
    void end(Outcome outcome);

    QUrl deviceUrl(const QString& path) const;
    QNetworkRequest newRequest(const QUrl& url) const;
    void get(const QUrl& url, Handler handler);
    void postForm(const QString& path, const DeviceProtocol::FormPairs& pairs, Handler handler);
    void track(QNetworkReply* newReply, Handler handler);
    std::optional<Answer> takeAnswer();
    std::optional<Answer> takeDeliveredAnswer();
    static QString deliveryError(Delivery delivery);
    void abandonReply();
    void startWait(int ms, Handler handler);
    bool isCurrentTimer() const;
    void destroyTimer();
    void settle();

    const QStringList m_lines;
    const FileType m_fileType;
    const ApiType m_apiType;
    const Waits m_waits;
    QNetworkAccessManager* const m_externalManager;

    QPointer<QNetworkAccessManager> m_manager;
    QNetworkReply* m_reply = nullptr;
    Handler m_replyHandler = nullptr;
    std::shared_ptr<Body> m_replyBody;
    QTimer* m_timer = nullptr;
    QTimer* m_wholeRunTimer = nullptr;
    QString m_host;
    QString m_username;
    QString m_password;
    DeviceProtocol::LoginChallenge m_login;
    QString m_iniPath;
    QString m_resultUrl;
    bool m_reloginAfterUpload = false;
    bool m_authAttempted = false;
    QString m_reportedProduct;
    QString m_reportedVersion;
    bool m_webInterfaceUsed = false;
    bool m_fileSendStarted = false;
    bool m_loggedIn = false; // a failure from here on logs out of the web interface

    QString m_backupFolder;
    BackupLayout m_backupLayout = BackupLayout::PerDevice;
    bool m_askBeforeUpload = false;
    PendingUpload m_pendingUpload = PendingUpload::None;
    std::optional<QByteArray> m_currentConfiguration;
    QString m_backupPath;
};
