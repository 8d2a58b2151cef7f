/*
 * Checks TagCollection. tagsFor turns one field's name and value into its own tag followed by tags
 * derived from it. collect writes a page's list of name/value pairs, derivations included, into
 * that page's map in a WizardState. Names ending in NETMASK add a prefix length and a wildcard
 * mask; names ending in STRING add a length. The data-driven rows cover the derived numbers and
 * which names qualify, and the last two tests cover how collect replaces and overwrites entries.
 */
#include "app/WizardState.h"
#include "questionnaire/TagCollection.h"

#include <QTest>

using Tags = QHash<QString, QString>;
// Lets the expected map travel through QTest data columns.
Q_DECLARE_METATYPE(Tags)

class TestTagCollection : public QObject
{
    Q_OBJECT

private slots:
    void derivedValues_data();
    void derivedValues();
    void derivedNames_data();
    void derivedNames();
    void collectReplacesThePageMap();
    void laterItemWins();
};

void TestTagCollection::derivedValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("derivedName");
    QTest::addColumn<QString>("derivedValue");

    // The value is read as UTF-8 so the last row can hold a non-ASCII character; the other columns
    // are ASCII.
    const auto row
        = [](const char* tag, const char* name, const char* value, const char* derivedName, const char* derivedValue) {
              QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromUtf8(value)
                                 << QString::fromLatin1(derivedName) << QString::fromLatin1(derivedValue);
          };
    row("prefix of /24", "LAN_NETMASK", "255.255.255.0", "LAN_PREFIX_LEN", "24");
    row("wildcard of /24", "LAN_NETMASK", "255.255.255.0", "LAN_WILDCARD_MASK", "0.0.0.255");
    // A mask that cannot be read gives prefix -1 and wildcard 255.255.255.255.
    row("prefix of empty", "LAN_NETMASK", "", "LAN_PREFIX_LEN", "-1");
    row("wildcard of empty", "LAN_NETMASK", "", "LAN_WILDCARD_MASK", "255.255.255.255");
    row("prefix of holes", "LAN_NETMASK", "255.0.255.0", "LAN_PREFIX_LEN", "-1");
    row("wildcard of holes", "LAN_NETMASK", "255.0.255.0", "LAN_WILDCARD_MASK", "0.255.0.255");
    row("string length", "DIAL_STRING", "*72", "DIAL_STRING_LEN", "3");
    row("prefix /32", "NETMASK", "255.255.255.255", "PREFIX_LEN", "32");
    row("prefix /0", "NETMASK", "0.0.0.0", "PREFIX_LEN", "0");
    row("wildcard /0", "NETMASK", "0.0.0.0", "WILDCARD_MASK", "255.255.255.255");
    row("prefix of text", "A_NETMASK", "mask", "A_PREFIX_LEN", "-1");
    row("wildcard of text", "A_NETMASK", "mask", "A_WILDCARD_MASK", "255.255.255.255");
    // An IPv6 mask is not read as a mask, so the prefix is -1.
    row("prefix of IPv6", "A_NETMASK", "ffff:ffff::", "A_PREFIX_LEN", "-1");
    // Every NETMASK in the name is replaced, not only the final one.
    row("every occurrence renamed", "NETMASK_NETMASK", "255.255.0.0", "PREFIX_LEN_PREFIX_LEN", "16");
    row("empty string length", "NOTE_STRING", "", "NOTE_STRING_LEN", "0");
    // The length counts UTF-16 code units: this four-byte UTF-8 character becomes a surrogate
    // pair, giving 2.
    row("string length in UTF-16 units", "X_STRING", "\xf0\x9f\x98\x80", "X_STRING_LEN", "2");
}

void TestTagCollection::derivedValues()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, derivedName);
    QFETCH(QString, derivedValue);

    const auto tags = TagCollection::tagsFor(name, value);
    // The field's own pair comes first, unchanged.
    QCOMPARE(tags.first(), qMakePair(name, value));
    QString found;
    bool present = false;
    // If a name repeats, the last pair with the derived name sets found.
    for (const auto& tag : tags) {
        if (tag.first == derivedName) {
            found = tag.second;
            present = true;
        }
    }
    QVERIFY2(present, qPrintable(derivedName));
    QCOMPARE(found, derivedValue);
}

void TestTagCollection::derivedNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("plain") << QStringLiteral("VOIP_IP") << QStringList{QStringLiteral("VOIP_IP")};
    // Matching is case-sensitive and only at the end of the name, so this row and the next two
    // derive nothing.
    QTest::newRow("lower-case netmask") << QStringLiteral("lan_netmask") << QStringList{QStringLiteral("lan_netmask")};
    QTest::newRow("netmask in the middle")
        << QStringLiteral("A_NETMASK_B") << QStringList{QStringLiteral("A_NETMASK_B")};
    QTest::newRow("string in the middle") << QStringLiteral("STRING_A") << QStringList{QStringLiteral("STRING_A")};
    QTest::newRow("bare netmask") << QStringLiteral("NETMASK")
                                  << QStringList{QStringLiteral("NETMASK"), QStringLiteral("PREFIX_LEN"),
                                                 QStringLiteral("WILDCARD_MASK")};
    QTest::newRow("bare string") << QStringLiteral("STRING")
                                 << QStringList{QStringLiteral("STRING"), QStringLiteral("STRING_LEN")};
}

void TestTagCollection::derivedNames()
{
    QFETCH(QString, name);
    QStringList names;
    // A valid mask is passed so every derived name appears, in the order own name, prefix length,
    // wildcard mask.
    for (const auto& tag : TagCollection::tagsFor(name, QStringLiteral("255.255.255.0"))) {
        names.append(tag.first);
    }
    QTEST(names, "names");
}

void TestTagCollection::collectReplacesThePageMap()
{
    WizardState state;
    state.setTag(2, QStringLiteral("OLD"), QStringLiteral("x"));
    state.setTag(3, QStringLiteral("OTHER"), QStringLiteral("y"));

    // collect replaces page 2's map as a whole: OLD disappears and page 3 is left alone.
    TagCollection::collect(2,
                           {{QStringLiteral("LAN_NETMASK"), QStringLiteral("255.255.0.0")},
                            {QStringLiteral("NAME_STRING"), QStringLiteral("abc")}},
                           state);
    QCOMPARE(state.pageTags().value(2),
             (Tags{{QStringLiteral("LAN_NETMASK"), QStringLiteral("255.255.0.0")},
                   {QStringLiteral("LAN_PREFIX_LEN"), QStringLiteral("16")},
                   {QStringLiteral("LAN_WILDCARD_MASK"), QStringLiteral("0.0.255.255")},
                   {QStringLiteral("NAME_STRING"), QStringLiteral("abc")},
                   {QStringLiteral("NAME_STRING_LEN"), QStringLiteral("3")}}));
    QCOMPARE(state.pageTags().value(3), (Tags{{QStringLiteral("OTHER"), QStringLiteral("y")}}));

    // An empty list removes the page entry instead of leaving an empty map.
    TagCollection::collect(2, {}, state);
    QVERIFY(!state.pageTags().contains(2));
}

void TestTagCollection::laterItemWins()
{
    WizardState state;
    // The second field's own value replaces the first field's derived tag of the same name.
    TagCollection::collect(2,
                           {{QStringLiteral("A_NETMASK"), QStringLiteral("255.0.0.0")},
                            {QStringLiteral("A_PREFIX_LEN"), QStringLiteral("manual")},
                            {QStringLiteral("B"), QStringLiteral("1")},
                            {QStringLiteral("B"), QStringLiteral("2")}},
                           state);
    // Items are applied in order, so the second field's value replaces the 8 derived from
    // 255.0.0.0.
    QCOMPARE(state.pageTags().value(2).value(QStringLiteral("A_PREFIX_LEN")), QStringLiteral("manual"));
    // For a repeated name, the later item's value stays.
    QCOMPARE(state.pageTags().value(2).value(QStringLiteral("B")), QStringLiteral("2"));
}

QTEST_GUILESS_MAIN(TestTagCollection)
#include "TestTagCollection.moc"
