#pragma once

#include <QHash>
#include <QString>

#include <memory>

class QScriptEngine;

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

private:
    std::unique_ptr<QScriptEngine> m_engine;
};
