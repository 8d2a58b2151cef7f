/*
 * Recognizes the template syntax by scanning characters: directive lines, "%name%" tag references,
 * "{{{ }}}" expression groups, ">>>" file markers, whole numbers and CLI keywords. Helpers in the
 * anonymous namespace match pieces shaped like regular-expression parts (spaces, non-space runs,
 * keywords, operators) and return a position or -1, and parseDirective tries its directive forms
 * in a fixed order, returning the first that matches. Whitespace and digits are judged by QChar,
 * so non-ASCII spaces and digits count too.
 */
#include "engine/TemplateSyntax.h"

namespace {
    using Directive = TemplateSyntax::Directive;

    int skipSpaces(const QString& text, int pos)
    {
        while (pos < text.size() && text.at(pos).isSpace()) {
            ++pos;
        }
        return pos;
    }

    int skipNonSpaces(const QString& text, int pos)
    {
        while (pos < text.size() && !text.at(pos).isSpace()) {
            ++pos;
        }
        return pos;
    }

    // Compares a lower-case ASCII word at pos; caseless comparison lowers the text the way QRegExp does.
    bool matchWord(const QString& text, int pos, QLatin1String word, bool ignoreCase)
    {
        if (pos + word.size() > text.size()) {
            return false;
        }
        for (int i = 0; i < word.size(); ++i) {
            const QChar ch = text.at(pos + i);
            const QChar expected(QLatin1Char(word.at(i)));
            // Only the text side is lowered, so the word must be given in lower case for caseless
            // matching to work.
            if (ch != expected && !(ignoreCase && ch.toLower() == expected)) {
                return false;
            }
        }
        return true;
    }

    // Position after "^\s*#" + keyword, or -1.
    int matchKeyword(const QString& line, QLatin1String keyword, bool ignoreCase)
    {
        const int hash = skipSpaces(line, 0);
        if (hash >= line.size() || line.at(hash) != QLatin1Char('#')) {
            return -1;
        }
        // No boundary is needed after the keyword: "#elsewhere" matches "else" and "#endif2"
        // matches "endif".
        return matchWord(line, hash + 1, keyword, ignoreCase) ? hash + 1 + keyword.size() : -1;
    }

    // Position after "^\s*#" + keyword + "\s+", or -1.
    int matchKeywordAndSpace(const QString& line, QLatin1String keyword, bool ignoreCase)
    {
        const int end = matchKeyword(line, keyword, ignoreCase);
        if (end < 0) {
            return -1;
        }
        const int next = skipSpaces(line, end);
        // At least one space must follow, so "#ifx" is not read as "#if".
        return next > end ? next : -1;
    }

    // "(\S+)" at pos, greedy; end receives the position after the run.
    bool matchRun(const QString& text, int pos, QString* capture, int* end = nullptr)
    {
        if (pos >= text.size() || text.at(pos).isSpace()) {
            return false;
        }
        const int after = skipNonSpaces(text, pos);
        *capture = text.mid(pos, after - pos);
        if (end) {
            *end = after;
        }
        return true;
    }

    // "\s*(\S+)" at pos.
    bool matchSpacedRun(const QString& text, int pos, QString* capture, int* end = nullptr)
    {
        return matchRun(text, skipSpaces(text, pos), capture, end);
    }

    // "\s*OP\s*(\S+)" at pos, for the operator of a comparison form.
    bool matchOperatorAndOperand(const QString& text, int pos, Directive::Kind kind, QString* operand, int* end)
    {
        pos = skipSpaces(text, pos);
        switch (kind) {
        case Directive::Equal: {
            int equals = 0;
            while (pos + equals < text.size() && text.at(pos + equals) == QLatin1Char('=')) {
                ++equals;
            }
            // "=+" is greedy and gives back signs one by one only when nothing follows it, so "==x"
            // compares with "x" like "== x" does.
            for (int taken = equals; taken >= 1; --taken) {
                // For "===" nothing follows three signs, so two are taken and the operand is "=";
                // for "= =x" one sign is taken and the operand is "=x".
                if (matchSpacedRun(text, pos + taken, operand, end)) {
                    return true;
                }
            }
            return false;
        }
        case Directive::NotEqual:
            return matchWord(text, pos, QLatin1String("!="), false) && matchSpacedRun(text, pos + 2, operand, end);
        case Directive::Like:
            // The word "like" always matches in any case and needs no space before its operand:
            // "%a% LIKEx" tests for "x".
            return matchWord(text, pos, QLatin1String("like"), true) && matchSpacedRun(text, pos + 4, operand, end);
        case Directive::GreaterEqual:
            return matchWord(text, pos, QLatin1String(">="), false) && matchSpacedRun(text, pos + 2, operand, end);
        case Directive::Greater:
            // Alone, ">" would accept ">=5" with operand "=5"; parseDirective tries ">=" first so
            // that reading never wins, and the same holds for "<".
            return matchWord(text, pos, QLatin1String(">"), false) && matchSpacedRun(text, pos + 1, operand, end);
        case Directive::LessEqual:
            return matchWord(text, pos, QLatin1String("<="), false) && matchSpacedRun(text, pos + 2, operand, end);
        case Directive::Less:
            return matchWord(text, pos, QLatin1String("<"), false) && matchSpacedRun(text, pos + 1, operand, end);
        default:
            return false;
        }
    }

    // "%(\S+)%" at pos followed by what `rest` accepts: the greedy name is the longest that lets the rest
    // match, so the closing "%" is tried from the right end of the run.
    template <typename Rest>
    bool matchPercentName(const QString& text, int pos, QString* name, Rest rest, int* after = nullptr)
    {
        if (pos >= text.size() || text.at(pos) != QLatin1Char('%')) {
            return false;
        }
        const int start = pos + 1;
        const int end = skipNonSpaces(text, start);
        // close > start keeps the name non-empty. In "%a%==1" the run is "a%==1"; scanning from
        // its right end, the first "%" followed by a matching operator gives the name "a", and in
        // "%x%y%==1" the name is "x%y".
        for (int close = end - 1; close > start; --close) {
            if (text.at(close) == QLatin1Char('%') && rest(close + 1)) {
                *name = text.mid(start, close - start);
                if (after) {
                    *after = close + 1;
                }
                return true;
            }
        }
        return false;
    }

    bool matchComparison(const QString& line, Directive::Kind kind, bool ignoreCase, Directive* directive)
    {
        // The table entry of the comparison decides whether "#IF" in upper case is accepted.
        const int pos = matchKeywordAndSpace(line, QLatin1String("if"), ignoreCase);
        if (pos < 0) {
            return false;
        }
        return matchPercentName(line, pos, &directive->first, [&](int after) {
            return matchOperatorAndOperand(line, after, kind, &directive->second, &directive->end);
        });
    }

    bool isTagChar(QChar ch)
    {
        // Tag references use only ASCII letters, digits and "_", while directive names accept any
        // non-space characters.
        const ushort c = ch.unicode();
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    }
} // namespace

bool TemplateSyntax::isDirectiveLine(const QString& line)
{
    const int pos = skipSpaces(line, 0);
    return pos < line.size() && line.at(pos) == QLatin1Char('#');
}

TemplateSyntax::Directive TemplateSyntax::parseDirective(const QString& line)
{
    Directive d;
    const auto found = [&d](Directive::Kind kind) {
        d.kind = kind;
        return d;
    };
    const auto any = [](int) { return true; };

    // clang-format off
    const struct { Directive::Kind kind; bool ignoreCase; } comparisons[] = {
        {Directive::Equal, true},
        {Directive::NotEqual, true},
        {Directive::Like, true},
        {Directive::GreaterEqual, false},
        {Directive::Greater, false},
        {Directive::LessEqual, false},
        {Directive::Less, false},
    };
    // clang-format on
    for (const auto& comparison : comparisons) {
        if (matchComparison(line, comparison.kind, comparison.ignoreCase, &d)) {
            return found(comparison.kind);
        }
    }

    // "#if" followed by digits is a constant and the rest of the line is ignored: "#if 12abc"
    // tests "12".
    int pos = matchKeywordAndSpace(line, QLatin1String("if"), true);
    if (pos >= 0) {
        const int end = [&] {
            int i = pos;
            while (i < line.size() && line.at(i).isDigit()) {
                ++i;
            }
            return i;
        }();
        if (end > pos) {
            d.first = line.mid(pos, end - pos);
            d.end = end;
            return found(Directive::Constant);
        }
        // "#if %name%" with anything after it tests the truth of that tag: "#if %a% foo" tests a.
        if (matchPercentName(line, pos, &d.first, any, &d.end)) {
            return found(Directive::Truth);
        }
    }

    // The negated form needs a lower-case "#if" and "!" as the first character after its spaces;
    // "#IF !%a%" matches no form.
    pos = matchKeywordAndSpace(line, QLatin1String("if"), false);
    if (pos >= 0 && pos < line.size() && line.at(pos) == QLatin1Char('!')
        && matchPercentName(line, skipSpaces(line, pos + 1), &d.first, any, &d.end)) {
        return found(Directive::NegatedTruth);
    }

    // "#else" and "#endif" match in any case and ignore whatever follows them.
    d.end = matchKeyword(line, QLatin1String("else"), true);
    if (d.end >= 0) {
        return found(Directive::Else);
    }
    d.end = matchKeyword(line, QLatin1String("endif"), true);
    if (d.end >= 0) {
        return found(Directive::Endif);
    }

    // #file and #api need lower case, a space and a word; only the first word is kept.
    pos = matchKeywordAndSpace(line, QLatin1String("file"), false);
    if (pos >= 0 && matchRun(line, pos, &d.first, &d.end)) {
        return found(Directive::File);
    }
    pos = matchKeywordAndSpace(line, QLatin1String("api"), false);
    if (pos >= 0 && matchRun(line, pos, &d.first, &d.end)) {
        return found(Directive::Api);
    }
    return Directive();
}

int TemplateSyntax::findTagReference(const QString& text, int from, int* length, QString* name)
{
    // After a failed attempt the search resumes just past the opening "%", so in "%a b%c%" the
    // reference found is "%c%" at index 4.
    for (int open = text.indexOf(QLatin1Char('%'), from); open >= 0; open = text.indexOf(QLatin1Char('%'), open + 1)) {
        int close = open + 1;
        while (close < text.size() && isTagChar(text.at(close))) {
            ++close;
        }
        if (close > open + 1 && close < text.size() && text.at(close) == QLatin1Char('%')) {
            *length = close + 1 - open;
            if (name) {
                *name = text.mid(open + 1, close - open - 1);
            }
            return open;
        }
    }
    return -1;
}

int TemplateSyntax::findExpressionGroup(const QString& text, int from, int* length, QString* program)
{
    static const QString opening = QStringLiteral("{{{");
    for (int open = text.indexOf(opening, from); open >= 0; open = text.indexOf(opening, open + 1)) {
        const int body = open + 3;
        // The body may not hold "{", so the first "}}}" after at least one character ends the group.
        for (int pos = body; pos < text.size() && text.at(pos) != QLatin1Char('{'); ++pos) {
            // pos > body means "{{{}}}" is no group, while "{{{}}}}" is one whose program is "}".
            // A "{" in the body abandons that opening, so "{{{{x}}}" finds its group at the second
            // brace with program "x".
            if (pos > body && pos + 2 < text.size() && text.at(pos) == QLatin1Char('}')
                && text.at(pos + 1) == QLatin1Char('}') && text.at(pos + 2) == QLatin1Char('}')) {
                *length = pos + 3 - open;
                if (program) {
                    *program = text.mid(body, pos - body);
                }
                return open;
            }
        }
    }
    return -1;
}

bool TemplateSyntax::isWholeNumber(const QString& text)
{
    // "" and "-" are not numbers, a leading "+" is refused, and "-0" is accepted.
    int pos = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (pos >= text.size()) {
        return false;
    }
    for (; pos < text.size(); ++pos) {
        if (!text.at(pos).isDigit()) {
            return false;
        }
    }
    return true;
}

bool TemplateSyntax::matchFileMarker(const QString& line, QString* name)
{
    // Only at the very start of the line, and only the first word after ">>>" is taken: ">>> a.txt
    // b" names "a.txt", and a bare ">>>" is no marker.
    return line.startsWith(QLatin1String(">>>")) && matchSpacedRun(line, 3, name);
}

bool TemplateSyntax::containsCliKeyword(const QString& line)
{
    static const QString keyword = QStringLiteral("configure");
    // Case-sensitive and with no word boundary around it: "reconfigure  datastore" counts, since
    // it holds "configure", then spaces, then a word starting with "data".
    for (int pos = line.indexOf(keyword); pos >= 0; pos = line.indexOf(keyword, pos + 1)) {
        const int after = pos + keyword.size();
        const int word = skipSpaces(line, after);
        if (word > after
            && (line.midRef(word).startsWith(QLatin1String("system"))
                || line.midRef(word).startsWith(QLatin1String("data"))
                || line.midRef(word).startsWith(QLatin1String("voip")))) {
            return true;
        }
    }
    return false;
}
