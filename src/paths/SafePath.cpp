/*
 * Checks names taken from files before they are used inside a user's folder. isSafeRelativeName()
 * screens the text of a name, resolveTarget() finds where a write would really land after links
 * are followed, and isInside() compares two such resolved paths, so a caller resolves both sides
 * before calling isInside().
 */
#include "paths/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

bool SafePath::isSafeRelativeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || QDir::isAbsolutePath(name)) {
        return false;
    }
    // A drive letter makes the name absolute on Windows.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) {
        return false;
    }
    // Backslashes become slashes before splitting, so "a\..\b" is refused like "a/../b". "a..b"
    // passes, because only a part that is exactly ".." counts.
    QString slashed = name;
    slashed.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !slashed.split(QLatin1Char('/')).contains(QLatin1String(".."));
}

QString SafePath::resolveTarget(const QString& path)
{
    const QFileInfo target(path);
    if (target.exists()) {
        // For an existing file, canonicalFilePath follows every link, including the file itself
        // when it is a link.
        return target.canonicalFilePath();
    }
    // A link whose target is missing would create a file wherever it points.
    if (target.isSymLink()) {
        return QString();
    }
    const QFileInfo above(target.absolutePath());
    // The folder above must exist. Its canonical form resolves any links in the folders on the
    // way.
    const QString folder = above.isDir() ? above.canonicalFilePath() : QString();
    if (folder.isEmpty()) {
        return QString();
    }
    // A canonical root such as "/" already ends in a slash, so no second one is added.
    const QString separator = folder.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return folder + separator + target.fileName();
}

bool SafePath::isInside(const QString& resolvedPath, const QString& resolvedFolder)
{
    if (resolvedPath.isEmpty() || resolvedFolder.isEmpty()) {
        return false;
    }
    // The trailing slash keeps "/data/abc" from counting as inside "/data/ab".
    const QString prefix
        = resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder : resolvedFolder + QLatin1Char('/');
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    // The strict length check means the folder itself is not inside itself.
    return resolvedPath.size() > prefix.size() && resolvedPath.startsWith(prefix, sensitivity);
}
