/*
 * Turns the update server's version file into an UpdateInfo, compares the offered version with the
 * installed one, scales download progress for the bar and checks a downloaded file against a
 * SHA-256 digest. parse() fills the fields that isNewer() and the upgrade dialog read later.
 */
#include "pack/UpdateInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegExp>
#include <QStringList>

UpdateInfo UpdateInfo::parse(const QByteArray& body)
{
    UpdateInfo info;
    // Everything from the first NUL byte on is ignored, and the rest is read as Latin-1.
    const int zero = body.indexOf('\0');
    const QString text = QString::fromLatin1(zero < 0 ? body : body.left(zero));

    // The pattern is not anchored, so the first "VERSION 2.7" anywhere in the text counts. A
    // number too large for an int fails toInt, and the file is then treated as offering no
    // version.
    QRegExp version(QStringLiteral("VERSION\\s+(\\d+)\\.(\\d+)"));
    if (version.indexIn(text) >= 0) {
        bool majorOk = false;
        bool minorOk = false;
        const int major = version.cap(1).toInt(&majorOk, 10);
        const int minor = version.cap(2).toInt(&minorOk, 10);
        if (majorOk && minorOk) {
            info.hasVersion = true;
            info.major = major;
            info.minor = minor;
        }
    }

    QRegExp digest(QStringLiteral("^SHA256 ([0-9A-Fa-f]{64})$"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        QString trimmedEnd = line;
        // This strips trailing blanks, including the '\r' of CRLF files, so "SHA256 <64 hex>\r"
        // still matches exactly. Only the first matching line is used.
        while (!trimmedEnd.isEmpty() && trimmedEnd.at(trimmedEnd.size() - 1).isSpace()) {
            trimmedEnd.chop(1);
        }
        if (digest.exactMatch(trimmedEnd)) {
            info.sha256 = digest.cap(1).toLower().toLatin1();
            break;
        }
    }
    return info;
}

bool UpdateInfo::isNewer() const
{
    // With 2.7 installed, 2.8 and 3.0 count as newer, but 2.7 and 1.9 do not.
    return hasVersion && (major > InstalledMajor || (major == InstalledMajor && minor > InstalledMinor));
}

qint64 UpdateInfo::progressValue(qint64 bytesReceived, qint64 bytesTotal)
{
    if (bytesTotal > 0) {
        // For example, 2,000 of 8,000 bytes gives 25.
        return bytesReceived * 100 / bytesTotal;
    }
    // With an unknown total, 120,000 bytes gives 3.
    return bytesReceived / 40000;
}

bool UpdateInfo::fileMatchesSha256(const QString& path, const QByteArray& sha256Hex)
{
    // An empty or malformed digest never matches, so an installer announced without a digest is
    // never accepted.
    if (sha256Hex.size() != 64) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return false;
    }
    // The file's digest is compared in lower-case hex with the expected value lowered too, so an
    // upper-case announcement still matches.
    return hash.result().toHex() == sha256Hex.toLower();
}
