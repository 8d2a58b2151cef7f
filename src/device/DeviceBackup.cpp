/*
 * Turns outside text into file and folder names, builds timestamped backup names, and writes a
 * device's configuration bytes under a backup root. write makes the target folder, then tries
 * numbered names within the same second. It never replaces an existing file and refuses any path
 * that resolves outside the root. The bytes go through QSaveFile, so a failed write leaves no
 * partial backup.
 */
#include "device/DeviceBackup.h"

#include "paths/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
    constexpr int MaxExtensionLength = 16;

    // Only the part before the first dot counts, upper-cased, so "con.ini" and "Com1.txt" match
    // while COM0 and COM10 do not.
    bool isReservedOnWindows(const QString& name)
    {
        const QString base = name.section(QLatin1Char('.'), 0, 0).toUpper();
        static const QStringList fixed
            = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        if (fixed.contains(base)) {
            return true;
        }
        return base.size() == 4 && (base.startsWith(QLatin1String("COM")) || base.startsWith(QLatin1String("LPT")))
            && base.at(3) >= QLatin1Char('1') && base.at(3) <= QLatin1Char('9');
    }
} // namespace

QString DeviceBackup::defaultRoot()
{
    // The wizard's data folder, as for the load history, whichever program writes the backup.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/plenwick/backups");
}

QString DeviceBackup::safeName(const QString& text, const QString& fallback)
{
    QString name;
    // Copying stops once the name passes 256 characters, so very long input is not walked to its
    // end; the cut to MaxNameLength comes later.
    name.reserve(qMin(text.size(), 4 * MaxNameLength));
    for (const QChar c : text) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (c == QLatin1Char('.')) {
            // A run of dots is one dot, so no ".." is left anywhere.
            if (!name.endsWith(QLatin1Char('.'))) {
                name += c;
            }
        } else {
            name += plain ? c : QChar(QLatin1Char('_'));
        }
        if (name.size() > 4 * MaxNameLength) {
            break;
        }
    }
    // A leading dot hides the file; Windows drops a trailing one.
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    while (name.endsWith(QLatin1Char('.'))) {
        name.chop(1);
    }
    if (name.size() > MaxNameLength) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        // The extension is kept only if it has at most 16 characters with the dot: a 70-character
        // name ending in ".ini" keeps its first 60 characters plus ".ini".
        const QString extension = dot > 0 && name.size() - dot <= MaxExtensionLength ? name.mid(dot) : QString();
        name = name.left(MaxNameLength - extension.size()) + extension;
    }
    if (name.isEmpty()) {
        return fallback;
    }
    if (isReservedOnWindows(name)) {
        // "con.ini" becomes "_con.ini"; the cut keeps the prefixed name within MaxNameLength.
        name.prepend(QLatin1Char('_'));
        name.truncate(MaxNameLength);
    }
    return name;
}

QString DeviceBackup::fileName(const QDateTime& time, const QString& deviceFileName)
{
    QString last = deviceFileName;
    // Backslashes count as separators too, so "FS\BOARD.ini" and "FS/BOARD.ini" both give
    // "BOARD.ini".
    last.replace(QLatin1Char('\\'), QLatin1Char('/'));
    last = last.section(QLatin1Char('/'), -1);
    return time.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + QLatin1Char('-')
        + safeName(last, QStringLiteral("configuration.ini"));
}

DeviceBackup::Result DeviceBackup::write(const QString& root, const QString& subfolder, const QString& deviceFileName,
                                         const QByteArray& bytes, const QDateTime& time)
{
    Result result;
    QString folder = root;
    if (!subfolder.isEmpty()) {
        folder += QLatin1Char('/') + safeName(subfolder, QStringLiteral("device"));
    }
    if (!QDir().mkpath(folder)) {
        result.error = tr("cannot create the folder %1").arg(QDir::toNativeSeparators(folder));
        return result;
    }
    // Resolved only after mkpath, since a root that does not exist yet has no canonical path.
    const QString resolvedRoot = QFileInfo(root).canonicalFilePath();

    const QString name = fileName(time, deviceFileName);
    // The stamp holds exactly one dash, so a second attempt for "yyyyMMdd-HHmmss-BOARD.ini" is
    // "yyyyMMdd-HHmmss-2-BOARD.ini", even when the device name has dashes of its own.
    const QString stamp = name.section(QLatin1Char('-'), 0, 1);
    const QString rest = name.section(QLatin1Char('-'), 2);
    for (int attempt = 1; attempt <= MaxSameSecond; ++attempt) {
        const QString candidate = folder + QLatin1Char('/')
            + (attempt == 1 ? name : stamp + QLatin1Char('-') + QString::number(attempt) + QLatin1Char('-') + rest);
        // A dangling link reports that it does not exist, so links are checked on their own and
        // skipped rather than written through.
        if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink()) {
            continue;
        }
        if (!SafePath::isInside(SafePath::resolveTarget(candidate), resolvedRoot)) {
            result.error = tr("%1 would lie outside %2")
                               .arg(QDir::toNativeSeparators(candidate), QDir::toNativeSeparators(root));
            return result;
        }
        QSaveFile file(candidate);
        // A short write counts as a failure; without commit, nothing appears at the candidate
        // path.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            result.error = tr("cannot write %1: %2").arg(QDir::toNativeSeparators(candidate), file.errorString());
            return result;
        }
        result.path = QDir::toNativeSeparators(QFileInfo(candidate).absoluteFilePath());
        return result;
    }
    result.error = tr("too many backups of this device within one second in %1").arg(QDir::toNativeSeparators(folder));
    return result;
}
