#pragma once

#include <QHash>
#include <QScriptProgram>
#include <QSet>
#include <QString>

#include <memory>

class QScriptEngine;
class QTimer;
class ScriptBudget;

// The script environment of one template run: every tag is a global variable (a number when the value
// reads as an integer), and assignments made by one expression stay visible to the later ones.
// Kept behind this class so the script engine can be exchanged without touching the engine.
class ScriptEvaluator
{
public:
    enum class Outcome
    {
        Value, // result holds the text; script errors are results too (e.g. "ReferenceError: ...")
        NoValue, // the engine gave no value at all
        OutOfTime, // the budget of the render is spent
        TooLong, // the text would be longer than maxResultLength
    };

    // budget must outlive the evaluator.
    ScriptEvaluator(const QHash<QString, QString>& tags, ScriptBudget& budget, int maxResultLength);
    ~ScriptEvaluator();
    Q_DISABLE_COPY(ScriptEvaluator)

    Outcome evaluate(const QString& program, QString* result);

    // The script language's own syntax check: empty when the program parses, else the error.
    static QString syntaxError(const QString& program);
    // The names a fresh environment defines before any tag is set (Math, parseInt, toString, ...).
    static QSet<QString> predefinedNames();

private:
    std::unique_ptr<QScriptEngine> m_engine;
    std::unique_ptr<QTimer> m_watchdog;
    ScriptBudget& m_budget;
    QString m_valueName; // a hidden global holding the value being converted
    QScriptProgram m_toText; // applies the script's own String(), with a cap on the length, to that value
    bool m_stopped = false;
};
