#pragma once

#include "check/CheckFinding.h"
#include "loading/TemplateReader.h"

#include <QList>
#include <QString>

// What one check of a template and its UI file found.
struct CheckReport
{
    QString templatePath; // absolute
    QString uiPath;
    QString error; // why nothing could be checked; empty when the check ran
    TemplateSource source; // the expanded template that was checked
    QList<CheckFinding> findings; // sorted by file and line

    bool ran() const;
    // The line of the expanded template that shows file:line: that line itself or, for a line the
    // expansion replaced (an include line), the first line put in its place; -1 when none does.
    int sourceIndex(const QString& file, int line) const;
};

// Finds a template author's mistakes without rendering: tags nothing gives, fields nothing uses,
// unbalanced or misspelt directives, broken includes and {{{ }}} groups, and questionnaire mistakes
// in the UI file. Reads through the same reader, scanners and UI file model as loading and rendering,
// so a line means to the check what it means to the engine.
class TemplateCheck
{
public:
    // templatePath is a template file; its UI file is found as loading finds it.
    static CheckReport run(const QString& templatePath);
    // Every code a finding can have.
    static QStringList codes();
};
