/*
 * Reads strings and string lists out of a JSON object, turning absent or mistyped values into
 * empty ones, and fills the dependency triple shared by pages and items.
 */
#include "loading/UiJson.h"

#include <QJsonArray>
#include <QJsonValue>

QString UiJson::string(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString();
}

QStringList UiJson::strings(const QJsonObject& object, const QString& key)
{
    QStringList list;
    const QJsonArray array = object.value(key).toArray();
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        // A non-string element becomes an empty string, keeping the list's positions.
        list.append(element.toString());
    }
    return list;
}

bool UiJson::dependency(const QJsonObject& object, QString& depends, QStringList& enableValues,
                        QStringList& disableValues)
{
    if (!object.contains(QLatin1String("depends"))) {
        return false;
    }
    depends = string(object, QStringLiteral("depends"));
    enableValues = strings(object, QStringLiteral("enableValues"));
    disableValues = strings(object, QStringLiteral("disableValues"));
    // Empty and absent lists alike take the default: {"depends":"x","enableValues":[]} gives
    // disableValues of "" and "0".
    if (enableValues.isEmpty() && disableValues.isEmpty()) {
        disableValues = QStringList{QString(), QStringLiteral("0")};
    }
    return true;
}
