#pragma once

#include <QString>

// Hand-written scanners for the template syntax. They give the same matches as the QRegExp patterns
// they stand for (greedy, anchored at the line start where the pattern is, searched from the left),
// but run in linear time without building a regular-expression engine per line.
class TemplateSyntax
{
public:
    // One directive line, classified. Kind values follow the order in which the forms are tried.
    struct Directive
    {
        enum Kind
        {
            None = 0, // a "#" line that is no directive
            Equal,
            NotEqual,
            Like,
            GreaterEqual,
            Greater,
            LessEqual,
            Less,
            Constant,
            Truth,
            NegatedTruth,
            Else,
            Endif,
            File,
            Api,
        };

        Kind kind = None;
        QString first; // tag name, digits, or the word after #file/#api
        QString second; // right-hand operand of a comparison
        int end = 0; // where the matched part ends; the engine ignores the rest of the line
    };

    // "^\s*#"
    static bool isDirectiveLine(const QString& line);
    // Tries the fourteen directive forms in order; the first that matches decides.
    static Directive parseDirective(const QString& line);

    // "%([A-Za-z0-9_]+)%" searched from `from`; returns the position or -1, with the reference's length
    // and the name.
    static int findTagReference(const QString& text, int from, int* length, QString* name = nullptr);
    // "\{\{\{([^{]+)\}\}\}" in minimal mode searched from `from`; returns the position or -1.
    static int findExpressionGroup(const QString& text, int from, int* length, QString* program = nullptr);

    // "\-?\d+" matching the whole text.
    static bool isWholeNumber(const QString& text);
    // "^>>>\s*(\S+)": gives the file name of a marker line.
    static bool matchFileMarker(const QString& line, QString* name);
    // "configure\s+(system|data|voip)" anywhere in the line.
    static bool containsCliKeyword(const QString& line);
};
