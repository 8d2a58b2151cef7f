/*
 * Builds a FieldRefusal from a field's current value and validator, and words it for the wizard
 * page (shortText) and for the command line (describe). The reason is chosen from the value alone:
 * a line break comes first, then an empty value, then a value the validator refuses. The words for
 * what is allowed come from the validator's kind, or from the item's help text for a regular
 * expression.
 */
#include "questionnaire/FieldRefusal.h"

#include "questionnaire/QuestionnaireField.h"

#include <QCoreApplication>

namespace {
    // The struct is not a QObject, so this helper supplies the "FieldRefusal" translation context
    // itself.
    QString tr(const char* text)
    {
        return QCoreApplication::translate("FieldRefusal", text);
    }
} // namespace

FieldRefusal FieldRefusal::of(const QuestionnaireField& field)
{
    FieldRefusal refusal;
    refusal.fieldName = field.name();
    refusal.fieldLabel = field.label();
    refusal.value = field.value();
    // A line break takes precedence, so a value holding only a newline is reported as a line break
    // and not as empty.
    if (QuestionnaireField::holdsLineBreak(refusal.value)) {
        refusal.reason = Reason::LineBreak;
    } else {
        refusal.reason = refusal.value.isEmpty() ? Reason::EmptyMandatory : Reason::ValueRefused;
    }
    refusal.allowedForm = allowedFormOf(field);
    return refusal;
}

QString FieldRefusal::allowedFormOf(const QuestionnaireField& field)
{
    if (!field.hasValidator()) {
        return QString();
    }
    const FieldValidator& validator = field.validator();
    switch (validator.kind()) {
    case FieldValidator::Kind::None:
        return QString();
    case FieldValidator::Kind::IntRange:
        // For example, bounds 1 and 4000 give "a whole number from 1 to 4000".
        return tr("a whole number from %1 to %2").arg(validator.bottom()).arg(validator.top());
    case FieldValidator::Kind::RegExp:
        // A pattern that does not compile accepts nothing, so the error string is shown instead of
        // any form.
        if (!validator.isValid()) {
            return tr("no value at all: the UI file's validator is broken (%1)").arg(validator.errorString());
        }
        // The trimmed help text is preferred because a raw pattern means little to a person. The
        // pattern itself is shown only when there is no help.
        if (!field.help().trimmed().isEmpty()) {
            return field.help().trimmed();
        }
        return tr("text of the form %1").arg(validator.pattern());
    }
    return QString();
}

QString FieldRefusal::fieldTitle() const
{
    const QString label = fieldLabel.trimmed();
    // A label of blanks counts as none, so the tag name is used instead.
    return label.isEmpty() ? fieldName : label;
}

QString FieldRefusal::shortText() const
{
    if (reason == Reason::EmptyMandatory) {
        return tr("%1 must not be empty").arg(fieldTitle());
    }
    if (reason == Reason::LineBreak) {
        return tr("%1 must not hold a line break").arg(fieldTitle());
    }
    // Without an allowed form, the refused value itself is quoted. With one, the form alone
    // follows the title.
    return allowedForm.isEmpty() ? tr("%1 does not accept the value '%2'").arg(fieldTitle(), value)
                                 : fieldTitle() + QStringLiteral(": ") + allowedForm;
}

QString FieldRefusal::describe() const
{
    // Unlike fieldTitle(), this uses the raw label and always adds the tag name in brackets, so a
    // field without a label still shows "'' (NAME)".
    QString text
        = pageTitle + QStringLiteral(": '") + fieldLabel + QStringLiteral("' (") + fieldName + QStringLiteral(") ");
    if (reason == Reason::EmptyMandatory) {
        return text + tr("must not be empty");
    }
    if (reason == Reason::LineBreak) {
        return text + tr("must not hold a line break");
    }
    text += tr("does not accept the value '%1'").arg(value);
    // For example: "Network: 'LAN mask' (LAN_NETMASK) does not accept the value 'x': text of the
    // form ...".
    return allowedForm.isEmpty() ? text : text + QStringLiteral(": ") + allowedForm;
}
