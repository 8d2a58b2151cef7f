#pragma once

#include "questionnaire/FieldValidator.h"

#include <QString>
#include <QStringList>

class WizardState;
struct UiItem;

// One field of a questionnaire page without widgets: a line edit (text) or a combo box (current row
// and the tag value of each row). Input pages take their initial state from it; a program without
// widgets edits and judges it directly.
class QuestionnaireField
{
public:
    enum class Kind
    {
        LineEdit,
        ComboBox,
    };

    // item.isField() must hold. Initial text or row come from the item's "default", replaced by the
    // restored value of the tag name when the state has one.
    static QuestionnaireField fromItem(const UiItem& item, const WizardState& state);

    Kind kind() const;
    QString name() const;
    QString label() const;
    // The item's "help", shown as the field's tool tip.
    QString help() const;
    bool mandatory() const;
    bool hasValidator() const;
    const FieldValidator& validator() const;
    QStringList values() const;
    QStringList paramValues() const;
    // The tag value of every row of a combo box, in row order; empty for a line edit.
    QStringList offeredValues() const;

    QString text() const;
    void setText(const QString& text);
    int currentIndex() const;
    void setCurrentIndex(int index);
    bool isEnabled() const;
    void setEnabled(bool enabled);

    // Takes value as a restored value would: a line edit's text, or the last combo row whose tag
    // value equals it (false, nothing changed, when no row does).
    bool restore(const QString& value);

    // The tag value: the text, or the current row's tag value.
    QString value() const;
    bool isAcceptable() const;

    static QString comboValue(const QStringList& paramValues, int index);
    // The last of rowCount rows whose tag value equals value, or fallback.
    static int rowWithTagValue(const QStringList& paramValues, int rowCount, const QString& value, int fallback);
    static bool holdsLineBreak(const QString& text);
    // Never true for a text with a line break, which no line edit may hold.
    static bool lineEditAcceptable(bool enabled, const QString& text, bool mandatory, bool hasValidator,
                                   const FieldValidator& validator);

private:
    Kind m_kind = Kind::LineEdit;
    QString m_name;
    QString m_label;
    QString m_help;
    bool m_mandatory = false;
    bool m_hasValidator = false;
    FieldValidator m_validator;
    QStringList m_values;
    QStringList m_paramValues;
    QString m_text;
    int m_currentIndex = -1;
    bool m_enabled = true;
};
