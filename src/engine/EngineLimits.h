#pragma once

#include <QtGlobal>

// What one render may spend and produce. Past a limit the render fails with a message instead of
// freezing the program or filling the memory; the tests read the same numbers.
namespace EngineLimits {
    // All "{{{ }}}" expressions of one render together.
    constexpr int ScriptBudgetMs = 5000;
    // An expression stuck inside a built-in function of the script engine cannot be stopped; a caller
    // waiting for the render gives it up this long after the budget is spent.
    constexpr int StuckGraceMs = 500;
    // The text one expression may give.
    constexpr int MaxResultLength = 1024 * 1024;
    // The generated configuration, in characters.
    constexpr qint64 MaxOutputChars = 64 * 1024 * 1024;
} // namespace EngineLimits
