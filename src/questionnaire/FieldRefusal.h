#pragma once

#include <QString>

// Why the wizard keeps Next disabled on a page: one field whose content is not acceptable.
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

    // One line for a person, e.g. "Network: 'LAN mask' (LAN_NETMASK) must not be empty".
    QString describe() const;
};
