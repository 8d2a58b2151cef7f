#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVector>

// What became of one sheet row.
struct SiteOutcome
{
    enum Status
    {
        Written,
        Refused,
        Loaded,
        LoadFailed,
    };

    int row = 0; // the line of the sheet the row starts on
    QString name; // output name, empty when the row got none
    Status status = Refused;
    QString message; // the refusal reason or the last ERROR line of a failed load; may be empty
};

// The report of a site run: one line per row on the console, and FOLDER/report.csv with the
// columns row,name,status,message.
class SiteReport
{
    Q_DECLARE_TR_FUNCTIONS(SiteReport)

public:
    // "written", "refused", "loaded" or "load failed".
    static QString statusText(SiteOutcome::Status status);

    // "row 3 site-b.ini: written", "row 4 -: refused: <message>"; line breaks in the message become
    // blanks so that every row stays one line.
    static QString consoleLine(const SiteOutcome& outcome);

    // RFC 4180: UTF-8, CRLF after every record, a header row; a cell is quoted when it holds a
    // separator (',' or ';'), a quote or a line break, or starts or ends with white space.
    static QByteArray csv(const QVector<SiteOutcome>& outcomes);

    // Replaces `path` whole or not at all.
    static bool write(const QString& path, const QVector<SiteOutcome>& outcomes, QString* error = nullptr);
};
