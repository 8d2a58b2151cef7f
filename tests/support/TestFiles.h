#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Files of a test fixture: a name below the fixture's folder and its content; a name ending in "/"
// is a folder.
using TestFileTree = QMap<QString, QByteArray>;

namespace TestFiles {
    // Writes the tree below `root` (folders made as needed); false when anything could not be written.
    bool writeTree(const QString& root, const TestFileTree& files);
} // namespace TestFiles
