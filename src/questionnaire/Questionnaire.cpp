/*
 * Builds one QuestionnairePage per UI-file page, with consecutive ids, and answers questions about
 * them without widgets: looking pages up by id, setting values by tag name, and walking the pages
 * as repeated Next presses would. The pages and this class share the wizard state's dependency
 * rules and tag store. The constructor empties both before each page stores its own rules, and
 * walk reads and writes that same state.
 */
#include "questionnaire/Questionnaire.h"

#include "app/WizardState.h"

Questionnaire::Questionnaire(const QList<UiPage>& pages, WizardState& state, int firstPageId)
    : m_state(state)
    , m_firstPageId(firstPageId)
{
    // Cleared first because each page's constructor adds its own rules. Tags of pages below
    // firstPageId stay in the store.
    state.clearDependencyRules();
    for (const int pageId : state.pageTags().keys()) {
        if (pageId >= firstPageId) {
            state.removePageTags(pageId);
        }
    }
    m_pages.reserve(static_cast<size_t>(pages.size()));
    for (int k = 0; k < pages.size(); ++k) {
        // Page k gets id firstPageId + k. With the default of 2 and three pages, the ids are 2, 3
        // and 4, and finishPageId is 5.
        m_pages.emplace_back(firstPageId + k, pages.at(k), state);
    }
}

int Questionnaire::firstPageId() const
{
    return m_firstPageId;
}

int Questionnaire::finishPageId() const
{
    return m_firstPageId + pageCount();
}

int Questionnaire::pageCount() const
{
    return static_cast<int>(m_pages.size());
}

QuestionnairePage* Questionnaire::page(int pageId)
{
    const int index = pageId - m_firstPageId;
    // Any id below firstPageId, or at or past finishPageId, maps to null, which is also what ends
    // walk's loop.
    return (index >= 0 && index < pageCount()) ? &m_pages[static_cast<size_t>(index)] : nullptr;
}

const QuestionnairePage* Questionnaire::page(int pageId) const
{
    const int index = pageId - m_firstPageId;
    return (index >= 0 && index < pageCount()) ? &m_pages[static_cast<size_t>(index)] : nullptr;
}

QList<int> Questionnaire::pageIds() const
{
    QList<int> ids;
    for (const QuestionnairePage& page : m_pages) {
        ids.append(page.pageId());
    }
    return ids;
}

int Questionnaire::setValue(const QString& name, const QString& value)
{
    int taken = 0;
    for (QuestionnairePage& page : m_pages) {
        for (QuestionnaireField& field : page.fields()) {
            // restore returns false for a combo box with no row of that tag value, so such a field
            // is not counted and keeps its row.
            if (field.name() == name && field.restore(value)) {
                ++taken;
            }
        }
    }
    return taken;
}

QStringList Questionnaire::fieldNames() const
{
    QStringList names;
    for (const QuestionnairePage& page : m_pages) {
        for (const QuestionnaireField& field : page.fields()) {
            // A tag name used on several pages is listed once, where it first appears.
            if (!names.contains(field.name())) {
                names.append(field.name());
            }
        }
    }
    return names;
}

QStringList Questionnaire::offeredValues(const QString& name) const
{
    for (const QuestionnairePage& page : m_pages) {
        for (const QuestionnaireField& field : page.fields()) {
            if (field.name() == name && field.kind() == QuestionnaireField::Kind::ComboBox) {
                return field.offeredValues();
            }
        }
    }
    return QStringList();
}

Questionnaire::Walk Questionnaire::walk()
{
    Walk walk;
    // Next on the load page always shows the first input page: only input pages skip.
    int id = m_firstPageId;
    while (QuestionnairePage* current = page(id)) {
        walk.visitedPageIds.append(id);
        current->updateDependencies(m_state);
        // The wizard asks a page for its next id as soon as it is shown, which already collects.
        current->collectTags(m_state);
        if (!current->isComplete()) {
            walk.stoppedPageId = id;
            walk.refusals = current->refusals();
            return walk;
        }
        // nextId collects the tags again and then skips pages that page rules disable. An id that
        // names no page ends the loop.
        id = current->nextId(id + 1, m_state);
    }
    // Only landing exactly on finishPageId counts as reaching the review page. Any other id
    // outside the pages is a dead end.
    walk.finished = id == finishPageId();
    if (!walk.finished && !walk.visitedPageIds.isEmpty()) {
        // A page rule pointed past the review page: the wizard's Next leads nowhere.
        walk.stoppedPageId = walk.visitedPageIds.constLast();
    }
    return walk;
}

QHash<QString, QString> Questionnaire::tags() const
{
    return m_state.allTags();
}

QStringList Questionnaire::tagLines() const
{
    return m_state.tagLines();
}
