/*
 * Holds a field's definition and its current answer, and judges that answer without widgets.
 * fromItem builds a line edit or a combo box from a UI item, seeding the text or row from the
 * item's default and then from the state's restored value. Setters and restore change the answer
 * later, while value and isAcceptable read it for tags and for page completeness. The static
 * helpers are shared so that combo tag lookup and line-edit acceptance follow one set of rules.
 */
#include "questionnaire/QuestionnaireField.h"

#include "app/WizardState.h"
#include "loading/UiItem.h"

#include <QDebug>

QuestionnaireField QuestionnaireField::fromItem(const UiItem& item, const WizardState& state)
{
    QuestionnaireField field;
    field.m_name = item.paramName;
    field.m_label = item.label;
    field.m_help = item.help;
    QString restored;
    // restored means something only when hasRestored is true.
    const bool hasRestored = state.restoredValue(item.paramName, restored);

    if (item.type == UiItem::Type::ComboBox) {
        field.m_kind = Kind::ComboBox;
        // A combo box is never mandatory, and isAcceptable accepts it whatever row it has.
        field.m_mandatory = false;
        field.m_values = item.values;
        field.m_paramValues = item.paramValues;
        // An empty combo box starts with no row selected.
        field.m_currentIndex = item.values.isEmpty() ? -1 : 0;
        if (item.hasDefault) {
            // The loop does not stop at a match, so if several labels equal the default, the last
            // one is chosen.
            for (int row = 0; row < item.values.size(); ++row) {
                if (item.values.at(row) == item.defaultValue) {
                    field.m_currentIndex = row;
                }
            }
        }
        // The restored value is matched against tag values, not labels. When no row matches, the
        // default row is the fallback.
        if (hasRestored) {
            field.m_currentIndex
                = rowWithTagValue(field.m_paramValues, field.m_values.size(), restored, field.m_currentIndex);
        }
        return field;
    }

    field.m_kind = Kind::LineEdit;
    field.m_mandatory = item.mandatory;
    // A restored value replaces the default even when it is empty.
    field.m_text = hasRestored ? restored : item.defaultValue;
    if (item.hasValidator) {
        field.m_hasValidator = true;
        field.m_validator = FieldValidator::fromText(item.validator);
        if (!field.m_validator.isValid()) {
            // For the template author: the field will accept no text at all.
            qWarning().noquote() << QStringLiteral(
                                        "UI file: field '%1' has an invalid validator '%2' (%3); it accepts no value")
                                        .arg(item.paramName, item.validator, field.m_validator.errorString());
        }
    }
    return field;
}

QuestionnaireField::Kind QuestionnaireField::kind() const
{
    return m_kind;
}

QString QuestionnaireField::name() const
{
    return m_name;
}

QString QuestionnaireField::label() const
{
    return m_label;
}

QString QuestionnaireField::help() const
{
    return m_help;
}

bool QuestionnaireField::mandatory() const
{
    return m_mandatory;
}

bool QuestionnaireField::hasValidator() const
{
    return m_hasValidator;
}

const FieldValidator& QuestionnaireField::validator() const
{
    return m_validator;
}

QStringList QuestionnaireField::values() const
{
    return m_values;
}

QStringList QuestionnaireField::paramValues() const
{
    return m_paramValues;
}

QString QuestionnaireField::text() const
{
    return m_text;
}

void QuestionnaireField::setText(const QString& text)
{
    m_text = text;
}

int QuestionnaireField::currentIndex() const
{
    return m_currentIndex;
}

void QuestionnaireField::setCurrentIndex(int index)
{
    // Any index out of range becomes -1, meaning no row: for example 5 with three rows, or -2.
    m_currentIndex = (index >= 0 && index < m_values.size()) ? index : -1;
}

bool QuestionnaireField::isEnabled() const
{
    return m_enabled;
}

void QuestionnaireField::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

bool QuestionnaireField::restore(const QString& value)
{
    if (m_kind == Kind::LineEdit) {
        m_text = value;
        return true;
    }
    // The fallback of -1 marks "no match", so the current row is left as it was.
    const int row = rowWithTagValue(m_paramValues, m_values.size(), value, -1);
    if (row < 0) {
        return false;
    }
    m_currentIndex = row;
    return true;
}

QString QuestionnaireField::value() const
{
    // With no row selected, comboValue yields an empty string.
    return m_kind == Kind::LineEdit ? m_text : comboValue(m_paramValues, m_currentIndex);
}

bool QuestionnaireField::isAcceptable() const
{
    if (m_kind == Kind::ComboBox) {
        return true;
    }
    return lineEditAcceptable(m_enabled, m_text, m_mandatory, m_hasValidator, m_validator);
}

QStringList QuestionnaireField::offeredValues() const
{
    QStringList offered;
    for (int row = 0; row < m_values.size(); ++row) {
        offered.append(comboValue(m_paramValues, row));
    }
    return offered;
}

bool QuestionnaireField::holdsLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

QString QuestionnaireField::comboValue(const QStringList& paramValues, int index)
{
    // QStringList::value returns an empty string for an index out of range, including -1. So rows
    // beyond the end of paramValues have empty tag values.
    return paramValues.value(index);
}

int QuestionnaireField::rowWithTagValue(const QStringList& paramValues, int rowCount, const QString& value,
                                        int fallback)
{
    int found = fallback;
    for (int row = 0; row < rowCount; ++row) {
        if (comboValue(paramValues, row) == value) {
            // The loop does not stop at a match: with tag values a, b, a and value a, the result
            // is row 2.
            found = row;
        }
    }
    return found;
}

bool QuestionnaireField::lineEditAcceptable(bool enabled, const QString& text, bool mandatory, bool hasValidator,
                                            const FieldValidator& validator)
{
    // A line break would add lines to the configuration and the tags file; a disabled field's text is
    // collected all the same.
    if (holdsLineBreak(text)) {
        return false;
    }
    // A disabled field passes whatever its content, apart from the line-break check above.
    if (!enabled) {
        return true;
    }
    if (text.isEmpty()) {
        // Empty text passes unless the field is mandatory. The validator is never asked about
        // empty text.
        return !mandatory;
    }
    return !hasValidator || validator.accepts(text);
}
