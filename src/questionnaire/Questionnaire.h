#pragma once

#include "loading/UiPage.h"
#include "questionnaire/FieldRefusal.h"
#include "questionnaire/QuestionnairePage.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class WizardState;

// The questionnaire of one UI file without widgets. It answers what the wizard's input pages would:
// which pages are shown, which fields are refused, and which tags end up in the store when Next is
// pressed on every page. Page ids run from firstPageId in UI-file order; the review page follows.
class Questionnaire
{
public:
    struct Walk
    {
        bool finished = false; // the review page was reached
        QList<int> visitedPageIds; // in the order shown
        int stoppedPageId = -1; // the page whose Next stays disabled, when not finished
        QList<FieldRefusal> refusals; // that page's unacceptable fields
    };

    static constexpr int DefaultFirstPageId = 2;

    // Replaces the previous questionnaire in the state as loading a UI file does: the dependency rules
    // and the tags of input pages are emptied, then every page is built in order, taking restored values
    // from the state.
    Questionnaire(const QList<UiPage>& pages, WizardState& state, int firstPageId = DefaultFirstPageId);

    int firstPageId() const;
    int finishPageId() const;
    int pageCount() const;
    // Null for an id that is not an input page.
    QuestionnairePage* page(int pageId);
    const QuestionnairePage* page(int pageId) const;
    QList<int> pageIds() const;

    // Gives every field of that tag name the value as a restored value (combo boxes by tag value).
    // Returns how many fields took it.
    int setValue(const QString& name, const QString& value);
    // The tag names of all fields, in page and item order, each once.
    QStringList fieldNames() const;
    // The values the first combo box of that tag name offers; empty when no combo box has it.
    QStringList offeredValues(const QString& name) const;

    // Shows the first page, then presses Next on every page without editing until the review page is
    // reached or a page's Next stays disabled.
    Walk walk();

    // The merged tag dictionary and the tags-file lines of the store.
    QHash<QString, QString> tags() const;
    QStringList tagLines() const;

private:
    WizardState& m_state;
    int m_firstPageId;
    std::vector<QuestionnairePage> m_pages;
};
