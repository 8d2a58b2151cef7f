/*
 * Builds a UiItem from one JSON object: typeOf() picks the type, and fromJson() then reads only
 * the keys that type uses, each through the lenient UiJson readers, so a mistyped value reads as
 * empty rather than failing. isField() decides from the parsed flags which items are fields, and
 * fromJson() uses it to read a dependency only for those.
 */
#include "loading/UiItem.h"

#include "loading/UiJson.h"

#include <QJsonValue>

namespace {
    UiItem::Type typeOf(const QJsonObject& object)
    {
        // An item without a "type" key is a line edit; a present "type" that is not a string reads
        // as "" and becomes Unknown. Matching ignores case, so "ComboBox" and "combobox" agree.
        if (!object.contains(QLatin1String("type"))) {
            return UiItem::Type::LineEdit;
        }
        const QString type = UiJson::string(object, QStringLiteral("type")).toLower();
        if (type == QLatin1String("lineedit")) {
            return UiItem::Type::LineEdit;
        }
        if (type == QLatin1String("combobox")) {
            return UiItem::Type::ComboBox;
        }
        if (type == QLatin1String("separator")) {
            return UiItem::Type::Separator;
        }
        if (type == QLatin1String("empty")) {
            return UiItem::Type::Empty;
        }
        if (type == QLatin1String("header")) {
            return UiItem::Type::Header;
        }
        if (type == QLatin1String("text")) {
            return UiItem::Type::Text;
        }
        if (type == QLatin1String("image")) {
            return UiItem::Type::Image;
        }
        return UiItem::Type::Unknown;
    }

    bool optionalString(const QJsonObject& object, const char* key, QString& value)
    {
        const QString name = QLatin1String(key);
        // The flag reports presence, not type: {"label": 5} sets it and leaves value empty.
        if (!object.contains(name)) {
            return false;
        }
        value = UiJson::string(object, name);
        return true;
    }
} // namespace

UiItem UiItem::fromJson(const QJsonObject& object)
{
    UiItem item;
    item.type = typeOf(object);

    switch (item.type) {
    case Type::LineEdit:
    case Type::ComboBox:
        item.hasLabel = optionalString(object, "label", item.label);
        item.hasParamName = optionalString(object, "paramName", item.paramName);
        item.hasDefault = optionalString(object, "default", item.defaultValue);
        item.hasHelp = optionalString(object, "help", item.help);
        if (item.type == Type::LineEdit) {
            item.hasValidator = optionalString(object, "validator", item.validator);
            // Only a real JSON boolean can keep a field mandatory; any other value makes it optional.
            const QJsonValue mandatory = object.value(QLatin1String("mandatory"));
            // Absent means mandatory and true stays mandatory; false, "true" or 1 all make the
            // field optional.
            item.mandatory = mandatory.isUndefined() ? true : (mandatory.isBool() && mandatory.toBool());
        } else {
            item.mandatory = false;
            item.hasValues = object.contains(QLatin1String("values"));
            item.values = UiJson::strings(object, QStringLiteral("values"));
            item.hasParamValues = object.contains(QLatin1String("paramValues"));
            // paramValues falls back to a copy of values only when its key is absent; a present
            // but non-array "paramValues" gives an empty list.
            item.paramValues
                = item.hasParamValues ? UiJson::strings(object, QStringLiteral("paramValues")) : item.values;
        }
        // A combo box with a paramName but no "values" key is no field, so its "depends" is not
        // read and hasDepends stays false.
        if (item.isField()) {
            item.hasDepends = UiJson::dependency(object, item.depends, item.enableValues, item.disableValues);
        }
        break;
    case Type::Header:
        item.hasLabel = optionalString(object, "label", item.label);
        break;
    case Type::Text:
        item.hasHtml = optionalString(object, "html", item.html);
        break;
    case Type::Image:
        item.hasFile = optionalString(object, "file", item.file);
        break;
    case Type::Separator:
    case Type::Empty:
    case Type::Unknown:
        break;
    }
    return item;
}

bool UiItem::isField() const
{
    switch (type) {
    case Type::LineEdit:
        return hasParamName;
    case Type::ComboBox:
        // hasValues only records that the key exists, so an empty or non-array "values" still
        // counts.
        return hasParamName && hasValues;
    default:
        return false;
    }
}
