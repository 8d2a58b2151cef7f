#pragma once

#include "app/DependencyRule.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

// The record of one run: the template, the proposed output name, the values restored from a tags
// file, the dependency rules and the answers of every input page. The wizard owns one and hands it
// to its pages; plenwick-render owns one per render.
// Answers are kept per page id in ascending id order; where two pages hold the same tag, the page
// with the highest id (the later answer) wins in findTag() and allTags() alike.
class WizardState
{
public:
    WizardState() = default;

    // The template text: ";;" lines dropped, "#include" lines expanded.
    const QStringList& templateLines() const;
    void setTemplateLines(const QStringList& lines);
    QString templatePath() const;
    void setTemplatePath(const QString& path);
    // Reads both from a file; an unreadable file leaves the previous template in place.
    void loadTemplate(const QString& path);
    // Expands the "#include" lines of the template lines, relative names taken from folder.
    void expandIncludes(const QString& folder);

    // The configuration file name a save proposes.
    QString outputFileName() const;
    void setOutputFileName(const QString& name);
    // The tags file the template was opened through; empty when a template was opened directly.
    QString tagsFilePath() const;
    void setTagsFilePath(const QString& path);
    // The configuration file saved last for the template open now: the file chosen in the last save
    // that wrote something, else the one line 1 of the opened tags file names; empty when neither.
    QString savedOutputPath() const;
    void setSavedOutputPath(const QString& path);
    // The folder of the last save of the run, whatever template it was for.
    QString lastSaveFolder() const;
    void setLastSaveFolder(const QString& folder);

    // Keyed by a field's tag name, or "PAGE:" and the page id.
    const QHash<QString, DependencyRule>& dependencyRules() const;
    void setDependencyRule(const QString& key, const DependencyRule& rule);
    void clearDependencyRules();

    const QMap<int, QHash<QString, QString>>& pageTags() const;
    void setTag(int pageId, const QString& name, const QString& value);
    void removePageTags(int pageId);
    bool findTag(const QString& name, QString& value) const;
    QHash<QString, QString> allTags() const;
    QStringList tagLines() const;

    const QHash<QString, QString>& restoredValues() const;
    void setRestoredValue(const QString& name, const QString& value);
    bool restoredValue(const QString& name, QString& value) const;
    void clearRestoredValues();

    bool shouldCheckForUpdates();

private:
    Q_DISABLE_COPY(WizardState)

    QStringList m_templateLines;
    QString m_templatePath;
    QString m_outputFileName;
    QString m_tagsFilePath;
    QString m_savedOutputPath;
    QString m_lastSaveFolder;
    QHash<QString, DependencyRule> m_dependencyRules;
    QMap<int, QHash<QString, QString>> m_pageTags;
    QHash<QString, QString> m_restoredValues;
};
