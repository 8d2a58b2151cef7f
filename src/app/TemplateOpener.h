#pragma once

#include "loading/UiFile.h"

#include <QString>

class WizardState;

// Opening a template or a tags file as the load page does: the run state's proposed output name and
// restored values are set afresh, the template is found (a tags file names it) and its UI file read.
// The wizard's load page and the command-line companion share it, so both open files alike.
class TemplateOpener
{
public:
    enum class Status
    {
        Ok,
        TagsUnreadable,
        TagsWithoutOutputName,
        TagsTemplateMissing,
        TemplateMissing,
        UiFileMissing,
        UiFileInvalid,
    };

    struct Result
    {
        Status status = Status::TemplateMissing;
        QString templatePath;
        QString uiPath;
        UiFile ui;
        // The warning the load page shows; empty for the failures it passes over silently.
        QString message;
    };

    // templateOverride, when not empty, replaces the template a tags file names (which then need not
    // exist any more).
    static Result open(const QString& chosenPath, WizardState& state, const QString& templateOverride = QString());
};
