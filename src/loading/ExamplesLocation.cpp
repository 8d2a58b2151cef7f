#include "loading/ExamplesLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
    bool g_overridden = false;
    QStringList g_overrideFolders;
} // namespace

QStringList ExamplesLocation::candidates()
{
    if (g_overridden) {
        return g_overrideFolders;
    }
    QStringList folders;
    // Without an application object there is no program folder to start from.
    if (QCoreApplication::instance()) {
        folders.append(
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/plenwick/examples")));
    }
#ifdef PLENWICK_INSTALL_EXAMPLES_DIR
    const QString installed = QDir::cleanPath(QStringLiteral(PLENWICK_INSTALL_EXAMPLES_DIR));
    if (!folders.contains(installed)) {
        folders.append(installed);
    }
#endif
    return folders;
}

QString ExamplesLocation::folder()
{
    for (const QString& candidate : candidates()) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
            // The templates sit one level down, beside the pack's other files; start where they are.
            const QString pack = candidate + QStringLiteral("/pack");
            return QFileInfo(pack).isDir() ? pack : candidate;
        }
    }
    return QString();
}

void ExamplesLocation::setCandidatesForTesting(const QStringList& folders)
{
    g_overridden = true;
    g_overrideFolders = folders;
}

void ExamplesLocation::resetCandidatesForTesting()
{
    g_overridden = false;
    g_overrideFolders.clear();
}
