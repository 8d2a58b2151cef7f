/*
 * Models one input page without widgets. The constructor stores the page rule and each field's
 * rule in the state, builds the fields, and applies the field rules once. After edits,
 * updateDependencies applies the field rules again, and isComplete and refusals judge the fields.
 * nextId collects the page's tags before asking the page rules for the next id, so that collection
 * always comes first.
 */
#include "questionnaire/QuestionnairePage.h"

#include "app/WizardState.h"
#include "questionnaire/Dependencies.h"
#include "questionnaire/TagCollection.h"

QuestionnairePage::QuestionnairePage(int pageId, const UiPage& page, WizardState& state)
    : m_pageId(pageId)
    , m_page(page)
{
    // Stored before the hasItems check, so a page without items still has its page rule.
    Dependencies::storePageRule(pageId, page, state);
    if (!page.hasItems) {
        return;
    }
    for (const UiItem& item : page.items) {
        if (!item.isField()) {
            continue;
        }
        m_fields.append(QuestionnaireField::fromItem(item, state));
        // Only items that are fields get a field and a field rule, in item order.
        Dependencies::storeFieldRule(item, state);
    }
    updateDependencies(state);
}

int QuestionnairePage::pageId() const
{
    return m_pageId;
}

QString QuestionnairePage::title() const
{
    return m_page.title;
}

QString QuestionnairePage::subtitle() const
{
    return m_page.subtitle;
}

const UiPage& QuestionnairePage::definition() const
{
    return m_page;
}

QList<QuestionnaireField>& QuestionnairePage::fields()
{
    return m_fields;
}

const QList<QuestionnaireField>& QuestionnairePage::fields() const
{
    return m_fields;
}

QList<FieldValue> QuestionnairePage::fieldValues() const
{
    QList<FieldValue> values;
    values.reserve(m_fields.size());
    for (const QuestionnaireField& field : m_fields) {
        values.append({field.name(), field.value()});
    }
    return values;
}

bool QuestionnairePage::valueOf(const QString& name, QString& value) const
{
    return Dependencies::valueOf(fieldValues(), name, value);
}

void QuestionnairePage::updateDependencies(const WizardState& state)
{
    const QVector<Dependencies::FieldState> states = Dependencies::fieldStates(fieldValues(), state);
    for (int i = 0; i < m_fields.size(); ++i) {
        // states is indexed like m_fields because it is built from fieldValues in the same order.
        // A Free field has no rule, so its enabled state stays as it was.
        if (states.at(i) != Dependencies::FieldState::Free) {
            m_fields[i].setEnabled(states.at(i) == Dependencies::FieldState::Enabled);
        }
    }
}

bool QuestionnairePage::isComplete() const
{
    for (const QuestionnaireField& field : m_fields) {
        if (!field.isAcceptable()) {
            return false;
        }
    }
    return true;
}

QList<FieldRefusal> QuestionnairePage::refusals() const
{
    QList<FieldRefusal> list;
    for (const QuestionnaireField& field : m_fields) {
        if (field.isAcceptable()) {
            continue;
        }
        FieldRefusal refusal = FieldRefusal::of(field);
        refusal.pageId = m_pageId;
        refusal.pageTitle = m_page.title;
        list.append(refusal);
    }
    return list;
}

void QuestionnairePage::collectTags(WizardState& state) const
{
    TagCollection::collect(m_pageId, fieldValues(), state);
}

int QuestionnairePage::nextId(int candidate, WizardState& state) const
{
    // Collected first so that page rules which read tags see this page's current answers.
    collectTags(state);
    return Dependencies::nextPageId(candidate, state);
}
