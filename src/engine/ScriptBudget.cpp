/*
 * Adds up the time between paired start and stop calls against a fixed budget; a mutex lets
 * another thread read the spending while an evaluation runs.
 */
#include "engine/ScriptBudget.h"

#include <QMutexLocker>

#include <algorithm>

ScriptBudget::ScriptBudget(qint64 budgetMs)
    : m_budgetMs(budgetMs)
{
    m_clock.start();
}

qint64 ScriptBudget::budgetMs() const
{
    return m_budgetMs;
}

void ScriptBudget::startSpending()
{
    QMutexLocker lock(&m_mutex);
    m_startedAtMs = m_clock.elapsed();
}

void ScriptBudget::stopSpending()
{
    QMutexLocker lock(&m_mutex);
    // A stop without a start adds nothing.
    if (m_startedAtMs >= 0) {
        m_spentMs += m_clock.elapsed() - m_startedAtMs;
        m_startedAtMs = -1;
    }
}

qint64 ScriptBudget::remainingMs() const
{
    return std::max<qint64>(0, m_budgetMs - spentMs());
}

qint64 ScriptBudget::overrunMs() const
{
    return spentMs() - m_budgetMs;
}

qint64 ScriptBudget::spentMs() const
{
    QMutexLocker lock(&m_mutex);
    // Example: 3000 spent plus 2600 open gives 5600; with a 5000 budget, overrun is 600 and
    // remaining is 0.
    return m_spentMs + (m_startedAtMs >= 0 ? m_clock.elapsed() - m_startedAtMs : 0);
}
