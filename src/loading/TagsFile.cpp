#include "loading/TagsFile.h"

#include "loading/LoadingLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QRegExp>
#include <QTextStream>

TagsFile TagsFile::read(const QString& path, TemplateCheck check)
{
    TagsFile result;
    // Only a regular file of sensible size: a FIFO or a device would block or never end.
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || info.size() > LoadingLimits::MaxTagsFileBytes
        || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        result.m_status = Status::Unreadable;
        return result;
    }
    QTextStream in(&file);
    qint64 chars = 0;
    bool tooLong = false;
    // One character more than allowed tells a line at the limit from one past it.
    const auto readLine = [&in, &chars, &tooLong]() {
        QString line = in.readLine(LoadingLimits::MaxLineLength + 1);
        chars += line.size() + 1;
        if (line.size() > LoadingLimits::MaxLineLength || chars > LoadingLimits::MaxTagsFileBytes) {
            tooLong = true;
            line.clear();
        }
        return line;
    };

    result.m_outputFileName = readLine();
    if (tooLong) {
        result.m_status = Status::Unreadable;
        return result;
    }
    if (result.m_outputFileName.isEmpty()) {
        result.m_status = Status::NoOutputName;
        return result;
    }

    result.m_templatePath = readLine();
    if (tooLong) {
        result.m_status = Status::Unreadable;
        return result;
    }
    if (check == TemplateCheck::Required
        && (result.m_templatePath.isEmpty() || !QFile::exists(result.m_templatePath))) {
        result.m_status = Status::TemplateMissing;
        return result;
    }

    QRegExp matcher(QStringLiteral("%([A-Za-z0-9_]+)%\\s+(.*)"));
    while (!in.atEnd()) {
        const QString line = readLine();
        if (tooLong) {
            result.m_status = Status::Unreadable;
            result.m_values.clear();
            return result;
        }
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
