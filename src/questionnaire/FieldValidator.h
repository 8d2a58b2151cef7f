#pragma once

#include <QRegExp>
#include <QString>

// The "validator" of a line-edit item: "int:min,max" for whole numbers in a range, otherwise a regular
// expression the whole text must match. accepts() is the judgement a line edit with the matching
// QIntValidator or QRegExpValidator makes for QLineEdit::hasAcceptableInput().
class FieldValidator
{
public:
    enum class Kind
    {
        None,
        IntRange,
        RegExp,
    };

    FieldValidator() = default;
    static FieldValidator fromText(const QString& text);

    Kind kind() const;
    int bottom() const;
    int top() const;
    // False when a bound does not fit in an int; it then reads as 0.
    bool boundsAreNumbers() const;
    QString pattern() const;
    // False for a regular expression that does not compile; such a validator accepts nothing.
    bool isValid() const;
    QString errorString() const;

    bool accepts(const QString& text) const;

private:
    bool acceptsInteger(const QString& text) const;

    Kind m_kind = Kind::None;
    int m_bottom = 0;
    int m_top = 0;
    bool m_boundsAreNumbers = true;
    QRegExp m_regExp;
};
