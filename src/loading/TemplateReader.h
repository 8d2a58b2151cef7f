#pragma once

#include <QString>
#include <QStringList>

class TemplateReader
{
public:
    // The template's lines with ";;" lines dropped and "#include" lines expanded.
    static QStringList readTemplate(const QString& path);
};
