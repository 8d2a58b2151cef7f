#include "engine/ScriptEvaluator.h"

#include "engine/ScriptBudget.h"

#include <QCoreApplication>
#include <QScriptEngine>
#include <QScriptValue>
#include <QScriptValueIterator>
#include <QTimer>
#include <QUuid>

namespace {
    // How often a long-running expression lets the event loop of its thread run, so the watchdog can fire.
    constexpr int WatchdogPollMs = 50;
} // namespace

ScriptEvaluator::ScriptEvaluator(const QHash<QString, QString>& tags, ScriptBudget& budget, int maxResultLength)
    : m_engine(std::make_unique<QScriptEngine>())
    , m_budget(budget)
{
    // Without an event loop the watchdog cannot fire; the budget is still checked after each expression.
    if (QCoreApplication::instance()) {
        m_engine->setProcessEventsInterval(WatchdogPollMs);
        m_watchdog = std::make_unique<QTimer>();
        m_watchdog->setSingleShot(true);
        // A coarse timer may fire a twentieth early, before the budget is spent.
        m_watchdog->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_watchdog.get(), &QTimer::timeout, [this]() {
            if (m_engine->isEvaluating()) {
                m_stopped = true;
                m_engine->abortEvaluation();
            }
        });
    }
    // The conversion to text runs a template's own toString(), so it is evaluated like an expression:
    // the watchdog can stop only what is evaluated, not a function called from here. Hidden names
    // and String taken before any template code runs keep a template from lifting the cap; the
    // length of a joined string is known before its text is built.
    const QString hidden = QUuid::createUuid().toString(QUuid::Id128);
    const QString toTextName = QStringLiteral("__plenwickToText") + hidden;
    m_valueName = QStringLiteral("__plenwickValue") + hidden;
    m_toText = QScriptProgram(toTextName + QLatin1Char('(') + m_valueName + QLatin1Char(')'));
    QScriptValue global = m_engine->globalObject();
    global.setProperty(toTextName,
                       m_engine->evaluate(QStringLiteral("(function (toString, max) {"
                                                         "    return function (value) {"
                                                         "        var text = toString(value);"
                                                         "        return text.length > max ? null : text;"
                                                         "    };"
                                                         "})(String, %1)")
                                              .arg(maxResultLength)),
                       QScriptValue::ReadOnly | QScriptValue::Undeletable | QScriptValue::SkipInEnumeration);
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it) {
        bool isInt = false;
        const int number = it.value().toInt(&isInt, 10);
        global.setProperty(it.key(), isInt ? QScriptValue(number) : QScriptValue(it.value()));
    }
}

ScriptEvaluator::~ScriptEvaluator() = default;

ScriptEvaluator::Outcome ScriptEvaluator::evaluate(const QString& program, QString* result)
{
    const qint64 remaining = m_budget.remainingMs();
    if (remaining <= 0) {
        return Outcome::OutOfTime;
    }
    m_stopped = false;
    if (m_watchdog) {
        m_watchdog->start(static_cast<int>(remaining));
    }
    m_budget.startSpending();
    QScriptValue value = m_engine->evaluate(program, QString(), 1);
    QScriptValue text;
    bool converted = false;
    if (value.isValid() && !m_stopped) {
        // The error value is the result; clearing it keeps the conversion and the next evaluation
        // independent of this one.
        m_engine->clearExceptions();
        QScriptValue global = m_engine->globalObject();
        global.setProperty(m_valueName, value, QScriptValue::SkipInEnumeration);
        text = m_engine->evaluate(m_toText);
        converted = !m_engine->hasUncaughtException();
        global.setProperty(m_valueName, QScriptValue());
    }
    m_budget.stopSpending();
    if (m_watchdog) {
        m_watchdog->stop();
    }
    m_engine->clearExceptions();
    if (m_stopped || m_budget.remainingMs() <= 0) {
        return Outcome::OutOfTime;
    }
    if (!value.isValid()) {
        return Outcome::NoValue;
    }
    if (!converted) {
        // Showing what a throwing toString() threw could run template code again, unwatched.
        *result = QStringLiteral("TypeError: the value cannot be shown as text");
        return Outcome::Value;
    }
    if (text.isNull()) {
        return Outcome::TooLong;
    }
    *result = text.toString(); // a string by now: no template code runs
    return Outcome::Value;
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
