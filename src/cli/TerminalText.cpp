/*
 * Walks its own copy of the string once, replacing characters in place by category; a newline is
 * Other_Control, so it is caught there too.
 */
#include "cli/TerminalText.h"

QString TerminalText::printable(QString text)
{
    for (QChar& c : text) {
        const QChar::Category category = c.category();
        if ((category == QChar::Other_Control && c != QLatin1Char('\t')) || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph) {
            c = QChar::ReplacementCharacter;
        }
    }
    return text;
}
