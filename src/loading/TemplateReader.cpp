#include "loading/TemplateReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegExp>
#include <QTextStream>

namespace {
    struct IncludedFile
    {
        bool exists = false;
        bool readable = false;
        QStringList lines;
    };

    // Depth-first expansion: an included file's lines are expanded in place before the lines that
    // follow its include line, which is what repeated rescans from the top would produce, in one pass.
    class Expander
    {
    public:
        explicit Expander(const QString& folder)
            : m_folder(folder)
            , m_include(QStringLiteral("^\\s*#include\\s+(\\S+)"), Qt::CaseInsensitive)
        {
        }

        void expand(const QStringList& lines, int depth, QStringList& out)
        {
            for (const QString& line : lines) {
                QString name;
                if (!includeName(line, name)) {
                    out.append(line);
                    continue;
                }
                const IncludedFile file = load(m_folder.filePath(name)); // a copy: expanding grows the cache
                if (!file.exists) {
                    out.append(QStringLiteral("; couldn't find #include ") + name);
                    continue;
                }
                if (depth >= TemplateReader::MaxIncludeDepth) {
                    out.append(QStringLiteral("; #include ") + name + QStringLiteral(" not expanded: nested more than ")
                               + QString::number(TemplateReader::MaxIncludeDepth) + QStringLiteral(" deep"));
                    continue;
                }
                if (out.size() >= TemplateReader::MaxExpandedLines) {
                    out.append(QStringLiteral("; #include ") + name
                               + QStringLiteral(" not expanded: the template is too large"));
                    continue;
                }
                if (file.readable) {
                    expand(file.lines, depth + 1, out);
                }
            }
        }

    private:
        bool includeName(const QString& line, QString& name)
        {
            // Cheap test first: only lines whose first non-blank character is '#' can match.
            int i = 0;
            while (i < line.size() && line.at(i).isSpace()) {
                ++i;
            }
            if (i >= line.size() || line.at(i) != QLatin1Char('#')) {
                return false;
            }
            if (m_include.indexIn(line) == -1) {
                return false;
            }
            name = m_include.cap(1);
            return true;
        }

        IncludedFile load(const QString& path)
        {
            auto found = m_files.find(path);
            if (found == m_files.end()) {
                IncludedFile file;
                file.exists = QFileInfo::exists(path);
                file.readable = file.exists && TemplateReader::readLines(path, file.lines);
                found = m_files.insert(path, file);
            }
            return found.value();
        }

        QDir m_folder;
        QRegExp m_include;
        QHash<QString, IncludedFile> m_files;
    };
} // namespace

QStringList TemplateReader::readTemplate(const QString& path)
{
    QStringList lines;
    readTemplate(path, lines);
    return lines;
}

bool TemplateReader::readTemplate(const QString& path, QStringList& lines)
{
    QStringList raw;
    if (!readLines(path, raw)) {
        return false;
    }
    lines = expandIncludes(raw, QFileInfo(path).absolutePath());
    return true;
}

QStringList TemplateReader::expandIncludes(const QStringList& lines, const QString& folder)
{
    QStringList out;
    out.reserve(lines.size());
    Expander(folder).expand(lines, 0, out);
    return out;
}

bool TemplateReader::readLines(const QString& path, QStringList& lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return false;
    }
    lines.clear();
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.startsWith(QLatin1String(";;"))) {
            lines.append(line);
        }
    }
    return true;
}
