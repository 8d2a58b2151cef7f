#pragma once

#include "app/DependencyRule.h"
#include "questionnaire/FieldValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class WizardState;
struct UiItem;
struct UiPage;

// Enabling fields and skipping pages by the value of another tag. Rules live in
// WizardState::dependencyRules(), keyed by a field's tag name or "PAGE:" and the page id.
class Dependencies
{
public:
    enum class FieldState
    {
        Free, // no rule under the field's name
        Enabled,
        Disabled,
    };

    static QString pageKey(int pageId);
    // With both lists empty the rule disables on "" and "0".
    static DependencyRule makeRule(const QString& depends, const QStringList& enableValues,
                                   const QStringList& disableValues);
    // disableValues, when given, decide alone; otherwise only enableValues enable.
    static bool enables(const DependencyRule& rule, const QString& value);

    static void storePageRule(int pageId, const UiPage& page, WizardState& state);
    static void storeFieldRule(const UiItem& item, WizardState& state);

    // The first field of the page with that name gives its live value, enabled or not.
    static bool valueOf(const QList<FieldValue>& fields, const QString& name, QString& value);
    // What each field's rule decides: the control value comes from the page's own fields first, then
    // from the tags that other pages left in the store, else it is empty.
    static QVector<FieldState> fieldStates(const QList<FieldValue>& fields, const WizardState& state);
    // From the candidate id upwards, the first page that no page rule skips; control values come
    // from the tag store only.
    static int nextPageId(int candidate, const WizardState& state);
};
