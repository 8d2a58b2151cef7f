#pragma once

#include <QtGlobal>

// How much a template, the files it includes and a tags file may bring in. Past a limit the read fails
// with a message instead of filling the memory; the tests read the same numbers.
namespace LoadingLimits {
    // A template with everything it includes, as expanded text.
    constexpr qint64 MaxTemplateBytes = 64 * 1024 * 1024;
    // One line of a template, an included file or a tags file.
    constexpr int MaxLineLength = 1024 * 1024;
    // An include nested deeper than this is left as a comment line instead of being expanded, so a file
    // that includes itself cannot loop.
    constexpr int MaxIncludeDepth = 32;
    // Once the expanded text holds this many lines, further includes are left as comment lines: a file
    // including itself several times would otherwise grow exponentially within the depth limit.
    constexpr int MaxExpandedLines = 1000000;
    // A tags file holds one line per answer; anything near this size is not one.
    constexpr qint64 MaxTagsFileBytes = 16 * 1024 * 1024;
} // namespace LoadingLimits
