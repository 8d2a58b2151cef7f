#include "pack/TemplatePack.h"

#include "paths/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>

namespace {
    constexpr qint64 ChunkSize = 64 * 1024;

    bool removeFolder(const QString& path)
    {
        QDir dir(path);
        return !dir.exists() || dir.removeRecursively();
    }

    enum class EntryResult
    {
        Written,
        Skipped,
        WriteFailed,
    };

    EntryResult writeEntry(QuaZip& zip, const QString& target)
    {
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            return EntryResult::Skipped;
        }
        // A target that cannot be created (say a folder where the pack already put a file of that
        // name) costs only this entry; the rest of the pack is still worth having.
        if (!QFileInfo(target).dir().mkpath(QStringLiteral("."))) {
            return EntryResult::Skipped;
        }
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            return EntryResult::Skipped;
        }
        QByteArray buffer(static_cast<int>(ChunkSize), Qt::Uninitialized);
        qint64 read = 0;
        while ((read = entry.read(buffer.data(), ChunkSize)) > 0) {
            if (out.write(buffer.constData(), read) != read) {
                out.close();
                out.remove();
                return EntryResult::WriteFailed;
            }
        }
        entry.close();
        // A read error or a checksum mismatch means the bytes are not the entry's: leave it out.
        if (read < 0 || entry.getZipError() != UNZ_OK) {
            out.close();
            out.remove();
            return EntryResult::Skipped;
        }
        if (!out.flush()) {
            out.close();
            out.remove();
            return EntryResult::WriteFailed;
        }
        out.close();
        return out.error() == QFileDevice::NoError ? EntryResult::Written : EntryResult::WriteFailed;
    }

    bool swapIn(const QString& staging, const QString& packFolder)
    {
        const QString backup = packFolder + QStringLiteral(".old");
        if (!removeFolder(backup)) {
            return false;
        }
        const bool hadFolder = QFileInfo::exists(packFolder);
        if (hadFolder && !QDir().rename(packFolder, backup)) {
            return false;
        }
        if (!QDir().rename(staging, packFolder)) {
            if (hadFolder) {
                QDir().rename(backup, packFolder);
            }
            return false;
        }
        removeFolder(backup);
        return true;
    }
} // namespace

bool TemplatePack::isSafeEntryName(const QString& name)
{
    return SafePath::isSafeRelativeName(name);
}

TemplatePack::Result TemplatePack::extract(const QString& zipPath, const QString& packFolder,
                                           const std::function<void()>& opened)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        return Result::OpenFailed;
    }
    if (opened) {
        opened();
    }

    const QString staging = packFolder + QStringLiteral(".new");
    if (!removeFolder(staging) || !QDir().mkpath(staging)) {
        return Result::ExtractFailed;
    }
    const QString stagingRoot = QDir::cleanPath(staging) + QLatin1Char('/');

    bool failed = false;
    for (bool more = zip.goToFirstFile(); more && !failed; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        if (!isSafeEntryName(name)) {
            continue;
        }
        const QString target = QDir::cleanPath(stagingRoot + name);
        if (!target.startsWith(stagingRoot)) {
            continue;
        }
        if (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'))) {
            QDir().mkpath(target);
            continue;
        }
        failed = writeEntry(zip, target) == EntryResult::WriteFailed;
    }
    // A directory that breaks off half-way hides the rest of the pack.
    if (!failed && zip.getZipError() != UNZ_OK) {
        failed = true;
    }
    zip.close();

    if (failed || !swapIn(staging, packFolder)) {
        removeFolder(staging);
        return Result::ExtractFailed;
    }
    return Result::Extracted;
}

bool TemplatePack::saveArchive(const QByteArray& data, const QString& zipPath)
{
    QFile::remove(zipPath);
    QFileInfo(zipPath).dir().mkpath(QStringLiteral("."));
    QFile file(zipPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const bool written = file.write(data) == data.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}
