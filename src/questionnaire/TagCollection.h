#pragma once

#include "questionnaire/FieldValue.h"

#include <QList>
#include <QPair>
#include <QString>

class WizardState;

// Turns a page's field values into tags: each field's own tag, plus PREFIX_LEN and WILDCARD_MASK
// for names ending in "NETMASK" and "_LEN" for names ending in "STRING".
class TagCollection
{
public:
    // The field's own tag followed by its derived tags, in the order they are set.
    static QList<QPair<QString, QString>> tagsFor(const QString& name, const QString& value);
    // Replaces the page's map in the store with the tags of its fields, in item order.
    static void collect(int pageId, const QList<FieldValue>& fields, WizardState& state);

    // Leading one bits of a contiguous IPv4 mask, or -1.
    static int prefixLength(const QString& netmask);
    // The bitwise complement of the IPv4 address (of 0 when it is none), dotted.
    static QString wildcardMask(const QString& netmask);
};
