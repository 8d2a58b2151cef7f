/*
 * Builds and checks the output names of a site run's rows. A name comes either from a pattern
 * filled with a row's field values or from the row's first cell plus an extension. nameProblem
 * judges one name on its own, while findClashes compares all names with each other. Each name
 * brings a tags file, and both are compared under a key that folds separators, "a/../b" and case,
 * so two rows cannot write the same file.
 */
#include "sites/SiteNames.h"

#include "engine/TemplateSyntax.h"
#include "paths/SafePath.h"
#include "review/ConfigWriter.h"

#include <QDir>
#include <QRegularExpression>

namespace {

    QString fileNamePart(const QString& path)
    {
        // Both '/' and '\' count as separators; with neither, lastIndexOf gives -1 and the whole
        // string is kept: "a\b.ini" gives "b.ini".
        static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
        return path.mid(path.lastIndexOf(separators) + 1);
    }

    // The tags file ConfigWriter writes beside `name`, relative to the same folder.
    QString tagsFileName(const QString& name)
    {
        return QDir::cleanPath(ConfigWriter::tagsFilePath(name));
    }

    QString clashKey(const QString& file)
    {
        // Backslashes become slashes before cleanPath folds the path, and the result is
        // lowercased: "Sub\..\Site.INI" becomes "site.ini".
        return QDir::cleanPath(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))).toLower();
    }

} // namespace

QString NameClash::message() const
{
    return SiteNames::tr("rows %1 and %2 would both write %3").arg(earlierRow).arg(row).arg(file);
}

QString SiteNames::reportFileName()
{
    return QStringLiteral("report.csv");
}

QStringList SiteNames::patternFields(const QString& pattern)
{
    QStringList fields;
    int length = 0;
    QString name;
    // Each search resumes just after the previous reference; a field named twice is listed once,
    // in the order it first appears.
    for (int pos = TemplateSyntax::findTagReference(pattern, 0, &length, &name); pos >= 0;
         pos = TemplateSyntax::findTagReference(pattern, pos + length, &length, &name)) {
        if (!fields.contains(name)) {
            fields.append(name);
        }
    }
    return fields;
}

QString SiteNames::expandPattern(const QString& pattern, const QHash<QString, QString>& values, QString* error)
{
    QString result;
    int copied = 0;
    int length = 0;
    QString name;
    for (int pos = TemplateSyntax::findTagReference(pattern, 0, &length, &name); pos >= 0;
         pos = TemplateSyntax::findTagReference(pattern, pos + length, &length, &name)) {
        const auto value = values.constFind(name);
        // The first reference with no value stops the expansion and the result is an empty string.
        if (value == values.constEnd()) {
            if (error) {
                *error = tr("the name pattern refers to %1, which no field has").arg(pattern.mid(pos, length));
            }
            return QString();
        }
        // Text between references is copied as it stands.
        result += pattern.midRef(copied, pos - copied);
        result += *value;
        copied = pos + length;
    }
    result += pattern.midRef(copied);
    return result;
}

QString SiteNames::defaultName(const QString& firstCell, const QString& baseOutputName, FileType fileType)
{
    const QString baseFile = fileNamePart(baseOutputName);
    const int dot = baseFile.lastIndexOf(QLatin1Char('.'));
    QString extension = dot >= 0 ? baseFile.mid(dot) : QString();
    // A file part with no dot, or ending in a bare ".", falls back to the file type's saved-name
    // extension. Example: first cell " berlin " with base "cfg/base.ini" gives "berlin.ini".
    if (extension.size() <= 1) {
        const QString savedName = QLatin1String(fileTypeInfo(fileType).savedName);
        extension = savedName.mid(savedName.lastIndexOf(QLatin1Char('.')));
    }
    return firstCell.trimmed() + extension;
}

QString SiteNames::nameProblem(const QString& name)
{
    // The checks run in order and only the first problem found is reported.
    if (name.trimmed().isEmpty()) {
        return tr("the row has no output name");
    }
    for (const QChar c : name) {
        // Other_Control covers line breaks and tabs as well as other control characters.
        if (c.category() == QChar::Other_Control) {
            return tr("the output name holds a line break or another control character");
        }
    }
    if (!SafePath::isSafeRelativeName(name)) {
        return tr("the output name %1 would leave the output folder").arg(name);
    }
    // Windows refuses these, and "a:b" would even name a hidden stream of a file "a"; a sheet
    // written here is often used there.
    static const QRegularExpression windowsReserved(QStringLiteral("[<>:\"|?*]"));
    if (name.contains(windowsReserved)) {
        return tr("the output name %1 holds one of the characters < > : \" | ? * that Windows does not allow")
            .arg(name);
    }
    const QString file = fileNamePart(name);
    // A name ending in a separator leaves an empty file part here.
    if (file.isEmpty() || file == QLatin1String(".") || file == QLatin1String("..")) {
        return tr("the output name %1 names a folder, not a file").arg(name);
    }
    // ".ini" is refused here, since nothing stands before the dot.
    if (file.startsWith(QLatin1Char('.'))) {
        return tr("the output name %1 has nothing before its first dot to name its tags file").arg(name);
    }
    // The comparison uses clashKey, so a difference only in case or in separators still counts as
    // the same file.
    if (clashKey(name) == clashKey(tagsFileName(name))) {
        return tr("the output name %1 is that of its own tags file").arg(name);
    }
    if (clashKey(name) == clashKey(reportFileName())) {
        return tr("the output name %1 is taken by the report of the run").arg(name);
    }
    return QString();
}

QVector<NameClash> SiteNames::findClashes(const QVector<SiteName>& names)
{
    struct Owner
    {
        int row;
        QString file;
    };
    QHash<QString, Owner> owners;
    QVector<NameClash> clashes;
    for (const SiteName& site : names) {
        if (site.name.isEmpty()) {
            continue;
        }
        // A row claims two files, its configuration and its tags file, and either one may clash
        // with an earlier row's.
        const QString files[] = {QDir::cleanPath(site.name), tagsFileName(site.name)};
        bool clashed = false;
        for (const QString& file : files) {
            const auto owner = owners.constFind(clashKey(file));
            // Only the first clash of a row is recorded; the row check means a row can never clash
            // with itself.
            if (!clashed && owner != owners.constEnd() && owner->row != site.row) {
                // The file is recorded as this row names it, not as the earlier row wrote it.
                clashes.append({site.row, owner->row, file});
                clashed = true;
            }
        }
        // A clashing row is refused and writes nothing, so it claims no names for later rows.
        if (!clashed) {
            for (const QString& file : files) {
                owners.insert(clashKey(file), {site.row, file});
            }
        }
    }
    return clashes;
}
