/*
 * A plain record of one name and two lists of values, with no behaviour of its own.
 */
#pragma once

#include <QString>
#include <QStringList>

struct DependencyRule
{
    QString depends;
    QStringList enableValues;
    QStringList disableValues;
};
