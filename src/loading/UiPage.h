#pragma once

#include "loading/UiItem.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// One element of the UI file's "pages" array, with the defaults applied.
struct UiPage
{
    static UiPage fromJson(const QJsonObject& object);
    // Elements that are not objects count as empty objects.
    static QList<UiPage> fromArray(const QJsonArray& pages);

    QString title;
    QString subtitle;

    bool hasDepends = false;
    QString depends;
    QStringList enableValues;
    QStringList disableValues; // "" and "0" when "depends" is given without either list

    bool hasItems = false;
    QList<UiItem> items;
};
