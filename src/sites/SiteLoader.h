#pragma once

#include "device/DeviceSession.h"
#include "engine/FileTypes.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class QFile;

// Loads the written configurations of a site run into their devices, a few at a time. Every device
// has its own session, network access manager and time limits, so a silent one holds up only its
// own slot; every device's status lines go to a log file of its own.
class SiteLoader : public QObject
{
    Q_OBJECT

public:
    struct Job
    {
        QString host;
        QStringList lines;
        FileType fileType = FileType::Ini;
        ApiType apiType = ApiType::None;
        QString logPath;
        QString templatePath; // for the load history
        QString outputFileName;
    };

    struct Result
    {
        bool done = false;
        QString message; // the last ERROR line of a failed load, or why it did not start
        bool ended = false; // false while the load is still going on
    };

    SiteLoader(const QVector<Job>& jobs, int maxParallel, const DeviceSession::Waits& waits, const QString& username,
               const QString& password, QObject* parent = nullptr);
    ~SiteLoader() override;

    // Every load is recorded in this load history; empty (the default) for none.
    void setHistoryPath(const QString& path);

    // Runs every job and returns when the last session has ended (a logout gets its grace).
    QVector<Result> run();

    // The same without waiting: finished() follows the end of the last session.
    void start();
    // No job starts any more; those not started end as not loaded, the running ones as they go.
    void stopStarting();
    bool isFinished() const;
    QVector<Result> results() const;

    // The most sessions that were running at once.
    int peakParallel() const;

signals:
    void jobFinished(int index, bool done);
    void finished();
    // A load's history entry could not be written; the load went as its result says.
    void historyFailed(const QString& message);

private:
    struct Slot;

    void startNext();
    void release(Slot* slot);
    void fillSlots();

    QVector<Job> m_jobs;
    QVector<Result> m_results;
    int m_maxParallel;
    DeviceSession::Waits m_waits;
    QString m_username;
    QString m_password;
    QString m_historyPath;
    int m_next = 0;
    int m_running = 0;
    int m_peak = 0;
    int m_finished = 0;
    bool m_started = false;
    QList<Slot*> m_slots; // running
};
