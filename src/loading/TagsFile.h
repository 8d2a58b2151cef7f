#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Reads a ".tags" file: line 1 the output file name, line 2 the template path, then "%NAME% value"
// lines. The caller applies what was read to the run state.
class TagsFile
{
public:
    enum class Status
    {
        Ok,
        Unreadable, // cannot be opened, not a regular file, or past the size or line limit
        NoOutputName,
        TemplateMissing,
    };

    enum class TemplateCheck
    {
        Required, // as the load page reads it: a missing template fails the read
        NotRequired // the caller names another template
    };

    static TagsFile read(const QString& path, TemplateCheck check = TemplateCheck::Required);

    Status status() const;
    bool isValid() const;
    // Whether line 1 was read: the output name is then taken even when a later step failed.
    bool hasOutputFileName() const;
    QString outputFileName() const;
    QString templatePath() const;
    // Tag name and value in file order; a later line of the same name replaces an earlier one.
    QList<QPair<QString, QString>> values() const;

private:
    Status m_status = Status::Unreadable;
    QString m_outputFileName;
    QString m_templatePath;
    QList<QPair<QString, QString>> m_values;
};
