/*
 * Writes a tree of test files under a root folder. Keys ending in '/' become folders; other keys
 * become files holding their value, with missing parent folders made first. The first failure
 * returns false and leaves what was already written in place.
 */
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {
    bool writeTree(const QString& root, const TestFileTree& files)
    {
        const QDir dir(root);
        for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
            const QString path = dir.filePath(it.key());
            if (it.key().endsWith(QLatin1Char('/'))) {
                if (!dir.mkpath(it.key())) {
                    return false;
                }
                continue;
            }
            QFile file(path);
            if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly)
                || file.write(it.value()) != it.value().size()) {
                return false;
            }
        }
        return true;
    }
} // namespace TestFiles
