/*
 * Stores and reads the load history as JSON lines. encode turns a LoadRecord into one compact
 * line, and decode checks and parses one back; both use the Word tables, so each enum is written
 * as a fixed word and read back only when it matches one. append shortens a record's status lines
 * until the line fits MaxLineBytes, creates the folder, starts a new line after an unfinished one
 * and hands the bytes to appendBytes in one system write. read takes at most the last MaxFileBytes
 * of the file, decodes each line, collects a warning for each bad or overlong one, filters by
 * address and sorts newest first. describe formats one record as a single summary line.
 */
#include "device/LoadHistory.h"

#include "pack/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <algorithm>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

    // Pairs an enum value with the word that stands for it in the file. The tables are searched in
    // both directions, and valueOf takes the first match, so a word that appeared twice in a table
    // would always read back as its first value.
    template <typename Value> struct Word
    {
        Value value;
        const char* word;
    };

    // clang-format off
    const Word<FileType> fileTypeWords[] = {
        {FileType::Ini, fileTypeInfo(FileType::Ini).name},
        {FileType::CliIncremental, fileTypeInfo(FileType::CliIncremental).name},
        {FileType::Cli, fileTypeInfo(FileType::Cli).name},
    };
    // The method words are the names that apiTypeInfo gives the matching API types.
    const Word<LoadRecord::Method> methodWords[] = {
        {LoadRecord::Method::Rest, apiTypeInfo(ApiType::Rest).name},
        {LoadRecord::Method::Web, apiTypeInfo(ApiType::Web).name},
    };
    const Word<LoadRecord::Outcome> outcomeWords[] = {
        {LoadRecord::Outcome::Done, "done"},
        {LoadRecord::Outcome::Failed, "failed"},
        {LoadRecord::Outcome::Cancelled, "cancelled"},
    };
    // clang-format on

    template <typename Value, size_t N> QString wordOf(const Word<Value> (&table)[N], Value value)
    {
        // This is a linear search of the table; a value that is not in the table gives a null
        // QString.
        for (const Word<Value>& entry : table) {
            if (entry.value == value) {
                return QLatin1String(entry.word);
            }
        }
        return QString();
    }

    // This is the reverse of wordOf. The JSON value's string form is compared with each word; on
    // the first match the value is stored and true returned. When nothing matches, the value is
    // left as it was and the caller rejects the line.
    template <typename Value, size_t N>
    bool valueOf(const Word<Value> (&table)[N], const QJsonValue& word, Value* value)
    {
        for (const Word<Value>& entry : table) {
            if (word.toString() == QLatin1String(entry.word)) {
                *value = entry.value;
                return true;
            }
        }
        return false;
    }

    // statusLines is passed apart from the record so that append can encode the same record again
    // with a shortened log.
    QByteArray encode(const LoadRecord& record, const QStringList& statusLines)
    {
        const QDateTime time = record.time.isValid() ? record.time : QDateTime::currentDateTimeUtc();
        QJsonObject object;
        // The time is stored in UTC with milliseconds, the form decode parses back with
        // Qt::ISODateWithMs.
        object.insert(QStringLiteral("time"), time.toUTC().toString(Qt::ISODateWithMs));
        object.insert(QStringLiteral("address"), record.address);
        object.insert(QStringLiteral("product"), record.product);
        object.insert(QStringLiteral("version"), record.version);
        object.insert(QStringLiteral("template"), record.templatePath);
        object.insert(QStringLiteral("output"), record.outputFileName);
        object.insert(QStringLiteral("fileType"), wordOf(fileTypeWords, record.fileType));
        object.insert(QStringLiteral("method"), wordOf(methodWords, record.method));
        object.insert(QStringLiteral("sha256"), record.sha256);
        object.insert(QStringLiteral("backup"), record.backupPath);
        object.insert(QStringLiteral("outcome"), wordOf(outcomeWords, record.outcome));
        object.insert(QStringLiteral("status"), QJsonArray::fromStringList(statusLines));
        // Compact JSON escapes line breaks inside strings, so an entry is always one line.
        return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
    }

    // Missing keys read as empty; a key of the wrong type makes the line no entry.
    bool readString(const QJsonObject& object, const char* key, QString* value)
    {
        // An absent key leaves the target as it was, which in decode is the field's
        // default-constructed value.
        const QJsonValue field = object.value(QLatin1String(key));
        if (field.isUndefined()) {
            return true;
        }
        *value = field.toString();
        return field.isString();
    }

    // Returns false at the first problem: not a JSON object, a string key of another type, a time
    // that does not parse, an enum word not in its table, or a status that is not an array of
    // strings. A false return can leave the record partly filled, which is why read uses a fresh
    // record for each line.
    bool decode(const QByteArray& line, LoadRecord* record)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            return false;
        }
        const QJsonObject object = document.object();
        QString time;
        if (!readString(object, "time", &time) || !readString(object, "address", &record->address)
            || !readString(object, "product", &record->product) || !readString(object, "version", &record->version)
            || !readString(object, "template", &record->templatePath)
            || !readString(object, "output", &record->outputFileName) || !readString(object, "sha256", &record->sha256)
            || !readString(object, "backup", &record->backupPath)) {
            return false;
        }
        // An absent time key reads as an empty string, which does not parse as a date, so every
        // entry needs its time.
        record->time = QDateTime::fromString(time, Qt::ISODateWithMs);
        if (!record->time.isValid()
            || !valueOf(fileTypeWords, object.value(QLatin1String("fileType")), &record->fileType)
            || !valueOf(methodWords, object.value(QLatin1String("method")), &record->method)
            || !valueOf(outcomeWords, object.value(QLatin1String("outcome")), &record->outcome)) {
            return false;
        }
        // A missing status array is accepted and leaves statusLines empty; any element that is not
        // a string rejects the whole line.
        const QJsonValue status = object.value(QLatin1String("status"));
        if (!status.isArray() && !status.isUndefined()) {
            return false;
        }
        for (const QJsonValue& statusLine : status.toArray()) {
            if (!statusLine.isString()) {
                return false;
            }
            record->statusLines.append(statusLine.toString());
        }
        return true;
    }

    // Does the file end in the middle of a line (a writer that died half-way)? Then the next entry
    // must start on a line of its own.
    bool endsInsideLine(const QString& path)
    {
        QFile file(path);
        // A file that is empty or cannot be read counts as ending cleanly, so no line break is
        // added in front of the entry.
        if (!file.open(QIODevice::ReadOnly) || file.size() == 0 || !file.seek(file.size() - 1)) {
            return false;
        }
        char last = '\n';
        return file.getChar(&last) && last != '\n';
    }

    // One call that the system completes at the end of the file as it is then, whatever other
    // processes append.
    bool appendBytes(const QString& path, const QByteArray& data, QString* error)
    {
#ifdef Q_OS_WIN
        // Append-only access (no FILE_WRITE_DATA) makes every write go to the current end of file.
        const HANDLE file
            = CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                          FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            *error = qt_error_string(static_cast<int>(GetLastError()));
            return false;
        }
        DWORD written = 0;
        // A short count counts as failure even when WriteFile itself reports success.
        const bool ok = WriteFile(file, data.constData(), static_cast<DWORD>(data.size()), &written, nullptr)
            && written == static_cast<DWORD>(data.size());
        if (!ok) {
            *error = qt_error_string(static_cast<int>(GetLastError()));
        }
        // The handle is closed on both the success and the failure path.
        CloseHandle(file);
        return ok;
#else
        // The path is converted with QFile's file-name encoding, so a name with non-ASCII
        // characters reaches open() as Qt itself would pass it.
        const QByteArray name = QFile::encodeName(path);
        int fd;
        do {
            // O_APPEND puts each write at the current end of the file, and O_CREAT with mode 0600
            // makes a new file readable and writable by its owner only. The loop retries when a
            // signal interrupts the call.
            fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        ssize_t written;
        do {
            // There is one write call. A partial write is reported, not continued, because a
            // second call could land after another process's entry.
            written = ::write(fd, data.constData(), static_cast<size_t>(data.size()));
        } while (written < 0 && errno == EINTR);
        bool ok = written == static_cast<ssize_t>(data.size());
        if (!ok) {
            *error = written < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                                 : LoadHistory::tr("only part of the entry was written");
        }
        // A failing close is reported only when the write succeeded, so the first error is the one
        // kept.
        if (::close(fd) != 0 && ok) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            ok = false;
        }
        return ok;
#endif
    }

} // namespace

QString LoadHistory::defaultPath()
{
    // The wizard's data folder whichever program asks: the application data location is named after the
    // running program, which would give plenwick-render a history of its own.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/plenwick/load-history.jsonl");
}

QString LoadHistory::recordingPath()
{
    // The setting is read again on every call, so a change applies to the next call.
    return Settings::value(Settings::Key::DeviceKeepHistory).toBool() ? defaultPath() : QString();
}

bool LoadHistory::append(const QString& path, const LoadRecord& record, QString* error)
{
    // problem stays empty only on success; it is copied to error when error is given, and it
    // decides the return value.
    QString problem;
    QStringList statusLines = record.statusLines;
    QByteArray line = encode(record, statusLines);
    // The last status lines say how the load ended, so the first ones give way.
    int dropped = 0;
    // Each round drops half of the remaining lines from the front, at least one, then encodes
    // again with a note counting everything dropped so far. For example, if 10 lines are too long,
    // drop 5 and note 5; if still too long, drop max(1, 5/2) = 2, note 7, and keep 3. The loop
    // stops when the line fits or no status line is left.
    while (line.size() > MaxLineBytes && !statusLines.isEmpty()) {
        const int drop = std::max(1, statusLines.size() / 2);
        statusLines = statusLines.mid(drop);
        dropped += drop;
        const QString note = dropped == 1 ? tr("(1 earlier status line left out)")
                                          : tr("(%1 earlier status lines left out)").arg(dropped);
        line = encode(record, QStringList(note) + statusLines);
    }
    // Even with every status line gone, the other fields can still exceed the limit; then nothing
    // is written.
    if (line.size() > MaxLineBytes) {
        problem = tr("the entry is larger than %1 KiB").arg(MaxLineBytes / 1024);
    } else if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        problem = tr("the folder %1 cannot be created").arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    } else {
        // A leading line break ends an unfinished last line, so this entry starts on a line of its
        // own; read later skips the broken line with a warning.
        if (endsInsideLine(path)) {
            line.prepend('\n');
        }
        // appendBytes writes its reason into problem on failure, so its return value is not needed
        // here.
        appendBytes(path, line, &problem);
    }
    if (error) {
        *error = problem;
    }
    return problem.isEmpty();
}

LoadHistoryRead LoadHistory::read(const QString& path, const QString& address)
{
    // The result starts empty, so a missing file gives no entries and no warning.
    LoadHistoryRead result;
    const QFileInfo info(path);
    if (!info.exists()) {
        return result;
    }
    QFile file(path);
    // A directory, or a file that cannot be opened, gives one warning and no entries; only for a
    // regular file is the reason the open error.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        result.warnings.append(
            tr("The load history %1 cannot be read: %2")
                .arg(QDir::toNativeSeparators(path), info.isFile() ? file.errorString() : tr("not a regular file")));
        return result;
    }
    QByteArray data;
    bool tail = false;
    if (file.size() > MaxFileBytes) {
        // One byte more than the cap: when it is a line end, the first line read is a whole one.
        tail = file.seek(file.size() - MaxFileBytes - 1);
        data = file.read(MaxFileBytes + 1);
        // This drops the bytes up to and including the first line end. For example, a 100 MiB file
        // is read from one byte before the 36 MiB mark; if that byte is a line end, it is all that
        // is dropped. With no line end at all, nothing is dropped.
        data.remove(0, data.indexOf('\n') + 1);
        result.warnings.append(tr("The load history is larger than %1 MiB; only its newest entries were read.")
                                   .arg(MaxFileBytes / (1024 * 1024)));
    } else {
        data = file.read(MaxFileBytes);
    }
    // After a tail read, the numbers count from the first line kept, not from the top of the file,
    // and the warning text says so.
    const QString lineName = tail ? tr("Line %1 of the part read") : tr("Line %1");

    const QString wanted = address.trimmed();
    int lineNumber = 0;
    // Lines are cut at each line end, and the last line may lack one. lineNumber counts every
    // line, blank ones too, so warnings match each line's position in the data read.
    for (int start = 0; start < data.size();) {
        int end = data.indexOf('\n', start);
        if (end < 0) {
            end = data.size();
        }
        ++lineNumber;
        const int length = end - start;
        // The length is checked before trimming, so surrounding whitespace counts toward the
        // limit; an overlong line is never copied.
        const QByteArray line = length > MaxLineBytes ? QByteArray() : data.mid(start, length).trimmed();
        start = end + 1;
        if (length > MaxLineBytes) {
            result.warnings.append(tr("%1 of the load history is longer than %2 KiB and was skipped.")
                                       .arg(lineName.arg(lineNumber))
                                       .arg(MaxLineBytes / 1024));
            continue;
        }
        if (line.isEmpty()) {
            continue;
        }
        LoadRecord record;
        if (!decode(line, &record)) {
            result.warnings.append(
                tr("%1 of the load history is not a readable entry and was skipped.").arg(lineName.arg(lineNumber)));
            continue;
        }
        // An empty filter keeps every entry. Otherwise both sides are trimmed and compared without
        // regard to case, so " Host:8080" matches "host:8080".
        if (wanted.isEmpty() || record.address.trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            result.entries.append(record);
        }
    }
    // Reversing first puts later lines ahead, and stable_sort keeps that order among equal times,
    // so of two entries with the same time, the one appended later comes first.
    std::reverse(result.entries.begin(), result.entries.end());
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const LoadRecord& a, const LoadRecord& b) { return a.time > b.time; });
    return result;
}

QString LoadHistory::describe(const LoadRecord& record)
{
    // The time is shown to the second in UTC, and a missing output name is shown as "-". Product
    // and version are joined and then trimmed, so either one alone adds no stray space.
    QStringList parts{record.time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1String(" UTC"),
                      record.address, wordOf(outcomeWords, record.outcome), wordOf(methodWords, record.method),
                      record.outputFileName.isEmpty() ? QStringLiteral("-") : record.outputFileName};
    const QString device = QStringList{record.product, record.version}.join(QLatin1Char(' ')).trimmed();
    if (!device.isEmpty()) {
        parts.append(device);
    }
    return parts.join(QLatin1String("  "));
}
