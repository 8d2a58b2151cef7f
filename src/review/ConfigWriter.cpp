/*
 * Checks and writes the files a save produces: the configuration split by
 * TemplateEngine::splitOutputFiles, plus a tags file. plan resolves every target through SafePath,
 * collects refusals, merges names that resolve to one file, and appends the tags file last only
 * when nothing was refused. write then writes each target through writeTextFile, and save chains
 * the two. writeTextFile uses QSaveFile, or, on Unix in Batch mode, a temporary file renamed over
 * the target without a flush, after which syncFolder pushes the cache to disk.
 */
#include "review/ConfigWriter.h"

#include "engine/TemplateEngine.h"
#include "paths/SafePath.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {
    bool holdsLineBreak(const QString& text)
    {
        return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    }

    // Each line gets one '\n', which text mode converts as the platform does. Success needs the
    // stream status to still be Ok after the flush.
    bool writeLines(QIODevice* device, const QStringList& lines)
    {
        QTextStream out(device);
        for (const QString& line : lines) {
            out << line << '\n';
        }
        out.flush();
        return out.status() == QTextStream::Ok;
    }

#ifdef Q_OS_UNIX
    // QSaveFile's atomic replacement without its flush: a new file beside the target, renamed over it.
    bool replaceWithoutFlush(const QString& path, const QStringList& lines, QString* error)
    {
        QFile file;
        // Up to 16 names are tried, each the target path plus a random 32-bit value as 8 hex
        // digits and ".new". The names sit beside the target, so the rename stays within one
        // folder.
        for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
            file.setFileName(
                path + QStringLiteral(".%1.new").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
            // NewOnly: a name taken by chance is tried again, never overwritten.
            file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly);
        }
        if (!file.isOpen()) {
            if (error) {
                *error = file.errorString();
            }
            return false;
        }
        // The new file takes the old one's permissions, so the replacement keeps its mode; a new
        // target gets the default permissions of file creation.
        const QFileInfo old(path);
        if (old.exists()) {
            file.setPermissions(old.permissions());
        }
        // flush only moves Qt's buffer to the system; nothing is synced to the disk here. A failed
        // write skips the rename and reports the write's own error.
        const bool written = writeLines(&file, lines) && file.flush();
        const QString writeError = file.errorString();
        file.close();
        // On POSIX, rename replaces an existing target in one step. When the rename fails the
        // message comes from errno, and in both failure cases the temporary file is deleted.
        if (!written
            || ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
            if (error) {
                *error = written ? QString::fromLocal8Bit(std::strerror(errno)) : writeError;
            }
            file.remove();
            return false;
        }
        return true;
    }
#endif
} // namespace

QString SaveResult::problemText() const
{
    // A refused save lists the refusals and nothing else, since no file was touched. Otherwise the
    // failures are followed by the written files, or by a note that none was written. Each entry
    // is the path, with its reason when one is given.
    if (failed.isEmpty()) {
        return QString();
    }
    QStringList lines;
    lines.append(refused ? ConfigWriter::tr("Nothing was saved. These files cannot be written:")
                         : ConfigWriter::tr("These files could not be written:"));
    for (const SaveProblem& problem : failed) {
        lines.append(problem.reason.isEmpty() ? problem.path : problem.path + QLatin1String(": ") + problem.reason);
    }
    if (!refused) {
        if (written.isEmpty()) {
            lines.append(ConfigWriter::tr("No file was written."));
        } else {
            lines.append(ConfigWriter::tr("These files were written:"));
            lines.append(written);
        }
    }
    return lines.join(QLatin1Char('\n'));
}

QString ConfigWriter::proposedFileName(const QString& outputFileName, FileType fileType)
{
    if (!outputFileName.isEmpty()) {
        return outputFileName;
    }
    return QLatin1String(fileTypeInfo(fileType).savedName);
}

QString ConfigWriter::fileFilter(const QString& proposedName)
{
    // The ending is matched case-sensitively, so "site.TXT" gets the all-files filter.
    if (proposedName.endsWith(QLatin1String(".txt"))) {
        return tr("Text files (*.txt)");
    }
    if (proposedName.endsWith(QLatin1String(".ini"))) {
        return tr("INI files (*.ini)");
    }
    return tr("All files (*.*)");
}

QStringList SavePlan::replaced() const
{
    QStringList paths;
    for (const SaveTarget& target : targets) {
        // Existence is tested at the resolved place, but the path is reported as named.
        if (QFileInfo::exists(target.resolved)) {
            paths.append(target.path);
        }
    }
    return paths;
}

QString ConfigWriter::proposedPath(const QString& proposedName, const QString& lastSaveFolder,
                                   const QString& tagsFilePath, const QString& templatePath)
{
    QString folder = lastSaveFolder;
    if (folder.isEmpty() && !tagsFilePath.isEmpty()) {
        folder = QFileInfo(tagsFilePath).absolutePath();
    }
    if (folder.isEmpty() && !templatePath.isEmpty()) {
        folder = QFileInfo(templatePath).absolutePath();
    }
    if (folder.isEmpty()) {
        return proposedName;
    }
    // A name from a tags file may carry another machine's folder, with either separator.
    QString name = proposedName;
    // Once backslashes become slashes, QFileInfo keeps only the last part: "C:\sites\a.ini" with
    // folder "/data" becomes "/data/a.ini".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(folder).filePath(QFileInfo(name).fileName());
}

QString ConfigWriter::tagsFilePath(const QString& chosenPath)
{
    const QFileInfo chosen(chosenPath);
    // baseName stops at the first dot: "/d/site.v2.txt" gives "/d/site.tags".
    return chosen.path() + QLatin1Char('/') + chosen.baseName() + QLatin1String(".tags");
}

QStringList ConfigWriter::tagsFileLines(const QString& chosenPath, const QString& templatePath,
                                        const QStringList& tagLines)
{
    QStringList lines;
    lines.reserve(tagLines.size() + 2);
    lines.append(chosenPath);
    lines.append(templatePath);
    lines.append(tagLines);
    return lines;
}

SaveResult ConfigWriter::save(const QStringList& outputLines, const QString& chosenPath, const QString& templatePath,
                              const QStringList& tagLines, Durability durability)
{
    return write(plan(outputLines, chosenPath, templatePath, tagLines), durability);
}

SavePlan ConfigWriter::plan(const QStringList& outputLines, const QString& chosenPath, const QString& templatePath,
                            const QStringList& tagLines)
{
    SavePlan result;
    // The canonical folder is the boundary every target is checked against. When the chosen file's
    // folder is not a directory it stays empty, and every target is refused with the first reason.
    const QFileInfo chosenFolder(QFileInfo(chosenPath).absolutePath());
    const QString folder = chosenFolder.isDir() ? chosenFolder.canonicalFilePath() : QString();

    // Why a write to path cannot go ahead; empty when it can.
    const auto refusal = [&folder](const QString& path, QString* resolved) {
        if (folder.isEmpty()) {
            return tr("the folder of the chosen file does not exist");
        }
        *resolved = SafePath::resolveTarget(path);
        if (resolved->isEmpty()) {
            return tr("its folder does not exist or a link on the way leads nowhere");
        }
        if (!SafePath::isInside(*resolved, folder)) {
            return tr("the name leads outside the folder of the chosen file");
        }
        const QFileInfo info(*resolved);
        if (info.isDir()) {
            return tr("a folder of that name is in the way");
        }
        if (info.exists() && !info.isFile()) {
            return tr("something other than a file is in the way");
        }
        return QString();
    };

    QList<SaveTarget>& targets = result.targets;
    QHash<QString, int> indexOfResolved;
    for (const OutputFile& file : TemplateEngine::splitOutputFiles(outputLines, chosenPath)) {
        // A marker name is checked on its own before anything is resolved, and its refusal names
        // the marker rather than the joined path.
        if (!file.markerName.isEmpty() && !SafePath::isSafeRelativeName(file.markerName)) {
            result.refusals.append({file.markerName, tr("the name leaves the folder of the chosen file")});
            continue;
        }
        QString resolved;
        const QString reason = refusal(file.path, &resolved);
        if (!reason.isEmpty()) {
            result.refusals.append({file.path, reason});
            continue;
        }
        // Two names for one file (a.txt and ./a.txt, or through a link) are one output file.
        const auto found = indexOfResolved.constFind(resolved);
        if (found != indexOfResolved.constEnd()) {
            // The first name of a file is kept as its path, and lines under later names are
            // appended to it in output order.
            targets[found.value()].lines.append(file.lines);
            continue;
        }
        indexOfResolved.insert(resolved, targets.size());
        targets.append({file.path, resolved, file.lines});
    }

    SaveTarget tags{tagsFilePath(chosenPath), QString(), tagsFileLines(chosenPath, templatePath, tagLines)};
    // refusal fills in the tags target's resolved path, which the same-name check then compares
    // against the configuration targets.
    const QString tagsReason = refusal(tags.path, &tags.resolved);
    if (!tagsReason.isEmpty()) {
        result.refusals.append({tags.path, tagsReason});
    } else if (indexOfResolved.contains(tags.resolved)) {
        // The tags file is written last and would silently replace that configuration.
        result.refusals.append({tags.path, tr("the tags file of this save has the same name as a configuration file")});
    }
    // A line break would end a line early and plant whatever follows as lines of their own.
    for (int i = 0; i < tags.lines.size(); ++i) {
        if (holdsLineBreak(tags.lines.at(i))) {
            // Index 0 is the chosen path, index 1 the template path, and each later line a tag
            // line, named by the text between its first and second '%'. Only the first such line
            // is reported.
            const QString what = i == 0 ? tr("the path of the chosen file")
                : i == 1                ? tr("the path of the template")
                                        : tr("the value of %1").arg(tags.lines.at(i).section(QLatin1Char('%'), 1, 1));
            result.refusals.append({tags.path, tr("%1 holds a line break, which a tags file cannot store").arg(what)});
            break;
        }
    }

    // A refusal from any file empties the targets, so a plan with refusals holds nothing for write
    // to write.
    if (result.refusals.isEmpty()) {
        targets.append(tags);
    } else {
        targets.clear();
    }
    return result;
}

SaveResult ConfigWriter::write(const SavePlan& plan, Durability durability)
{
    SaveResult result;
    if (!plan.refusals.isEmpty()) {
        result.failed = plan.refusals;
        result.refused = true;
        return result;
    }
    for (const SaveTarget& target : plan.targets) {
        QString error;
        // Each target is written on its own: a failure is recorded, and the targets after it are
        // still tried.
        if (writeTextFile(target.resolved, target.lines, &error, durability)) {
            result.written.append(target.path);
        } else {
            result.failed.append({target.path, error});
        }
    }
    return result;
}

bool ConfigWriter::writeTextFile(const QString& path, const QStringList& lines, QString* error, Durability durability)
{
#ifdef Q_OS_UNIX
    // On other systems Batch takes the QSaveFile path, like EachFile.
    if (durability == Durability::Batch) {
        return replaceWithoutFlush(path, lines, error);
    }
#else
    Q_UNUSED(durability)
#endif
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    if (!writeLines(&file, lines)) {
        if (error) {
            *error = file.errorString();
        }
        // cancelWriting discards the temporary file, so the target keeps its old content.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

bool ConfigWriter::syncFolder(const QString& folder)
{
#ifdef Q_OS_UNIX
    // O_DIRECTORY makes the open fail for anything but a folder, which returns false.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
#ifdef Q_OS_LINUX
    // syncfs flushes the whole file system holding the folder. Elsewhere sync() flushes
    // everything, and the result reported is that of fsync on the folder itself.
    const bool synced = ::syncfs(fd) == 0;
#else
    ::sync();
    const bool synced = ::fsync(fd) == 0;
#endif
    ::close(fd);
    return synced;
#else
    Q_UNUSED(folder)
    return true; // Batch writes flush each file there
#endif
}
