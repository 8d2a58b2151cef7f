#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// One mistake the template check found: where (a file and its line, counted from 1; 0 when the
// finding is about the whole file), how bad, a short stable code and a message for the author.
struct CheckFinding
{
    enum class Severity
    {
        Error,
        Warning,
    };

    QString file; // absolute path
    int line = 0;
    Severity severity = Severity::Error;
    QString code;
    QString message;

    QString severityName() const;
    // "FILE:LINE: severity: message", with the file shown as given.
    QString text(const QString& shownFile) const;
    // file, line, severity, code and message.
    QJsonObject toJson(const QString& shownFile) const;

    // By file, then line; findings on one line keep their order.
    static void sort(QList<CheckFinding>& findings);
};
