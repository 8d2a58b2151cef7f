#pragma once

#include "loading/UiPage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QString>

// A questionnaire description read from a ".ui" file (JSON, UTF-8).
class UiFile
{
public:
    enum class Status
    {
        Ok,
        InvalidJson,
        MissingPages,
        NoPages,
    };

    // Anything beyond this many bytes is ignored, so an enormous file fails as truncated JSON.
    static constexpr qint64 MaxBytes = 32 * 1024 * 1024;

    // A file that cannot be opened reads as empty text.
    static UiFile read(const QString& path);
    // The bytes read() parses.
    static QByteArray readData(const QString& path);
    // The UI file that belongs to a template: in the template's folder, the template's name up to its
    // first "." followed by ".ui" (rack.east.template needs rack.ui).
    static QString matchingName(const QString& templatePath);
    static QString matchingPath(const QString& templatePath);
    static QString missingMessage(const QString& uiName);
    static UiFile fromData(const QByteArray& data);

    Status status() const;
    bool isValid() const;
    // The text of the warning to show when the file cannot be used; empty when it can.
    QString errorMessage() const;
    // Where the JSON parser stopped, counted from 1; 0 when the text parsed.
    int errorLine() const;
    int errorColumn() const;

    QJsonArray pages() const;
    QList<UiPage> parsedPages() const;
    // The proposed output file name; empty when absent or not a string.
    QString fileName() const;

private:
    Status m_status = Status::InvalidJson;
    QString m_errorMessage;
    int m_errorLine = 0;
    int m_errorColumn = 0;
    QJsonArray m_pages;
    QString m_fileName;
};
