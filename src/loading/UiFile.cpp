#include "loading/UiFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

UiFile UiFile::read(const QString& path)
{
    return fromData(readData(path));
}

QByteArray UiFile::readData(const QString& path)
{
    QByteArray data;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        data = file.read(MaxBytes);
    }
    return data;
}

UiFile UiFile::fromData(const QByteArray& data)
{
    UiFile result;

    QByteArray bytes = data.left(static_cast<int>(qMin<qint64>(data.size(), MaxBytes)));
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    const QString text = QString::fromUtf8(bytes);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        result.m_status = Status::InvalidJson;
        result.m_errorMessage = QStringLiteral("Error parsing UI file : ") + error.errorString()
            + QStringLiteral(" (offset ") + QString::number(error.offset) + QLatin1Char(')');
        return result;
    }

    const QJsonObject root = document.object(); // empty when the root is an array
    if (!root.contains(QLatin1String("pages"))) {
        result.m_status = Status::MissingPages;
        result.m_errorMessage = QStringLiteral("Missing 'pages' element in UI file");
        return result;
    }
    const QJsonValue pages = root.value(QLatin1String("pages"));
    if (!pages.isArray() || pages.toArray().isEmpty()) {
        result.m_status = Status::NoPages;
        result.m_errorMessage = QStringLiteral("No pages defined in UI file");
        return result;
    }

    result.m_status = Status::Ok;
    result.m_pages = pages.toArray();
    result.m_fileName = root.value(QLatin1String("fileName")).toString();
    return result;
}

UiFile::Status UiFile::status() const
{
    return m_status;
}

bool UiFile::isValid() const
{
    return m_status == Status::Ok;
}

QString UiFile::errorMessage() const
{
    return m_errorMessage;
}

QJsonArray UiFile::pages() const
{
    return m_pages;
}

QList<UiPage> UiFile::parsedPages() const
{
    return UiPage::fromArray(m_pages);
}

QString UiFile::fileName() const
{
    return m_fileName;
}

QString UiFile::matchingName(const QString& templatePath)
{
    return QFileInfo(templatePath).baseName() + QStringLiteral(".ui");
}

QString UiFile::matchingPath(const QString& templatePath)
{
    return QFileInfo(templatePath).absoluteDir().filePath(matchingName(templatePath));
}

QString UiFile::missingMessage(const QString& uiName)
{
    return QStringLiteral("Can't find matching UI file '") + uiName + QLatin1Char('\'');
}
