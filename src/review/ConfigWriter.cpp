#include "review/ConfigWriter.h"

#include "engine/TemplateEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

QString SaveResult::problemText() const
{
    if (failed.isEmpty()) {
        return QString();
    }
    QStringList lines;
    lines.append(QCoreApplication::translate("ConfigWriter", "These files could not be written:"));
    for (const SaveProblem& problem : failed) {
        lines.append(problem.reason.isEmpty() ? problem.path : problem.path + QLatin1String(": ") + problem.reason);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ConfigWriter::proposedFileName(const QString& outputFileName, int fileType)
{
    if (!outputFileName.isEmpty()) {
        return outputFileName;
    }
    return fileType == TemplateEngine::FileTypeIni ? QStringLiteral("config.ini") : QStringLiteral("cli.txt");
}

QString ConfigWriter::fileFilter(const QString& proposedName)
{
    if (proposedName.endsWith(QLatin1String(".txt"))) {
        return tr("Text files (*.txt)");
    }
    if (proposedName.endsWith(QLatin1String(".ini"))) {
        return tr("INI files (*.ini)");
    }
    return tr("All files (*.*)");
}

QString ConfigWriter::tagsFilePath(const QString& chosenPath)
{
    const QFileInfo chosen(chosenPath);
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
                              const QStringList& tagLines)
{
    SaveResult result;
    const auto write = [&result](const QString& path, const QStringList& lines) {
        QString error;
        if (writeTextFile(path, lines, &error)) {
            result.written.append(path);
        } else {
            result.failed.append({path, error});
        }
    };

    const QString tagsPath = tagsFilePath(chosenPath);
    const QString tagsTarget = QFileInfo(tagsPath).absoluteFilePath();
    for (const OutputFile& file : TemplateEngine::splitOutputFiles(outputLines, chosenPath)) {
        if (!isSafeMarkerName(file.markerName)) {
            result.failed.append({file.markerName, tr("the name leaves the folder of the chosen file")});
            continue;
        }
        // The tags file is written last and would silently replace this configuration.
        if (QFileInfo(file.path).absoluteFilePath() == tagsTarget) {
            result.failed.append({file.path, tr("the tags file of this save has the same name")});
            continue;
        }
        write(file.path, file.lines);
    }
    write(tagsPath, tagsFileLines(chosenPath, templatePath, tagLines));
    return result;
}

bool ConfigWriter::writeTextFile(const QString& path, const QStringList& lines, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error) {
            *error = file.errorString();
        }
        return false;
    }
    QTextStream out(&file);
    for (const QString& line : lines) {
        out << line << '\n';
    }
    out.flush();
    if (out.status() != QTextStream::Ok) {
        if (error) {
            *error = file.errorString();
        }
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

bool ConfigWriter::isSafeMarkerName(const QString& name)
{
    if (name.isEmpty()) {
        return true; // the chosen path itself
    }
    // Both separators and drive letters count, whatever the platform the template was written on.
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')) || QDir::isAbsolutePath(name)
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':'))) {
        return false;
    }
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return !name.split(separators).contains(QLatin1String(".."));
}
