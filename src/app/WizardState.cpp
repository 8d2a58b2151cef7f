/*
 * Holds the run's state mostly behind plain getters and setters. loadTemplate reads a file through
 * TemplateReader and replaces the lines and the path together, but only when the read succeeds;
 * expandIncludes rewrites the held lines in place. Page answers live in a QMap keyed by page id:
 * findTag walks it from the highest id down, allTags and tagLines walk it upward, so for findTag
 * and allTags a later page overrides an earlier one. shouldCheckForUpdates defers to
 * UpdateThrottle.
 */
#include "app/WizardState.h"

#include "loading/TemplateReader.h"
#include "pack/UpdateThrottle.h"

const QStringList& WizardState::templateLines() const
{
    return m_templateLines;
}

void WizardState::setTemplateLines(const QStringList& lines)
{
    m_templateLines = lines;
}

QString WizardState::templatePath() const
{
    return m_templatePath;
}

void WizardState::setTemplatePath(const QString& path)
{
    m_templatePath = path;
}

void WizardState::loadTemplate(const QString& path)
{
    QStringList lines;
    // Reads into a local list so that a failed read leaves both the old lines and the old path
    // untouched.
    if (!TemplateReader::readTemplate(path, lines)) {
        return;
    }
    m_templateLines = lines;
    m_templatePath = path;
}

void WizardState::expandIncludes(const QString& folder)
{
    // Works on the lines held now, so it follows loadTemplate or setTemplateLines.
    m_templateLines = TemplateReader::expandIncludes(m_templateLines, folder);
}

QString WizardState::outputFileName() const
{
    return m_outputFileName;
}

void WizardState::setOutputFileName(const QString& name)
{
    m_outputFileName = name;
}

QString WizardState::tagsFilePath() const
{
    return m_tagsFilePath;
}

void WizardState::setTagsFilePath(const QString& path)
{
    m_tagsFilePath = path;
}

QString WizardState::savedOutputPath() const
{
    return m_savedOutputPath;
}

void WizardState::setSavedOutputPath(const QString& path)
{
    m_savedOutputPath = path;
}

QString WizardState::lastSaveFolder() const
{
    return m_lastSaveFolder;
}

void WizardState::setLastSaveFolder(const QString& folder)
{
    m_lastSaveFolder = folder;
}

const QHash<QString, DependencyRule>& WizardState::dependencyRules() const
{
    return m_dependencyRules;
}

void WizardState::setDependencyRule(const QString& key, const DependencyRule& rule)
{
    // QHash::insert replaces any rule already held under the same key.
    m_dependencyRules.insert(key, rule);
}

void WizardState::clearDependencyRules()
{
    m_dependencyRules.clear();
}

const QMap<int, QHash<QString, QString>>& WizardState::pageTags() const
{
    return m_pageTags;
}

void WizardState::setTag(int pageId, const QString& name, const QString& value)
{
    // operator[] creates the page's hash on first use; setting the same name again on that page
    // overwrites it.
    m_pageTags[pageId][name] = value;
}

void WizardState::removePageTags(int pageId)
{
    m_pageTags.remove(pageId);
}

bool WizardState::findTag(const QString& name, QString& value) const
{
    // Walks backwards from the end: for a tag set on pages 2 and 5, page 5's value is returned.
    for (auto it = m_pageTags.constEnd(); it != m_pageTags.constBegin();) {
        --it;
        const auto found = it.value().constFind(name);
        if (found != it.value().constEnd()) {
            value = found.value();
            return true;
        }
    }
    return false;
}

QHash<QString, QString> WizardState::allTags() const
{
    QHash<QString, QString> tags;
    // Ascending walk with insert, so for a name on several pages the highest page id's value is
    // the one left.
    for (auto it = m_pageTags.constBegin(); it != m_pageTags.constEnd(); ++it) {
        for (auto tag = it.value().constBegin(); tag != it.value().constEnd(); ++tag) {
            tags.insert(tag.key(), tag.value());
        }
    }
    return tags;
}

QStringList WizardState::tagLines() const
{
    QStringList lines;
    for (auto it = m_pageTags.constBegin(); it != m_pageTags.constEnd(); ++it) {
        for (auto tag = it.value().constBegin(); tag != it.value().constEnd(); ++tag) {
            // Unlike allTags, keeps one line per page, so a tag on two pages gives two lines, e.g.
            // "%NAME% a" and "%NAME% b".
            lines.append(QLatin1Char('%') + tag.key() + QLatin1String("% ") + tag.value());
        }
    }
    // Case-sensitive sort orders the lines by UTF-16 code unit; the page order is not kept.
    lines.sort(Qt::CaseSensitive);
    return lines;
}

const QHash<QString, QString>& WizardState::restoredValues() const
{
    return m_restoredValues;
}

void WizardState::setRestoredValue(const QString& name, const QString& value)
{
    // A second value for the same name replaces the first.
    m_restoredValues.insert(name, value);
}

bool WizardState::restoredValue(const QString& name, QString& value) const
{
    const auto found = m_restoredValues.constFind(name);
    if (found == m_restoredValues.constEnd()) {
        return false;
    }
    value = found.value();
    return true;
}

void WizardState::clearRestoredValues()
{
    m_restoredValues.clear();
}

bool WizardState::shouldCheckForUpdates()
{
    return UpdateThrottle::shouldCheck();
}
