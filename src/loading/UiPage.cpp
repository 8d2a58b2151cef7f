/*
 * Builds UiPage values from the pages array, applying defaults for a missing title or subtitle and
 * reading each item through UiItem.
 */
#include "loading/UiPage.h"

#include "loading/UiJson.h"

#include <QCoreApplication>
#include <QJsonValue>

UiPage UiPage::fromJson(const QJsonObject& object)
{
    UiPage page;
    // Defaults apply only when the key is absent; a present but non-string title or subtitle reads
    // as empty.
    page.title = object.contains(QLatin1String("title")) ? UiJson::string(object, QStringLiteral("title"))
                                                         : QCoreApplication::translate("UiPage", "Configuration");
    page.subtitle = object.contains(QLatin1String("subtitle")) ? UiJson::string(object, QStringLiteral("subtitle"))
                                                               : QStringLiteral(" ");
    page.hasDepends = UiJson::dependency(object, page.depends, page.enableValues, page.disableValues);

    page.hasItems = object.contains(QLatin1String("items"));
    const QJsonArray items = object.value(QLatin1String("items")).toArray();
    page.items.reserve(items.size());
    for (const QJsonValue& item : items) {
        // A non-object element becomes an empty object, which parses as a line edit with no keys.
        page.items.append(UiItem::fromJson(item.toObject()));
    }
    return page;
}

QList<UiPage> UiPage::fromArray(const QJsonArray& pages)
{
    QList<UiPage> list;
    list.reserve(pages.size());
    for (const QJsonValue& page : pages) {
        list.append(fromJson(page.toObject()));
    }
    return list;
}
