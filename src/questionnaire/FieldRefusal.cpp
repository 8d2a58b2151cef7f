#include "questionnaire/FieldRefusal.h"

QString FieldRefusal::describe() const
{
    QString text
        = pageTitle + QStringLiteral(": '") + fieldLabel + QStringLiteral("' (") + fieldName + QStringLiteral(") ");
    if (reason == Reason::EmptyMandatory) {
        return text + QStringLiteral("must not be empty");
    }
    if (reason == Reason::LineBreak) {
        return text + QStringLiteral("must not hold a line break");
    }
    return text + QStringLiteral("does not accept the value '") + value + QLatin1Char('\'');
}
