/*
 * Unpacks a ZIP archive into a ".new" staging folder beside the pack folder and swaps it in
 * through a ".old" backup, but only when no limit was hit and no write failed. extract filters
 * entry names and hands each file to writeEntry, which streams it while a shared Budget counts the
 * bytes really written. Sizes claimed by the header are checked first, and real bytes are checked
 * again per chunk. Any failure removes the staging folder.
 */
#include "pack/TemplatePack.h"

#include "paths/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <limits>

namespace {
    // At most 64 KiB is read per step, so a limit is checked at least that often.
    constexpr qint64 ChunkSize = 64 * 1024;

    // An absent folder counts as removed, so leftovers can be cleared without checking first.
    bool removeFolder(const QString& path)
    {
        QDir dir(path);
        return !dir.exists() || dir.removeRecursively();
    }

    // Skipped costs only that entry; WriteFailed and LimitExceeded end the whole extraction.
    enum class EntryResult
    {
        Written,
        Skipped,
        WriteFailed,
        LimitExceeded,
    };

    // What the archive may still unpack to; counted from the bytes actually written, since the sizes
    // an archive claims for its entries may lie.
    struct Budget
    {
        const PackLimits& limits;
        qint64 written = 0;

        // An entry is too dense only once it is past ratioFreeBytes and expands more than
        // compressionRatio times; with a ratio of 100, 10,000,000 bytes from 50,000 compressed
        // gives 100,000 > 50,000, so it is refused.
        bool entryTooDense(qint64 entryBytes, qint64 compressedBytes) const
        {
            // Division keeps a hostile compressed size from overflowing the product.
            return entryBytes > limits.ratioFreeBytes && entryBytes / limits.compressionRatio > compressedBytes;
        }

        // Compares with the room left instead of adding to written, so a huge moreBytes cannot
        // overflow.
        bool allows(qint64 entryBytes, qint64 compressedBytes, qint64 moreBytes) const
        {
            return moreBytes <= limits.extractedBytes - written && !entryTooDense(entryBytes, compressedBytes);
        }
    };

    EntryResult writeEntry(QuaZip& zip, const QString& target, qint64 compressedBytes, Budget& budget)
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
        // Deletes the partial file, so the staging folder keeps no truncated entry.
        const auto drop = [&out](EntryResult result) {
            out.close();
            out.remove();
            return result;
        };
        QByteArray buffer(static_cast<int>(ChunkSize), Qt::Uninitialized);
        qint64 entryBytes = 0;
        qint64 read = 0;
        // Each chunk is checked before it is written, so nothing past the budget reaches the disk.
        while ((read = entry.read(buffer.data(), ChunkSize)) > 0) {
            entryBytes += read;
            if (!budget.allows(entryBytes, compressedBytes, read)) {
                return drop(EntryResult::LimitExceeded);
            }
            budget.written += read;
            if (out.write(buffer.constData(), read) != read) {
                return drop(EntryResult::WriteFailed);
            }
        }
        entry.close();
        // A read error or a checksum mismatch means the bytes are not the entry's: leave it out.
        if (read < 0 || entry.getZipError() != UNZ_OK) {
            return drop(EntryResult::Skipped);
        }
        if (!out.flush()) {
            return drop(EntryResult::WriteFailed);
        }
        out.close();
        return out.error() == QFileDevice::NoError ? EntryResult::Written : EntryResult::WriteFailed;
    }

    bool swapIn(const QString& staging, const QString& packFolder)
    {
        // A backup left by an earlier failed swap is cleared so the rename can take its name.
        const QString backup = packFolder + QStringLiteral(".old");
        if (!removeFolder(backup)) {
            return false;
        }
        const bool hadFolder = QFileInfo::exists(packFolder);
        // If the second rename fails, the old folder is moved back.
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

TemplatePack::Extraction TemplatePack::extract(const QString& zipPath, const QString& packFolder,
                                               const PackLimits& limits, const std::function<void()>& opened)
{
    Extraction report;
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        report.result = Result::OpenFailed;
        return report;
    }
    // Runs only for an archive that opened, before anything is written.
    if (opened) {
        opened();
    }
    // Refused up front by the directory's count; the loop counts again as it walks.
    if (zip.getEntriesCount() > limits.entries) {
        report.result = Result::LimitExceeded;
        return report;
    }

    const QString staging = packFolder + QStringLiteral(".new");
    if (!removeFolder(staging) || !QDir().mkpath(staging)) {
        report.result = Result::ExtractFailed;
        return report;
    }
    // The trailing slash keeps the prefix test below from accepting a sibling such as
    // "templatesPack.newer/x".
    const QString stagingRoot = QDir::cleanPath(staging) + QLatin1Char('/');

    Budget budget{limits};
    // files counts every non-folder entry, safe or not, while filesWritten counts only those fully
    // written, so an archive none of whose files were written, with no other failure, ends as
    // NothingExtracted.
    int files = 0;
    int filesWritten = 0;
    EntryResult failure = EntryResult::Written;
    for (bool more = zip.goToFirstFile(); more && failure == EntryResult::Written; more = zip.goToNextFile()) {
        if (++report.entries > limits.entries) {
            failure = EntryResult::LimitExceeded;
            break;
        }
        const QString name = zip.getCurrentFileName();
        const bool folder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
        files += folder ? 0 : 1;
        // For example "a/../../x" cleans to a path beside the staging folder, fails the prefix
        // test and is skipped.
        const QString target = QDir::cleanPath(stagingRoot + name);
        if (!isSafeEntryName(name) || !target.startsWith(stagingRoot)) {
            ++report.skipped;
            continue;
        }
        if (folder) {
            report.skipped += QDir().mkpath(target) ? 0 : 1;
            continue;
        }
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            ++report.skipped;
            continue;
        }
        // A bomb is refused on what it claims before a byte of it is written.
        const qint64 claimed
            = static_cast<qint64>(qMin<quint64>(info.uncompressedSize, std::numeric_limits<qint64>::max()));
        // Unsigned header sizes are clamped to the largest qint64 so a huge claim cannot turn
        // negative.
        const qint64 compressed
            = static_cast<qint64>(qMin<quint64>(info.compressedSize, std::numeric_limits<qint64>::max()));
        // The claim serves as both entry total and bytes to come; writeEntry checks again from
        // real bytes, since a claim may be too small.
        if (!budget.allows(claimed, compressed, claimed)) {
            failure = EntryResult::LimitExceeded;
            break;
        }
        switch (const EntryResult result = writeEntry(zip, target, compressed, budget)) {
        case EntryResult::Written:
            ++filesWritten;
            break;
        case EntryResult::Skipped:
            ++report.skipped;
            break;
        case EntryResult::WriteFailed:
        case EntryResult::LimitExceeded:
            failure = result;
            break;
        }
    }
    // A directory that breaks off half-way hides the rest of the pack.
    if (failure == EntryResult::Written && zip.getZipError() != UNZ_OK) {
        failure = EntryResult::WriteFailed;
    }
    zip.close();

    if (failure == EntryResult::LimitExceeded) {
        report.result = Result::LimitExceeded;
    } else if (failure != EntryResult::Written) {
        report.result = Result::ExtractFailed;
    } else if (files > 0 && filesWritten == 0) {
        report.result = Result::NothingExtracted;
    } else if (!swapIn(staging, packFolder)) {
        report.result = Result::ExtractFailed;
    } else {
        report.result = Result::Extracted;
        return report;
    }
    // Every failure after the staging folder was made ends here, so no half-built pack stays
    // beside the real one.
    removeFolder(staging);
    return report;
}
