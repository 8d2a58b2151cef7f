#pragma once

#include "loading/UiPage.h"
#include "questionnaire/FieldRefusal.h"
#include "questionnaire/FieldValue.h"
#include "questionnaire/QuestionnaireField.h"

#include <QList>
#include <QString>

class WizardState;

// One questionnaire page without widgets, built from its UI-file page the way an input page is: its
// page rule and field rules go into the state, its fields start from defaults or restored values,
// and the field rules are applied once.
class QuestionnairePage
{
public:
    QuestionnairePage(int pageId, const UiPage& page, WizardState& state);

    int pageId() const;
    QString title() const;
    QString subtitle() const;
    const UiPage& definition() const;

    QList<QuestionnaireField>& fields();
    const QList<QuestionnaireField>& fields() const;
    QList<FieldValue> fieldValues() const;
    bool valueOf(const QString& name, QString& value) const;

    // Enables or disables the fields that have a rule.
    void updateDependencies(const WizardState& state);
    bool isComplete() const;
    // Every field that is not acceptable, in item order.
    QList<FieldRefusal> refusals() const;

    // What the input page does when asked for its next page: its tags replace its earlier ones in
    // the store, then the first page from candidate on that no page rule skips is the answer.
    void collectTags(WizardState& state) const;
    int nextId(int candidate, WizardState& state) const;

private:
    int m_pageId;
    UiPage m_page;
    QList<QuestionnaireField> m_fields;
};
