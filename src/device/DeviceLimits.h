#pragma once

#include <QtGlobal>

// Bounds on what a device may cost us: every wait ends and every reply is read only so far.
namespace DeviceLimits {
    // A request during which nothing arrives for this long has no answer. The session's own shorter
    // waits after the upload and the reset still decide first.
    constexpr int NoProgressMs = 30000;
    // Far above any real status reply, page or INI file.
    constexpr qint64 MaxReplyBytes = 16 * 1024 * 1024;
    // How much of a reply Qt may buffer before the session reads it; keeps memory flat while counting.
    constexpr qint64 ReadChunkBytes = 64 * 1024;
    // After the outcome, a logout on its way gets this long; abandoned requests get nothing.
    constexpr int LogoutGraceMs = 2000;
    // plenwick-render's default for the whole load.
    constexpr int WholeLoadSeconds = 300;
} // namespace DeviceLimits
