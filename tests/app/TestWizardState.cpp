/*
 * Tests WizardState's tag store, where each tag is set per page id and name, and its separate
 * store of restored values. findTag and allTags resolve a name to the value of the highest page id
 * that set it. tagLines keeps every page's entry. removePageTags drops one page's entries and
 * exposes lower pages again. Lookups that miss return false and leave the caller's value
 * untouched.
 */
#include "app/WizardState.h"

#include <QTest>

class TestWizardState : public QObject
{
    Q_OBJECT

private slots:
    void laterPageWins();
    void findTagMissingLeavesValue();
    void tagLinesSortedCaseSensitive();
    void removePageTags();
    void restoredValues();
};

void TestWizardState::laterPageWins()
{
    WizardState state;
    // Inserted out of order on purpose: the winner is the highest page id, not the last write.
    state.setTag(4, QStringLiteral("X"), QStringLiteral("four"));
    state.setTag(2, QStringLiteral("X"), QStringLiteral("two"));
    state.setTag(3, QStringLiteral("Y"), QStringLiteral("three"));
    QString value;
    // Page 4 outranks page 2 even though page 2 was written last.
    QVERIFY(state.findTag(QStringLiteral("X"), value));
    QCOMPARE(value, QStringLiteral("four"));
    QCOMPARE(state.allTags().value(QStringLiteral("X")), QStringLiteral("four"));
    QCOMPARE(state.allTags().value(QStringLiteral("Y")), QStringLiteral("three"));
    // allTags holds one entry per name, not one per page.
    QCOMPARE(state.allTags().size(), 2);
}

void TestWizardState::findTagMissingLeavesValue()
{
    WizardState state;
    state.setTag(2, QStringLiteral("x"), QStringLiteral("lower"));
    QString value = QStringLiteral("unchanged");
    // Lookup is case-sensitive: "x" on page 2 does not answer "X".
    QVERIFY(!state.findTag(QStringLiteral("X"), value));
    QCOMPARE(value, QStringLiteral("unchanged"));
}

void TestWizardState::tagLinesSortedCaseSensitive()
{
    WizardState state;
    state.setTag(2, QStringLiteral("b"), QStringLiteral("1"));
    state.setTag(2, QStringLiteral("A"), QStringLiteral("2"));
    state.setTag(3, QStringLiteral("A"), QStringLiteral("3"));
    state.setTag(3, QStringLiteral("EMPTY"), QString());
    // One line per page entry, so A appears twice, in page order "2" then "3". Sorting follows
    // character codes, which puts upper case first: "%A%", then "%EMPTY%", then "%b%". An empty
    // value still keeps the space after the tag.
    QCOMPARE(state.tagLines(),
             QStringList({QStringLiteral("%A% 2"), QStringLiteral("%A% 3"), QStringLiteral("%EMPTY% "),
                          QStringLiteral("%b% 1")}));
}

void TestWizardState::removePageTags()
{
    WizardState state;
    state.setTag(2, QStringLiteral("A"), QStringLiteral("2"));
    state.setTag(3, QStringLiteral("A"), QStringLiteral("3"));
    // Removing the higher page uncovers page 2's value rather than removing A altogether.
    state.removePageTags(3);
    QString value;
    QVERIFY(state.findTag(QStringLiteral("A"), value));
    QCOMPARE(value, QStringLiteral("2"));
    state.removePageTags(2);
    QVERIFY(state.allTags().isEmpty());
    // Once every page is gone, both views are empty.
    QVERIFY(state.tagLines().isEmpty());
}

void TestWizardState::restoredValues()
{
    WizardState state;
    QString value = QStringLiteral("keep");
    QVERIFY(!state.restoredValue(QStringLiteral("IP"), value));
    QCOMPARE(value, QStringLiteral("keep"));
    state.setRestoredValue(QStringLiteral("IP"), QStringLiteral("1.2.3.4"));
    // A second set replaces the value; it does not keep the first.
    state.setRestoredValue(QStringLiteral("IP"), QStringLiteral("5.6.7.8"));
    QVERIFY(state.restoredValue(QStringLiteral("IP"), value));
    QCOMPARE(value, QStringLiteral("5.6.7.8"));
    state.clearRestoredValues();
    // After clearing, IP is missing again.
    QVERIFY(!state.restoredValue(QStringLiteral("IP"), value));
}

// Needs no GUI.
QTEST_GUILESS_MAIN(TestWizardState)
#include "TestWizardState.moc"
