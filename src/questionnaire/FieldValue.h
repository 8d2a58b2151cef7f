#pragma once

#include <QString>

// The tag name and current tag value of one field of a page, in item order.
struct FieldValue
{
    QString name;
    QString value;
};
