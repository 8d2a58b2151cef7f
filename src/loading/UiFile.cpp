/*
 * Turns a UI file's bytes into a checked list of pages. read() loads at most MaxBytes bytes
 * through readData() and hands them to fromData(), which cuts the text at the first NUL, parses it
 * as JSON and sets one status with its message. Only an Ok result carries pages and a file name; a
 * JSON error also carries the line and column where parsing stopped. The getters return what
 * fromData() stored, and parsedPages() converts the stored array with UiPage on every call.
 */
#include "loading/UiFile.h"

#include <QCoreApplication>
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
    // A file that cannot be opened leaves data empty, which fromData() then reports as invalid
    // JSON.
    if (file.open(QIODevice::ReadOnly)) {
        data = file.read(MaxBytes);
    }
    return data;
}

UiFile UiFile::fromData(const QByteArray& data)
{
    UiFile result;

    // The cap is applied again here for data that did not come through readData(); everything from
    // the first NUL byte on is dropped.
    QByteArray bytes = data.left(static_cast<int>(qMin<qint64>(data.size(), MaxBytes)));
    const int nul = bytes.indexOf('\0');
    if (nul >= 0) {
        bytes.truncate(nul);
    }
    const QString text = QString::fromUtf8(bytes);

    // Decoding and re-encoding turns malformed UTF-8 into replacement characters, so the error
    // offset and the line and column below all count in these re-encoded bytes.
    const QByteArray parsed = text.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(parsed, &error);
    if (error.error != QJsonParseError::NoError) {
        result.m_status = Status::InvalidJson;
        result.m_errorMessage = QCoreApplication::translate("UiFile", "Error parsing UI file : %1 (offset %2)")
                                    .arg(error.errorString())
                                    .arg(error.offset);
        // The offset counts bytes; an author's editor counts lines and characters.
        const int offset = qBound(0, error.offset, parsed.size());
        const int lineStart = offset > 0 ? parsed.lastIndexOf('\n', offset - 1) + 1 : 0;
        result.m_errorLine = parsed.left(offset).count('\n') + 1;
        result.m_errorColumn = QString::fromUtf8(parsed.mid(lineStart, offset - lineStart)).size() + 1;
        return result;
    }

    const QJsonObject root = document.object(); // empty when the root is an array
    if (!root.contains(QLatin1String("pages"))) {
        result.m_status = Status::MissingPages;
        result.m_errorMessage = QCoreApplication::translate("UiFile", "Missing 'pages' element in UI file");
        return result;
    }
    const QJsonValue pages = root.value(QLatin1String("pages"));
    if (!pages.isArray() || pages.toArray().isEmpty()) {
        result.m_status = Status::NoPages;
        result.m_errorMessage = QCoreApplication::translate("UiFile", "No pages defined in UI file");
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

int UiFile::errorLine() const
{
    return m_errorLine;
}

int UiFile::errorColumn() const
{
    return m_errorColumn;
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
    return QCoreApplication::translate("UiFile", "Can't find matching UI file '%1'").arg(uiName);
}
