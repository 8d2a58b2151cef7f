// Reads fuzzed version files as the update check does.
#include "FuzzSupport.h"

#include "pack/PackLimits.h"
#include "pack/UpdateInfo.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The update check gives up on a version file past this size.
    if (size > static_cast<size_t>(PackLimits::DefaultUpdateInfoBytes)) {
        return 0;
    }
    const UpdateInfo info = UpdateInfo::parse(FuzzSupport::bytes(data, size));
    if (!info.sha256.isEmpty()) {
        static const QRegularExpression digest(QStringLiteral("^[0-9a-f]{64}$"));
        FUZZ_EXPECT(digest.match(QString::fromLatin1(info.sha256)).hasMatch());
    }
    return 0;
}
