#include "questionnaire/FieldRefusal.h"

QString FieldRefusal::describe() const
{
    QString text
        = pageTitle + QStringLiteral(": '") + fieldLabel + QStringLiteral("' (") + fieldName + QStringLiteral(") ");
    if (reason == Reason::EmptyMandatory) {
        return text + QStringLiteral("must not be empty");
    }
    return text + QStringLiteral("does not accept the value '") + value + QLatin1Char('\'');
}
