/*
 * Turns the bytes of a spreadsheet export into a header and data rows, stopping at the first
 * problem it finds and giving the line it is on. readFile checks the path and the size cap, then
 * hands the bytes to parse. decode removes a UTF-8 byte-order mark and falls back to the local
 * 8-bit encoding when the bytes are not valid UTF-8. RecordScanner then walks the text one record
 * at a time, tracking its position and line number. parse chooses the separator, takes the first
 * non-blank record as the header, pads short rows and enforces the cell cap.
 */
#include "sites/CsvReader.h"

#include "sites/SiteLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>

namespace {

    // Walks the decoded text one record at a time; a record ends at an unquoted line break.
    class RecordScanner
    {
    public:
        explicit RecordScanner(const QString& text)
            : m_text(text)
        {
        }

        bool atEnd() const
        {
            return m_pos >= m_text.size();
        }
        int line() const
        {
            return m_line;
        }

        // Counts the separators of the coming line outside quotes, without consuming anything.
        QChar detectSeparator() const
        {
            int commas = 0;
            int semicolons = 0;
            bool quoted = false;
            // Each quote flips the quoted state, so a doubled quote inside a cell flips it twice
            // and leaves it unchanged. The scan stops at the first line break outside quotes, so a
            // quoted cell spanning lines is counted whole.
            for (int i = m_pos; i < m_text.size(); ++i) {
                const QChar c = m_text.at(i);
                if (c == QLatin1Char('"')) {
                    quoted = !quoted;
                } else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r'))) {
                    break;
                } else if (!quoted && c == QLatin1Char(',')) {
                    ++commas;
                } else if (!quoted && c == QLatin1Char(';')) {
                    ++semicolons;
                }
            }
            // A tie goes to the comma: "a;b,c" has one of each and gives ','.
            return semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
        }

        // Reads the cells of one record into `cells`; false with `error` and `errorLine` set when the
        // record is malformed.
        bool readRecord(QChar separator, QStringList& cells, QString& error, int& errorLine)
        {
            // Each pass reads one cell and then looks at the character after it, so a trailing
            // separator yields a final empty cell: "a," at the end of the text gives ["a", ""].
            cells.clear();
            for (;;) {
                QString cell;
                // A cell counts as quoted only when its very first character is a quote; " \"x\""
                // with a leading space is read as plain and then refused by readPlain.
                if (!atEnd() && m_text.at(m_pos) == QLatin1Char('"')) {
                    if (!readQuoted(separator, cell, error, errorLine)) {
                        return false;
                    }
                } else if (!readPlain(separator, cell, error, errorLine)) {
                    return false;
                }
                cells.append(cell);
                if (atEnd()) {
                    return true;
                }
                const QChar c = m_text.at(m_pos);
                if (c == separator) {
                    ++m_pos;
                    continue;
                }
                // Only a line break can be here, because readPlain stops only at a separator, a
                // line break or the end, and readQuoted refuses anything else after its closing
                // quote.
                skipLineBreak();
                return true;
            }
        }

    private:
        bool isLineBreak(QChar c) const
        {
            return c == QLatin1Char('\n') || c == QLatin1Char('\r');
        }

        // CRLF, LF or a lone CR.
        void skipLineBreak()
        {
            // CRLF is consumed as one break, so the line count rises once; a lone CR or LF also
            // counts as one line.
            if (m_text.at(m_pos) == QLatin1Char('\r') && m_pos + 1 < m_text.size()
                && m_text.at(m_pos + 1) == QLatin1Char('\n')) {
                ++m_pos;
            }
            ++m_pos;
            ++m_line;
        }

        // Nothing is unquoted or trimmed here; the cell is the raw text up to the separator,
        // spaces included.
        bool readPlain(QChar separator, QString& cell, QString& error, int& errorLine)
        {
            const int start = m_pos;
            while (!atEnd()) {
                const QChar c = m_text.at(m_pos);
                if (c == separator || isLineBreak(c)) {
                    break;
                }
                if (c == QLatin1Char('"')) {
                    error = CsvReader::tr("a quote inside a cell that does not start with one");
                    errorLine = m_line;
                    return false;
                }
                ++m_pos;
            }
            cell = m_text.mid(start, m_pos - start);
            return true;
        }

        bool readQuoted(QChar separator, QString& cell, QString& error, int& errorLine)
        {
            // The line is kept from before the opening quote, so an unclosed cell is reported
            // where it began, not at the end of the file.
            const int startLine = m_line;
            ++m_pos;
            for (;;) {
                if (atEnd()) {
                    error = CsvReader::tr("a quoted cell is never closed");
                    errorLine = startLine;
                    return false;
                }
                const QChar c = m_text.at(m_pos);
                if (c == QLatin1Char('"')) {
                    // A doubled quote stands for one literal quote: "a""b" gives a"b.
                    if (m_pos + 1 < m_text.size() && m_text.at(m_pos + 1) == QLatin1Char('"')) {
                        cell.append(c);
                        m_pos += 2;
                        continue;
                    }
                    ++m_pos;
                    break;
                }
                // A line break inside quotes still advances m_line, so later errors and row lines
                // stay right; CRLF arrives in the cell as a single "\n".
                if (isLineBreak(c)) {
                    skipLineBreak();
                    cell.append(QLatin1Char('\n'));
                    continue;
                }
                cell.append(c);
                ++m_pos;
            }
            // After the closing quote only a separator, a line break or the end may follow; "ab"c
            // is refused here.
            if (!atEnd() && m_text.at(m_pos) != separator && !isLineBreak(m_text.at(m_pos))) {
                error = CsvReader::tr("text after the closing quote of a cell");
                errorLine = m_line;
                return false;
            }
            return true;
        }

        // The scanner only refers to the text, so the string it was built on must outlive it, as
        // parse's local text does.
        const QString& m_text;
        int m_pos = 0;
        int m_line = 1;
    };

    // An empty list also counts as blank, and so does a record whose cells hold only whitespace.
    bool isBlank(const QStringList& cells)
    {
        for (const QString& cell : cells) {
            if (!cell.trimmed().isEmpty()) {
                return false;
            }
        }
        return true;
    }

    // When the bytes are not valid UTF-8, or end partway through a sequence, all of them are read
    // again in the local 8-bit encoding, with any byte-order mark already removed.
    QString decode(QByteArray data)
    {
        if (data.startsWith("\xEF\xBB\xBF")) {
            data.remove(0, 3);
        }
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
        // Spreadsheets on Windows still export in the local code page unless told otherwise.
        return state.invalidChars > 0 || state.remainingChars > 0 ? QString::fromLocal8Bit(data) : text;
    }

} // namespace

QString CsvResult::errorText() const
{
    // An error of the whole file has errorLine 0 and is shown alone.
    return errorLine > 0 ? CsvReader::tr("line %1: %2").arg(errorLine).arg(error) : error;
}

CsvResult CsvReader::readFile(const QString& path)
{
    CsvResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = tr("the file does not exist");
        return result;
    }
    if (!info.isFile()) {
        result.error = tr("not a regular file");
        return result;
    }
    // The message is built once so that both size checks report the same text; with the 64 MiB cap
    // it reads "larger than 64 MiB".
    const QString tooBig = tr("the file is larger than %1 MiB").arg(SiteLimits::MaxSheetBytes / (1024 * 1024));
    if (info.size() > SiteLimits::MaxSheetBytes) {
        result.error = tooBig;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    // The size may have changed since it was looked at; never read more than the cap.
    const QByteArray data = file.read(SiteLimits::MaxSheetBytes + 1);
    // Reading one byte past the cap lets a file that grew after the size check still be refused.
    if (data.size() > SiteLimits::MaxSheetBytes) {
        result.error = tooBig;
        return result;
    }
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    return parse(data);
}

CsvResult CsvReader::parse(const QByteArray& data)
{
    CsvResult result;
    CsvSheet& sheet = result.sheet;
    const QString text = decode(data);
    RecordScanner scanner(text);
    QStringList cells;
    // The count covers every record read, blank ones and the header included, and is taken before
    // short rows are padded.
    int cellCount = 0;
    bool haveHeader = false;

    while (!scanner.atEnd()) {
        if (!haveHeader) {
            // Until the header is found, the separator is chosen again before each record, so
            // blank lines above the header do not decide it; after that it holds for the whole
            // sheet.
            sheet.separator = scanner.detectSeparator();
        }
        // The line is taken before reading, because readRecord moves past the record's line
        // breaks; a row keeps the line it starts on.
        const int line = scanner.line();
        if (!scanner.readRecord(sheet.separator, cells, result.error, result.errorLine)) {
            return result;
        }
        cellCount += cells.size();
        if (cellCount > SiteLimits::MaxSheetCells) {
            result.error = tr("the sheet has more than %1 cells").arg(SiteLimits::MaxSheetCells);
            result.errorLine = line;
            return result;
        }
        if (isBlank(cells)) {
            continue;
        }
        if (!haveHeader) {
            // Names are trimmed before they are compared, and the comparison is exact, so "Host"
            // and "host" are two distinct columns.
            QSet<QString> seen;
            for (int i = 0; i < cells.size(); ++i) {
                const QString name = cells.at(i).trimmed();
                if (name.isEmpty()) {
                    result.error = tr("column %1 of the header has no name").arg(i + 1);
                } else if (seen.contains(name)) {
                    result.error = tr("the column %1 appears twice in the header").arg(name);
                }
                if (!result.error.isEmpty()) {
                    result.errorLine = line;
                    return result;
                }
                seen.insert(name);
                sheet.header.append(name);
            }
            sheet.headerLine = line;
            haveHeader = true;
            continue;
        }
        if (cells.size() > sheet.header.size()) {
            result.error = tr("the row has %1 cells, the header only %2").arg(cells.size()).arg(sheet.header.size());
            result.errorLine = line;
            return result;
        }
        // A short row is padded to the header's width: with a header of three columns, the row "a"
        // becomes ["a", "", ""].
        while (cells.size() < sheet.header.size()) {
            cells.append(QString());
        }
        sheet.rows.append({line, cells});
    }
    // Text that is empty or holds only blank records never reaches a header.
    if (!haveHeader) {
        result.error = tr("the sheet is empty: no header row of field names");
    }
    return result;
}
