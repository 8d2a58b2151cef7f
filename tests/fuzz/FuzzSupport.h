#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: the input as bytes, and a check that makes a broken promise of the code
// under test a finding, as a sanitizer report is.
namespace FuzzSupport {
    inline QByteArray bytes(const uint8_t* data, size_t size)
    {
        return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
    }

    // Qt's warnings (an invalid validator, a script engine notice) are expected for fuzzed input and
    // would only bury the findings.
    inline void silenceQtMessages()
    {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    }

    [[noreturn]] inline void broken(const char* what, const char* file, int line)
    {
        std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, what);
        std::abort();
    }
} // namespace FuzzSupport

#define FUZZ_EXPECT(condition)                                                                                         \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            FuzzSupport::broken(#condition, __FILE__, __LINE__);                                                       \
        }                                                                                                              \
    } while (false)
