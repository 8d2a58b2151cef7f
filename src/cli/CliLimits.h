#pragma once

// What plenwick-render reads from its own inputs; the tests read the same numbers.
namespace CliLimits {
    // The password file (or standard input) is read no further than this, so "/dev/zero" ends.
    constexpr int MaxPasswordFileBytes = 4096;
    // Device sessions of a site load running at once; each holds sockets and a network manager.
    constexpr int MaxJobs = 64;
} // namespace CliLimits
