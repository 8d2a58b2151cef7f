#include "engine/ScriptEvaluator.h"

#include <QCoreApplication>
#include <QScriptEngine>
#include <QScriptValue>
#include <QScriptValueIterator>
#include <QTimer>

namespace {
    // How often a long-running group lets the event loop run, so the watchdog can fire.
    constexpr int WatchdogPollMs = 250;
} // namespace

ScriptEvaluator::ScriptEvaluator(const QHash<QString, QString>& tags)
    : m_engine(std::make_unique<QScriptEngine>())
{
    if (QCoreApplication::instance()) {
        m_engine->setProcessEventsInterval(WatchdogPollMs);
        m_watchdog = std::make_unique<QTimer>();
        m_watchdog->setSingleShot(true);
        m_watchdog->setInterval(TimeLimitMs);
        QObject::connect(m_watchdog.get(), &QTimer::timeout, [this]() {
            if (m_engine->isEvaluating()) {
                m_engine->abortEvaluation(QScriptValue(timeLimitMessage()));
            }
        });
    }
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
    if (m_watchdog) {
        m_watchdog->start();
    }
    const QScriptValue value = m_engine->evaluate(program, QString(), 1);
    if (m_watchdog) {
        m_watchdog->stop();
    }
    const bool valid = value.isValid();
    if (valid) {
        *result = value.toString();
    }
    // The error value is the result; clearing it keeps the next evaluation independent of this one.
    m_engine->clearExceptions();
    return valid;
}

QString ScriptEvaluator::timeLimitMessage()
{
    return QStringLiteral("Error: expression stopped after %1 seconds").arg(TimeLimitMs / 1000);
}

QString ScriptEvaluator::syntaxError(const QString& program)
{
    const QScriptSyntaxCheckResult result = QScriptEngine::checkSyntax(program);
    switch (result.state()) {
    case QScriptSyntaxCheckResult::Valid:
        return QString();
    case QScriptSyntaxCheckResult::Intermediate:
        return QStringLiteral("the expression is incomplete");
    case QScriptSyntaxCheckResult::Error:
        break;
    }
    return result.errorMessage().isEmpty() ? QStringLiteral("syntax error") : result.errorMessage();
}

QSet<QString> ScriptEvaluator::predefinedNames()
{
    QScriptEngine engine;
    QSet<QString> names;
    for (QScriptValue object = engine.globalObject(); object.isObject(); object = object.prototype()) {
        QScriptValueIterator it(object);
        while (it.hasNext()) {
            it.next();
            names.insert(it.name());
        }
    }
    return names;
}
