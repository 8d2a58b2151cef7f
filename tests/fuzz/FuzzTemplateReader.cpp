// Reads fuzzed templates with their "#include" files. The input is the main template, then any number
// of "--- NAME" lines each starting an included file; the files are written to a temporary folder first,
// as the reader takes only files.
#include "FuzzSupport.h"

#include "loading/TemplateReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {
    // A few files and small caps reach every include outcome (missing, cycle, depth, size) quickly.
    constexpr int MaxFiles = 8;
    const TemplateReadLimits Limits{64 * 1024, 4 * 1024};

    std::unique_ptr<QTemporaryDir> root;

    // Names stay inside the case's folder: plain parts, no "." or "..".
    bool acceptableName(const QString& name)
    {
        static const QRegularExpression part(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,31}$"));
        const QStringList parts = name.split(QLatin1Char('/'));
        if (parts.size() > 3) {
            return false;
        }
        for (const QString& p : parts) {
            if (!part.match(p).hasMatch()) {
                return false;
            }
        }
        return true;
    }

    bool write(const QDir& folder, const QString& name, const QByteArray& content)
    {
        const QString path = folder.filePath(name);
        if (!QDir().mkpath(QFileInfo(path).path())) {
            return false;
        }
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
    }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceQtMessages();
    root = std::make_unique<QTemporaryDir>();
    return root->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir folder(root->filePath(QStringLiteral("case")));
    folder.removeRecursively();
    if (!QDir().mkpath(folder.path())) {
        std::abort();
    }

    const QList<QByteArray> lines = FuzzSupport::bytes(data, size).split('\n');
    QString name = QStringLiteral("main.template");
    QByteArray content;
    int files = 0;
    for (const QByteArray& line : lines) {
        if (!line.startsWith("--- ")) {
            content += line + '\n';
            continue;
        }
        const QString next = QString::fromLatin1(line.mid(4)).trimmed();
        if (!acceptableName(next) || ++files >= MaxFiles) {
            return 0;
        }
        if (!write(folder, name, content)) {
            return 0;
        }
        name = next;
        content.clear();
    }
    if (!write(folder, name, content)) {
        return 0;
    }

    const QString mainPath = folder.filePath(QStringLiteral("main.template"));
    TemplateSource source;
    QString sourceError;
    const bool sourceRead = TemplateReader::readTemplate(mainPath, source, &sourceError, Limits);
    QStringList plain;
    QString plainError;
    const bool plainRead = TemplateReader::readTemplate(mainPath, plain, &plainError, Limits);

    // Both readings expand the same files the same way; only the bookkeeping differs.
    FUZZ_EXPECT(sourceRead == plainRead);
    FUZZ_EXPECT(sourceError == plainError);
    if (sourceRead) {
        FUZZ_EXPECT(source.lines == plain);
        FUZZ_EXPECT(source.origins.size() == source.lines.size());
        for (const TemplateLineOrigin& origin : source.origins) {
            FUZZ_EXPECT(origin.line > 0);
        }
    }
    return 0;
}
