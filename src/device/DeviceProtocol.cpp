/*
 * Builds the request bodies a device session sends and parses the replies it gets. Uploads are
 * multipart forms sharing one fixed boundary, with the file given as lines joined by CRLF. Login
 * takes two URL-encoded forms, the second carrying a digest computed from the challenge the device
 * returns in XML. Status and upload replies are JSON, and the files page is searched for the INI
 * path.
 */
#include "device/DeviceProtocol.h"

#include "device/Sha256.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegExp>
#include <QUrl>
#include <QUrlQuery>
#include <QXmlStreamReader>

namespace {
    // The same boundary separates every part and must match the one multipartContentType
    // announces.
    const QString Boundary = QStringLiteral("xcqwlgli_.uRj._CtZfQTs=DgMvAxg3");
    const QString CrLf = QStringLiteral("\r\n");

    QString delimiter()
    {
        return QStringLiteral("--") + Boundary + CrLf;
    }

    QString closingDelimiter()
    {
        return QStringLiteral("--") + Boundary + QStringLiteral("--") + CrLf;
    }

    // Every line, the last included, ends in CRLF, so the file content is followed by CRLF before
    // the next delimiter.
    QString filePart(const QString& field, const QString& fileName, const QStringList& lines)
    {
        QString part = delimiter()
            + QStringLiteral("Content-Disposition: form-data; name=\"%1\"; filename=\"%2\"").arg(field, fileName) + CrLf
            + QStringLiteral("Content-Type: application/octet-stream") + CrLf + CrLf;
        for (const QString& line : lines) {
            part += line;
            part += CrLf;
        }
        return part;
    }

    // Calls `element` with the reader at each start element, until the end or the first error.
    template <typename Visit> void readStartElements(const QString& xml, Visit element)
    {
        QXmlStreamReader reader(xml);
        // Stops at the first malformed token; whatever the visitor stored before that stays.
        while (!reader.atEnd() && !reader.hasError()) {
            reader.readNext();
            if (reader.isStartElement()) {
                element(reader);
            }
        }
    }
} // namespace

namespace DeviceProtocol {
    QString restUploadPath(FileType type)
    {
        return QStringLiteral("/api/v1/files/") + QLatin1String(fileTypeInfo(type).restSuffix);
    }

    QString multipartContentType()
    {
        return QStringLiteral("multipart/form-data; boundary=") + Boundary;
    }

    QByteArray restUploadBody(const QStringList& lines)
    {
        // The REST upload sends only the file part, under a fixed field and file name, then closes
        // the body.
        return QString(filePart(QStringLiteral("file"), QStringLiteral("conf.txt"), lines) + closingDelimiter())
            .toLocal8Bit();
    }

    QByteArray webUploadBody(FileType type, const QStringList& lines)
    {
        const FileTypeInfo& info = fileTypeInfo(type);
        // The web form adds a Submit part after the file; its value and the file field's names
        // come from the file type's table entry.
        return QString(filePart(QLatin1String(info.webField), QLatin1String(info.webFileName), lines) + delimiter()
                       + QStringLiteral("Content-Disposition: form-data; name=\"Submit\"") + CrLf + CrLf
                       + QLatin1String(info.webSubmit) + CrLf + closingDelimiter())
            .toLocal8Bit();
    }

    QByteArray formBody(const FormPairs& pairs)
    {
        QUrlQuery query;
        for (const auto& pair : pairs) {
            // QUrlQuery drops the "=" of a null value; every pair goes out as key=value, empty or not.
            query.addQueryItem(pair.first, pair.second.isNull() ? QStringLiteral("") : pair.second);
        }
        // Pairs go out in the order given, joined as a URL query and sent as UTF-8 bytes.
        return query.query(QUrl::FullyEncoded).toUtf8();
    }

    FormPairs usernameForm(const QString& username)
    {
        // The first login form carries the user name; passwordForm later adds the session from the
        // challenge and the digest.
        return {{QStringLiteral("t"), QStringLiteral("1")},
                {QStringLiteral("c0"), QStringLiteral("0")},
                {QStringLiteral("c1"), username}};
    }

    FormPairs passwordForm(const QString& loginSession, const QString& digest)
    {
        return {{QStringLiteral("t"), QStringLiteral("1")},
                {QStringLiteral("s"), loginSession},
                {QStringLiteral("c0"), QStringLiteral("1")},
                {QStringLiteral("c1"), digest}};
    }

    FormPairs resetForm()
    {
        // All values are fixed; nothing in the reset depends on the caller.
        return {{QStringLiteral("Submit"), QStringLiteral("Reset")},
                {QStringLiteral("WsBurnToFLASH"), QStringLiteral("1")},
                {QStringLiteral("WsResetGracefulOption"), QStringLiteral("0")},
                {QStringLiteral("ResetTimer"), QStringLiteral("0")},
                {QStringLiteral("WsLockGracefulOption"), QStringLiteral("0")},
                {QStringLiteral("LockTimer"), QStringLiteral("0")}};
    }

    QString loginDigest(const LoginChallenge& login, const QString& username, const QString& password)
    {
        const QChar colon(QLatin1Char(':'));
        // Mode "0" hashes the user name, challenge and the password's hash joined with colons. Any
        // other mode hashes the password with the salt, then that hex with the challenge, and does
        // not use the user name.
        if (login.mode == QLatin1String("0")) {
            return sha256Hex(QString(username + colon + login.challenge + colon + sha256Hex(password)));
        }
        return sha256Hex(QString(sha256Hex(QString(password + colon + login.salt)) + colon + login.challenge));
    }

    QString replyText(const QByteArray& body)
    {
        // Decoding goes through constData, so the text ends at the first zero byte.
        return QString::fromUtf8(body.constData());
    }

    Status readStatus(const QByteArray& body)
    {
        Status status;
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        // Invalid JSON sets only parseError and leaves parsed unset. Valid JSON that is not an
        // object, or lacks the fields, still counts as parsed with an empty version and product.
        if (parseError.error != QJsonParseError::NoError) {
            status.parseError = parseError.errorString();
            return status;
        }
        status.parsed = true;
        const QJsonObject object = document.object();
        const QJsonValue version = object.value(QStringLiteral("versionID"));
        if (version.isString()) {
            status.version = version.toString();
        }
        const QJsonValue product = object.value(QStringLiteral("productType"));
        if (product.isString()) {
            status.product = product.toString();
        }
        return status;
    }

    std::optional<QString> readUploadDescription(const QByteArray& body)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        // A failed parse or a missing or non-string description gives nullopt; an empty string is
        // still a value.
        const QJsonValue description = document.object().value(QStringLiteral("description"));
        if (parseError.error != QJsonParseError::NoError || !description.isString()) {
            return std::nullopt;
        }
        return description.toString();
    }

    void readLoginChallenge(const QString& xml, LoginChallenge& login)
    {
        // Fields whose elements are absent keep what the caller put in them; readElementText
        // consumes the element, so its text is not visited again.
        readStartElements(xml, [&login](QXmlStreamReader& reader) {
            QString* target = nullptr;
            if (reader.name() == QLatin1String("s")) {
                target = &login.session;
            } else if (reader.name() == QLatin1String("m")) {
                target = &login.mode;
            } else if (reader.name() == QLatin1String("r")) {
                target = &login.challenge;
            } else if (reader.name() == QLatin1String("n")) {
                target = &login.salt;
            }
            if (target) {
                *target = reader.readElementText();
            }
        });
    }

    LoginResult readLoginResult(const QString& xml)
    {
        LoginResult result;
        readStartElements(xml, [&result](QXmlStreamReader& reader) {
            // success is set only when a login element is present, to whether its text is exactly
            // "success"; reason keeps the last one seen.
            if (reader.name() == QLatin1String("login")) {
                result.success = reader.readElementText() == QLatin1String("success");
            } else if (reader.name() == QLatin1String("reason")) {
                result.reason = reader.readElementText();
            }
        });
        return result;
    }

    QString readIniPath(const QString& filesPage)
    {
        // The first FS/BOARD_SN<digits>.ini named on the page wins; a page naming none gives
        // FS/BOARD.ini.
        QRegExp iniName(QStringLiteral("FS/BOARD_SN\\d+\\.ini"), Qt::CaseSensitive, QRegExp::RegExp);
        return iniName.indexIn(filesPage) >= 0 ? iniName.cap(0) : QStringLiteral("FS/BOARD.ini");
    }

    bool resultMeansRestart(const QString& resultUrl)
    {
        // Any URL containing Restart, in any case and anywhere in it, counts.
        return resultUrl.contains(QLatin1String("Restart"), Qt::CaseInsensitive);
    }
} // namespace DeviceProtocol
