#pragma once

#include <QByteArray>
#include <QChar>
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

// One data row of a sheet.
struct CsvRow
{
    int line = 0; // the line of the file the row starts on, counted from 1
    QStringList cells; // exactly as many as the header has columns; a missing cell is an empty string
};

// A sheet as read: a header of column names, then the data rows.
struct CsvSheet
{
    QStringList header; // column names, trimmed, none empty, no two alike
    int headerLine = 0;
    QVector<CsvRow> rows; // blank lines and rows whose cells are all blank are left out
    QChar separator; // ',' or ';'
};

struct CsvResult
{
    CsvSheet sheet;
    QString error; // empty when the sheet was read
    int errorLine = 0; // the line the problem is on, 0 when it concerns the whole file

    bool ok() const
    {
        return error.isEmpty();
    }
    // "line 4: <error>", or the error alone when it has no line.
    QString errorText() const;
};

// Reads CSV as spreadsheets export it (RFC 4180): cells quoted with '"' may hold separators, line
// breaks and doubled quotes; lines end in CRLF or LF; an optional UTF-8 byte-order mark; the
// separator, ',' or ';', is whichever of the two the header line holds more of (',' on a tie).
// Text is UTF-8, or the local 8-bit encoding when it is not valid UTF-8. A line break inside a
// quoted cell reaches the cell as "\n". Cells are kept exactly as written, blanks included.
//
// Refused, with the line: a quoted cell that is never closed, a quote inside a cell that does not
// start with one, text after a closing quote, a row with more cells than the header, an unnamed or
// repeated column name, and a sheet with no header. A row with fewer cells than the header is
// filled up with empty cells.
class CsvReader
{
    Q_DECLARE_TR_FUNCTIONS(CsvReader)

public:
    // Refuses anything but a regular file, and files over SiteLimits::MaxSheetBytes.
    static CsvResult readFile(const QString& path);
    static CsvResult parse(const QByteArray& data);
};
