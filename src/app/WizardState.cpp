#include "app/WizardState.h"

#include "loading/TemplateReader.h"
#include "pack/UpdateThrottle.h"

WizardState& WizardState::instance()
{
    static WizardState* state = new WizardState; // lives until the process ends, by design
    return *state;
}

void WizardState::loadTemplate(const QString& path)
{
    // An unreadable file leaves the previous template in place.
    QStringList lines;
    if (!TemplateReader::readTemplate(path, lines)) {
        return;
    }
    templateLines = lines;
    templatePath = path;
}

void WizardState::expandIncludes(const QString& folder)
{
    templateLines = TemplateReader::expandIncludes(templateLines, folder);
}

void WizardState::setTag(int pageId, const QString& name, const QString& value)
{
    pageTags[pageId][name] = value;
}

void WizardState::removePageTags(int pageId)
{
    pageTags.remove(pageId);
}

bool WizardState::findTag(const QString& name, QString& value) const
{
    for (auto it = pageTags.constEnd(); it != pageTags.constBegin();) {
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
    for (auto it = pageTags.constBegin(); it != pageTags.constEnd(); ++it) {
        for (auto tag = it.value().constBegin(); tag != it.value().constEnd(); ++tag) {
            tags.insert(tag.key(), tag.value());
        }
    }
    return tags;
}

QStringList WizardState::tagLines() const
{
    QStringList lines;
    for (auto it = pageTags.constBegin(); it != pageTags.constEnd(); ++it) {
        for (auto tag = it.value().constBegin(); tag != it.value().constEnd(); ++tag) {
            lines.append(QLatin1Char('%') + tag.key() + QLatin1String("% ") + tag.value());
        }
    }
    lines.sort(Qt::CaseSensitive);
    return lines;
}

void WizardState::setRestoredValue(const QString& name, const QString& value)
{
    restoredValues.insert(name, value);
}

bool WizardState::restoredValue(const QString& name, QString& value) const
{
    const auto found = restoredValues.constFind(name);
    if (found == restoredValues.constEnd()) {
        return false;
    }
    value = found.value();
    return true;
}

void WizardState::clearRestoredValues()
{
    restoredValues.clear();
}

bool WizardState::shouldCheckForUpdates()
{
    return UpdateThrottle::shouldCheck();
}

void WizardState::reset()
{
    templateLines.clear();
    templatePath.clear();
    outputFileName.clear();
    dependencyRules.clear();
    pageTags.clear();
    restoredValues.clear();
}
