// Reads fuzzed UI files and, when one is accepted, builds its questionnaire and walks it as pressing Next
// on every page would.
#include "FuzzSupport.h"

#include "app/WizardState.h"
#include "loading/UiFile.h"
#include "loading/UiFileLines.h"
#include "questionnaire/Questionnaire.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

namespace {
    // A questionnaire is a few pages; larger text only slows the search through the JSON parser.
    constexpr size_t MaxInput = 256 * 1024;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    FuzzSupport::silenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > MaxInput) {
        return 0;
    }
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    const UiFile ui = UiFile::fromData(bytes);
    FUZZ_EXPECT(ui.isValid() == ui.errorMessage().isEmpty());

    // Meant for accepted files, but any text must come to an end.
    const UiFileLines lines = UiFileLines::scan(bytes);
    if (!ui.isValid()) {
        return 0;
    }
    // The line scanner and the JSON parser agree on which pages and items are objects.
    const QJsonArray pageValues = ui.pages();
    for (int page = 0; page < pageValues.size(); ++page) {
        FUZZ_EXPECT(pageValues.at(page).isObject() == (lines.pageLine(page) > 0));
        const QJsonArray items = pageValues.at(page).toObject().value(QLatin1String("items")).toArray();
        for (int item = 0; item < items.size(); ++item) {
            FUZZ_EXPECT(items.at(item).isObject() == (lines.itemLine(page, item) > 0));
        }
    }
    const QList<UiPage> pages = ui.parsedPages();

    WizardState state;
    Questionnaire questionnaire(pages, state);
    const Questionnaire::Walk walk = questionnaire.walk();
    FUZZ_EXPECT(walk.finished == (walk.stoppedPageId < 0));
    if (!walk.finished) {
        return 0;
    }
    const QHash<QString, QString> tags = questionnaire.tags();
    for (const QString& value : tags) {
        // A value with a line break would plant lines of its own in the saved tags file.
        FUZZ_EXPECT(!value.contains(QLatin1Char('\n')) && !value.contains(QLatin1Char('\r')));
    }
    questionnaire.tagLines();
    return 0;
}
