/*
 * Turns one device session's run into a load history entry. runStarting clears the collected lines
 * and marks a run as running; while it runs, statusLine collects the session's lines and prefixes
 * errors. The first end of the run, through sessionEnded or cancelRun, calls write with the mapped
 * outcome. write clears the running flag, builds the record from the session and subject, appends
 * it, and emits historyFailed when the append fails. An empty history path still ends the run but
 * records nothing.
 */
#include "device/LoadRecorder.h"

#include "device/Sha256.h"

#include <QDateTime>
#include <QDir>

LoadRecorder::LoadRecorder(DeviceSession* session, const Subject& subject, const QString& historyPath, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_subject(subject)
    , m_historyPath(historyPath)
{
    // Both handlers act only while a run is running, so lines and ends outside a run are ignored.
    connect(m_session, &DeviceSession::statusLine, this, &LoadRecorder::statusLine);
    connect(m_session, &DeviceSession::ended, this, &LoadRecorder::sessionEnded);
}

LoadRecorder::~LoadRecorder() = default;

void LoadRecorder::runStarting(const QString& host)
{
    m_host = host;
    // The previous run's lines are cleared, so each entry holds only its own session log.
    m_statusLines.clear();
    m_running = true;
}

bool LoadRecorder::isRunning() const
{
    return m_running;
}

void LoadRecorder::cancelRun()
{
    // Only a running run is written, so a cancel after the session has already ended adds no
    // second entry.
    if (m_running) {
        write(LoadRecord::Outcome::Cancelled);
    }
}

LoadRecord LoadRecorder::record(const DeviceSession& session, const Subject& subject, const QString& host,
                                LoadRecord::Outcome outcome, const QStringList& statusLines)
{
    LoadRecord record;
    // This is the time the run ended, not the time it started.
    record.time = QDateTime::currentDateTimeUtc();
    record.address = host;
    record.product = session.deviceProduct();
    record.version = session.deviceVersion();
    record.templatePath = subject.templatePath;
    record.outputFileName = subject.outputFileName;
    record.fileType = subject.fileType;
    record.method = session.usedWebInterface() ? LoadRecord::Method::Web : LoadRecord::Method::Rest;
    // The hash stays empty when no file reached the device.
    if (session.fileSent()) {
        // The file's bytes as both uploads send them: each line ended by CR LF.
        record.sha256 = sha256Hex(subject.lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n"));
    }
    record.backupPath = session.backupPath();
    record.outcome = outcome;
    record.statusLines = statusLines;
    return record;
}

void LoadRecorder::statusLine(const QString& text, DeviceSession::LineKind kind)
{
    if (m_running) {
        m_statusLines.append(kind == DeviceSession::LineKind::Error ? QStringLiteral("ERROR: ") + text : text);
    }
}

void LoadRecorder::sessionEnded(DeviceSession::Outcome outcome)
{
    // A device answering late can end a run twice; the first end is the one the user was shown.
    if (!m_running) {
        return;
    }
    // Only a successful run gets this closing line in its log.
    if (outcome == DeviceSession::Outcome::Done) {
        m_statusLines.append(QStringLiteral("Done"));
    }
    switch (outcome) {
    case DeviceSession::Outcome::Done:
        write(LoadRecord::Outcome::Done);
        break;
    case DeviceSession::Outcome::Cancelled:
        write(LoadRecord::Outcome::Cancelled);
        break;
    case DeviceSession::Outcome::Failed:
    // A stopped run has no outcome of its own in the file and is recorded as failed.
    case DeviceSession::Outcome::Stopped:
        write(LoadRecord::Outcome::Failed);
        break;
    }
}

void LoadRecorder::write(LoadRecord::Outcome outcome)
{
    // The flag is cleared before anything else, so a later end or cancel finds the run over, even
    // when nothing is written.
    m_running = false;
    if (m_historyPath.isEmpty()) {
        return;
    }
    QString error;
    if (!LoadHistory::append(m_historyPath, record(*m_session, m_subject, m_host, outcome, m_statusLines), &error)) {
        emit historyFailed(
            tr("The load history %1 could not be written: %2").arg(QDir::toNativeSeparators(m_historyPath), error));
    }
}
