#pragma once

#include "loading/UiFile.h"

#include <QCoreApplication>
#include <QString>

class WizardState;

// Opening a template or a tags file as the load page does: the run state's proposed output name and
// restored values are set afresh, the template is found (a tags file names it) and its UI file read.
// The wizard's load page and the command-line companion share it, so both open files alike.
class TemplateOpener
{
    Q_DECLARE_TR_FUNCTIONS(TemplateOpener)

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
        QString chosenPath;
        QString templatePath;
        QString uiPath;
        UiFile ui;
    };

    // templateOverride, when not empty, replaces the template a tags file names (which then need not
    // exist any more).
    static Result open(const QString& chosenPath, WizardState& state, const QString& templateOverride = QString());

    // Why the opening failed, for a person; empty when it did not. Which failures are shown, and how,
    // is the caller's choice (the load page passes over those of a tags file and a missing template).
    static QString describe(const Result& result);
    // What helps to put the failure right, beside describe()'s words: where the UI file was looked
    // for and how it must be named, or which file did not parse and where. Empty when there is
    // nothing to add.
    static QString details(const Result& result);
    // How many questions of the opened UI file have an answer from the tags file (0 for a template).
    static int restoredAnswers(const Result& result, const WizardState& state);
};
