#pragma once

#include <QString>

class QuestionnaireField;

// Why the wizard keeps Next disabled on a page: one field whose content is not acceptable.
// The wizard's page and the command line word it with the same functions below.
struct FieldRefusal
{
    enum class Reason
    {
        EmptyMandatory, // the field must not be empty
        ValueRefused, // the validator does not accept the value
        LineBreak, // the value holds a line break
    };

    int pageId = -1;
    QString pageTitle;
    QString fieldName;
    QString fieldLabel; // the item's "label" as written in the UI file
    Reason reason = Reason::EmptyMandatory;
    QString value;
    QString allowedForm; // what the validator takes, in words; see allowedFormOf()

    // A refusal of that field for its current content; pageId and pageTitle are left to the caller.
    static FieldRefusal of(const QuestionnaireField& field);
    // What a field's validator takes, e.g. "a whole number from 1 to 4000"; the item's "help" stands
    // for a regular expression when there is one. Empty for a field without a validator.
    static QString allowedFormOf(const QuestionnaireField& field);

    // The field as a person knows it: its label, or its tag name when it has none.
    QString fieldTitle() const;
    // One short line for the page the field is on, e.g. "Concurrent sessions: a whole number from 1 to
    // 4000" or "Carrier proxy must not be empty".
    QString shortText() const;
    // One line naming the page too, e.g. "Network: 'LAN mask' (LAN_NETMASK) must not be empty".
    QString describe() const;
};
