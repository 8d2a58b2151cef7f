#pragma once

#include <QtGlobal>

// What a template pack, the update check and the installer download may cost at most. The defaults
// lie far above any real pack; tests lower them to show what happens past them.
struct PackLimits
{
    static constexpr qint64 MiB = 1024 * 1024;

    // clang-format off
    static constexpr qint64 DefaultDownloadBytes    = 512 * MiB;   // a pack or the installer as it arrives
    static constexpr qint64 DefaultUpdateInfoBytes  = 64 * 1024;   // the version file
    static constexpr int    DefaultStallMs          = 30 * 1000;   // no byte arrived for this long
    static constexpr qint64 DefaultExtractedBytes   = 1024 * MiB;  // everything one pack unpacks to
    static constexpr int    DefaultEntries          = 20000;
    static constexpr int    DefaultCompressionRatio = 200;         // unpacked size per compressed byte
    // An entry this small cannot do harm whatever its ratio, and repetitive text compresses well.
    static constexpr qint64 DefaultRatioFreeBytes   = 1 * MiB;
    // clang-format on

    qint64 downloadBytes = DefaultDownloadBytes;
    qint64 updateInfoBytes = DefaultUpdateInfoBytes;
    int stallMs = DefaultStallMs;
    qint64 extractedBytes = DefaultExtractedBytes;
    int entries = DefaultEntries;
    int compressionRatio = DefaultCompressionRatio;
    qint64 ratioFreeBytes = DefaultRatioFreeBytes;
};
