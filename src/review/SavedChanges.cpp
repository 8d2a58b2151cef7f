/*
 * Compares the output about to be saved with what an earlier save left on disk. The state-based
 * compare picks candidate paths: the saved output path, then a file of that name beside the tags
 * file. The path-based compare splits the output at its file markers as the save would, merges
 * parts that name one file, and refuses any target outside the saved file's folder. It then diffs
 * each target against the file that readSaved reads. Every error return leaves files empty and
 * error set, so a result lists either every file or none.
 */
#include "review/SavedChanges.h"

#include "app/WizardState.h"
#include "engine/TemplateEngine.h"
#include "paths/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <new>

namespace {
    // Empty error and true when read; a missing file is not an error but gives exists = false.
    bool readSaved(const QString& path, qint64 maxBytes, QStringList& lines, bool& exists, QString& error)
    {
        const QFileInfo info(path);
        exists = info.exists();
        if (!exists) {
            return true;
        }
        const QString shown = QDir::toNativeSeparators(path);
        // A FIFO or a device would block or never end.
        if (!info.isFile()) {
            error = SavedChanges::tr("%1 is not a regular file").arg(shown);
            return false;
        }
        QFile file(path);
        if (info.size() > maxBytes || !file.open(QIODevice::ReadOnly)) {
            error = info.size() > maxBytes ? SavedChanges::tr("%1 is larger than %2 bytes").arg(shown).arg(maxBytes)
                                           : SavedChanges::tr("cannot read %1: %2").arg(shown, file.errorString());
            return false;
        }
        // The size seen before opening does not bind a file that is still growing.
        const QByteArray bytes = file.read(maxBytes + 1);
        if (bytes.size() > maxBytes) {
            error = SavedChanges::tr("%1 is larger than %2 bytes").arg(shown).arg(maxBytes);
            return false;
        }
        // Decoded with the local 8-bit encoding and split by the same rule the diff applies to the
        // new text.
        lines = ConfigDiff::splitLines(QString::fromLocal8Bit(bytes));
        return true;
    }
} // namespace

// True as soon as any file's diff is non-empty; false for an empty list.
bool SavedChanges::hasChanges() const
{
    for (const SavedFileChange& file : files) {
        if (!file.diff.isEmpty()) {
            return true;
        }
    }
    return false;
}

// Whether at least one target already existed on disk; false for an empty list.
bool SavedChanges::anySaved() const
{
    for (const SavedFileChange& file : files) {
        if (file.saved) {
            return true;
        }
    }
    return false;
}

SavedChanges SavedChanges::compare(const WizardState& state, const QStringList& outputLines, FileType fileType,
                                   qint64 maxBytes)
{
    const QString named = state.savedOutputPath();
    QStringList places;
    if (!named.isEmpty()) {
        places.append(named);
    }
    if (!named.isEmpty() && !state.tagsFilePath().isEmpty()) {
        // Line 1 may hold another machine's path, with either separator.
        QString name = named;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Keeps only the file name and puts it in the tags file's folder. For example, a saved
        // path of C:\cfg\out.ini from another machine and a tags file /home/u/site.tags give
        // /home/u/out.ini.
        const QString beside = QFileInfo(state.tagsFilePath()).dir().filePath(QFileInfo(name).fileName());
        // Skipped when both candidates name one file, so that the same file is not compared twice.
        if (QFileInfo(beside).absoluteFilePath() != QFileInfo(named).absoluteFilePath()) {
            places.append(beside);
        }
    }
    for (const QString& place : places) {
        SavedChanges changes = compare(outputLines, fileType, place, maxBytes);
        // The first place that fails or finds a saved file decides. A place where nothing exists
        // falls through to the next, and when no place has anything, the empty result hides the
        // Changes tab.
        if (!changes.compared() || changes.anySaved()) {
            return changes;
        }
    }
    return SavedChanges();
}

SavedChanges SavedChanges::compare(const QStringList& outputLines, FileType fileType, const QString& savedPath,
                                   qint64 maxBytes)
{
    SavedChanges result;
    result.savedPath = savedPath;
    // An empty savedPath gives a result with no path, which callers read as having no predecessor.
    if (savedPath.isEmpty()) {
        return result;
    }
    const ConfigDiff::Headings headings = ConfigDiff::headingsFor(fileType);
    // canonicalFilePath is empty when the folder does not exist, and then the outside-folder check
    // below is skipped.
    const QString folder = QFileInfo(QFileInfo(savedPath).absolutePath()).canonicalFilePath();
    try {
        // Split the way the save splits, relative to savedPath, so that each part names the file
        // the save would write.
        QList<OutputFile> parts = TemplateEngine::splitOutputFiles(outputLines, savedPath);
        // An empty configuration still has its one file to compare with.
        if (parts.isEmpty()) {
            parts.append({savedPath, QString(), QStringList()});
        }
        struct Target
        {
            QString path;
            QString resolved;
            QStringList lines;
        };
        QVector<Target> targets;
        QHash<QString, int> indexOfResolved;
        for (const OutputFile& part : parts) {
            // A marker name is checked on its own, before any path is resolved.
            if (!part.markerName.isEmpty() && !SafePath::isSafeRelativeName(part.markerName)) {
                result.error = tr("the file name %1 leaves the folder of %2")
                                   .arg(part.markerName, QDir::toNativeSeparators(savedPath));
                return result;
            }
            // What the save would replace, links followed, and never a file outside the folder.
            const QString resolved = SafePath::resolveTarget(part.path);
            // An empty resolved path or an empty folder skips the check.
            if (!resolved.isEmpty() && !folder.isEmpty() && !SafePath::isInside(resolved, folder)) {
                result.error = tr("%1 leads outside the folder of %2")
                                   .arg(QDir::toNativeSeparators(part.path), QDir::toNativeSeparators(savedPath));
                return result;
            }
            // Two names for one file (a link, "./") are one file, their lines in order, as the save writes it.
            const QString key = resolved.isEmpty() ? part.path : resolved;
            const auto found = indexOfResolved.constFind(key);
            if (found != indexOfResolved.constEnd()) {
                targets[found.value()].lines.append(part.lines);
                continue;
            }
            indexOfResolved.insert(key, targets.size());
            targets.append({part.path, key, part.lines});
        }
        for (const Target& target : targets) {
            QStringList before;
            bool exists = false;
            // readSaved puts its reason into result.error; files already compared are dropped so
            // that the result lists all of them or none.
            if (!readSaved(target.resolved, maxBytes, before, exists, result.error)) {
                result.files.clear();
                return result;
            }
            // Each diff uses the headings chosen for the file type.
            result.files.append({target.path, exists, ConfigDiff::compare(before, target.lines, headings)});
        }
    } catch (const std::bad_alloc&) {
        result.files.clear();
        result.error = tr("not enough memory to compare with %1").arg(QDir::toNativeSeparators(savedPath));
    }
    return result;
}
