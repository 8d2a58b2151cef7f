/*
 * QRegExp patterns serve as the reference to check TemplateSyntax's hand-written scanners.
 * referenceDirective tries fourteen directive patterns in order, and the first match gives the
 * form number and captures that parseDirective must reproduce. compareScanners checks the tag,
 * group, number, marker and CLI-keyword scanners the same way, the first two from every start
 * offset. generatedLines builds random lines from fixed seeds, so the generated cases are the same
 * on every run, and failures are gathered into messages rather than stopping at the first one.
 */
#include "engine/TemplateSyntax.h"

#include <QRandomGenerator>
#include <QRegExp>
#include <QtTest>

// The scanners stand in for QRegExp patterns; these tests hold them to QRegExp's own matches, on
// hand-picked lines and on many generated ones built from the characters that matter.
class TestTemplateSyntax : public QObject
{
    Q_OBJECT

private slots:
    void directiveMatchesRegExp_data();
    void directiveMatchesRegExp();
    void generatedDirectivesMatchRegExp();
    void scannersMatchRegExp_data();
    void scannersMatchRegExp();
    void generatedScannerLinesMatchRegExp();

private:
    // One QRegExp verdict: kind is the position of the first matching pattern counted from 1, or 0
    // when none matches, and first and second are its captures.
    struct Reference
    {
        int kind = 0;
        QString first;
        QString second;
        int end = 0; // where the match ends
    };

    static Reference referenceDirective(const QString& line);
    static QString compareDirective(const QString& line);
    static QString compareScanners(const QString& line);
    static QStringList generatedLines(quint32 seed, int count, const QStringList& pieces, bool directiveStart);
};

TestTemplateSyntax::Reference TestTemplateSyntax::referenceDirective(const QString& line)
{
    // QRegExp hands a tie between an uncaptured "=+" and the operand to the operand, so "#if %A%==b"
    // would compare with "=b". Capturing the signs makes QRegExp read them greedily, as the scanner does:
    // one, two or three signs then mean the same with or without blanks.
    // clang-format off
    static const struct { const char* pattern; Qt::CaseSensitivity cs; } forms[] = {
        {"^\\s*#if\\s+%(\\S+)%\\s*(=+)\\s*(\\S+)", Qt::CaseInsensitive},
        {"^\\s*#if\\s+%(\\S+)%\\s*\\!=\\s*(\\S+)", Qt::CaseInsensitive},
        {"^\\s*#if\\s+%(\\S+)%\\s*LIKE\\s*(\\S+)", Qt::CaseInsensitive},
        {"^\\s*#if\\s+%(\\S+)%\\s*>=\\s*(\\S+)", Qt::CaseSensitive},
        {"^\\s*#if\\s+%(\\S+)%\\s*>\\s*(\\S+)", Qt::CaseSensitive},
        {"^\\s*#if\\s+%(\\S+)%\\s*<=\\s*(\\S+)", Qt::CaseSensitive},
        {"^\\s*#if\\s+%(\\S+)%\\s*<\\s*(\\S+)", Qt::CaseSensitive},
        {"^\\s*#if\\s+(\\d+)", Qt::CaseInsensitive},
        {"^\\s*#if\\s+%(\\S+)%", Qt::CaseInsensitive},
        {"^\\s*#if\\s+\\!\\s*%(\\S+)%", Qt::CaseSensitive},
        {"^\\s*#else", Qt::CaseInsensitive},
        {"^\\s*#endif", Qt::CaseInsensitive},
        {"^\\s*#file\\s+(\\S+)", Qt::CaseSensitive},
        {"^\\s*#api\\s+(\\S+)", Qt::CaseSensitive},
    };
    // clang-format on
    for (int i = 0; i < 14; ++i) {
        // Order matters because the first match wins: "=" comes before "!=", ">=" before ">", "<="
        // before "<", and the comparisons before the bare truth test. The count 14 must equal the
        // number of forms.
        QRegExp rx(QString::fromLatin1(forms[i].pattern), forms[i].cs);
        if (rx.indexIn(line) >= 0) {
            // Form 1 captures the signs in group 2, so its operand is group 3; every other form
            // has it in group 2.
            return {i + 1, rx.cap(1), rx.cap(i == 0 ? 3 : 2), rx.matchedLength()};
        }
    }
    return {};
}

QString TestTemplateSyntax::compareDirective(const QString& line)
{
    const Reference expected = referenceDirective(line);
    const TemplateSyntax::Directive actual = TemplateSyntax::parseDirective(line);
    if (expected.kind == actual.kind && expected.first == actual.first && expected.second == actual.second
        && (expected.kind == 0 || expected.end == actual.end)) {
        return QString();
    }
    return QStringLiteral("line '%1': QRegExp form %2 ('%3', '%4', end %5), scanner form %6 ('%7', '%8', end %9)")
        .arg(line)
        .arg(expected.kind)
        .arg(expected.first, expected.second)
        .arg(expected.end)
        .arg(int(actual.kind))
        .arg(actual.first, actual.second)
        .arg(actual.end);
}

QString TestTemplateSyntax::compareScanners(const QString& line)
{
    QStringList faults;
    QRegExp directive(QStringLiteral("^\\s*#"));
    // "^\s*#" decides whether a line is a directive line at all.
    if ((directive.indexIn(line) >= 0) != TemplateSyntax::isDirectiveLine(line)) {
        faults << QStringLiteral("directive line");
    }
    QRegExp tag(QStringLiteral("%([A-Za-z0-9_]+)%"));
    // "[^{]+" forbids empty groups and opening braces inside, and minimal matching ends a group at
    // the first "}}}", so "{{{ 1 }}}}}" captures " 1 ".
    QRegExp group(QStringLiteral("\\{\\{\\{([^{]+)\\}\\}\\}"));
    group.setMinimal(true);
    // Every start offset is tried, including line.size(), so the searches must also agree right at
    // the end of the line.
    for (int from = 0; from <= line.size(); ++from) {
        int length = -1;
        QString capture;
        const int tagAt = TemplateSyntax::findTagReference(line, from, &length, &capture);
        const int tagExpected = tag.indexIn(line, from);
        // Length and capture are compared only when both sides found a match at the same place.
        if (tagAt != tagExpected || (tagAt >= 0 && (length != tag.matchedLength() || capture != tag.cap(1)))) {
            faults << QStringLiteral("tag reference from %1").arg(from);
        }
        const int groupAt = TemplateSyntax::findExpressionGroup(line, from, &length, &capture);
        const int groupExpected = group.indexIn(line, from);
        if (groupAt != groupExpected
            || (groupAt >= 0 && (length != group.matchedLength() || capture != group.cap(1)))) {
            faults << QStringLiteral("expression group from %1").arg(from);
        }
    }
    QRegExp number(QStringLiteral("\\-?\\d+"));
    // exactMatch requires the whole line to be the number, so "1 2", "+5" and "-" all fail.
    if (number.exactMatch(line) != TemplateSyntax::isWholeNumber(line)) {
        faults << QStringLiteral("whole number");
    }
    // The marker must start at column 0, and its name is the first run of non-blanks after it.
    QRegExp marker(QStringLiteral("^>>>\\s*(\\S+)"));
    QString name;
    const bool isMarker = TemplateSyntax::matchFileMarker(line, &name);
    if (isMarker != (marker.indexIn(line) >= 0) || (isMarker && name != marker.cap(1))) {
        faults << QStringLiteral("file marker");
    }
    // The pattern is not anchored or bounded, so "reconfigure voipx" contains a match, and the
    // scanner must find it too.
    QRegExp cli(QStringLiteral("configure\\s+(system|data|voip)"));
    if ((cli.indexIn(line) >= 0) != TemplateSyntax::containsCliKeyword(line)) {
        faults << QStringLiteral("cli keyword");
    }
    return faults.isEmpty() ? QString() : QStringLiteral("line '%1': %2").arg(line, faults.join(QStringLiteral(", ")));
}

QStringList TestTemplateSyntax::generatedLines(quint32 seed, int count, const QStringList& pieces, bool directiveStart)
{
    // Starts cover case variants, leading blanks and tabs, a negation and a half-written tag, so
    // the generated pieces meet each directive form.
    static const QStringList starts
        = {QStringLiteral("#if "),  QStringLiteral("#IF "),    QStringLiteral(" #if\t"), QStringLiteral("#if !"),
           QStringLiteral("#If %"), QStringLiteral("#if %A%"), QStringLiteral("#")};
    // A fixed seed makes the generated lines the same on every run, so a reported line can be
    // reproduced.
    QRandomGenerator random(seed);
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = directiveStart ? starts.at(random.bounded(starts.size())) : QString();
        // The upper bound is exclusive, giving 1 to 8 pieces per line.
        const int length = random.bounded(1, 9);
        for (int j = 0; j < length; ++j) {
            line += pieces.at(random.bounded(pieces.size()));
        }
        lines << line;
    }
    return lines;
}

void TestTemplateSyntax::directiveMatchesRegExp_data()
{
    QTest::addColumn<QString>("line");
    // clang-format off
    const char* lines[] = {
        "#if %A% = b", "#if %A%==b", "#if %A% === b", "#IF %A% = b", "  #if %A% = (a||b)",
        "#if %A% ==", "#if %A% == ", "#if %A%=%B%", "#if %A%=%B%=c", "#if %A%=%= x", "#if %A% = b c",
        "#if %A% != b", "#if %A%!=b", "#if %A% ! = b", "#if %A% LIKE 10.", "#if %A% like 10.", "#if %A%LIKEx",
        "#if %A% LiKe", "#if %A% >= -5", "#if %A% > +5", "#if %A% <= 3", "#if %A% < 3", "#IF %A% > 3",
        "#if %A% >=", "#if %A% <", "#if %A% => 3", "#if 0", "#if 00", "#if 12abc", "#IF 1", "#if -1",
        "#if %A%", "#if %A%B%", "#if %%", "#if %%%", "#if %A", "#if !%A%", "#if ! %A%", "#If !%A%", "#if!%A%",
        "#if !%A", "#if", "#if ", "#ifdef X", "#if FOO", "#else", "#elseif", "   #Else", "#endif", "#endifx",
        "#ENDIF", "#file ini", "#file  cli-incremental x", "#file", "#file ", "#File ini", "#filex ini",
        "#api rest", "#api", "#API web", "# comment", "#", "", "   ", "x #if %A%", "#if\t%A%\t=\tb",
        "#if %A% LIKE", "#if %A% = %", "#if 5 = 3", "#if %A% %B% = c", "#if %A%=== b", "#if %A%== bcd",
        "#if %A%===", "#if %A%=== ", "#if %A% = ", "#if %A%=%=x", "#if %A%=x%=y", "#if %A%=%==c", "#if %A%>>b",
    };
    // clang-format on
    for (const char* line : lines) {
        QTest::newRow(line) << QString::fromUtf8(line);
    }
    // Non-ASCII blanks, digits and letters whose case mapping is unusual.
    QTest::newRow("no-break space") << QString::fromUtf8("#if\u00a0%A%\u00a0=\u00a0b");
    QTest::newRow("next line") << QString::fromUtf8("\u0085#if %A%");
    QTest::newRow("arabic digits") << QString::fromUtf8("#if \u0661\u0662");
    QTest::newRow("kelvin sign") << QString::fromUtf8("#if %A% li\u212Ae x");
    QTest::newRow("dotted capital I") << QString::fromUtf8("#\u0130f %A%");
    QTest::newRow("long s") << QString::fromUtf8("#el\u017Fe");
}

void TestTemplateSyntax::directiveMatchesRegExp()
{
    QFETCH(QString, line);
    const QString fault = compareDirective(line);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestTemplateSyntax::generatedDirectivesMatchRegExp()
{
    const QStringList pieces = {
        QStringLiteral(" "),         QStringLiteral("\t"),        QStringLiteral("%"),         QStringLiteral("%A%"),
        QStringLiteral("B_1"),       QStringLiteral("="),         QStringLiteral("==="),       QStringLiteral("!"),
        QStringLiteral("!="),        QStringLiteral("<"),         QStringLiteral(">"),         QStringLiteral("<="),
        QStringLiteral(">="),        QStringLiteral("LIKE"),      QStringLiteral("lIkE"),      QStringLiteral("("),
        QStringLiteral(")"),         QStringLiteral("|"),         QStringLiteral("0"),         QStringLiteral("12"),
        QStringLiteral("-"),         QStringLiteral("x"),         QStringLiteral("else"),      QStringLiteral("endif"),
        QStringLiteral("if"),        QStringLiteral("file"),      QStringLiteral("api"),       QStringLiteral("#"),
        QString::fromUtf8("\u00a0"), QString::fromUtf8("\u0661"), QString::fromUtf8("\u212A"),
    };
    QStringList faults;
    // 30000 lines, each starting with a directive prefix and built from the pieces above.
    for (const QString& line : generatedLines(20240601, 30000, pieces, true)) {
        const QString fault = compareDirective(line);
        if (!fault.isEmpty()) {
            faults << fault;
        }
    }
    // Only the first ten faults are printed, which keeps the failure message readable.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join(QLatin1Char('\n'))));
}

void TestTemplateSyntax::scannersMatchRegExp_data()
{
    QTest::addColumn<QString>("line");
    // clang-format off
    const char* lines[] = {
        "%A%", "%A%%B%", "%A-B%", "50% of 60%", "%MY-TAG% %OK%", "%%", "%A%B%C%", "%", "x%A_1%y",
        "{{{ 1 }}}", "{{{}}}", "{{{}}}}", "{{{{ 1 }}}", "{{{ a{b }}}", "{{{ 1 }}} {{{ 2 }}}", "{{{ 1 }}}}}",
        "{{{ }}", "{{ 1 }}}", "{{{ 1 {{{ 2 }}}", "-12", "-", "12", "+5", "1 2", "--1", "",
        ">>> second.txt", ">>>second.txt x", ">>>", ">>>   ", " >>> a", ">>>\tb",
        "configure voip", "configure  data", "configure\tsystem", "reconfigure voipx", "configurevoip",
        "Configure voip", "configure", "x configure configure data",
    };
    // clang-format on
    for (const char* line : lines) {
        QTest::newRow(line) << QString::fromUtf8(line);
    }
    QTest::newRow("arabic number") << QString::fromUtf8("-\u0661\u0662");
    QTest::newRow("no-break space marker") << QString::fromUtf8(">>>\u00a0name");
}

void TestTemplateSyntax::scannersMatchRegExp()
{
    QFETCH(QString, line);
    const QString fault = compareScanners(line);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestTemplateSyntax::generatedScannerLinesMatchRegExp()
{
    const QStringList pieces = {
        QStringLiteral("%"),    QStringLiteral("A"),    QStringLiteral("_"),         QStringLiteral("-"),
        QStringLiteral(" "),    QStringLiteral("{"),    QStringLiteral("}"),         QStringLiteral("{{{"),
        QStringLiteral("}}}"),  QStringLiteral("1"),    QStringLiteral(">>>"),       QStringLiteral("configure"),
        QStringLiteral("voip"), QStringLiteral("data"), QString::fromUtf8("\u00e9"), QStringLiteral("#"),
    };
    QStringList faults;
    // 5000 lines built with no directive prefix, since these scanners look anywhere in a line.
    for (const QString& line : generatedLines(7, 5000, pieces, false)) {
        const QString fault = compareScanners(line);
        if (!fault.isEmpty()) {
            faults << fault;
        }
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.mid(0, 10).join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestTemplateSyntax)
#include "TestTemplateSyntax.moc"
