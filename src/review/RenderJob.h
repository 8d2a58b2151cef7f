#pragma once

#include "app/TemplateOpener.h"
#include "engine/RenderThread.h"
#include "engine/TemplateEngine.h"
#include "loading/UiPage.h"
#include "questionnaire/Questionnaire.h"
#include "review/ConfigWriter.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class WizardState;

// Open, answer, render, save: what one configuration takes, without widgets. open() reads the
// template (with its includes) and its UI file once; run() answers and renders on a WizardState as
// often as wanted, each time from the same opened files. The review page renders and saves through
// render() and save(), so the wizard and plenwick-render give the same bytes.
class RenderJob
{
    Q_DECLARE_TR_FUNCTIONS(RenderJob)

public:
    using Answers = QList<QPair<QString, QString>>; // tag name, value; applied in order

    // What one run of the questionnaire and the engine came to.
    struct Run
    {
        enum class Status
        {
            Rendered,
            UnknownField, // an answer names no field of the questionnaire
            ValueNotOffered, // an answer's value is none of the tag values its combo box offers
            Refused, // a page keeps Next disabled: walk.refusals says why
            Stuck, // a page rule points past the review page
        };

        Status status = Status::Stuck;
        QString answerName; // UnknownField, ValueNotOffered: the answer that was not taken
        QString answerValue;
        QStringList offeredValues; // ValueNotOffered: the tag values the combo box offers
        Questionnaire::Walk walk;
        QString stoppedPageTitle; // the stopped page's title, or its id when it has none to find
        RenderResult result; // filled when Rendered; its error says why the engine stopped
        bool abandoned = false; // an expression is stuck in the script engine and still running

        bool rendered() const
        {
            return status == Status::Rendered;
        }
        // Why a page kept Next disabled, one line for a person per reason: the refused fields, or
        // the page that leads nowhere. Empty when rendered; an answer not taken is for the caller to
        // word, as it knows where the answer came from.
        QStringList problems() const;
    };

    // Opens chosenPath (a template or a tags file) as the load page does and reads the template;
    // templateOverride replaces the template a tags file names. Check isOpen() before run().
    static RenderJob open(const QString& chosenPath, const QString& templateOverride = QString());

    bool isOpen() const;
    // Why open() failed, for a person; empty when it did not.
    QString errorText() const;
    const TemplateOpener::Result& opened() const;
    QString templatePath() const;
    QString uiPath() const;
    const QStringList& templateLines() const;
    const QList<UiPage>& pages() const;

    // One run on state: the template, the proposed output name and the restored values of the
    // opened files go into it, the questionnaire is built on it (dropping earlier answers), takes
    // answers over the defaults and restored values, and is walked as if Next were pressed on every
    // page; when the review page is reached the template is rendered with the collected tags.
    Run run(WizardState& state, const Answers& answers = Answers(),
            RenderThread::Wait wait = RenderThread::Wait::Blocking) const;

    // The engine over the state's template and tags, as the review page shows them, on a thread of
    // its own so that a stuck expression cannot hold the caller.
    static RenderThread::Outcome render(const WizardState& state, RenderThread::Wait wait);
    // "Save File": the output split at ">>>" markers beside chosenPath plus the tags file from the
    // state; the state proposes chosenPath for the next save, whatever the outcome, and remembers its
    // folder once something was written there.
    static SaveResult save(const QStringList& outputLines, const QString& chosenPath, WizardState& state);
    // The two halves of save(), so that the wizard can ask before replacing files: every check first,
    // then the writes of a plan without refusals.
    static SavePlan planSave(const QStringList& outputLines, const QString& chosenPath, const WizardState& state);
    static SaveResult save(const SavePlan& plan, const QString& chosenPath, WizardState& state);

private:
    RenderJob() = default;

    TemplateOpener::Result m_opened;
    bool m_templateRead = false;
    QString m_readError; // why the template could not be read, when the reader said
    QStringList m_templateLines;
    QList<UiPage> m_pages;
    QString m_outputFileName;
    QString m_tagsFilePath;
    QString m_savedOutputPath;
    QHash<QString, QString> m_restoredValues;
};
