#pragma once

#include <QElapsedTimer>
#include <QMutex>

// The time all "{{{ }}}" expressions of one render may take together. The thread that evaluates spends
// it; another thread may watch it, to give up on an expression stuck where it cannot be stopped.
class ScriptBudget
{
public:
    explicit ScriptBudget(qint64 budgetMs);
    Q_DISABLE_COPY(ScriptBudget)

    qint64 budgetMs() const;
    // Around each evaluation, in the thread that evaluates.
    void startSpending();
    void stopSpending();
    // What is left, counting an evaluation still running; never below zero.
    qint64 remainingMs() const;
    // How far the spending has gone past the budget, counting an evaluation still running; zero or less
    // while within it.
    qint64 overrunMs() const;

private:
    qint64 spentMs() const;

    const qint64 m_budgetMs;
    QElapsedTimer m_clock;
    mutable QMutex m_mutex;
    qint64 m_spentMs = 0;
    qint64 m_startedAtMs = -1; // while an evaluation runs
};
