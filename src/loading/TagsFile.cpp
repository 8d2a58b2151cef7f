#include "loading/TagsFile.h"

#include <QFile>
#include <QRegExp>
#include <QTextStream>

TagsFile TagsFile::read(const QString& path, TemplateCheck check)
{
    TagsFile result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.m_status = Status::Unreadable;
        return result;
    }
    QTextStream in(&file);

    result.m_outputFileName = in.readLine();
    if (result.m_outputFileName.isEmpty()) {
        result.m_status = Status::NoOutputName;
        return result;
    }

    result.m_templatePath = in.readLine();
    if (check == TemplateCheck::Required
        && (result.m_templatePath.isEmpty() || !QFile::exists(result.m_templatePath))) {
        result.m_status = Status::TemplateMissing;
        return result;
    }

    QRegExp matcher(QStringLiteral("%([A-Za-z0-9_]+)%\\s+(.*)"));
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (matcher.indexIn(line) != -1) {
            // Every blank after the name belongs to the separator; QRegExp would leave all but one
            // of them in the value.
            QString value = matcher.cap(2);
            int start = 0;
            while (start < value.size() && value.at(start).isSpace()) {
                ++start;
            }
            result.m_values.append(qMakePair(matcher.cap(1), value.mid(start)));
        }
    }
    result.m_status = Status::Ok;
    return result;
}

TagsFile::Status TagsFile::status() const
{
    return m_status;
}

bool TagsFile::isValid() const
{
    return m_status == Status::Ok;
}

bool TagsFile::hasOutputFileName() const
{
    return m_status != Status::Unreadable;
}

QString TagsFile::outputFileName() const
{
    return m_outputFileName;
}

QString TagsFile::templatePath() const
{
    return m_templatePath;
}

QList<QPair<QString, QString>> TagsFile::values() const
{
    return m_values;
}
