// Reads fuzzed ".tags" files, written to a temporary folder as the reader takes only files.
#include "FuzzSupport.h"

#include "loading/LoadingLimits.h"
#include "loading/TagsFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {
    // One temporary folder for the whole run; every input overwrites the same file in it, so cases
    // never pile up.
    std::unique_ptr<QTemporaryDir> folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzSupport::silenceQtMessages();
    folder = std::make_unique<QTemporaryDir>();
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = folder->filePath(QStringLiteral("case.tags"));
    {
        // The block closes the file, flushing the bytes, before the reader opens the same path.
        QFile file(path);
        // Truncate drops the tail of a longer earlier input.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::abort();
        }
        file.write(FuzzSupport::bytes(data, size));
    }

    // Skipping the template check lets values be read even when the named template is missing; an
    // invalid read must give no values.
    const TagsFile free = TagsFile::read(path, TagsFile::TemplateCheck::NotRequired);
    FUZZ_EXPECT(free.isValid() || free.values().isEmpty());
    for (const auto& value : free.values()) {
        FUZZ_EXPECT(!value.first.isEmpty());
        FUZZ_EXPECT(value.second.size() <= LoadingLimits::MaxLineLength);
    }

    // With the default check, an Ok status is allowed only when the named template exists.
    const TagsFile checked = TagsFile::read(path);
    FUZZ_EXPECT(checked.status() != TagsFile::Status::Ok || QFileInfo::exists(checked.templatePath()));
    FUZZ_EXPECT(checked.isValid() || checked.values().isEmpty());
    return 0;
}
