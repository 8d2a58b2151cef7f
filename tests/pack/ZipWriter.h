#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Builds ZIP archives for tests; entry names are written exactly as given, hostile ones included.
namespace ZipWriter {
    using Entries = QList<QPair<QString, QByteArray>>;

    bool write(const QString& zipPath, const Entries& entries);
    QByteArray bytes(const Entries& entries);
} // namespace ZipWriter
