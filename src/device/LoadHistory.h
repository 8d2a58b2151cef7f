#pragma once

#include "engine/FileTypes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// One load of a configuration into a device. There is deliberately no field for a password, a user
// name or a login digest: what is not in the record cannot reach the file.
struct LoadRecord
{
    enum class Method
    {
        Rest,
        Web,
    };
    enum class Outcome
    {
        Done,
        Failed,
        Cancelled,
    };

    QDateTime time; // written in UTC, ISO 8601 with milliseconds: "2024-06-11T09:30:00.125Z"; unset: now
    QString address; // as the user typed it, port included
    QString product; // as the device reported it (web session); empty when it reported none
    QString version;
    QString templatePath;
    QString outputFileName;
    FileType fileType = FileType::Ini;
    Method method = Method::Web; // the interface the configuration went through
    QString sha256; // of the bytes sent, lower-case hex; empty when nothing was sent
    QString backupPath; // empty when no backup was written
    Outcome outcome = Outcome::Failed;
    QStringList statusLines; // the session's log, "ERROR: " lines included
};

struct LoadHistoryRead
{
    QVector<LoadRecord> entries; // newest first
    QStringList warnings; // one per line or problem that was skipped; the rest was still read
};

// The load history: a file of JSON lines, one object per load, only ever appended to. Keys: time,
// address, product, version, template, output, fileType ("ini", "cli-incremental", "cli"), method
// ("rest", "web"), sha256, backup, outcome ("done", "failed", "cancelled"), status (array of strings).
class LoadHistory
{
    Q_DECLARE_TR_FUNCTIONS(LoadHistory)

public:
    // A longer line is never written (the oldest status lines give way first) and never read.
    static constexpr int MaxLineBytes = 1024 * 1024;
    // Of a bigger file only the last MaxFileBytes are read: the newest entries.
    static constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

    // <application data folder>/load-history.jsonl, shared by the wizard and plenwick-render.
    static QString defaultPath();
    // Where loads are recorded: defaultPath(), or empty when the user turned the history off.
    static QString recordingPath();

    // Appends the record as one line, creating the file (readable by its owner only) and its folder
    // when missing. The file is opened for appending and the line handed to the system in one write,
    // so entries of processes appending at the same time never mix, and a crash leaves at worst one
    // incomplete last line (which the next append closes, so only that entry is lost).
    static bool append(const QString& path, const LoadRecord& record, QString* error = nullptr);

    // Reads the entries, newest first (by time; of equal times the later line first), only those for
    // `address` when it is not empty (compared without regard to case). A missing file is an empty
    // history. Lines that are no entry, or too long, are skipped with a warning naming their line.
    static LoadHistoryRead read(const QString& path, const QString& address = QString());

    // One line for a list: "2024-06-11 09:30:00 UTC  192.168.1.10  done  web  site.ini  Corvane N1 SBC
    // 7.40A.250.003", the product and version left out when unknown.
    static QString describe(const LoadRecord& record);
};
