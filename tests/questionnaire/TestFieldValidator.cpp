/*
 * Tests how FieldValidator turns validator text into either an integer range or a regular
 * expression, and which texts each kind accepts. It also tests
 * QuestionnaireField::lineEditAcceptable, which combines the enabled state, the mandatory flag,
 * emptiness and the validator into one verdict. All three tests are data-driven: rows give
 * validator text and input, and the verdict is compared through QTEST.
 */
#include "questionnaire/FieldValidator.h"
#include "questionnaire/QuestionnaireField.h"

#include <QTest>

// The enum needs a metatype before it can be a QTest data column.
Q_DECLARE_METATYPE(FieldValidator::Kind)

class TestFieldValidator : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void accepts_data();
    void accepts();
    void lineEditAcceptable_data();
    void lineEditAcceptable();
};

void TestFieldValidator::kinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<FieldValidator::Kind>("kind");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");

    // The "int:" marker may have blanks around ':' and ',' and may sit inside other text, but it
    // must be lower case. Any other text, empty text included, becomes a regexp.
    QTest::newRow("plain range") << QStringLiteral("int:1,10") << FieldValidator::Kind::IntRange << 1 << 10;
    QTest::newRow("blanks and negative") << QStringLiteral("int : -5 , 5") << FieldValidator::Kind::IntRange << -5 << 5;
    QTest::newRow("found anywhere") << QStringLiteral("port int:1,65535 please") << FieldValidator::Kind::IntRange << 1
                                    << 65535;
    // For regexp rows the bottom and top columns are placeholders that are never read.
    QTest::newRow("upper case is a regexp") << QStringLiteral("INT:1,10") << FieldValidator::Kind::RegExp << 0 << 0;
    QTest::newRow("regexp") << QStringLiteral("[0-9]+") << FieldValidator::Kind::RegExp << 0 << 0;
    QTest::newRow("empty text is a regexp") << QString() << FieldValidator::Kind::RegExp << 0 << 0;
}

void TestFieldValidator::kinds()
{
    QFETCH(QString, text);
    const FieldValidator validator = FieldValidator::fromText(text);
    QTEST(validator.kind(), "kind");
    // bottom and top are only checked for ranges; for a regexp, the pattern must be the input text
    // unchanged.
    if (validator.kind() == FieldValidator::Kind::IntRange) {
        QTEST(validator.bottom(), "bottom");
        QTEST(validator.top(), "top");
    } else {
        QCOMPARE(validator.pattern(), text);
    }
}

void TestFieldValidator::accepts_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    // A range takes only an optional sign followed by digits, with nothing around them, between
    // bottom and top inclusive. "10" passes the bound 10, and "11" fails.
    QTest::newRow("int inside") << QStringLiteral("int:1,10") << QStringLiteral("5") << true;
    QTest::newRow("int bounds") << QStringLiteral("int:1,10") << QStringLiteral("10") << true;
    QTest::newRow("int above") << QStringLiteral("int:1,10") << QStringLiteral("11") << false;
    QTest::newRow("int below") << QStringLiteral("int:1,10") << QStringLiteral("0") << false;
    QTest::newRow("int negative range") << QStringLiteral("int:-5,5") << QStringLiteral("-5") << true;
    // "-0" is refused when the range has no negatives, even though its value is 0.
    QTest::newRow("int minus zero, no negatives") << QStringLiteral("int:0,5") << QStringLiteral("-0") << false;
    QTest::newRow("int plus sign") << QStringLiteral("int:0,5") << QStringLiteral("+3") << true;
    QTest::newRow("int lone sign") << QStringLiteral("int:-5,5") << QStringLiteral("-") << false;
    // Leading zeros are allowed, so "07" counts as 7.
    QTest::newRow("int leading zero") << QStringLiteral("int:1,10") << QStringLiteral("07") << true;
    QTest::newRow("int blanks") << QStringLiteral("int:1,10") << QStringLiteral(" 5") << false;
    QTest::newRow("int trailing blank") << QStringLiteral("int:1,10") << QStringLiteral("5 ") << false;
    QTest::newRow("int letters") << QStringLiteral("int:1,10") << QStringLiteral("5a") << false;
    QTest::newRow("int decimal") << QStringLiteral("int:1,10") << QStringLiteral("5.0") << false;
    // A number beyond the int range is refused rather than wrapped.
    QTest::newRow("int overflow") << QStringLiteral("int:1,10") << QStringLiteral("99999999999999") << false;
    // When bottom is above top, nothing is accepted.
    QTest::newRow("int empty range") << QStringLiteral("int:10,1") << QStringLiteral("5") << false;
    // A regexp must match the whole text and is case-sensitive, so "123x" and "ABC" against "abc"
    // fail.
    QTest::newRow("regexp whole text") << QStringLiteral("[0-9]+") << QStringLiteral("123") << true;
    QTest::newRow("regexp partial") << QStringLiteral("[0-9]+") << QStringLiteral("123x") << false;
    QTest::newRow("regexp case") << QStringLiteral("abc") << QStringLiteral("ABC") << false;
    // Upper-case "INT:1,10" is a plain regexp, and it matches its own literal text.
    QTest::newRow("regexp INT prefix") << QStringLiteral("INT:1,10") << QStringLiteral("INT:1,10") << true;
    QTest::newRow("regexp alternation") << QStringLiteral("yes|no") << QStringLiteral("no") << true;
    // An empty or invalid pattern accepts nothing, not even its own text.
    QTest::newRow("empty regexp") << QString() << QStringLiteral("x") << false;
    QTest::newRow("invalid regexp") << QStringLiteral("([0-9") << QStringLiteral("1") << false;
    QTest::newRow("invalid regexp, pattern text") << QStringLiteral("([0-9") << QStringLiteral("([0-9") << false;
}

void TestFieldValidator::accepts()
{
    QFETCH(QString, validator);
    QFETCH(QString, text);
    QTEST(FieldValidator::fromText(validator).accepts(text), "accepted");
}

// A disabled field passes whatever its text or validator, unless the text holds a line break.
// Empty text fails only when mandatory, even if the validator would refuse it. Non-empty text must
// satisfy the validator when there is one.
void TestFieldValidator::lineEditAcceptable_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("mandatory");
    QTest::addColumn<QString>("validator"); // empty: none
    QTest::addColumn<bool>("acceptable");

    const QString range = QStringLiteral("int:1,10");
    QTest::newRow("disabled empty mandatory") << false << QString() << true << QString() << true;
    QTest::newRow("disabled refused value") << false << QStringLiteral("99") << true << range << true;
    QTest::newRow("empty mandatory") << true << QString() << true << QString() << false;
    QTest::newRow("empty mandatory with validator") << true << QString() << true << range << false;
    QTest::newRow("empty optional") << true << QString() << false << QString() << true;
    QTest::newRow("empty optional, validator refuses empty") << true << QString() << false << range << true;
    QTest::newRow("text, no validator") << true << QStringLiteral("x") << true << QString() << true;
    QTest::newRow("text accepted") << true << QStringLiteral("5") << true << range << true;
    QTest::newRow("text refused") << true << QStringLiteral("11") << true << range << false;
    QTest::newRow("optional text refused") << true << QStringLiteral("11") << false << range << false;
    QTest::newRow("invalid pattern, empty optional") << true << QString() << false << QStringLiteral("(") << true;
    QTest::newRow("invalid pattern, text") << true << QStringLiteral("a") << false << QStringLiteral("(") << false;
    // A line feed or carriage return makes the text unacceptable, even when the field is disabled
    // or the validator's pattern would match it.
    QTest::newRow("line feed") << true << QStringLiteral("a\n%B% b") << false << QString() << false;
    QTest::newRow("carriage return") << true << QStringLiteral("a\r") << false << QString() << false;
    QTest::newRow("line break the validator takes")
        << true << QStringLiteral("a\nb") << false << QStringLiteral("[\\s\\S]*") << false;
    QTest::newRow("disabled with line break") << false << QStringLiteral("a\nb") << false << QString() << false;
}

void TestFieldValidator::lineEditAcceptable()
{
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    QFETCH(bool, mandatory);
    QFETCH(QString, validator);
    // An empty validator column means no validator, and a default-constructed FieldValidator is
    // passed in its place.
    const bool hasValidator = !validator.isEmpty();
    QTEST(QuestionnaireField::lineEditAcceptable(enabled, text, mandatory, hasValidator,
                                                 hasValidator ? FieldValidator::fromText(validator) : FieldValidator()),
          "acceptable");
}

QTEST_GUILESS_MAIN(TestFieldValidator)
#include "TestFieldValidator.moc"
