/*
 * Builds ZIP archives with QuaZip, into a file or into memory, and patches fields of a finished
 * archive in place. The patchers find records by the standard ZIP layout: the end record gives
 * where the central directory starts, walking the directory reaches an entry, and that entry
 * points to its local header. setMethod and setUncompressedSize write the same value into both
 * copies of a field.
 */
#include "ZipWriter.h"

#include <QBuffer>
#include <QFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {
    // Entries are written in list order, and the function returns false at the first failing step.
    bool fill(QuaZip& zip, const ZipWriter::Entries& entries)
    {
        if (!zip.open(QuaZip::mdCreate)) {
            return false;
        }
        for (const auto& entry : entries) {
            QuaZipFile file(&zip);
            if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(entry.first))) {
                return false;
            }
            if (file.write(entry.second) != entry.second.size()) {
                return false;
            }
            file.close();
            // Write errors may only surface on close, hence the check after it.
            if (file.getZipError() != UNZ_OK) {
                return false;
            }
        }
        zip.close();
        return zip.getZipError() == UNZ_OK;
    }

    // Reads little-endian, as ZIP stores integers: bytes 01 02 03 04 give 0x04030201.
    quint32 read32(const QByteArray& data, int at)
    {
        quint32 value = 0;
        for (int i = 3; i >= 0; --i) {
            value = (value << 8) | static_cast<quint8>(data.at(at + i));
        }
        return value;
    }

    quint16 read16(const QByteArray& data, int at)
    {
        return static_cast<quint16>(static_cast<quint8>(data.at(at)) | (static_cast<quint8>(data.at(at + 1)) << 8));
    }

    void write16(QByteArray& data, int at, quint16 value)
    {
        data[at] = static_cast<char>(value & 0xff);
        data[at + 1] = static_cast<char>(value >> 8);
    }

    void write32(QByteArray& data, int at, quint32 value)
    {
        for (int i = 0; i < 4; ++i) {
            data[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
        }
    }

    // The archives written here carry no comment, so the end record closes the file.
    int endRecord(const QByteArray& archive)
    {
        return archive.size() - 22;
    }

    // Position of entry `index` in the central directory.
    int directoryEntry(const QByteArray& archive, int index)
    {
        // Offset 16 of the end record holds where the central directory starts.
        int at = static_cast<int>(read32(archive, endRecord(archive) + 16));
        for (int i = 0; i < index; ++i) {
            // Each entry is 46 fixed bytes plus its name, extra field and comment, whose lengths
            // sit at offsets 28, 30 and 32.
            at += 46 + read16(archive, at + 28) + read16(archive, at + 30) + read16(archive, at + 32);
        }
        return at;
    }

    int localHeader(const QByteArray& archive, int index)
    {
        // Offset 42 of a directory entry holds the position of its local header.
        return static_cast<int>(read32(archive, directoryEntry(archive, index) + 42));
    }
} // namespace

bool ZipWriter::write(const QString& zipPath, const Entries& entries)
{
    // Starts from no file at the path.
    QFile::remove(zipPath);
    QuaZip zip(zipPath);
    return fill(zip, entries);
}

QByteArray ZipWriter::bytes(const Entries& entries)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!fill(zip, entries)) {
        // An empty array signals failure.
        return QByteArray();
    }
    return buffer.data();
}

bool ZipWriter::save(const QByteArray& archive, const QString& zipPath)
{
    QFile file(zipPath);
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

void ZipWriter::setMethod(QByteArray& archive, int index, quint16 method)
{
    write16(archive, localHeader(archive, index) + 8, method);
    write16(archive, directoryEntry(archive, index) + 10, method);
}

void ZipWriter::setUncompressedSize(QByteArray& archive, int index, quint32 size)
{
    write32(archive, localHeader(archive, index) + 22, size);
    write32(archive, directoryEntry(archive, index) + 24, size);
}

void ZipWriter::shiftCentralDirectoryOffset(QByteArray& archive, qint32 delta)
{
    const int at = endRecord(archive) + 16;
    // The sum is taken in 64 bits and wrapped to 32: an offset of 100 shifted by -120 becomes
    // 0xFFFFFFEC.
    write32(archive, at, static_cast<quint32>(static_cast<qint64>(read32(archive, at)) + delta));
}
