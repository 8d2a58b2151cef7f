#pragma once

#include "device/DeviceSession.h"
#include "device/LoadHistory.h"

#include <QObject>
#include <QString>
#include <QStringList>

// Follows the runs of one device session and appends one load history entry for each: what the device
// reported, what was sent, how the run ended and its status lines. The upload dialog and plenwick-render
// both record their loads through it, so an entry means the same whoever wrote it.
class LoadRecorder : public QObject
{
    Q_OBJECT

public:
    // What is loaded, apart from where to.
    struct Subject
    {
        QString templatePath;
        QString outputFileName;
        QStringList lines; // as the session sends them
        FileType fileType = FileType::Ini;
    };

    // With an empty historyPath the runs are followed but nothing is written: the history is turned off.
    LoadRecorder(DeviceSession* session, const Subject& subject, const QString& historyPath, QObject* parent = nullptr);
    ~LoadRecorder() override;
    Q_DISABLE_COPY(LoadRecorder)

    // Call right before session->startSession(host, ...); a run still open is dropped unrecorded.
    void runStarting(const QString& host);
    // A run started and not yet ended.
    bool isRunning() const;
    // The user gave up on the run in progress (closed the dialog): it is recorded as cancelled. Nothing
    // happens when no run is in progress.
    void cancelRun();

    // The entry for a run of session into host that ended with outcome, as the history keeps it. Never
    // holds a user name, password or login digest: the session's status lines carry none.
    static LoadRecord record(const DeviceSession& session, const Subject& subject, const QString& host,
                             LoadRecord::Outcome outcome, const QStringList& statusLines);

signals:
    // The entry could not be written; the load itself went as the session reported.
    void historyFailed(const QString& message);

private:
    void statusLine(const QString& text, DeviceSession::LineKind kind);
    void sessionEnded(DeviceSession::Outcome outcome);
    void write(LoadRecord::Outcome outcome);

    DeviceSession* const m_session;
    const Subject m_subject;
    const QString m_historyPath;
    QString m_host;
    QStringList m_statusLines;
    bool m_running = false;
};
