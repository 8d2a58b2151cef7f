/*
 * Splits a {{{ }}} program into the names it reads and the names it assigns, without parsing it.
 * tokens() reduces the text to name tokens and one-character other tokens, puts placeholders for
 * strings and numbers, and drops comments. scan() walks the tokens once, tracking bracket depth
 * and whether it is inside a var/let/const list, and puts each name into assigned, read or
 * neither. At the end, a program that uses function or catch loses all its read names, and names
 * tested with typeof are removed from them.
 */
#include "check/ScriptNames.h"

#include <QSet>

namespace {
    bool isNameStart(QChar c)
    {
        // isLetter() accepts any Unicode letter; "_" and "$" may also start a name, as in
        // JavaScript.
        return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('$');
    }

    bool isNamePart(QChar c)
    {
        return isNameStart(c) || c.isDigit();
    }

    // A function-local static, built on first use; keywords never count as read or assigned names.
    const QSet<QString>& keywords()
    {
        // clang-format off
        static const QSet<QString> words{
            QStringLiteral("break"), QStringLiteral("case"), QStringLiteral("catch"), QStringLiteral("class"),
            QStringLiteral("const"), QStringLiteral("continue"), QStringLiteral("debugger"),
            QStringLiteral("default"), QStringLiteral("delete"), QStringLiteral("do"), QStringLiteral("else"),
            QStringLiteral("enum"), QStringLiteral("export"), QStringLiteral("extends"), QStringLiteral("false"),
            QStringLiteral("finally"), QStringLiteral("for"), QStringLiteral("function"), QStringLiteral("if"),
            QStringLiteral("import"), QStringLiteral("in"), QStringLiteral("instanceof"), QStringLiteral("let"),
            QStringLiteral("new"), QStringLiteral("null"), QStringLiteral("return"), QStringLiteral("super"),
            QStringLiteral("switch"), QStringLiteral("this"), QStringLiteral("throw"), QStringLiteral("true"),
            QStringLiteral("try"), QStringLiteral("typeof"), QStringLiteral("var"), QStringLiteral("void"),
            QStringLiteral("while"), QStringLiteral("with"),
        };
        // clang-format on
        return words;
    }

    struct Token
    {
        enum Kind
        {
            Name,
            Other,
        };
        Kind kind = Other;
        QString text;
    };

    // Names, and every other character on its own; strings, numbers and comments leave nothing.
    QList<Token> tokens(const QString& program)
    {
        QList<Token> list;
        int i = 0;
        const int n = program.size();
        while (i < n) {
            const QChar c = program.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                // Runs to the matching quote and jumps over the character after each backslash; an
                // unclosed string runs to the end of the program.
                for (++i; i < n && program.at(i) != c; ++i) {
                    if (program.at(i) == QLatin1Char('\\')) {
                        ++i;
                    }
                }
                // Steps past the closing quote; for an unclosed string this leaves i past n, which
                // ends the loop.
                ++i;
                // One token stands for the whole string so that the tokens on either side stay
                // apart; its text never counts as a name.
                list.append({Token::Other, QStringLiteral("\"\"")});
            } else if (program.midRef(i, 2) == QLatin1String("//")) {
                while (i < n && program.at(i) != QLatin1Char('\n')) {
                    ++i;
                }
            } else if (program.midRef(i, 2) == QLatin1String("/*")) {
                // An unclosed block comment swallows the rest of the program.
                const int close = program.indexOf(QLatin1String("*/"), i + 2);
                i = close < 0 ? n : close + 2;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && program.at(i + 1).isDigit())) {
                while (i < n && (isNamePart(program.at(i)) || program.at(i) == QLatin1Char('.'))) {
                    ++i;
                }
                list.append({Token::Other, QStringLiteral("0")});
            } else if (isNameStart(c)) {
                const int start = i;
                while (i < n && isNamePart(program.at(i))) {
                    ++i;
                }
                list.append({Token::Name, program.mid(start, i - start)});
            } else {
                // Each other character is its own token, so "==" gives two "=" tokens and "=>"
                // gives "=" then ">"; the assignment test in scan() relies on this.
                list.append({Token::Other, QString(c)});
                ++i;
            }
        }
        return list;
    }

    bool isOther(const QList<Token>& list, int i, QChar c)
    {
        return i >= 0 && i < list.size() && list.at(i).kind == Token::Other && list.at(i).text == QString(c);
    }

    bool isDeclarationWord(const QList<Token>& list, int i)
    {
        // Called only with a valid index or the one before it, so only the lower bound needs
        // checking.
        if (i < 0 || list.at(i).kind != Token::Name) {
            return false;
        }
        const QString& text = list.at(i).text;
        return text == QLatin1String("var") || text == QLatin1String("let") || text == QLatin1String("const");
    }
} // namespace

ScriptNames::Names ScriptNames::scan(const QString& program)
{
    Names names;
    const QList<Token> list = tokens(program);
    // Set by "function" or "catch" anywhere in the program; it empties the read list at the end.
    bool opaque = false;
    bool declaring = false; // in the name list of a "var" statement
    int depth = 0;
    QSet<QString> seen;
    QSet<QString> tested;
    for (int i = 0; i < list.size(); ++i) {
        const Token& token = list.at(i);
        if (token.kind == Token::Other) {
            const QChar c = token.text.at(0);
            // Depth counts open brackets of any kind, without matching them, so that names inside
            // calls or literals in a declaration are not taken as declared.
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                --depth;
            } else if (c == QLatin1Char(';')) {
                // Only ";" ends a declaration list; a line break without one does not.
                declaring = false;
            }
            continue;
        }
        const QString& name = token.text;
        if (keywords().contains(name)) {
            if (name == QLatin1String("function") || name == QLatin1String("catch")) {
                opaque = true;
            }
            // Depth restarts at 0, so a declaration inside a block, as in "{ var x", still has its
            // names taken at depth 0.
            if (isDeclarationWord(list, i)) {
                declaring = true;
                depth = 0;
            }
            continue;
        }
        // In "var a = 1, b" both a and b are declared: a follows the keyword and b follows a comma
        // at depth 0. In "var a = f(1, c)", c sits at depth 1 and stays a read.
        const bool declared
            = declaring && depth == 0 && (isDeclarationWord(list, i - 1) || isOther(list, i - 1, QLatin1Char(',')));
        // "=" but not "==" or "=>"
        const bool assigned = isOther(list, i + 1, QLatin1Char('=')) && !isOther(list, i + 2, QLatin1Char('='))
            && !isOther(list, i + 2, QLatin1Char('>'));
        if (declared || assigned) {
            if (!names.assigned.contains(name)) {
                names.assigned.append(name);
            }
            if (declared) {
                continue;
            }
        }
        // Declared or assigned names are not reads at that place: "var x" alone reads nothing.
        if (assigned) {
            continue;
        }
        // "typeof x" does not fail on an undefined name, and a program that asks is prepared for one.
        if (i > 0 && list.at(i - 1).kind == Token::Name && list.at(i - 1).text == QLatin1String("typeof")) {
            tested.insert(name);
            continue;
        }
        // Property names after "." and keys before ":" are skipped; this also skips the first
        // branch of "c ? a : b".
        if (isOther(list, i - 1, QLatin1Char('.')) || isOther(list, i + 1, QLatin1Char(':'))) {
            continue;
        }
        if (!seen.contains(name)) {
            seen.insert(name);
            names.read.append(name);
        }
    }
    // Function and catch parameters cannot be told apart from free names, so no read is reported
    // at all.
    if (opaque) {
        names.read.clear();
    }
    // Removed after the scan, so a name read before its typeof test is dropped too: in "x +
    // (typeof x)", x is not read.
    for (const QString& name : tested) {
        names.read.removeAll(name);
    }
    return names;
}
