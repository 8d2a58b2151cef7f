/*
 * Parses a line edit's "validator" text into an integer range or a regular expression, and judges
 * whole texts the way the matching Qt validators would. fromText() fixes the kind and bounds.
 * accepts() dispatches on the kind, and acceptsInteger() repeats the character rules of
 * QIntValidator in the current locale before converting the number.
 */
#include "questionnaire/FieldValidator.h"

#include <QLocale>

FieldValidator FieldValidator::fromText(const QString& text)
{
    FieldValidator validator;
    // The pattern is not anchored, so "int: 1 , 10" is found anywhere in the text. Any text
    // without such a range becomes a regular expression.
    QRegExp range(QStringLiteral("int\\s*:\\s*(-?\\d+)\\s*,\\s*(-?\\d+)"));
    if (range.indexIn(text) != -1) {
        validator.m_kind = Kind::IntRange;
        bool bottomOk = false;
        bool topOk = false;
        // A bound too large for an int fails toInt and reads as 0, which boundsAreNumbers()
        // reports.
        validator.m_bottom = range.cap(1).toInt(&bottomOk);
        validator.m_top = range.cap(2).toInt(&topOk);
        validator.m_boundsAreNumbers = bottomOk && topOk;
    } else {
        validator.m_kind = Kind::RegExp;
        validator.m_regExp = QRegExp(text, Qt::CaseSensitive, QRegExp::RegExp);
    }
    return validator;
}

FieldValidator::Kind FieldValidator::kind() const
{
    return m_kind;
}

int FieldValidator::bottom() const
{
    return m_bottom;
}

int FieldValidator::top() const
{
    return m_top;
}

QString FieldValidator::pattern() const
{
    return m_regExp.pattern();
}

bool FieldValidator::boundsAreNumbers() const
{
    return m_boundsAreNumbers;
}

bool FieldValidator::isValid() const
{
    return m_kind != Kind::RegExp || m_regExp.isValid();
}

QString FieldValidator::errorString() const
{
    return m_kind == Kind::RegExp ? m_regExp.errorString() : QString();
}

bool FieldValidator::accepts(const QString& text) const
{
    switch (m_kind) {
    case Kind::None:
        return true;
    case Kind::IntRange:
        return acceptsInteger(text);
    case Kind::RegExp:
        // exactMatch requires the whole text to match. A pattern that does not compile never
        // accepts.
        return m_regExp.isValid() && m_regExp.exactMatch(text);
    }
    return false;
}

bool FieldValidator::acceptsInteger(const QString& text) const
{
    // The characters QIntValidator lets through: digits, a sign in front, group separators after a digit.
    const QLocale locale;
    const QChar zero = locale.zeroDigit();
    // Where the group separator is a no-break space, a plain blank is taken for it as well.
    const bool spaceGroups = locale.groupSeparator() == QChar(0x00a0) || locale.groupSeparator() == QChar(0x202f);
    bool lastWasDigit = false;
    bool negative = false;
    bool positive = false;
    // The scan rejects bad characters before conversion. In an English locale "1,200" passes the
    // scan, while "12a" and "1,,2" fail because a separator must follow a digit.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool digit = (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || (c.unicode() >= zero.unicode() && c.unicode() < zero.unicode() + 10);
        if (digit) {
            lastWasDigit = true;
            continue;
        }
        if (i == 0 && (c == QLatin1Char('-') || c == locale.negativeSign() || c == QChar(0x2212))) {
            negative = true;
        } else if (i == 0 && (c == QLatin1Char('+') || c == locale.positiveSign())) {
            positive = true;
        } else if ((c == locale.groupSeparator() || (c == QLatin1Char(' ') && spaceGroups)) && lastWasDigit) {
            // allowed; the number conversion below checks where it stands
        } else {
            return false;
        }
        // Signs and separators reset this flag, so "-,5" fails on the separator.
        lastWasDigit = false;
    }
    // A sign that cannot fit the range is refused early: "-5" when the bottom is 0 or more, or
    // "+7" when the top is negative.
    if ((negative && m_bottom >= 0) || (positive && m_top < 0)) {
        return false;
    }
    bool ok = false;
    // An empty or all-separator text fails the conversion and is refused. For 1 to 4000, "4,001"
    // converts but is above the top.
    const int value = locale.toInt(text, &ok);
    return ok && value >= m_bottom && value <= m_top;
}
