#pragma once

#include <QDateTime>

// At most one update check per hour of the local clock; the record is written before the check runs.
class UpdateThrottle
{
public:
    static bool shouldCheck();
    static bool shouldCheck(const QDateTime& now);
};
