#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Builds ZIP archives for tests; entry names are written exactly as given, hostile ones included.
// The patch functions damage an archive the way a broken or hostile one would be.
namespace ZipWriter {
    using Entries = QList<QPair<QString, QByteArray>>;

    bool write(const QString& zipPath, const Entries& entries);
    QByteArray bytes(const Entries& entries);
    bool save(const QByteArray& archive, const QString& zipPath);

    // The compression method of entry `index` (LZMA is 14), in its local header and the directory.
    void setMethod(QByteArray& archive, int index, quint16 method);
    // The uncompressed size the archive claims for entry `index`.
    void setUncompressedSize(QByteArray& archive, int index, quint32 size);
    // Moves where the end record says the central directory starts.
    void shiftCentralDirectoryOffset(QByteArray& archive, qint32 delta);
} // namespace ZipWriter
