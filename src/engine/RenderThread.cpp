#include "engine/RenderThread.h"

#include "engine/ScriptBudget.h"

#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <new>

namespace {
    // How often a waiting caller looks at the budget.
    constexpr int PollMs = 50;
    // Most renders end within this; until then the caller simply waits, without handling events.
    constexpr int QuietWaitMs = 500;

    int g_scriptBudgetMs = 0;
    int g_stuckGraceMs = 0;
    int g_quietWaitMs = 0;

    // What the render thread and its caller share; the thread may outlive the caller's wait.
    struct Shared
    {
        explicit Shared(int budgetMs)
            : budget(budgetMs)
        {
        }
        ScriptBudget budget;
        RenderResult result;
        QSemaphore ended;
    };

    QMutex g_abandonedMutex;
    QList<std::shared_ptr<Shared>> g_abandoned;
} // namespace

RenderThread::Outcome RenderThread::run(const QStringList& templateLines, const QHash<QString, QString>& tags,
                                        Wait wait)
{
    RenderLimits limits;
    if (g_scriptBudgetMs > 0) {
        limits.scriptBudgetMs = g_scriptBudgetMs;
    }
    const int grace = g_stuckGraceMs > 0 ? g_stuckGraceMs : EngineLimits::StuckGraceMs;
    const int quietWait = g_quietWaitMs > 0 ? g_quietWaitMs : QuietWaitMs;

    auto shared = std::make_shared<Shared>(limits.scriptBudgetMs);
    QThread* thread = QThread::create([shared, templateLines, tags, limits]() {
        try {
            shared->result = TemplateEngine::render(templateLines, tags, limits, shared->budget);
        } catch (const std::bad_alloc&) {
            shared->result = RenderResult();
            shared->result.error = TemplateEngine::outOfMemoryMessage();
        }
        shared->ended.release();
    });
    thread->start();

    const auto stuck = [&shared, grace]() { return shared->budget.overrunMs() > grace; };
    bool ended = shared->ended.tryAcquire(1, quietWait);
    if (!ended && wait == Wait::Blocking) {
        while (!ended && !stuck()) {
            ended = shared->ended.tryAcquire(1, PollMs);
        }
    } else if (!ended) {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&]() {
            ended = shared->ended.tryAcquire();
            if (ended || stuck()) {
                loop.quit();
            }
        });
        poll.start(PollMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // The loop also ends when the application quits; a render still running then is given up too.
        ended = ended || shared->ended.tryAcquire();
    }

    if (!ended) {
        // Nothing can stop the thread; it ends when the stuck call returns and the budget stops the rest.
        // Connected before the last look, so a thread that ends just now is deleted either way.
        QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        ended = shared->ended.tryAcquire();
    }
    Outcome outcome;
    if (ended) {
        thread->wait();
        delete thread;
        outcome.result = shared->result;
        return outcome;
    }
    {
        QMutexLocker lock(&g_abandonedMutex);
        const auto hasEnded = [](const std::shared_ptr<Shared>& earlier) { return earlier->ended.available() > 0; };
        g_abandoned.erase(std::remove_if(g_abandoned.begin(), g_abandoned.end(), hasEnded), g_abandoned.end());
        g_abandoned.append(shared);
    }
    outcome.abandoned = true;
    outcome.result.error = TemplateEngine::outOfTimeMessage(limits.scriptBudgetMs);
    return outcome;
}

void RenderThread::waitForAbandoned()
{
    QList<std::shared_ptr<Shared>> abandoned;
    {
        QMutexLocker lock(&g_abandonedMutex);
        abandoned.swap(g_abandoned);
    }
    for (const auto& shared : abandoned) {
        shared->ended.acquire();
    }
}

void RenderThread::setWaitsForTesting(int scriptBudgetMs, int stuckGraceMs, int quietWaitMs)
{
    g_scriptBudgetMs = scriptBudgetMs;
    g_stuckGraceMs = stuckGraceMs;
    g_quietWaitMs = quietWaitMs;
}
