#include "loading/TemplateReader.h"

#include <QFile>
#include <QTextStream>

QStringList TemplateReader::readTemplate(const QString& path)
{
    // Placeholder: plain read until include expansion is built.
    QStringList lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return lines;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.startsWith(QLatin1String(";;"))) {
            lines.append(line);
        }
    }
    return lines;
}
