/*
 * Makes one configuration without widgets. open() fills a RenderJob from a scratch WizardState.
 * run() copies those opened values into the caller's state, applies the answers through a
 * Questionnaire, walks it and renders. save() writes through ConfigWriter. run() is const, so one
 * opened job can serve any number of runs; render and the save functions take the state
 * explicitly, so the review page and other callers share one path from text to disk.
 */
#include "review/RenderJob.h"

#include "app/WizardState.h"
#include "loading/TemplateReader.h"

#include <QFileInfo>

// Only Refused and Stuck give lines; Rendered, UnknownField and ValueNotOffered all give an empty
// list.
QStringList RenderJob::Run::problems() const
{
    QStringList lines;
    if (status == Status::Refused) {
        for (const FieldRefusal& refusal : walk.refusals) {
            lines.append(refusal.describe());
        }
    } else if (status == Status::Stuck) {
        lines.append(tr("the wizard would not leave page \"%1\"").arg(stoppedPageTitle));
    }
    return lines;
}

// A failed open returns at once with everything else left at its defaults, so isOpen() is false
// and errorText() gives the opener's reason.
RenderJob RenderJob::open(const QString& chosenPath, const QString& templateOverride)
{
    RenderJob job;
    // A scratch state: what opening leaves in it is kept here and handed to every run.
    WizardState state;
    job.m_opened = TemplateOpener::open(chosenPath, state, templateOverride);
    if (job.m_opened.status != TemplateOpener::Status::Ok) {
        return job;
    }
    // A read failure is recorded rather than returned; isOpen and errorText check m_templateRead.
    job.m_templateRead = TemplateReader::readTemplate(job.m_opened.templatePath, job.m_templateLines, &job.m_readError);
    job.m_pages = job.m_opened.ui.parsedPages();
    job.m_outputFileName = state.outputFileName();
    job.m_tagsFilePath = state.tagsFilePath();
    job.m_savedOutputPath = state.savedOutputPath();
    job.m_restoredValues = state.restoredValues();
    return job;
}

bool RenderJob::isOpen() const
{
    return m_opened.status == TemplateOpener::Status::Ok && m_templateRead;
}

QString RenderJob::errorText() const
{
    if (m_opened.status != TemplateOpener::Status::Ok) {
        return TemplateOpener::describe(m_opened);
    }
    if (m_templateRead) {
        return QString();
    }
    // When the reader gives no reason, a generic message names the template path instead.
    return m_readError.isEmpty() ? tr("cannot read template %1").arg(m_opened.templatePath) : m_readError;
}

const TemplateOpener::Result& RenderJob::opened() const
{
    return m_opened;
}

QString RenderJob::templatePath() const
{
    return m_opened.templatePath;
}

QString RenderJob::uiPath() const
{
    return m_opened.uiPath;
}

const QStringList& RenderJob::templateLines() const
{
    return m_templateLines;
}

const QList<UiPage>& RenderJob::pages() const
{
    return m_pages;
}

RenderJob::Run RenderJob::run(WizardState& state, const Answers& answers, RenderThread::Wait wait) const
{
    Run run;
    // Every value taken from opening is put back before the questionnaire is built, so a state
    // used by an earlier run starts out like a fresh one. Restored values are cleared first, so
    // keys left by that run do not survive.
    state.setTemplateLines(m_templateLines);
    state.setTemplatePath(m_opened.templatePath);
    state.setOutputFileName(m_outputFileName);
    state.setTagsFilePath(m_tagsFilePath);
    state.setSavedOutputPath(m_savedOutputPath);
    state.clearRestoredValues();
    for (auto it = m_restoredValues.constBegin(); it != m_restoredValues.constEnd(); ++it) {
        state.setRestoredValue(it.key(), it.value());
    }

    Questionnaire questionnaire(m_pages, state);
    for (const auto& answer : answers) {
        // A zero from setValue means nothing was set. The first such answer ends the run and later
        // answers are not tried; a known field name means the value was not offered, otherwise the
        // name is unknown.
        if (questionnaire.setValue(answer.first, answer.second) == 0) {
            run.answerName = answer.first;
            run.answerValue = answer.second;
            if (questionnaire.fieldNames().contains(answer.first)) {
                run.status = Run::Status::ValueNotOffered;
                run.offeredValues = questionnaire.offeredValues(answer.first);
            } else {
                run.status = Run::Status::UnknownField;
            }
            return run;
        }
    }
    run.walk = questionnaire.walk();
    // An unfinished walk stopped on some page. Any refusals mean that page kept Next disabled;
    // none means a page rule led nowhere. The title falls back to the page id when the page cannot
    // be found.
    if (!run.walk.finished) {
        const QuestionnairePage* page = questionnaire.page(run.walk.stoppedPageId);
        run.stoppedPageTitle = page ? page->title() : QString::number(run.walk.stoppedPageId);
        run.status = run.walk.refusals.isEmpty() ? Run::Status::Stuck : Run::Status::Refused;
        return run;
    }
    // Status becomes Rendered even when the engine stops with an error; callers find that in
    // result.error.
    RenderThread::Outcome outcome = render(state, wait);
    run.result = std::move(outcome.result);
    run.abandoned = outcome.abandoned;
    run.status = Run::Status::Rendered;
    return run;
}

RenderThread::Outcome RenderJob::render(const WizardState& state, RenderThread::Wait wait)
{
    return RenderThread::run(state.templateLines(), state.allTags(), wait);
}

SaveResult RenderJob::save(const QStringList& outputLines, const QString& chosenPath, WizardState& state)
{
    // Plans and writes with no question in between, for callers that have no one to confirm
    // replacing files.
    return save(planSave(outputLines, chosenPath, state), chosenPath, state);
}

SavePlan RenderJob::planSave(const QStringList& outputLines, const QString& chosenPath, const WizardState& state)
{
    return ConfigWriter::plan(outputLines, chosenPath, state.templatePath(), state.tagLines());
}

SaveResult RenderJob::save(const SavePlan& plan, const QString& chosenPath, WizardState& state)
{
    const SaveResult result = ConfigWriter::write(plan);
    // The proposed name changes even when nothing was written. The folder and the saved path
    // change as soon as at least one file was written, so a partial write still serves as the
    // predecessor for later comparisons.
    state.setOutputFileName(chosenPath);
    if (!result.written.isEmpty()) {
        state.setLastSaveFolder(QFileInfo(chosenPath).absolutePath());
        state.setSavedOutputPath(chosenPath);
    }
    return result;
}
