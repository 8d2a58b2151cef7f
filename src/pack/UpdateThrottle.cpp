/*
 * Allows an update check only when the stored date and hour differ from the current ones, and
 * records the current pair as soon as a check is allowed.
 */
#include "pack/UpdateThrottle.h"

#include "pack/Settings.h"

bool UpdateThrottle::shouldCheck()
{
    return shouldCheck(QDateTime::currentDateTime());
}

bool UpdateThrottle::shouldCheck(const QDateTime& now)
{
    const QString today = now.date().toString(Qt::TextDate);
    const int hour = now.time().hour();
    // At 14:05 and again at 14:50 on the same day, the second call returns false. At 15:00 it
    // returns true again.
    if (Settings::string(Settings::Key::UpdateLastDate) == today
        && Settings::integer(Settings::Key::UpdateLastTime) == hour) {
        return false;
    }
    Settings::setValue(Settings::Key::UpdateLastDate, today);
    Settings::setValue(Settings::Key::UpdateLastTime, hour);
    return true;
}
