/*
 * Stores and evaluates the rules that enable fields and skip pages according to another tag's
 * value. Rules built from UI items by makeRule() go into the WizardState under a field's tag name
 * or pageKey(). fieldStates() and nextPageId() later look them up, fetch the control value and
 * apply enables().
 */
#include "questionnaire/Dependencies.h"

#include "app/WizardState.h"
#include "loading/UiItem.h"
#include "loading/UiPage.h"

QString Dependencies::pageKey(int pageId)
{
    // Page 7 gets the key "PAGE:7". The prefix keeps page rules apart from field rules keyed by
    // tag name.
    return QStringLiteral("PAGE:%1").arg(pageId);
}

DependencyRule Dependencies::makeRule(const QString& depends, const QStringList& enableValues,
                                      const QStringList& disableValues)
{
    DependencyRule rule;
    rule.depends = depends;
    rule.enableValues = enableValues;
    rule.disableValues = disableValues;
    if (rule.enableValues.isEmpty() && rule.disableValues.isEmpty()) {
        // By default a rule disables on "" and "0", so any other control value, such as "1" or
        // "yes", enables.
        rule.disableValues = QStringList{QString(), QStringLiteral("0")};
    }
    return rule;
}

bool Dependencies::enables(const DependencyRule& rule, const QString& value)
{
    if (!rule.disableValues.isEmpty()) {
        // For example, with disableValues ["0"], "0" disables and "" enables. enableValues are
        // then never consulted.
        return !rule.disableValues.contains(value, Qt::CaseSensitive);
    }
    return rule.enableValues.contains(value, Qt::CaseSensitive);
}

void Dependencies::storePageRule(int pageId, const UiPage& page, WizardState& state)
{
    if (page.hasDepends) {
        state.setDependencyRule(pageKey(pageId), makeRule(page.depends, page.enableValues, page.disableValues));
    }
}

void Dependencies::storeFieldRule(const UiItem& item, WizardState& state)
{
    // Only field items are stored, and under their parameter name, which is the name fieldStates()
    // looks up.
    if (item.isField() && item.hasDepends) {
        state.setDependencyRule(item.paramName, makeRule(item.depends, item.enableValues, item.disableValues));
    }
}

bool Dependencies::valueOf(const QList<FieldValue>& fields, const QString& name, QString& value)
{
    // The search is linear, and the first field with the name wins when names repeat.
    for (const FieldValue& field : fields) {
        if (field.name == name) {
            value = field.value;
            return true;
        }
    }
    return false;
}

QVector<Dependencies::FieldState> Dependencies::fieldStates(const QList<FieldValue>& fields, const WizardState& state)
{
    QVector<FieldState> states;
    states.reserve(fields.size());
    for (const FieldValue& field : fields) {
        const auto rule = state.dependencyRules().constFind(field.name);
        if (rule == state.dependencyRules().constEnd()) {
            states.append(FieldState::Free);
            continue;
        }
        QString control;
        if (!valueOf(fields, rule->depends, control)) {
            // When neither the page nor the store has the tag, control stays empty, so a default
            // rule disables the field.
            state.findTag(rule->depends, control);
        }
        states.append(enables(*rule, control) ? FieldState::Enabled : FieldState::Disabled);
    }
    return states;
}

int Dependencies::nextPageId(int candidate, const WizardState& state)
{
    // The loop ends at the first id that has no page rule or whose rule enables. If pages 3 and 4
    // are both skipped and 5 has no rule, a candidate of 3 gives 5.
    for (;;) {
        const auto rule = state.dependencyRules().constFind(pageKey(candidate));
        if (rule == state.dependencyRules().constEnd()) {
            return candidate;
        }
        QString control;
        state.findTag(rule->depends, control);
        if (enables(*rule, control)) {
            return candidate;
        }
        ++candidate;
    }
}
