#include "engine/ScriptEvaluator.h"

#include <QScriptEngine>
#include <QScriptValue>

ScriptEvaluator::ScriptEvaluator(const QHash<QString, QString>& tags)
    : m_engine(std::make_unique<QScriptEngine>())
{
    QScriptValue global = m_engine->globalObject();
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        bool isInt = false;
        const int number = it.value().toInt(&isInt, 10);
        global.setProperty(it.key(), isInt ? QScriptValue(number) : QScriptValue(it.value()));
    }
}

ScriptEvaluator::~ScriptEvaluator() = default;

bool ScriptEvaluator::evaluate(const QString& program, QString* result)
{
    const QScriptValue value = m_engine->evaluate(program, QString(), 1);
    const bool valid = value.isValid();
    if (valid) {
        *result = value.toString();
    }
    // The error value is the result; clearing it keeps the next evaluation independent of this one.
    m_engine->clearExceptions();
    return valid;
}
