/*
 * Reads template files into lists of lines and expands their include lines, with limits on file
 * size, line length, include depth and total output. Reader opens one file at a time, drops lines
 * starting with ";;" and keeps the first error met. It also counts the bytes of expanded output
 * shared by the whole read. Expander walks the lines depth first, caches each included file by
 * path, and writes a replacement comment line wherever an include is not expanded. When given a
 * TemplateSource, it also records where each line came from and what happened to each include. The
 * public functions catch out-of-memory and change their out-parameters only on success.
 */
#include "loading/TemplateReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegExp>
#include <QSet>
#include <QTextStream>

#include <new>

namespace {
    // For example, 1048576 gives "1 MiB" and 64 × 1048576 gives "64 MiB". 1000 or 1572864 are not
    // whole MiB, so they are given in bytes.
    QString sizeText(qint64 bytes)
    {
        constexpr qint64 MiB = 1024 * 1024;
        if (bytes >= MiB && bytes % MiB == 0) {
            return TemplateReader::tr("%1 MiB").arg(bytes / MiB);
        }
        return TemplateReader::tr("%1 bytes").arg(bytes);
    }

    // Reads the files of one template and keeps count of what they bring in.
    class Reader
    {
    public:
        enum class Outcome
        {
            Read,
            Unopenable, // missing, not a regular file, or refused by the system
            Failed, // past a limit or out of memory; error() says which
        };

        explicit Reader(const TemplateReader::Limits& limits)
            : m_limits(limits)
        {
        }

        // numbers, when given, receives each kept line's number in the file.
        Outcome readLines(const QString& path, QStringList& lines, QVector<int>* numbers = nullptr)
        {
            // A FIFO or a device would block or never end; a folder has no lines.
            const QFileInfo info(path);
            // Unopenable sets no error, so a missing template makes readTemplate return false with
            // an empty message.
            if (!info.isFile()) {
                return Outcome::Unopenable;
            }
            if (info.size() > m_limits.maxBytes) {
                return fail(tooLarge(path));
            }
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
                return Outcome::Unopenable;
            }
            QStringList read;
            QVector<int> kept;
            qint64 chars = 0;
            int number = 0;
            QTextStream in(&file);
            while (!in.atEnd()) {
                // One character more than allowed tells a line at the limit from one past it.
                const QString line = in.readLine(m_limits.maxLineLength + 1);
                ++number;
                // With a limit of 1024 a line of exactly 1024 characters passes. A longer one
                // comes back as 1025 characters and fails the read.
                if (line.size() > m_limits.maxLineLength) {
                    return fail(TemplateReader::tr("line %1 of %2 is longer than %3")
                                    .arg(number)
                                    .arg(QDir::toNativeSeparators(path), sizeText(m_limits.maxLineLength)));
                }
                // The size seen before opening does not bind a file that is still growing.
                chars += line.size() + 1;
                // Counts characters plus one per line break and compares them with the byte limit.
                // The check stops a file whose size grew after the check above.
                if (chars > m_limits.maxBytes) {
                    return fail(tooLarge(path));
                }
                // Lines starting with ";;" are dropped before any expansion, so they never reach
                // the output or the line count. Their numbers are still counted, so kept lines
                // keep their file line numbers.
                if (!line.startsWith(QLatin1String(";;"))) {
                    read.append(line);
                    if (numbers) {
                        kept.append(number);
                    }
                }
            }
            // Assigned only at the end: a failed read leaves lines and numbers as the caller
            // passed them.
            lines = read;
            if (numbers) {
                *numbers = kept;
            }
            return Outcome::Read;
        }

        // Counts one line of expanded text; false once the template has grown past its cap.
        bool take(const QString& line, const QString& templatePath)
        {
            // This total spans every file of one read. Each file may reach maxBytes alone, but the
            // expanded result together may not.
            m_expanded += line.size() + 1;
            if (m_expanded > m_limits.maxBytes) {
                fail(tooLarge(templatePath));
                return false;
            }
            return true;
        }

        bool failed() const
        {
            return !m_error.isEmpty();
        }

        QString error() const
        {
            return m_error;
        }

        Outcome fail(const QString& error)
        {
            // Only the first failure is kept. Later limits met while unwinding do not overwrite
            // the message.
            if (m_error.isEmpty()) {
                m_error = error;
            }
            return Outcome::Failed;
        }

    private:
        QString tooLarge(const QString& path) const
        {
            return TemplateReader::tr("%1 is larger than %2 with the files it includes")
                .arg(QDir::toNativeSeparators(path), sizeText(m_limits.maxBytes));
        }

        TemplateReader::Limits m_limits;
        QString m_error;
        qint64 m_expanded = 0;
    };

    struct IncludedFile
    {
        bool exists = false;
        bool readable = false;
        QStringList lines;
        QVector<int> lineNumbers;
    };

    // Depth-first expansion: an included file's lines are expanded in place before the lines that
    // follow its include line, which is what repeated rescans from the top would produce, in one pass.
    // With a source to fill, every line's origin and every include line met are recorded as well.
    class Expander
    {
    public:
        Expander(const QString& folder, const QString& templatePath, Reader& reader, TemplateSource* source = nullptr)
            : m_folder(folder)
            , m_templatePath(templatePath)
            , m_reader(reader)
            , m_include(QStringLiteral("^\\s*#include\\s+(\\S+)"), Qt::CaseInsensitive)
            , m_source(source)
        {
        }

        // False when a limit was passed; the reader has the message. file and numbers say where the
        // lines came from; they are only read when a source is filled.
        bool expand(const QStringList& lines, int depth, QStringList& out, const QString& file = QString(),
                    const QVector<int>& numbers = QVector<int>())
        {
            for (int i = 0; i < lines.size(); ++i) {
                const QString& line = lines.at(i);
                const TemplateLineOrigin origin
                    = m_source ? TemplateLineOrigin{file, numbers.value(i)} : TemplateLineOrigin();
                QString name;
                if (!includeName(line, name)) {
                    if (!append(line, out, origin)) {
                        return false;
                    }
                    continue;
                }
                // Include names always resolve against the folder given at construction, which is
                // the main template's folder. A file included from a nested file is not looked up
                // beside that file.
                const QString target = m_folder.filePath(name);
                const QString path = m_source ? QDir::cleanPath(target) : target;
                const IncludedFile included = load(target); // a copy: expanding grows the cache
                // A readable included file that passed a limit fails the whole read. A missing or
                // unopenable one only leaves a note.
                if (m_reader.failed()) {
                    return false;
                }
                // The checks run in this order, so a missing file is reported as missing even at
                // the depth or size limit.
                if (!included.exists) {
                    record(origin, name, path, TemplateInclude::Outcome::Missing);
                    if (!append(QStringLiteral("; couldn't find #include ") + name, out, origin)) {
                        return false;
                    }
                    continue;
                }
                // The main template's lines are depth 0. Include lines at depth 32 and above
                // become comments, so at most 32 levels of included files are expanded.
                if (depth >= LoadingLimits::MaxIncludeDepth) {
                    record(origin, name, path, TemplateInclude::Outcome::DepthLimit);
                    if (!append(QStringLiteral("; #include ") + name
                                    + QStringLiteral(" not expanded: nested more than ")
                                    + QString::number(LoadingLimits::MaxIncludeDepth) + QStringLiteral(" deep"),
                                out, origin)) {
                        return false;
                    }
                    continue;
                }
                // Counts every line already written, parent lines included. Lines that are not
                // includes keep being appended; only the byte cap stops them.
                if (out.size() >= LoadingLimits::MaxExpandedLines) {
                    record(origin, name, path, TemplateInclude::Outcome::SizeLimit);
                    if (!append(QStringLiteral("; #include ") + name
                                    + QStringLiteral(" not expanded: the template is too large"),
                                out, origin)) {
                        return false;
                    }
                    continue;
                }
                // An existing file that cannot be opened is dropped without a replacement line in
                // the output.
                if (!included.readable) {
                    record(origin, name, path, TemplateInclude::Outcome::Unreadable);
                    continue;
                }
                record(origin, name, path, TemplateInclude::Outcome::Expanded);
                // Paths stay on m_open only while their lines are expanded, so record can flag an
                // include of a file that is still being expanded.
                m_open.append(path);
                const bool expanded = expand(included.lines, depth + 1, out, path, included.lineNumbers);
                m_open.removeLast();
                if (!expanded) {
                    return false;
                }
            }
            return true;
        }

        // The main template is being expanded too: including it again is a cycle.
        void open(const QString& path)
        {
            m_open.append(path);
        }

    private:
        bool append(const QString& line, QStringList& out, const TemplateLineOrigin& origin)
        {
            if (!m_reader.take(line, m_templatePath)) {
                return false;
            }
            out.append(line);
            if (m_source) {
                m_source->origins.append(origin);
            }
            return true;
        }

        void record(const TemplateLineOrigin& origin, const QString& name, const QString& path,
                    TemplateInclude::Outcome outcome)
        {
            if (!m_source) {
                return;
            }
            // A cycle is flagged but still expanded, until the depth or size limit stops it.
            const bool cycle = m_open.contains(path);
            // One record per include line, outcome and cycle flag. A file included many times
            // would otherwise repeat the same entry once per expansion.
            const QString key = origin.file + QLatin1Char('\n') + QString::number(origin.line) + QLatin1Char('\n')
                + QString::number(static_cast<int>(outcome)) + (cycle ? QLatin1Char('c') : QLatin1Char('-'));
            if (m_recorded.contains(key)) {
                return;
            }
            m_recorded.insert(key);
            m_source->includes.append({origin, name, path, outcome, cycle});
        }

        bool includeName(const QString& line, QString& name)
        {
            // Cheap test first: only lines whose first non-blank character is '#' can match.
            int i = 0;
            while (i < line.size() && line.at(i).isSpace()) {
                ++i;
            }
            if (i >= line.size() || line.at(i) != QLatin1Char('#')) {
                return false;
            }
            // The pattern is case-insensitive. The name is the first run of non-blank characters
            // after the word, and the rest of the line is ignored.
            if (m_include.indexIn(line) == -1) {
                return false;
            }
            name = m_include.cap(1);
            return true;
        }

        IncludedFile load(const QString& path)
        {
            auto found = m_files.find(path);
            if (found == m_files.end()) {
                IncludedFile file;
                // A path is probed and read once per read. Later includes of the same file reuse
                // the cached lines.
                file.exists = QFileInfo::exists(path);
                file.readable = file.exists
                    && m_reader.readLines(path, file.lines, m_source ? &file.lineNumbers : nullptr)
                        == Reader::Outcome::Read;
                found = m_files.insert(path, file);
            }
            return found.value();
        }

        QDir m_folder;
        QString m_templatePath;
        Reader& m_reader;
        QRegExp m_include;
        QHash<QString, IncludedFile> m_files;
        TemplateSource* m_source;
        // Paths here are cleaned only when a source is filled, so the cycle flag compares cleaned
        // paths.
        QStringList m_open; // the files being expanded, outermost first
        QSet<QString> m_recorded;
    };

    QString outOfMemory(const QString& path)
    {
        return TemplateReader::tr("not enough memory to read %1").arg(QDir::toNativeSeparators(path));
    }
} // namespace

QStringList TemplateReader::readTemplate(const QString& path)
{
    QStringList lines;
    // Uses the default limits and discards the message. A failed read gives an empty list.
    readTemplate(path, lines);
    return lines;
}

bool TemplateReader::readTemplate(const QString& path, QStringList& lines, QString* error, const Limits& limits)
{
    try {
        Reader reader(limits);
        QStringList raw;
        QStringList expanded;
        if (reader.readLines(path, raw) == Reader::Outcome::Read) {
            expanded.reserve(raw.size());
            // The main file's path goes to Reader only to name it in size messages.
            if (Expander(QFileInfo(path).absolutePath(), path, reader).expand(raw, 0, expanded)) {
                lines = expanded;
                return true;
            }
        }
        if (error) {
            *error = reader.error();
        }
    } catch (const std::bad_alloc&) {
        if (error) {
            *error = outOfMemory(path);
        }
    }
    return false;
}

bool TemplateReader::readTemplate(const QString& path, TemplateSource& source, QString* error, const Limits& limits)
{
    try {
        Reader reader(limits);
        QStringList raw;
        QVector<int> numbers;
        if (reader.readLines(path, raw, &numbers) == Reader::Outcome::Read) {
            const QFileInfo info(path);
            // Cleaned and absolute, so the cycle test in record matches the main file when a
            // nested file includes it back.
            const QString file = QDir::cleanPath(info.absoluteFilePath());
            TemplateSource read;
            read.lines.reserve(raw.size());
            read.origins.reserve(raw.size());
            Expander expander(info.absolutePath(), path, reader, &read);
            // Without this, an include of the main template would not be flagged as a cycle.
            expander.open(file);
            if (expander.expand(raw, 0, read.lines, file, numbers)) {
                // The whole TemplateSource is replaced only on success, so a failure leaves the
                // caller's source as it was.
                source = read;
                return true;
            }
        }
        if (error) {
            *error = reader.error();
        }
    } catch (const std::bad_alloc&) {
        if (error) {
            *error = outOfMemory(path);
        }
    }
    return false;
}

QStringList TemplateReader::expandIncludes(const QStringList& lines, const QString& folder)
{
    try {
        const Limits limits;
        Reader reader(limits);
        QStringList out;
        out.reserve(lines.size());
        // Runs with default limits. On a passed limit or out of memory the input lines come back
        // unchanged.
        if (Expander(folder, folder, reader).expand(lines, 0, out)) {
            return out;
        }
    } catch (const std::bad_alloc&) {
    }
    return lines;
}

bool TemplateReader::readLines(const QString& path, QStringList& lines, QString* error, const Limits& limits)
{
    try {
        Reader reader(limits);
        // Reads one file without expanding includes. Lines starting with ";;" are still dropped,
        // and lines is assigned only on success.
        if (reader.readLines(path, lines) == Reader::Outcome::Read) {
            return true;
        }
        if (error) {
            *error = reader.error();
        }
    } catch (const std::bad_alloc&) {
        if (error) {
            *error = outOfMemory(path);
        }
    }
    return false;
}
