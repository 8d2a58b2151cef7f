#pragma once

#include "engine/TemplateEngine.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Runs one render on a thread of its own. The script engine stops an expression only between two of
// its statements; one stuck inside a built-in function (Array(1 << 30).join("x")) runs on regardless.
// A caller waiting here gets control back shortly after the script budget is spent even then, with
// the render given up and left to end on its own.
class RenderThread
{
public:
    enum class Wait
    {
        Blocking, // the caller's thread waits (the command line, which ends the process on a stuck render)
        EventLoop, // the caller's events are handled while it waits, user input aside (the wizard)
    };

    struct Outcome
    {
        RenderResult result; // its error says why when the render stopped or was given up
        bool abandoned = false; // the render is stuck and still running
    };

    static Outcome run(const QStringList& templateLines, const QHash<QString, QString>& tags, Wait wait);

    // Blocks until every render given up so far has ended; for tests, which must not end the process
    // under a running render.
    static void waitForAbandoned();

    // Tests shorten the budget, the grace after it and the wait before events are handled; zero or
    // less restores the program's value.
    static void setWaitsForTesting(int scriptBudgetMs, int stuckGraceMs, int quietWaitMs);
};
