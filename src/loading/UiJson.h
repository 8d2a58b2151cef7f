#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

// The lenient readers of the UI file: a value of the wrong JSON type reads as empty.
namespace UiJson {
    QString string(const QJsonObject& object, const QString& key);
    QStringList strings(const QJsonObject& object, const QString& key);
    // Reads "depends", "enableValues" and "disableValues"; returns false when "depends" is absent.
    bool dependency(const QJsonObject& object, QString& depends, QStringList& enableValues, QStringList& disableValues);
} // namespace UiJson
