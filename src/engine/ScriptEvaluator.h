#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>

class QScriptEngine;
class QTimer;

// The script environment of one template run: every tag is a global variable (a number when the value
// reads as an integer), and assignments made by one expression stay visible to the later ones.
// Kept behind this class so the script engine can be exchanged without touching the engine.
class ScriptEvaluator
{
public:
    explicit ScriptEvaluator(const QHash<QString, QString>& tags);
    ~ScriptEvaluator();
    Q_DISABLE_COPY(ScriptEvaluator)

    // Evaluates one program. Script errors are results too (their text, e.g. "ReferenceError: ...");
    // false only when the engine gives no value at all.
    bool evaluate(const QString& program, QString* result);

    // A group that runs longer than this (an endless loop in a template) is stopped and its error text
    // becomes the result, so a bad template can never freeze the program.
    static constexpr int TimeLimitMs = 5000;
    static QString timeLimitMessage();

    // The script language's own syntax check: empty when the program parses, else the error.
    static QString syntaxError(const QString& program);
    // The names a fresh environment defines before any tag is set (Math, parseInt, toString, ...).
    static QSet<QString> predefinedNames();

private:
    std::unique_ptr<QScriptEngine> m_engine;
    std::unique_ptr<QTimer> m_watchdog;
};
