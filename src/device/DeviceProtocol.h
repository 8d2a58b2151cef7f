#pragma once

#include "engine/FileTypes.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

// What goes over the wire to a device and what is read from its replies, apart from the order of the steps
// (DeviceSession): request bodies, the login digest, and the readers of the REST status, the login XML and
// the web pages. All pure.
namespace DeviceProtocol {
    using FormPairs = QList<QPair<QString, QString>>;

    // Requests

    QString restUploadPath(FileType type);
    // The value of the Content-Type header of both uploads.
    QString multipartContentType();
    // The configuration as the file part of a multipart body, every line ended by CR LF; the web form adds
    // its Submit part. Encoded in the local 8-bit encoding, as the device reads it.
    QByteArray restUploadBody(const QStringList& lines);
    QByteArray webUploadBody(FileType type, const QStringList& lines);
    // key=value pairs in order, fully percent-encoded, as UTF-8; an empty value still has its "=".
    QByteArray formBody(const FormPairs& pairs);
    FormPairs usernameForm(const QString& username);
    FormPairs passwordForm(const QString& loginSession, const QString& digest);
    FormPairs resetForm();

    // The values of the username reply that the password step needs.
    struct LoginChallenge
    {
        QString session; // "s"
        QString mode; // "m"
        QString challenge; // "r"
        QString salt; // "n"
    };
    // The c1 value of the password form.
    QString loginDigest(const LoginChallenge& login, const QString& username, const QString& password);

    // Replies

    // Text replies end at the first NUL byte, as the device's pages are C strings.
    QString replyText(const QByteArray& body);

    struct Status
    {
        bool parsed = false;
        QString parseError; // the JSON parser's message when not parsed
        std::optional<QString> version; // "versionID", when a string
        std::optional<QString> product; // "productType", when a string
    };
    Status readStatus(const QByteArray& body);
    // The "description" of the REST upload reply, when the reply is JSON and it is a string.
    std::optional<QString> readUploadDescription(const QByteArray& body);

    // Overwrites the values whose element the reply holds and keeps the others; XML that breaks off keeps what
    // was read before the break.
    void readLoginChallenge(const QString& xml, LoginChallenge& login);

    struct LoginResult
    {
        bool success = false; // the last "login" element reads "success"
        std::optional<QString> reason; // the last "reason" element
    };
    LoginResult readLoginResult(const QString& xml);

    // Where the device's current INI file is, from its configuration-file page.
    QString readIniPath(const QString& filesPage);
    // A result URL that names a restart: the device applies the upload by restarting on its own.
    bool resultMeansRestart(const QString& resultUrl);
} // namespace DeviceProtocol
