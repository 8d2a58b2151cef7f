/*
 * Tests the dependency rules that decide, from the value of another tag, whether a field is
 * enabled and whether a page is shown. Each data-driven test writes its rules and stored tags as
 * compact strings and parses them into a fresh WizardState through setDependencyRule and setTag.
 * It then compares what Dependencies returns with the expected column. The tests cover enables for
 * a single rule and value, fieldStates for a list of fields, rule storage from a parsed UI page,
 * and nextPageId for walking past pages whose rules disable them.
 */
#include "app/WizardState.h"
#include "loading/UiFile.h"
#include "questionnaire/Dependencies.h"

#include <QTest>

using States = QVector<Dependencies::FieldState>;
using Fields = QList<FieldValue>;
// Registering these aliases as metatypes lets QTest carry them as data-table columns through
// addColumn, QFETCH and QTEST.
Q_DECLARE_METATYPE(States)
Q_DECLARE_METATYPE(Fields)

namespace {
    // Short names keep the expected-state rows readable; Free is the state the rows expect for a
    // field that no rule governs.
    constexpr auto Free = Dependencies::FieldState::Free;
    constexpr auto On = Dependencies::FieldState::Enabled;
    constexpr auto Off = Dependencies::FieldState::Disabled;

    // Splits a comma list, so "1,2" gives {"1","2"}; a null pointer gives an empty list, so a row
    // can mean "no list" without building one.
    QStringList list(const char* commaSeparated)
    {
        if (!commaSeparated) {
            return {};
        }
        return QString::fromLatin1(commaSeparated).split(QLatin1Char(','));
    }
} // namespace

class TestDependencies : public QObject
{
    Q_OBJECT

private slots:
    void defaultLists();
    void enables_data();
    void enables();
    void fieldStates_data();
    void fieldStates();
    void rulesFromUiPage();
    void nextPageId_data();
    void nextPageId();
};

// makeRule fills in a default disable list of the empty string and "0" only when both lists are
// empty, so a control that is unset or zero disables its dependants. An explicit enable list
// leaves the disable list empty.
void TestDependencies::defaultLists()
{
    const DependencyRule rule = Dependencies::makeRule(QStringLiteral("X"), {}, {});
    QCOMPARE(rule.depends, QStringLiteral("X"));
    QVERIFY(rule.enableValues.isEmpty());
    QCOMPARE(rule.disableValues, QStringList({QString(), QStringLiteral("0")}));

    const DependencyRule given = Dependencies::makeRule(QStringLiteral("X"), {QStringLiteral("1")}, {});
    QVERIFY(given.disableValues.isEmpty());
    // The page rule key is the page id after "PAGE:", so page 12 gives "PAGE:12".
    QCOMPARE(Dependencies::pageKey(12), QStringLiteral("PAGE:12"));
}

// These rows show that values match as exact text: "0 " is not "0" and "Yes" is not "yes". When a
// disable list is present, it alone decides.
void TestDependencies::enables_data()
{
    QTest::addColumn<QStringList>("enableValues");
    QTest::addColumn<QStringList>("disableValues");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("enabled");

    const QStringList defaults{QString(), QStringLiteral("0")};
    QTest::newRow("defaults, empty") << QStringList() << defaults << QString() << false;
    QTest::newRow("defaults, zero") << QStringList() << defaults << QStringLiteral("0") << false;
    QTest::newRow("defaults, other") << QStringList() << defaults << QStringLiteral("no") << true;
    QTest::newRow("defaults, zero with blank") << QStringList() << defaults << QStringLiteral("0 ") << true;
    QTest::newRow("enable listed") << list("1,2") << QStringList() << QStringLiteral("2") << true;
    QTest::newRow("enable not listed") << list("1,2") << QStringList() << QStringLiteral("3") << false;
    QTest::newRow("enable, empty value") << list("1") << QStringList() << QString() << false;
    QTest::newRow("enable, letter case") << list("yes") << QStringList() << QStringLiteral("Yes") << false;
    QTest::newRow("disable listed") << QStringList() << list("off") << QStringLiteral("off") << false;
    QTest::newRow("disable, empty value not listed") << QStringList() << list("off") << QString() << true;
    // A value in both lists disables, because the disable list is checked first.
    QTest::newRow("both: disable decides, listed in both") << list("1") << list("1") << QStringLiteral("1") << false;
    // "3" is in neither list, yet it enables, because a disable list is present and the enable
    // list is not consulted.
    QTest::newRow("both: enable list ignored") << list("1") << list("2") << QStringLiteral("3") << true;
}

// The rule is built by hand rather than through makeRule so that enables sees the lists exactly as
// given, without the default disable list being added.
void TestDependencies::enables()
{
    QFETCH(QStringList, enableValues);
    QFETCH(QStringList, disableValues);
    QFETCH(QString, value);
    DependencyRule rule;
    rule.depends = QStringLiteral("X");
    rule.enableValues = enableValues;
    rule.disableValues = disableValues;
    QTEST(Dependencies::enables(rule, value), "enabled");
}

// In a rule row, "B=A:1:" means that field B depends on tag A, with enable list {1} and no disable
// list; '|' separates several values. In a store row, "3:A=2" records tag A with value 2 under
// page 3.
void TestDependencies::fieldStates_data()
{
    QTest::addColumn<QStringList>("rules"); // name=depends:enable:disable, lists with '|'
    QTest::addColumn<QStringList>("store"); // page:name=value
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<States>("states");

    QTest::newRow("no rules") << QStringList() << QStringList() << Fields{{QStringLiteral("A"), QStringLiteral("1")}}
                              << States{Free};
    QTest::newRow("same page value, defaults")
        << QStringList{QStringLiteral("B=A::")} << QStringList()
        << Fields{{QStringLiteral("A"), QStringLiteral("0")}, {QStringLiteral("B"), QString()}} << States{Free, Off};
    QTest::newRow("same page value, enable list")
        << QStringList{QStringLiteral("B=A:1:")} << QStringList()
        << Fields{{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QString()}} << States{Free, On};
    // A value on the same page wins: A=1 on the page enables B even though page 2 stored A=2.
    QTest::newRow("same page wins over store")
        << QStringList{QStringLiteral("B=A:1:")} << QStringList{QStringLiteral("2:A=2")}
        << Fields{{QStringLiteral("A"), QStringLiteral("1")}, {QStringLiteral("B"), QString()}} << States{Free, On};
    QTest::newRow("store when not on the page")
        << QStringList{QStringLiteral("B=A:1:")} << QStringList{QStringLiteral("2:A=1")}
        << Fields{{QStringLiteral("B"), QString()}} << States{On};
    // Both pages stored A, and page 3's "2" is used; "2" is not in the enable list {1}, so B is
    // Off.
    QTest::newRow("store, higher page id wins")
        << QStringList{QStringLiteral("B=A:1:")} << QStringList{QStringLiteral("2:A=1"), QStringLiteral("3:A=2")}
        << Fields{{QStringLiteral("B"), QString()}} << States{Off};
    // With A on no page and in no store, its value counts as empty. The default disable list holds
    // the empty string, so B is disabled.
    QTest::newRow("nowhere, defaults disable") << QStringList{QStringLiteral("B=A::")} << QStringList()
                                               << Fields{{QStringLiteral("B"), QString()}} << States{Off};
    // An empty value is not in the enable list {1}, so B is disabled.
    QTest::newRow("nowhere, enable list disables") << QStringList{QStringLiteral("B=A:1:")} << QStringList()
                                                   << Fields{{QStringLiteral("B"), QString()}} << States{Off};
    // The disable list {"off"} lacks the empty string, so the missing value enables B.
    QTest::newRow("nowhere, disable list without empty") << QStringList{QStringLiteral("B=A::off")} << QStringList()
                                                         << Fields{{QStringLiteral("B"), QString()}} << States{On};
    // States come from raw values, not from other fields' states: B is Off because A is "0", yet C
    // reads B's "5" and is On.
    QTest::newRow("no cascade") << QStringList{QStringLiteral("B=A::"), QStringLiteral("C=B::")} << QStringList()
                                << Fields{{QStringLiteral("A"), QStringLiteral("0")},
                                          {QStringLiteral("B"), QStringLiteral("5")},
                                          {QStringLiteral("C"), QString()}}
                                << States{Free, Off, On};
    // With two fields named A, the first one's value "1" decides; the second's "2" would have
    // disabled B.
    QTest::newRow("first field of a name is the control") << QStringList{QStringLiteral("B=A:1:")} << QStringList()
                                                          << Fields{{QStringLiteral("A"), QStringLiteral("1")},
                                                                    {QStringLiteral("A"), QStringLiteral("2")},
                                                                    {QStringLiteral("B"), QString()}}
                                                          << States{Free, Free, On};
    // Rules are keyed by field name, so both fields named B get the same state from the same rule.
    QTest::newRow("one rule governs both fields of a name") << QStringList{QStringLiteral("B=A:1:")} << QStringList()
                                                            << Fields{{QStringLiteral("A"), QStringLiteral("1")},
                                                                      {QStringLiteral("B"), QString()},
                                                                      {QStringLiteral("B"), QString()}}
                                                            << States{Free, On, On};
}

void TestDependencies::fieldStates()
{
    QFETCH(QStringList, rules);
    QFETCH(QStringList, store);
    QFETCH(Fields, fields);
    QFETCH(States, states);

    WizardState state;
    for (const QString& rule : rules) {
        // The part before the first '=' is the field name. Splitting the rest on ':' always gives
        // three parts when both colons are written, so at(2) exists even for an empty disable
        // list.
        const QString name = rule.section(QLatin1Char('='), 0, 0);
        const QStringList parts = rule.section(QLatin1Char('='), 1).split(QLatin1Char(':'));
        const auto values
            = [](const QString& text) { return text.isEmpty() ? QStringList() : text.split(QLatin1Char('|')); };
        state.setDependencyRule(name, Dependencies::makeRule(parts.at(0), values(parts.at(1)), values(parts.at(2))));
    }
    for (const QString& entry : store) {
        // "2:A=1" splits into page 2 and "A=1", then into name "A" and value "1".
        const int page = entry.section(QLatin1Char(':'), 0, 0).toInt();
        const QString tag = entry.section(QLatin1Char(':'), 1);
        state.setTag(page, tag.section(QLatin1Char('='), 0, 0), tag.section(QLatin1Char('='), 1));
    }
    QCOMPARE(Dependencies::fieldStates(fields, state), states);
}

// One page rule and three items go into state. The earlier rule under PAGE:4 must be replaced, and
// the item without a paramName must add nothing.
void TestDependencies::rulesFromUiPage()
{
    const UiFile ui = UiFile::fromData(R"({"pages":[{"depends":"P","items":[
        {"paramName":"A","depends":"X"},
        {"paramName":"A","depends":"Y","enableValues":["1"]},
        {"label":"no name","depends":"Z"}]}]})");
    QVERIFY(ui.isValid());
    const UiPage page = ui.parsedPages().first();
    WizardState state;
    // This rule is stored under the same key first, to show that storePageRule overwrites it
    // rather than adding a second one.
    state.setDependencyRule(Dependencies::pageKey(4), Dependencies::makeRule(QStringLiteral("old"), {}, {}));

    Dependencies::storePageRule(4, page, state);
    for (const UiItem& item : page.items) {
        Dependencies::storeFieldRule(item, state);
    }
    // PAGE:4 and A are the only two keys: the "old" rule is replaced, both A items share one key,
    // and the Z item adds none.
    QCOMPARE(state.dependencyRules().size(), 2);
    QCOMPARE(state.dependencyRules().value(QStringLiteral("PAGE:4")).depends, QStringLiteral("P"));
    QCOMPARE(state.dependencyRules().value(QStringLiteral("PAGE:4")).disableValues,
             QStringList({QString(), QStringLiteral("0")}));
    // The later item's rule replaces the earlier one under the same tag name.
    QCOMPARE(state.dependencyRules().value(QStringLiteral("A")).depends, QStringLiteral("Y"));
    QCOMPARE(state.dependencyRules().value(QStringLiteral("A")).enableValues, QStringList{QStringLiteral("1")});

    // Clearing must leave the rule map empty.
    state.clearDependencyRules();
    QVERIFY(state.dependencyRules().isEmpty());
}

// In a page rule, "3=X:yes" means page 3 depends on tag X with enable list {yes}; an empty part
// after ':' leaves makeRule's default disable list. candidate is the page the wizard would go to,
// and next is the page expected instead.
void TestDependencies::nextPageId_data()
{
    QTest::addColumn<QStringList>("pageRules"); // id=depends:enable
    QTest::addColumn<QStringList>("store"); // page:name=value
    QTest::addColumn<int>("candidate");
    QTest::addColumn<int>("next");

    QTest::newRow("no rule") << QStringList() << QStringList() << 3 << 3;
    QTest::newRow("rule enables") << QStringList{QStringLiteral("3=X:")} << QStringList{QStringLiteral("2:X=1")} << 3
                                  << 3;
    // X=0 is in the default disable list, so page 3 is skipped for page 4, which has no rule.
    QTest::newRow("rule skips on zero") << QStringList{QStringLiteral("3=X:")} << QStringList{QStringLiteral("2:X=0")}
                                        << 3 << 4;
    // Page 3 is off because X=0 and page 4 is off because Y is empty, so the walk passes both and
    // lands on 5.
    QTest::newRow("two skipped in a row") << QStringList{QStringLiteral("3=X:"), QStringLiteral("4=Y:")}
                                          << QStringList{QStringLiteral("2:X=0"), QStringLiteral("2:Y=")} << 3 << 5;
    QTest::newRow("skip one, show the next")
        << QStringList{QStringLiteral("3=X:"), QStringLiteral("4=Y:")}
        << QStringList{QStringLiteral("2:X=0"), QStringLiteral("2:Y=on")} << 3 << 4;
    // No page has stored LATER, so it counts as empty, and the default lists skip page 3.
    QTest::newRow("tag of a never-visited page") << QStringList{QStringLiteral("3=LATER:")} << QStringList() << 3 << 4;
    QTest::newRow("enable list, value absent") << QStringList{QStringLiteral("3=X:yes")} << QStringList() << 3 << 4;
    QTest::newRow("enable list, value listed")
        << QStringList{QStringLiteral("3=X:yes")} << QStringList{QStringLiteral("2:X=yes")} << 3 << 3;
    // A rule on page 2 does not stop candidate 3, which has no rule of its own.
    QTest::newRow("rule of an earlier page does not matter")
        << QStringList{QStringLiteral("2=X:")} << QStringList() << 3 << 3;
    // A candidate of -1 comes back unchanged.
    QTest::newRow("no wizard") << QStringList() << QStringList() << -1 << -1;
}

void TestDependencies::nextPageId()
{
    QFETCH(QStringList, pageRules);
    QFETCH(QStringList, store);
    QFETCH(int, candidate);

    WizardState state;
    for (const QString& rule : pageRules) {
        const int id = rule.section(QLatin1Char('='), 0, 0).toInt();
        // The depends name lies between '=' and the first ':'. The enable value is taken after the
        // first ':' of the whole string, which is safe because the id part holds no ':'.
        const QString depends = rule.section(QLatin1Char('='), 1).section(QLatin1Char(':'), 0, 0);
        const QString enable = rule.section(QLatin1Char(':'), 1);
        state.setDependencyRule(
            Dependencies::pageKey(id),
            Dependencies::makeRule(depends, enable.isEmpty() ? QStringList() : QStringList{enable}, {}));
    }
    for (const QString& entry : store) {
        const int page = entry.section(QLatin1Char(':'), 0, 0).toInt();
        const QString tag = entry.section(QLatin1Char(':'), 1);
        state.setTag(page, tag.section(QLatin1Char('='), 0, 0), tag.section(QLatin1Char('='), 1));
    }
    QTEST(Dependencies::nextPageId(candidate, state), "next");
}

// The GUI-less main runs these tests under a core application, since no widgets are created.
QTEST_GUILESS_MAIN(TestDependencies)
#include "TestDependencies.moc"
