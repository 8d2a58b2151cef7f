// Renders fuzzed templates with fuzzed tags. The lines before the first empty line are the tags, one
// "NAME=value" each; the rest is the template.
#include "FuzzSupport.h"

#include "engine/TemplateEngine.h"

#include <QCoreApplication>

namespace {
    // Templates and tags reach the engine through readers that cap them; a few pages are enough to reach
    // every directive and expression path.
    constexpr size_t MaxInput = 64 * 1024;
    // Small caps keep a looping expression or a huge result from slowing the search; the paths past
    // each cap are the same as with the program's numbers.
    const RenderLimits Limits{50, 16 * 1024, 256 * 1024};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The watchdog that stops a looping expression is a timer: it needs an application object.
    static QCoreApplication app(*argc, *argv);
    FuzzSupport::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInput) {
        return 0;
    }
    const QStringList lines = QString::fromUtf8(FuzzSupport::bytes(data, size)).split(QLatin1Char('\n'));
    QHash<QString, QString> tags;
    int first = 0;
    for (; first < lines.size() && !lines.at(first).isEmpty(); ++first) {
        const QString& line = lines.at(first);
        const int equals = line.indexOf(QLatin1Char('='));
        tags.insert(line.left(equals), equals < 0 ? QString() : line.mid(equals + 1));
    }
    const QStringList templateLines = lines.mid(first + 1);

    const RenderResult result = TemplateEngine::render(templateLines, tags, Limits);
    qint64 chars = 0;
    for (const QString& line : result.outputLines) {
        chars += line.size() + 1;
    }
    FUZZ_EXPECT(chars <= Limits.maxOutputChars);
    FUZZ_EXPECT(result.error.isEmpty() || result.outputLines.isEmpty());

    const QList<OutputFile> files
        = TemplateEngine::splitOutputFiles(result.outputLines, QStringLiteral("/nonexistent/plenwick/out.ini"));
    int fileLines = 0;
    for (const OutputFile& file : files) {
        FUZZ_EXPECT(!file.lines.isEmpty());
        fileLines += file.lines.size();
    }
    FUZZ_EXPECT(fileLines <= result.outputLines.size());
    return 0;
}
