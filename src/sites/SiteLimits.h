#pragma once

#include <QtGlobal>

// Bounds on a site sheet, the one outside input this area reads. Tests read the same numbers.
namespace SiteLimits {
    // A sheet is read whole; a bigger file is refused before any of it is parsed.
    constexpr qint64 MaxSheetBytes = 64 * 1024 * 1024;
    // Every cell becomes a string of its own, so the count bounds memory where the byte cap alone
    // would not (a sheet of one-letter cells).
    constexpr int MaxSheetCells = 2'000'000;
} // namespace SiteLimits
