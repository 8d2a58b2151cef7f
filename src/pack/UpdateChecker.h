#pragma once

#include "pack/PackLimits.h"
#include "pack/UpdateInfo.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Asks the update server what version it offers. One reply at a time; the version file is read into
// memory, so it is capped in size, and a server that goes quiet is given up on.
class UpdateChecker : public QObject
{
    Q_OBJECT

public:
    // The manager stays the caller's.
    UpdateChecker(QNetworkAccessManager* manager, const QUrl& baseUrl, QObject* parent = nullptr);
    ~UpdateChecker() override;

    void setLimits(const PackLimits& limits);

    // Sends the request; finished() follows. A server that is not trusted is never asked: finished()
    // then reports nothing on offer before this returns.
    void check();
    bool isRunning() const;

signals:
    // Without a version (hasVersion false) when the server could not be asked, failed or offered none.
    void finished(const UpdateInfo& info);

private:
    void readyReadInfo();
    void finishedGetInfo();
    void stallTimeout();
    void fail();
    void dropReply();

    QNetworkAccessManager* m_manager;
    QUrl m_baseUrl;
    PackLimits m_limits;
    // Guarded: the reply belongs to the caller's manager, which may go first.
    QPointer<QNetworkReply> m_reply;
    QByteArray m_body;
    QTimer* m_stallTimer;

    Q_DISABLE_COPY(UpdateChecker)
};
