#pragma once

#include <QString>
#include <QStringList>

// Where the example templates were installed, so a first start can open the file dialog there.
// Only places tied to the installation count: next to the running program, then the install
// prefix the program was built for. A source checkout is never looked at.
class ExamplesLocation
{
public:
    // The first existing folder of candidates(), or an empty string when none exists.
    static QString folder();
    // The places looked at, in order.
    static QStringList candidates();

    // Tests replace the places looked at (an empty list: no examples installed) and restore them.
    static void setCandidatesForTesting(const QStringList& folders);
    static void resetCandidatesForTesting();
};
