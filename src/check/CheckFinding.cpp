/*
 * Formats one finding as a text line or a JSON object, and sorts a list of findings by file, then
 * line.
 */
#include "check/CheckFinding.h"

#include <algorithm>

QString CheckFinding::severityName() const
{
    return severity == Severity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

QString CheckFinding::text(const QString& shownFile) const
{
    return QStringLiteral("%1:%2: %3: %4").arg(shownFile).arg(line).arg(severityName(), message);
}

QJsonObject CheckFinding::toJson(const QString& shownFile) const
{
    return QJsonObject{
        {QStringLiteral("file"), shownFile},          {QStringLiteral("line"), line},
        {QStringLiteral("severity"), severityName()}, {QStringLiteral("code"), code},
        {QStringLiteral("message"), message},
    };
}

void CheckFinding::sort(QList<CheckFinding>& findings)
{
    // stable_sort keeps findings of the same file and line in the order they were added; file
    // names compare case-sensitively by UTF-16 code unit.
    std::stable_sort(findings.begin(), findings.end(), [](const CheckFinding& a, const CheckFinding& b) {
        const int byFile = QString::compare(a.file, b.file, Qt::CaseSensitive);
        return byFile != 0 ? byFile < 0 : a.line < b.line;
    });
}
