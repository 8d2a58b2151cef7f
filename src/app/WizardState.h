#pragma once

#include "app/DependencyRule.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The state of one wizard run shared by all pages. One object per process, never destroyed.
// Answers are kept per page id in ascending id order; where two pages hold the same tag, the page
// with the highest id (the later answer) wins in findTag() and allTags() alike.
class WizardState
{
public:
    static WizardState& instance();

    void loadTemplate(const QString& path);
    // Expands the "#include" lines of templateLines, relative names taken from folder.
    void expandIncludes(const QString& folder);

    void setTag(int pageId, const QString& name, const QString& value);
    void removePageTags(int pageId);
    bool findTag(const QString& name, QString& value) const;
    QHash<QString, QString> allTags() const;
    QStringList tagLines() const;

    void setRestoredValue(const QString& name, const QString& value);
    bool restoredValue(const QString& name, QString& value) const;
    void clearRestoredValues();

    bool shouldCheckForUpdates();

    // Empties every field; only tests need a fresh run inside one process.
    void reset();

    QStringList templateLines;
    QString templatePath;
    QString outputFileName;
    QHash<QString, DependencyRule> dependencyRules;
    QMap<int, QHash<QString, QString>> pageTags;
    QHash<QString, QString> restoredValues;

private:
    WizardState() = default;
    Q_DISABLE_COPY(WizardState)
};
