// Feeds fuzzed reply bodies to every reader of device replies: the REST status and upload replies
// (JSON), the login replies (XML) and the configuration-file page (HTML).
#include "FuzzSupport.h"

#include "device/DeviceLimits.h"
#include "device/DeviceProtocol.h"

using namespace DeviceProtocol;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The session stops reading a reply at this size.
    if (size > static_cast<size_t>(DeviceLimits::MaxReplyBytes)) {
        return 0;
    }
    const QByteArray body = FuzzSupport::bytes(data, size);

    const Status status = readStatus(body);
    FUZZ_EXPECT(status.parsed == status.parseError.isEmpty());
    FUZZ_EXPECT(status.parsed || (!status.version && !status.product));
    readUploadDescription(body);

    const QString text = replyText(body);
    FUZZ_EXPECT(!text.contains(QChar(0)));

    LoginChallenge login{QStringLiteral("s0"), QStringLiteral("m0"), QStringLiteral("r0"), QStringLiteral("n0")};
    readLoginChallenge(text, login);
    loginDigest(login, QStringLiteral("admin"), QStringLiteral("secret"));

    readLoginResult(text);

    const QString iniPath = readIniPath(text);
    FUZZ_EXPECT(iniPath.startsWith(QLatin1String("FS/BOARD")) && iniPath.endsWith(QLatin1String(".ini")));
    resultMeansRestart(text);
    return 0;
}
