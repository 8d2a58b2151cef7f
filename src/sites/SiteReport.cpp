/*
 * Turns the outcomes of a run into text: one console line per row, and a CSV report with a header
 * row whose cells are quoted only when needed. The CSV is saved through QSaveFile. statusText
 * gives the one wording that the console line, the CSV and the dialog's counts all share.
 */
#include "sites/SiteReport.h"

#include <QSaveFile>

namespace {

    // Quoting wraps the cell in double quotes and doubles each inner quote. For example, say "hi"
    // becomes "say ""hi""" with the outer quotes added.
    QByteArray csvCell(const QString& text)
    {
        const bool quote = text.contains(QLatin1Char(',')) || text.contains(QLatin1Char(';'))
            || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
            || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
        if (!quote) {
            return text.toUtf8();
        }
        return '"' + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")).toUtf8() + '"';
    }

} // namespace

QString SiteReport::statusText(SiteOutcome::Status status)
{
    switch (status) {
    case SiteOutcome::Written:
        return QStringLiteral("written");
    case SiteOutcome::Refused:
        return QStringLiteral("refused");
    case SiteOutcome::Loaded:
        return QStringLiteral("loaded");
    case SiteOutcome::LoadFailed:
        return QStringLiteral("load failed");
    }
    // Reached only for a value outside the four enumerators, which gives an empty status text.
    return QString();
}

QString SiteReport::consoleLine(const SiteOutcome& outcome)
{
    QString line = QStringLiteral("row %1 %2: %3")
                       .arg(outcome.row)
                       .arg(outcome.name.isEmpty() ? QStringLiteral("-") : outcome.name, statusText(outcome.status));
    if (!outcome.message.isEmpty()) {
        QString message = outcome.message;
        // A CRLF pair is replaced first, as one unit, so it becomes one blank rather than two.
        message.replace(QLatin1String("\r\n"), QLatin1String(" "));
        message.replace(QLatin1Char('\n'), QLatin1Char(' '));
        message.replace(QLatin1Char('\r'), QLatin1Char(' '));
        line += QLatin1String(": ") + message;
    }
    return line;
}

QByteArray SiteReport::csv(const QVector<SiteOutcome>& outcomes)
{
    // The header names the four cells that each record below appends, in the same order.
    QByteArray data("row,name,status,message\r\n");
    for (const SiteOutcome& outcome : outcomes) {
        data += QByteArray::number(outcome.row) + ',' + csvCell(outcome.name) + ','
            + csvCell(statusText(outcome.status)) + ',' + csvCell(outcome.message) + "\r\n";
    }
    return data;
}

bool SiteReport::write(const QString& path, const QVector<SiteOutcome>& outcomes, QString* error)
{
    QSaveFile file(path);
    const QByteArray data = csv(outcomes);
    // A failed open, a short write or a failed commit all take the error path. Without commit,
    // QSaveFile drops its temporary file and leaves the old file at path as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}
