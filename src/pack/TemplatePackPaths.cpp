/*
 * Builds the template pack folder as "templatesPack" under the writable application-local data
 * location.
 */
#include "pack/TemplatePackPaths.h"

#include <QStandardPaths>

QString TemplatePackPaths::dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString TemplatePackPaths::packFolder()
{
    return dataFolder() + QStringLiteral("/templatesPack");
}
