#include "ZipWriter.h"

#include <QBuffer>
#include <QFile>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {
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
            if (file.getZipError() != UNZ_OK) {
                return false;
            }
        }
        zip.close();
        return zip.getZipError() == UNZ_OK;
    }
} // namespace

bool ZipWriter::write(const QString& zipPath, const Entries& entries)
{
    QFile::remove(zipPath);
    QuaZip zip(zipPath);
    return fill(zip, entries);
}

QByteArray ZipWriter::bytes(const Entries& entries)
{
    QBuffer buffer;
    QuaZip zip(&buffer);
    if (!fill(zip, entries)) {
        return QByteArray();
    }
    return buffer.data();
}
