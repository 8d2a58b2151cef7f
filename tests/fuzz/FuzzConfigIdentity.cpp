// Identifies fuzzed INI files as the session does with the one it fetched from the device.
#include "FuzzSupport.h"

#include "device/ConfigIdentity.h"
#include "device/DeviceLimits.h"
#include "device/DeviceProtocol.h"

#include <QRegularExpression>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(DeviceLimits::MaxReplyBytes)) {
        return 0;
    }
    const QString ini = DeviceProtocol::replyText(FuzzSupport::bytes(data, size));

    const QString version = softwareVersion(ini);
    if (!version.isEmpty()) {
        // Always a release the program knows how to talk to: "major.minor" with an even minor.
        static const QRegularExpression release(QStringLiteral("^\\d+\\.[02468]$"));
        FUZZ_EXPECT(release.match(version).hasMatch());
    }
    const QString product = boardType(ini);
    FUZZ_EXPECT(product.isEmpty() || product.startsWith(QLatin1String("Corvane ")));
    return 0;
}
