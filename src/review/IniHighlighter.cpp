/*
 * Colours each line of the review text by how it starts or ends, trying the tests in a fixed order
 * so the first match wins. A line that matches none of them gets only its %tag% runs coloured.
 */
#include "review/IniHighlighter.h"

#include <QColor>
#include <QTextDocument>

namespace {
    // Characters that may stand between the two '%' of a tag run: ASCII letters, digits and
    // underscore, plus any non-ASCII letter or digit.
    bool continuesTagRun(QChar ch)
    {
        const ushort c = ch.unicode();
        if (c < 0x80) {
            return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }
        return ch.isLetter() || ch.isDigit();
    }
} // namespace

IniHighlighter::IniHighlighter(QObject* parent)
    : QSyntaxHighlighter(parent)
{
    // The base class attaches to a text edit's document by itself, but not to a bare document.
    if (auto* document = qobject_cast<QTextDocument*>(parent)) {
        setDocument(document);
    }
}

void IniHighlighter::highlightBlock(const QString& text)
{
    const int length = text.size();
    if (text.startsWith(QLatin1Char(';'))) {
        setFormat(0, length, QColor(Qt::darkGreen));
    } else if (text.startsWith(QLatin1Char('[')) || text.startsWith(QLatin1String("FORMAT"))
               || text.startsWith(QLatin1String("configure"))) {
        setFormat(0, length, QColor(Qt::darkRed));
    } else if (text.endsWith(QLatin1String("exit"))) {
        setFormat(0, length, QColor(Qt::darkYellow));
    } else if (text.startsWith(QLatin1String(">>>"))) {
        setFormat(0, length, QColor(Qt::darkMagenta));
    } else if (length >= 3 && text.at(0).isSpace() && text.at(1).isSpace() && !text.at(2).isSpace()) {
        setFormat(0, length, QColor(Qt::darkGreen));
    } else {
        highlightTagRuns(text);
    }
}

// Pairs '%' signs from left to right. In "a %x_1% b %y z%" only "%x_1%" is coloured: the space
// after "%y" ends that run, so the last '%' opens a new run that never closes.
void IniHighlighter::highlightTagRuns(const QString& text)
{
    int open = -1;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == QLatin1Char('%')) {
            if (open < 0) {
                open = i;
            } else {
                setFormat(open, i + 1 - open, QColor(Qt::darkYellow));
                open = -1;
            }
        } else if (open >= 0 && !continuesTagRun(ch)) {
            open = -1;
        }
    }
}
