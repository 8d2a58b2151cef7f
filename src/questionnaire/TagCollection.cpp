/*
 * Turns a page's field values into tags in the state and derives extra tags from the names. A name
 * ending in NETMASK also yields a prefix-length tag and a wildcard-mask tag, and a name ending in
 * STRING yields a length tag. collect replaces the page's earlier tags as a whole, so a field that
 * no longer yields a tag leaves nothing behind.
 */
#include "questionnaire/TagCollection.h"

#include "app/WizardState.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>

QList<QPair<QString, QString>> TagCollection::tagsFor(const QString& name, const QString& value)
{
    QList<QPair<QString, QString>> tags{qMakePair(name, value)};
    const QString netmask = QStringLiteral("NETMASK");
    if (name.endsWith(netmask, Qt::CaseSensitive)) {
        QString prefixName = name;
        // replace substitutes every occurrence: LAN_NETMASK becomes LAN_PREFIX_LEN here and
        // LAN_WILDCARD_MASK below.
        prefixName.replace(netmask, QStringLiteral("PREFIX_LEN"), Qt::CaseSensitive);
        tags.append(qMakePair(prefixName, QString::number(prefixLength(value))));
        QString wildcardName = name;
        wildcardName.replace(netmask, QStringLiteral("WILDCARD_MASK"), Qt::CaseSensitive);
        tags.append(qMakePair(wildcardName, wildcardMask(value)));
    }
    if (name.endsWith(QLatin1String("STRING"), Qt::CaseSensitive)) {
        tags.append(qMakePair(name + QStringLiteral("_LEN"), QString::number(value.length())));
    }
    return tags;
}

void TagCollection::collect(int pageId, const QList<FieldValue>& fields, WizardState& state)
{
    state.removePageTags(pageId);
    for (const FieldValue& field : fields) {
        const auto tags = tagsFor(field.name, field.value);
        for (const auto& tag : tags) {
            state.setTag(pageId, tag.first, tag.second);
        }
    }
}

int TagCollection::prefixLength(const QString& netmask)
{
    QNetworkAddressEntry entry;
    entry.setIp(QHostAddress(QStringLiteral("10.0.0.1")));
    entry.setNetmask(QHostAddress(netmask));
    return entry.prefixLength();
}

QString TagCollection::wildcardMask(const QString& netmask)
{
    const quint32 address = QHostAddress(netmask).toIPv4Address();
    return QHostAddress(~address).toString();
}
