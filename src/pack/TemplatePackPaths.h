#pragma once

#include <QString>

class TemplatePackPaths
{
public:
    // The writable application-local data location followed by "/templatesPack".
    static QString packFolder();
    static QString dataFolder();
};
