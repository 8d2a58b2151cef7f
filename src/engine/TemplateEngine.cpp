/*
 * Expands a template line by line: each line first has its "{{{ }}}" groups replaced by script
 * results, then is either handled as a "#" directive or, when every enclosing condition holds, has
 * its tags substituted and is appended to the output. A private Run object holds the state the
 * lines share: the stack of condition results, the count of characters emitted, the blank-line
 * counter, one lazily created script evaluator whose globals persist from expression to
 * expression, and the result being built. The first limit that fails records an error and empties
 * the output. Static helpers split the output at ">>>" markers and substitute tags in single
 * lines.
 */
#include "engine/TemplateEngine.h"

#include "engine/ScriptBudget.h"
#include "engine/ScriptEvaluator.h"
#include "engine/TemplateSyntax.h"

#include <QDir>
#include <QFileInfo>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {
    using Directive = TemplateSyntax::Directive;

    // Lives for one render call only; it keeps references to the tag dictionary and the budget, so
    // both must outlive it, while the limits are copied.
    class Run
    {
    public:
        Run(const QHash<QString, QString>& tags, const RenderLimits& limits, ScriptBudget& budget)
            : m_tags(tags)
            , m_limits(limits)
            , m_budget(budget)
        {
        }

        RenderResult render(const QStringList& templateLines)
        {
            m_result.outputLines.reserve(templateLines.size());
            for (const QString& templateLine : templateLines) {
                QString line = templateLine;
                // Expressions are evaluated before the line is classified and before the branch
                // test, so they run even inside branches that are not taken (spending the budget
                // and making their assignments), and a result that starts the line with "#" turns
                // it into a directive.
                if (evaluateExpressions(line)) {
                    if (TemplateSyntax::isDirectiveLine(line)) {
                        handleDirective(line);
                    } else if (m_stack.back()) {
                        emitText(line);
                    }
                }
                if (!m_result.error.isEmpty()) {
                    // Half a configuration must not pass for a whole one.
                    m_result.outputLines.clear();
                    return m_result;
                }
            }
            // A #file directive wins; without one, any output line holding a CLI keyword makes the
            // type Cli, else Ini.
            m_result.fileType = m_fileType.value_or(
                TemplateEngine::isCliConfiguration(m_result.outputLines) ? FileType::Cli : FileType::Ini);
            return m_result;
        }

    private:
        // False when a limit stopped the run.
        bool evaluateExpressions(QString& line)
        {
            // A line without "{{{" never creates the script evaluator.
            if (!line.contains(QLatin1String("{{{"))) {
                return true;
            }
            int length = 0;
            QString program;
            for (int pos = TemplateSyntax::findExpressionGroup(line, 0, &length, &program); pos >= 0;
                 pos = TemplateSyntax::findExpressionGroup(line, pos, &length, &program)) {
                // One evaluator serves the whole run, so a variable set in one expression is seen
                // by every later line; a template with no expression never builds a script engine.
                if (!m_script) {
                    m_script = std::make_unique<ScriptEvaluator>(m_tags, m_budget, m_limits.maxResultLength);
                }
                QString value;
                switch (m_script->evaluate(program, &value)) {
                case ScriptEvaluator::Outcome::Value:
                    // The line must still fit as one output line after the swap. With
                    // maxOutputChars 100 and 40 characters already out, the room is 59; a
                    // 20-character line whose 10-character group yields 50 characters would reach
                    // 60 and fail.
                    if (line.size() - length + value.size() > outputRoom()) {
                        fail(TemplateEngine::outputTooLargeMessage(m_limits.maxOutputChars));
                        return false;
                    }
                    line.replace(pos, length, value);
                    // Scanning resumes after the inserted text, so a result that holds "{{{ }}}"
                    // is never evaluated again.
                    pos += value.size();
                    break;
                case ScriptEvaluator::Outcome::NoValue:
                    // The group stays in the line as written and is stepped over.
                    pos += length;
                    break;
                case ScriptEvaluator::Outcome::OutOfTime:
                    fail(TemplateEngine::outOfTimeMessage(static_cast<int>(m_budget.budgetMs())));
                    return false;
                case ScriptEvaluator::Outcome::TooLong:
                    fail(TemplateEngine::resultTooLongMessage(m_limits.maxResultLength));
                    return false;
                }
            }
            return true;
        }

        void handleDirective(const QString& line)
        {
            const Directive d = TemplateSyntax::parseDirective(line);
            switch (d.kind) {
            case Directive::None:
                // Unknown "#" lines pass through untouched, even from a branch that is not taken.
                append(line);
                // An unknown directive counts as text for blank-line folding, so the next empty
                // line is kept.
                m_blankLines = 0;
                break;
            case Directive::Else:
                // The bottom entry is the always-true top level and stays in place, so a stray
                // #else or #endif there is ignored. The new top is true only when the parent is
                // taken and the #if was not; a second #else flips it back.
                if (m_stack.size() > 1) {
                    const bool taken = m_stack.back();
                    m_stack.pop_back();
                    m_stack.push_back(m_stack.back() && !taken);
                }
                break;
            case Directive::Endif:
                if (m_stack.size() > 1) {
                    m_stack.pop_back();
                }
                break;
            // #file and #api act even inside a branch that is not taken, since directives are
            // handled before the stack is consulted.
            case Directive::File:
                setFileType(d.first);
                break;
            case Directive::Api:
                setApiType(d.first);
                break;
            default:
                // Every #if form pushes one entry; inside a branch not taken it is false whatever
                // its condition, which keeps nesting balanced for the matching #endif.
                m_stack.push_back(m_stack.back() && condition(d));
                break;
            }
        }

        bool condition(const Directive& d) const
        {
            // Any digit string other than exactly "0" is true, so "#if 00" is taken.
            if (d.kind == Directive::Constant) {
                return d.first != QLatin1String("0");
            }
            const auto found = m_tags.constFind(d.first);
            // A tag missing from the dictionary makes every form false, the negated one included:
            // "#if !%x%" is not taken when x is unknown.
            if (found == m_tags.constEnd()) {
                return false;
            }
            const QString& value = found.value();
            const QString operand = resolveOperand(d.second);
            switch (d.kind) {
            case Directive::Equal:
                return equalsAlternative(value, operand);
            case Directive::NotEqual:
                return value != operand;
            case Directive::Like:
                return value.contains(operand, Qt::CaseSensitive);
            case Directive::GreaterEqual:
                return compare(value, operand) >= 0;
            case Directive::Greater:
                return compare(value, operand) > 0;
            case Directive::LessEqual:
                return compare(value, operand) <= 0;
            case Directive::Less:
                return compare(value, operand) < 0;
            case Directive::Truth:
                // Only an empty value and "0" are false; "00" and " 0" are true.
                return !value.isEmpty() && value != QLatin1String("0");
            case Directive::NegatedTruth:
                return value.isEmpty() || value == QLatin1String("0");
            default:
                return false;
            }
        }

        // The first tag reference in an operand stands for the whole operand when the tag is known.
        QString resolveOperand(const QString& operand) const
        {
            int length = 0;
            QString name;
            // With a = "1", the operand "%a%x" becomes "1" and the "x" is dropped; when a is
            // unknown the operand, percent signs and all, is compared literally.
            if (TemplateSyntax::findTagReference(operand, 0, &length, &name) >= 0) {
                const auto found = m_tags.constFind(name);
                if (found != m_tags.constEnd()) {
                    return found.value();
                }
            }
            return operand;
        }

        static bool equalsAlternative(const QString& value, const QString& operand)
        {
            // An operand in parentheses lists alternatives: "(1|2)" matches a value of "1" or "2",
            // and "()" matches only an empty value. The operand was resolved first, so a tag whose
            // value is "(a|b)" is read the same way.
            if (operand.size() >= 2 && operand.startsWith(QLatin1Char('(')) && operand.endsWith(QLatin1Char(')'))) {
                const QStringList pieces = operand.mid(1, operand.size() - 2).split(QLatin1Char('|'));
                return pieces.contains(value, Qt::CaseSensitive);
            }
            return value == operand;
        }

        static int compare(const QString& value, const QString& operand)
        {
            // Numeric only when both sides are whole numbers: "10" is greater than "9", but "10a"
            // is less than "9" because the text then compares by character codes.
            if (TemplateSyntax::isWholeNumber(value) && TemplateSyntax::isWholeNumber(operand)) {
                // Out-of-range digit strings read as 0.
                const int left = value.toInt(nullptr, 10);
                const int right = operand.toInt(nullptr, 10);
                return left < right ? -1 : (left > right ? 1 : 0);
            }
            return QString::compare(value, operand, Qt::CaseSensitive);
        }

        void setFileType(const QString& word)
        {
            // An unrecognized word keeps the earlier choice; the last valid #file of the run wins.
            if (const std::optional<FileType> type = fileTypeNamed(word)) {
                m_fileType = type;
            }
        }

        void setApiType(const QString& word)
        {
            // A template chooses between the two interfaces; ">>>" markers decide for several files.
            const std::optional<ApiType> type = apiTypeNamed(word);
            // Once a ">>>" line has marked the output as several files, #api no longer changes it;
            // words naming neither interface are ignored.
            if (m_result.apiType != ApiType::SeveralFiles && (type == ApiType::Rest || type == ApiType::Web)) {
                m_result.apiType = *type;
            }
        }

        void emitText(const QString& line)
        {
            // The test is made on the line before tag substitution, and any line starting with
            // ">>>" counts, whether or not it names a file.
            if (line.startsWith(QLatin1String(">>>"))) {
                m_result.apiType = ApiType::SeveralFiles;
            }
            QString text;
            if (!TemplateEngine::substituteTags(line, m_tags, outputRoom(), &text)) {
                fail(TemplateEngine::outputTooLargeMessage(m_limits.maxOutputChars));
                return;
            }
            // Of a run of lines that substitute to empty text only the first is kept; a non-empty
            // line or an unknown directive resets the count. A line of spaces is not empty and is
            // always kept.
            if (!text.isEmpty()) {
                append(text);
                m_blankLines = 0;
            } else if (m_blankLines++ == 0) {
                append(text);
            }
        }

        // Characters one more line may still bring, its line end counted.
        qint64 outputRoom() const
        {
            // With maxOutputChars 10 and nothing out yet the room is 9: a 9-character line plus
            // its line end fills the output exactly. Once full the room is -1, so even an empty
            // line fails.
            return m_limits.maxOutputChars - m_outputChars - 1;
        }

        void append(const QString& line)
        {
            if (line.size() > outputRoom()) {
                fail(TemplateEngine::outputTooLargeMessage(m_limits.maxOutputChars));
                return;
            }
            // Each line costs its length plus one for its line end.
            m_outputChars += line.size() + 1;
            m_result.outputLines.append(line);
        }

        void fail(const QString& error)
        {
            // Only the first error is kept, so a later check in the same line cannot replace it.
            if (m_result.error.isEmpty()) {
                m_result.error = error;
            }
        }

        const QHash<QString, QString>& m_tags;
        const RenderLimits m_limits;
        ScriptBudget& m_budget;
        qint64 m_outputChars = 0;
        std::unique_ptr<ScriptEvaluator> m_script; // created with the first expression of the run
        // One entry per open #if, each true only when its branch and every enclosing one are
        // taken; the bottom entry is the top level and is never popped, so back() is always valid.
        std::vector<bool> m_stack{true};
        // Empty lines emitted since the last non-empty line.
        int m_blankLines = 0;
        std::optional<FileType> m_fileType; // from #file; otherwise the output decides at the end
        RenderResult m_result;
    };
} // namespace

RenderResult TemplateEngine::render(const QStringList& templateLines, const QHash<QString, QString>& tags,
                                    const RenderLimits& limits)
{
    // Each call spends a fresh budget of its own.
    ScriptBudget budget(limits.scriptBudgetMs);
    return render(templateLines, tags, limits, budget);
}

RenderResult TemplateEngine::render(const QStringList& templateLines, const QHash<QString, QString>& tags,
                                    const RenderLimits& limits, ScriptBudget& budget)
{
    // A new Run per call, so every rendering starts with an empty stack and fresh script globals.
    return Run(tags, limits, budget).render(templateLines);
}

QString TemplateEngine::outOfTimeMessage(int scriptBudgetMs)
{
    // Milliseconds are shown as seconds: 2500 becomes "2.5".
    return tr("the {{{ }}} expressions of the template ran longer than %1 seconds in all")
        .arg(QString::number(scriptBudgetMs / 1000.0));
}

QString TemplateEngine::resultTooLongMessage(int maxResultLength)
{
    return tr("a {{{ }}} expression of the template gave more than %1 characters").arg(maxResultLength);
}

QString TemplateEngine::outputTooLargeMessage(qint64 maxOutputChars)
{
    return tr("the configuration would be longer than %1 characters").arg(maxOutputChars);
}

QString TemplateEngine::outOfMemoryMessage()
{
    return tr("not enough memory to generate the configuration");
}

bool TemplateEngine::isCliConfiguration(const QStringList& outputLines)
{
    for (const QString& line : outputLines) {
        if (TemplateSyntax::containsCliKeyword(line)) {
            return true;
        }
    }
    return false;
}

QList<OutputFile> TemplateEngine::splitOutputFiles(const QStringList& outputLines, const QString& chosenPath)
{
    // With chosenPath "/out/cfg.tar.gz", folder is "/out", baseName "cfg" and suffix "tar.gz", so
    // a marker ">>> %FILENAME%-b.%EXT%" names "/out/cfg-b.tar.gz".
    const QFileInfo chosen(chosenPath);
    const QString folder = chosen.path();
    const QString baseName = chosen.baseName();
    const QString suffix = chosen.completeSuffix();

    QList<OutputFile> files;
    QHash<QString, int> indexOfPath;
    QString currentPath = chosenPath;
    QString currentName;
    int current = -1; // entry of the current file, created with its first line
    for (const QString& line : outputLines) {
        QString name;
        // Marker lines are left out of every file; they only switch the current one. A path seen
        // before continues its earlier entry, whose path and markerName keep their first spelling,
        // so a marker naming the chosen file returns to entry zero.
        if (TemplateSyntax::matchFileMarker(line, &name)) {
            name.replace(QLatin1String("%FILENAME%"), baseName).replace(QLatin1String("%EXT%"), suffix);
            currentName = name;
            currentPath = folder + QLatin1Char('/') + name;
            current = indexOfPath.value(QDir::cleanPath(currentPath), -1);
            continue;
        }
        // An entry is made only when a line arrives, so a marker followed directly by another
        // marker or by the end leaves no file, and lines before the first marker go to chosenPath
        // with an empty markerName.
        if (current < 0) {
            current = files.size();
            // "a.txt" and "./a.txt", or "sub//a.txt" and "sub/a.txt", name one file.
            indexOfPath.insert(QDir::cleanPath(currentPath), current);
            files.append({currentPath, currentName, {}});
        }
        files[current].lines.append(line);
    }
    return files;
}

QString TemplateEngine::substituteTags(const QString& line, const QHash<QString, QString>& tags)
{
    QString result;
    // With no cap the bounded form cannot fail, so its return value is ignored.
    substituteTags(line, tags, std::numeric_limits<qint64>::max(), &result);
    return result;
}

bool TemplateEngine::substituteTags(const QString& line, const QHash<QString, QString>& tags, qint64 maxLength,
                                    QString* result)
{
    int length = 0;
    QString name;
    int pos = TemplateSyntax::findTagReference(line, 0, &length, &name);
    if (pos < 0) {
        *result = line;
        // No reference: the line is returned unchanged and only its own length is checked.
        return line.size() <= maxLength;
    }
    // Built piecewise rather than replaced in place, so a long line costs one pass.
    QString text;
    text.reserve(line.size());
    int copied = 0;
    // size follows the final length as a 64-bit count, so many long values cannot overflow it.
    qint64 size = line.size();
    for (; pos >= 0; pos = TemplateSyntax::findTagReference(line, pos, &length, &name)) {
        const auto found = tags.constFind(name);
        if (found == tags.constEnd()) {
            // Unknown references stay as written and are skipped whole, so their closing "%"
            // cannot open another reference.
            pos += length;
            continue;
        }
        // Checked before the text grows: a short line of many references to a long value is no small line.
        size += found.value().size() - length;
        if (size > maxLength) {
            return false;
        }
        // Values are appended, never scanned, so a value holding "%x%" stays as it is.
        text.append(line.midRef(copied, pos - copied)).append(found.value());
        pos += length;
        copied = pos;
    }
    text.append(line.midRef(copied));
    *result = text;
    return true;
}
