#pragma once

#include <QtGlobal>

// What comparing a configuration with a saved one may cost; the tests read the same numbers.
namespace ReviewLimits {
    // The line-by-line search costs about (lines of both texts) x (lines that differ). Past this
    // estimate the differing middle is shown as one block replaced by another instead: still a
    // correct diff, found at once, where the search could take minutes on two unrelated large files.
    // Two unrelated texts of 30000 lines each sit near the limit; the bench prints what they cost.
    constexpr qint64 MaxDiffWork = qint64(4) * 1000 * 1000 * 1000;
} // namespace ReviewLimits
