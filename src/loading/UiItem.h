#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// One element of a page's "items" array, with the defaults applied for absent or mistyped keys.
// Only what the item's type reads is filled in; the has* flags tell absent keys from empty ones.
struct UiItem
{
    enum class Type
    {
        LineEdit,
        ComboBox,
        Separator,
        Empty,
        Header,
        Text,
        Image,
        Unknown,
    };

    static UiItem fromJson(const QJsonObject& object);

    // A line edit with a tag name, or a combo box with a tag name and values: the items that
    // supply a tag and get a field record.
    bool isField() const;

    Type type = Type::LineEdit;

    bool hasLabel = false;
    QString label;
    bool hasParamName = false;
    QString paramName;
    bool hasDefault = false;
    QString defaultValue;
    bool hasHelp = false;
    QString help;
    bool hasValidator = false;
    QString validator;
    bool mandatory = true;
    bool hasValues = false;
    QStringList values;
    bool hasParamValues = false;
    QStringList paramValues; // the shown values when "paramValues" is absent

    bool hasDepends = false;
    QString depends;
    QStringList enableValues;
    QStringList disableValues; // "" and "0" when "depends" is given without either list

    bool hasHtml = false;
    QString html;
    bool hasFile = false;
    QString file;
};
