/*
 * Runs a list of device load jobs, keeping at most m_maxParallel sessions going at once. start
 * defers fillSlots to the event loop. For each job, startNext builds a Slot that owns the job's
 * session, recorder and log file, wires the session's signals to the log and to the job's Result,
 * and starts the session. When a session ends, its slot is released on the next event-loop turn,
 * or once a logout goes idle or its grace timer fires. release frees the slot, starts the next job
 * and emits jobFinished, and finished after the last one. run wraps all of this in a local event
 * loop for callers that wait.
 */
#include "sites/SiteLoader.h"

#include "device/DeviceBackup.h"
#include "device/LoadRecorder.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <memory>

// The state of one running job; index points into m_jobs and m_results, and ended keeps a second
// ended signal from being handled.
struct SiteLoader::Slot
{
    int index = -1;
    std::unique_ptr<DeviceSession> session;
    std::unique_ptr<LoadRecorder> recorder;
    std::unique_ptr<QFile> log;
    QTimer* grace = nullptr;
    bool ended = false;
};

// m_results gets one entry per job, indexed by the job's position, and a maxParallel below 1 is
// raised to 1.
SiteLoader::SiteLoader(const QVector<Job>& jobs, int maxParallel, const DeviceSession::Waits& waits,
                       const QString& username, const QString& password, QObject* parent)
    : QObject(parent)
    , m_jobs(jobs)
    , m_results(jobs.size())
    , m_maxParallel(qMax(1, maxParallel))
    , m_waits(waits)
    , m_username(username)
    , m_password(password)
{
}

SiteLoader::~SiteLoader()
{
    // Sessions still running when the loader goes (its window was closed) are broken off.
    for (Slot* slot : qAsConst(m_slots)) {
        // The session is disconnected first, so none of its signals reach lambdas that capture
        // this loader or the slot. Session and recorder pass to deleteLater, so the Slot itself
        // can be deleted at once.
        slot->session->disconnect(this);
        slot->recorder->cancelRun();
        if (slot->grace) {
            slot->grace->deleteLater();
        }
        slot->recorder.release()->deleteLater();
        slot->session.release()->deleteLater();
        delete slot;
    }
}

void SiteLoader::setHistoryPath(const QString& path)
{
    m_historyPath = path;
}

int SiteLoader::peakParallel() const
{
    return m_peak;
}

QVector<SiteLoader::Result> SiteLoader::run()
{
    QEventLoop loop;
    connect(this, &SiteLoader::finished, &loop, &QEventLoop::quit);
    start();
    // With no jobs, start has already emitted finished, so exec is skipped; otherwise the loop
    // would never be quit.
    if (!isFinished()) {
        loop.exec();
    }
    return m_results;
}

void SiteLoader::start()
{
    // A second call does nothing, so jobs are never started twice.
    if (m_started) {
        return;
    }
    m_started = true;
    if (m_jobs.isEmpty()) {
        emit finished();
        return;
    }
    // From the event loop, so the caller's connections are in place when the first session reports.
    QTimer::singleShot(0, this, &SiteLoader::fillSlots);
}

void SiteLoader::stopStarting()
{
    if (!m_started || isFinished()) {
        return;
    }
    // Jobs not yet started are ended as not loaded and counted as finished; m_next reaches the
    // end, so fillSlots starts nothing more.
    for (; m_next < m_jobs.size(); ++m_next) {
        m_results[m_next].message = tr("not loaded: the run was cancelled");
        m_results[m_next].ended = true;
        ++m_finished;
        emit jobFinished(m_next, false);
    }
    // With nothing running, finished is emitted here; otherwise release emits it when the last
    // running session goes.
    if (m_running == 0) {
        emit finished();
    }
}

bool SiteLoader::isFinished() const
{
    // m_started is needed because an empty job list gives 0 == 0 before anything has run.
    return m_started && m_finished == m_jobs.size();
}

QVector<SiteLoader::Result> SiteLoader::results() const
{
    return m_results;
}

void SiteLoader::fillSlots()
{
    while (m_running < m_maxParallel && m_next < m_jobs.size()) {
        startNext();
    }
}

void SiteLoader::startNext()
{
    // m_next moves on at once; index stays the job's place in m_results.
    const int index = m_next++;
    const Job& job = m_jobs.at(index);
    auto* slot = new Slot;
    m_slots.append(slot);
    slot->index = index;
    slot->log = std::make_unique<QFile>(job.logPath);
    // A log file that cannot be opened leaves log null; the job still runs, and writeLog skips
    // writing.
    if (!slot->log->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        slot->log.reset();
    }
    slot->session = std::make_unique<DeviceSession>(job.lines, job.fileType, job.apiType, m_waits);
    // As for a single load: what the device held is kept before it is replaced.
    slot->session->setBackupFolder(DeviceBackup::defaultRoot());
    ++m_running;
    m_peak = qMax(m_peak, m_running);

    DeviceSession* session = slot->session.get();
    // Each line is written as UTF-8 with a newline and flushed right away.
    const auto writeLog = [slot](const QString& line) {
        if (slot->log) {
            slot->log->write(line.toUtf8() + '\n');
            slot->log->flush();
        }
    };
    connect(session, &DeviceSession::statusLine, this,
            [this, slot, writeLog](const QString& text, DeviceSession::LineKind kind) {
                // Every error line overwrites the message, so a failed load keeps the last one.
                if (kind == DeviceSession::LineKind::Error) {
                    writeLog(QStringLiteral("ERROR: ") + text);
                    m_results[slot->index].message = text;
                } else {
                    writeLog(text);
                }
            });
    connect(session, &DeviceSession::ended, this, [this, slot, writeLog, session](DeviceSession::Outcome outcome) {
        if (slot->ended) {
            return;
        }
        slot->ended = true;
        Result& result = m_results[slot->index];
        result.ended = true;
        // Success clears error lines seen earlier; a failure that logged no error line gets a
        // general message.
        result.done = outcome == DeviceSession::Outcome::Done;
        if (result.done) {
            writeLog(QStringLiteral("Done"));
            result.message.clear();
        } else if (result.message.isEmpty()) {
            result.message = tr("the device could not be identified");
        }
        // A logout on its way gets a moment, as for a single load; then the slot is free.
        if (session->isLoggingOut()) {
            // The grace timer and the idle signal both lead to release; whichever comes first
            // releases the slot, and release disconnects the other.
            slot->grace = new QTimer(this);
            slot->grace->setSingleShot(true);
            connect(slot->grace, &QTimer::timeout, this, [this, slot] { release(slot); });
            connect(session, &DeviceSession::idle, this, [this, slot] { release(slot); });
            slot->grace->start(DeviceLimits::LogoutGraceMs);
        } else {
            // Even without a logout, release waits for the next event-loop turn instead of running
            // inside the ended signal.
            QTimer::singleShot(0, this, [this, slot] { release(slot); });
        }
    });
    slot->recorder = std::make_unique<LoadRecorder>(
        session, LoadRecorder::Subject{job.templatePath, job.outputFileName, job.lines, job.fileType}, m_historyPath);
    connect(slot->recorder.get(), &LoadRecorder::historyFailed, this, &SiteLoader::historyFailed);
    // The recorder learns of the run before the session is started.
    slot->recorder->runStarting(job.host);
    session->startSession(job.host, m_username, m_password);
}

void SiteLoader::release(Slot* slot)
{
    // A slot whose session is already gone has been released, so a second call does nothing.
    if (!slot->session) {
        return;
    }
    slot->session->disconnect(this);
    // The session may be inside one of its own signals.
    slot->session.release()->deleteLater();
    slot->recorder.release()->deleteLater();
    if (slot->grace) {
        // The logout's idle signal and the grace timer may both come; the slot is gone after the first.
        slot->grace->stop();
        slot->grace->disconnect(this);
        slot->grace->deleteLater();
    }
    // The index is copied because the slot is deleted before jobFinished is emitted.
    const int index = slot->index;
    m_slots.removeOne(slot);
    delete slot;
    // m_running drops before fillSlots, so the freed place goes to the next job before this job's
    // jobFinished is emitted.
    --m_running;
    ++m_finished;
    fillSlots();
    emit jobFinished(index, m_results.at(index).done);
    if (isFinished()) {
        emit finished();
    }
}
