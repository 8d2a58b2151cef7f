/*
 * Drives Questionnaire over pages parsed from the walk.ui fixture or from inline JSON, and checks
 * page numbering, field values, dependency skipping and tag collection against a WizardState. Each
 * test builds a fresh WizardState and passes it to the Questionnaire constructor. As the tests
 * show, the constructor clears the state's dependency rules and page tags and applies any restored
 * values set beforehand. setValue changes fields by parameter name, and walk then advances page by
 * page, collecting each shown page's tags into the state until a field is refused or the finish
 * page is reached. The returned Walk records the visited page ids, the stop page and each
 * FieldRefusal.
 */
#include "app/WizardState.h"
#include "loading/UiFile.h"
#include "questionnaire/Dependencies.h"
#include "questionnaire/Questionnaire.h"

#include <QRegularExpression>
#include <QTest>

using Tags = QHash<QString, QString>;
// The alias keeps the comma of QHash<QString, QString> out of the macro argument. Registering the
// type lets QTest data columns carry an expected tag map.
Q_DECLARE_METATYPE(Tags)

class TestQuestionnaire : public QObject
{
    Q_OBJECT

private slots:
    void pagesAndFields();
    void walkStopsAtEmptyMandatoryField();
    void walk_data();
    void walk();
    void refusedByValidator();
    void disabledFieldIsAcceptableAndStillCollected();
    void lineBreakIsRefused_data();
    void lineBreakIsRefused();
    void setValue();
    void restoredValues();
    void comboRestoredByTagValueDefaultByShownText();
    void rebuildingReplacesRulesAndTags();
    void pageWithoutItems();
    void invalidValidatorWarnsAndAcceptsNothing();

private:
    // Loads the shared fixture used by most tests, whose rules make MODE enable LAN_IP and VOICE
    // gate page 3.
    static QList<UiPage> walkPages();
    static QList<UiPage> pages(const QByteArray& json);
};

QList<UiPage> TestQuestionnaire::walkPages()
{
    // PLENWICK_TEST_DATA_DIR is a string literal joined to the path at compile time. A read
    // failure is only logged, so a broken fixture shows up as wrong counts in the tests rather
    // than as an abort here.
    const UiFile ui = UiFile::read(QStringLiteral(PLENWICK_TEST_DATA_DIR "/questionnaire/walk.ui"));
    if (!ui.isValid()) {
        qWarning() << "walk.ui:" << ui.errorMessage();
    }
    return ui.parsedPages();
}

// No validity check is made, so each test compares whatever pages the inline JSON yields.
QList<UiPage> TestQuestionnaire::pages(const QByteArray& json)
{
    return UiFile::fromData(json).parsedPages();
}

void TestQuestionnaire::pagesAndFields()
{
    WizardState state;
    Questionnaire questionnaire(walkPages(), state);
    // Page ids start at 2, so six pages take ids 2 to 7 and the finish page is one past the last,
    // 8; ids 1 and 8 have no QuestionnairePage.
    QCOMPARE(questionnaire.pageCount(), 6);
    QCOMPARE(questionnaire.firstPageId(), 2);
    QCOMPARE(questionnaire.finishPageId(), 8);
    QCOMPARE(questionnaire.pageIds(), QList<int>({2, 3, 4, 5, 6, 7}));
    QVERIFY(!questionnaire.page(1));
    QVERIFY(!questionnaire.page(8));
    QCOMPARE(questionnaire.page(3)->title(), QStringLiteral("Voice"));
    // Lists every field in page order, including fields on pages that a dependency rule later
    // skips.
    QCOMPARE(questionnaire.fieldNames(),
             QStringList({QStringLiteral("MODE"), QStringLiteral("LAN_IP"), QStringLiteral("LAN_NETMASK"),
                          QStringLiteral("VOICE"), QStringLiteral("ADVANCED"), QStringLiteral("DIAL_STRING"),
                          QStringLiteral("PORT"), QStringLiteral("MTU"), QStringLiteral("DEBUG"),
                          QStringLiteral("NEVER"), QStringLiteral("FUTURE"), QStringLiteral("CONTACT")}));

    const QuestionnaireField& mode = questionnaire.page(2)->fields().at(0);
    QCOMPARE(mode.kind(), QuestionnaireField::Kind::ComboBox);
    QCOMPARE(mode.value(), QStringLiteral("static"));
    // Field 3 of page 2 is VOICE in the order above, and its default tag value is 1.
    QCOMPARE(questionnaire.page(2)->fields().at(3).value(), QStringLiteral("1"));
    // Rules are written into the state during construction, keyed by field name or by PAGE:<id>
    // for a whole page.
    QCOMPARE(state.dependencyRules().value(QStringLiteral("PAGE:3")).depends, QStringLiteral("VOICE"));
    QCOMPARE(state.dependencyRules().value(QStringLiteral("LAN_IP")).enableValues,
             QStringList{QStringLiteral("static")});
    // Building collects nothing yet.
    QVERIFY(state.pageTags().isEmpty());
}

void TestQuestionnaire::walkStopsAtEmptyMandatoryField()
{
    WizardState state;
    Questionnaire questionnaire(walkPages(), state);
    // With no values set, CONTACT is empty and pages 4 to 6 are skipped, so the walk reaches page
    // 7 and stops there instead of finishing.
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(!walk.finished);
    QCOMPARE(walk.visitedPageIds, QList<int>({2, 3, 7}));
    QCOMPARE(walk.stoppedPageId, 7);
    QCOMPARE(walk.refusals.size(), 1);
    const FieldRefusal& refusal = walk.refusals.first();
    QCOMPARE(refusal.pageId, 7);
    QCOMPARE(refusal.pageTitle, QStringLiteral("Summary"));
    QCOMPARE(refusal.fieldName, QStringLiteral("CONTACT"));
    QCOMPARE(refusal.fieldLabel, QStringLiteral("Contact"));
    QCOMPARE(refusal.reason, FieldRefusal::Reason::EmptyMandatory);
    // describe joins page title, field label and field name into one message for the reason.
    QCOMPARE(refusal.describe(), QStringLiteral("Summary: 'Contact' (CONTACT) must not be empty"));
    // The shown page has collected already, as the wizard's page does when it is shown.
    QCOMPARE(state.pageTags().value(7).value(QStringLiteral("FUTURE")), QStringLiteral("1"));
}

void TestQuestionnaire::walk_data()
{
    QTest::addColumn<QStringList>("values"); // name=value applied before the walk
    // visited is the exact list of page ids the walk passes through; tags is the full collected
    // map, derived tags included.
    QTest::addColumn<QList<int>>("visited");
    QTest::addColumn<Tags>("tags");

    const Tags common{{QStringLiteral("LAN_IP"), QStringLiteral("10.0.0.1")},
                      {QStringLiteral("LAN_NETMASK"), QStringLiteral("255.255.255.0")},
                      {QStringLiteral("LAN_PREFIX_LEN"), QStringLiteral("24")},
                      {QStringLiteral("LAN_WILDCARD_MASK"), QStringLiteral("0.0.0.255")},
                      {QStringLiteral("FUTURE"), QStringLiteral("1")},
                      {QStringLiteral("CONTACT"), QStringLiteral("ops")}};

    Tags defaults = common;
    defaults.insert(QStringLiteral("MODE"), QStringLiteral("static"));
    defaults.insert(QStringLiteral("VOICE"), QStringLiteral("1"));
    defaults.insert(QStringLiteral("ADVANCED"), QStringLiteral("0"));
    defaults.insert(QStringLiteral("DIAL_STRING"), QStringLiteral("*72"));
    // Derived from DIAL_STRING, since *72 has three characters.
    defaults.insert(QStringLiteral("DIAL_STRING_LEN"), QStringLiteral("3"));
    defaults.insert(QStringLiteral("PORT"), QStringLiteral("5060"));
    QTest::newRow("defaults: voice shown, two advanced pages and a late rule skipped")
        << QStringList{QStringLiteral("CONTACT=ops")} << QList<int>{2, 3, 7} << defaults;

    // With VOICE 0, pages 3 to 6 are skipped, so DIAL_STRING, PORT and the length derived from the
    // dial string drop out, while VOICE itself on page 2 stays.
    Tags noVoice = defaults;
    noVoice.insert(QStringLiteral("VOICE"), QStringLiteral("0"));
    noVoice.remove(QStringLiteral("DIAL_STRING"));
    noVoice.remove(QStringLiteral("DIAL_STRING_LEN"));
    noVoice.remove(QStringLiteral("PORT"));
    QTest::newRow("voice off: skips four pages in a row")
        << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("VOICE=0")} << QList<int>{2, 7} << noVoice;

    // ADVANCED 1 adds pages 4 and 5 to the walk, and with them MTU and DEBUG, DEBUG collected as
    // an empty value.
    Tags advanced = defaults;
    advanced.insert(QStringLiteral("ADVANCED"), QStringLiteral("1"));
    advanced.insert(QStringLiteral("MTU"), QStringLiteral("1500"));
    advanced.insert(QStringLiteral("DEBUG"), QString());
    QTest::newRow("advanced on") << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("ADVANCED=1")}
                                 << QList<int>{2, 3, 4, 5, 7} << advanced;

    // MODE dhcp disables LAN_IP, yet the expected map keeps its value, the same as in defaults.
    Tags dhcp = defaults;
    dhcp.insert(QStringLiteral("MODE"), QStringLiteral("dhcp"));
    QTest::newRow("dhcp: address disabled but collected")
        << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("MODE=dhcp")} << QList<int>{2, 3, 7} << dhcp;
}

void TestQuestionnaire::walk()
{
    WizardState state;
    QFETCH(QStringList, values);
    QFETCH(QList<int>, visited);
    QFETCH(Tags, tags);

    Questionnaire questionnaire(walkPages(), state);
    for (const QString& value : values) {
        // Each entry is split at its first '='. setValue must return 1, meaning exactly one field
        // took the value, which catches a misspelt name in the data.
        QCOMPARE(questionnaire.setValue(value.section(QLatin1Char('='), 0, 0), value.section(QLatin1Char('='), 1)), 1);
    }
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(walk.finished);
    QCOMPARE(walk.stoppedPageId, -1);
    QVERIFY(walk.refusals.isEmpty());
    QCOMPARE(walk.visitedPageIds, visited);
    QCOMPARE(questionnaire.tags(), tags);
    // The questionnaire's tags must agree with state.allTags(), so the collected result lives in
    // WizardState.
    QCOMPARE(questionnaire.tags(), state.allTags());
}

void TestQuestionnaire::refusedByValidator()
{
    WizardState state;
    Questionnaire questionnaire(walkPages(), state);
    questionnaire.setValue(QStringLiteral("CONTACT"), QStringLiteral("ops"));
    // 70000 is above the validator's range of 1 to 65535, so the walk visits the Voice page 3 and
    // stops there.
    questionnaire.setValue(QStringLiteral("PORT"), QStringLiteral("70000"));
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(!walk.finished);
    QCOMPARE(walk.visitedPageIds, QList<int>({2, 3}));
    QCOMPARE(walk.stoppedPageId, 3);
    QCOMPARE(walk.refusals.size(), 1);
    QCOMPARE(walk.refusals.first().fieldName, QStringLiteral("PORT"));
    QCOMPARE(walk.refusals.first().reason, FieldRefusal::Reason::ValueRefused);
    QCOMPARE(walk.refusals.first().value, QStringLiteral("70000"));
    QCOMPARE(
        walk.refusals.first().describe(),
        QStringLiteral("Voice: 'SIP port' (PORT) does not accept the value '70000': a whole number from 1 to 65535"));
}

void TestQuestionnaire::disabledFieldIsAcceptableAndStillCollected()
{
    WizardState state;
    Questionnaire questionnaire(walkPages(), state);
    questionnaire.setValue(QStringLiteral("CONTACT"), QStringLiteral("ops"));
    questionnaire.setValue(QStringLiteral("MODE"), QStringLiteral("dhcp"));
    // With MODE dhcp the LAN_IP field is disabled, so this text is not held against the validator
    // and the walk finishes.
    questionnaire.setValue(QStringLiteral("LAN_IP"), QStringLiteral("not an address"));
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(walk.finished);
    QVERIFY(!questionnaire.page(2)->fields().at(1).isEnabled());
    QCOMPARE(questionnaire.tags().value(QStringLiteral("LAN_IP")), QStringLiteral("not an address"));

    // Enabled again, the same text is refused.
    questionnaire.setValue(QStringLiteral("MODE"), QStringLiteral("static"));
    // Once MODE enables LAN_IP again, the same text fails on page 2 and the walk stops before
    // leaving it.
    const Questionnaire::Walk again = questionnaire.walk();
    QCOMPARE(again.stoppedPageId, 2);
    QCOMPARE(again.refusals.first().fieldName, QStringLiteral("LAN_IP"));
}

void TestQuestionnaire::lineBreakIsRefused_data()
{
    QTest::addColumn<QString>("mode"); // "dhcp" disables LAN_IP
    QTest::addColumn<QString>("value");

    // Line feed and carriage return are both refused. The first value also carries a second
    // %-wrapped name after the break, the form tagLines uses for each tag.
    QTest::newRow("line feed") << QStringLiteral("static") << QStringLiteral("10.0.0.1\n%EVIL% injected");
    QTest::newRow("carriage return") << QStringLiteral("static") << QStringLiteral("10.0.0.1\r");
    // A disabled field's text is collected all the same.
    QTest::newRow("disabled field") << QStringLiteral("dhcp") << QStringLiteral("a\nb");
}

void TestQuestionnaire::lineBreakIsRefused()
{
    QFETCH(QString, mode);
    QFETCH(QString, value);
    WizardState state;
    Questionnaire questionnaire(walkPages(), state);
    questionnaire.setValue(QStringLiteral("CONTACT"), QStringLiteral("ops"));
    questionnaire.setValue(QStringLiteral("MODE"), mode);
    // setValue takes the text; the refusal comes only from walk.
    QCOMPARE(questionnaire.setValue(QStringLiteral("LAN_IP"), value), 1);
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(!walk.finished);
    QCOMPARE(walk.stoppedPageId, 2);
    QCOMPARE(walk.refusals.size(), 1);
    // Unlike the validator, the line-break check applies whether or not the field is enabled.
    QCOMPARE(walk.refusals.first().reason, FieldRefusal::Reason::LineBreak);
    QVERIFY2(walk.refusals.first().describe().endsWith(QStringLiteral("(LAN_IP) must not hold a line break")),
             qPrintable(walk.refusals.first().describe()));
}

void TestQuestionnaire::setValue()
{
    WizardState state;
    // Field A appears on both pages; combo C has three shown rows but only two tag values.
    Questionnaire questionnaire(pages(R"({"pages":[{"items":[
        {"paramName":"A"},
        {"type":"combobox","paramName":"C","values":["x","y","z"],"paramValues":["1","2"]}]},
        {"items":[{"paramName":"A"}]}]})"),
                                state);
    // setValue returns how many fields took the value: both A fields here.
    QCOMPARE(questionnaire.setValue(QStringLiteral("A"), QStringLiteral("v")), 2);
    QCOMPARE(questionnaire.page(2)->fields().at(0).value(), QStringLiteral("v"));
    QCOMPARE(questionnaire.page(3)->fields().at(0).value(), QStringLiteral("v"));

    // Tag value 2 selects row 1.
    QCOMPARE(questionnaire.setValue(QStringLiteral("C"), QStringLiteral("2")), 1);
    QCOMPARE(questionnaire.page(2)->fields().at(1).currentIndex(), 1);
    // Shown text is not a tag value: nothing changes.
    QCOMPARE(questionnaire.setValue(QStringLiteral("C"), QStringLiteral("x")), 0);
    QCOMPARE(questionnaire.page(2)->fields().at(1).currentIndex(), 1);
    // The row beyond the tag values has the empty tag value.
    QCOMPARE(questionnaire.setValue(QStringLiteral("C"), QString()), 1);
    QCOMPARE(questionnaire.page(2)->fields().at(1).currentIndex(), 2);
    QCOMPARE(questionnaire.page(2)->fields().at(1).value(), QString());

    // An unknown name matches no field and returns 0.
    QCOMPARE(questionnaire.setValue(QStringLiteral("UNKNOWN"), QStringLiteral("v")), 0);

    // What --set may give a combo box: every row's tag value.
    QCOMPARE(questionnaire.offeredValues(QStringLiteral("C")),
             QStringList({QStringLiteral("1"), QStringLiteral("2"), QString()}));
    // Plain text fields and unknown names offer no fixed values.
    QVERIFY(questionnaire.offeredValues(QStringLiteral("A")).isEmpty());
    QVERIFY(questionnaire.offeredValues(QStringLiteral("UNKNOWN")).isEmpty());
}

void TestQuestionnaire::restoredValues()
{
    WizardState state;
    // Restored values go into the state before construction, which applies each one to the field
    // of the same name.
    state.setRestoredValue(QStringLiteral("LAN_NETMASK"), QStringLiteral("255.255.0.0"));
    state.setRestoredValue(QStringLiteral("VOICE"), QStringLiteral("0"));
    state.setRestoredValue(QStringLiteral("ADVANCED"), QStringLiteral("Yes")); // shown text: no match
    state.setRestoredValue(QStringLiteral("CONTACT"), QStringLiteral("restored"));
    state.setRestoredValue(QStringLiteral("LAN_PREFIX_LEN"), QStringLiteral("8")); // derived: no field

    Questionnaire questionnaire(walkPages(), state);
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(walk.finished);
    // VOICE 0 skips pages 3 to 6 and CONTACT is filled, so the walk goes from page 2 straight to 7
    // and finishes.
    QCOMPARE(walk.visitedPageIds, QList<int>({2, 7}));
    const Tags tags = questionnaire.tags();
    QCOMPARE(tags.value(QStringLiteral("LAN_NETMASK")), QStringLiteral("255.255.0.0"));
    QCOMPARE(tags.value(QStringLiteral("LAN_PREFIX_LEN")), QStringLiteral("16"));
    QCOMPARE(tags.value(QStringLiteral("VOICE")), QStringLiteral("0"));
    // Yes matches no tag value, so ADVANCED keeps its default 0.
    QCOMPARE(tags.value(QStringLiteral("ADVANCED")), QStringLiteral("0"));
    QCOMPARE(tags.value(QStringLiteral("CONTACT")), QStringLiteral("restored"));
}

void TestQuestionnaire::comboRestoredByTagValueDefaultByShownText()
{
    WizardState state;
    // C has tag values, D repeats the shown text A, and E's default 2 matches none of E's shown
    // texts.
    const QByteArray json = R"({"pages":[{"items":[
        {"type":"combobox","paramName":"C","values":["A","B"],"paramValues":["1","2"],"default":"B"},
        {"type":"combobox","paramName":"D","values":["A","B","A"],"default":"A"},
        {"type":"combobox","paramName":"E","values":["A","B"],"default":"2"}]}]})";
    {
        Questionnaire questionnaire(pages(json), state);
        // Defaults are looked up by shown text: B is row 1 of C.
        QCOMPARE(questionnaire.page(2)->fields().at(0).currentIndex(), 1);
        QCOMPARE(questionnaire.page(2)->fields().at(1).currentIndex(), 2); // the last equal row
        QCOMPARE(questionnaire.page(2)->fields().at(2).currentIndex(), 0); // no such row
    }
    // The same state is reused. Restored values match by tag value, so C's 1 picks row 0 over its
    // default B. D's nothing matches no row, so D keeps its default row 2.
    state.setRestoredValue(QStringLiteral("C"), QStringLiteral("1"));
    state.setRestoredValue(QStringLiteral("D"), QStringLiteral("nothing"));
    Questionnaire restored(pages(json), state);
    QCOMPARE(restored.page(2)->fields().at(0).currentIndex(), 0);
    QCOMPARE(restored.page(2)->fields().at(0).value(), QStringLiteral("1"));
    QCOMPARE(restored.page(2)->fields().at(1).currentIndex(), 2);
}

void TestQuestionnaire::rebuildingReplacesRulesAndTags()
{
    WizardState state;
    // A stale rule and a stale tag are left in the state so the test can show that building a
    // Questionnaire removes them.
    state.setDependencyRule(QStringLiteral("PAGE:3"), Dependencies::makeRule(QStringLiteral("GONE"), {}, {}));
    state.setTag(3, QStringLiteral("OLD"), QStringLiteral("1"));

    Questionnaire questionnaire(pages(R"({"pages":[{"items":[{"paramName":"A","default":"a"}]},{}]})"), state);
    QVERIFY(state.dependencyRules().isEmpty());
    QVERIFY(state.pageTags().isEmpty());
    const Questionnaire::Walk walk = questionnaire.walk();
    QVERIFY(walk.finished);
    // The second page, which has no items, gets id 3 and is visited. tagLines writes each tag as
    // %NAME% value.
    QCOMPARE(walk.visitedPageIds, QList<int>({2, 3}));
    QCOMPARE(questionnaire.tagLines(), QStringList{QStringLiteral("%A% a")});
}

void TestQuestionnaire::pageWithoutItems()
{
    WizardState state;
    Questionnaire questionnaire(pages(R"({"pages":[{"title":"Only a title"}]})"), state);
    QCOMPARE(questionnaire.page(2)->title(), QStringLiteral("Only a title"));
    // A page without a subtitle gets a single space.
    QCOMPARE(questionnaire.page(2)->subtitle(), QStringLiteral(" "));
    QVERIFY(questionnaire.page(2)->isComplete());
    QVERIFY(questionnaire.walk().finished);

    // With no pages, the finish page takes the first id, 2, and the walk finishes at once.
    Questionnaire empty(QList<UiPage>{}, state);
    QCOMPARE(empty.finishPageId(), 2);
    const Questionnaire::Walk walk = empty.walk();
    QVERIFY(walk.finished);
    QVERIFY(walk.visitedPageIds.isEmpty());
}

void TestQuestionnaire::invalidValidatorWarnsAndAcceptsNothing()
{
    WizardState state;
    // The warning is raised during construction, so it must be registered before it. The pattern
    // requires the field name and the invalid pattern ([0-9 in the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("BROKEN.*\\(\\[0-9")));
    Questionnaire questionnaire(pages(R"({"pages":[{"title":"P","items":[
        {"label":"Broken","paramName":"BROKEN","validator":"([0-9","default":"1"},
        {"label":"Optional","paramName":"OPT","validator":"([0-9","mandatory":false}]}]})"),
                                state);
    QCOMPARE(questionnaire.pageCount(), 1);
    const QuestionnairePage* page = questionnaire.page(2);
    // BROKEN holds 1 but its broken validator accepts nothing. OPT has the same pattern, yet being
    // empty and not mandatory it is acceptable.
    QVERIFY(!page->fields().at(0).isAcceptable());
    QVERIFY(page->fields().at(1).isAcceptable()); // empty and optional
    const Questionnaire::Walk walk = questionnaire.walk();
    QCOMPARE(walk.stoppedPageId, 2);
    QCOMPARE(walk.refusals.size(), 1);
    QCOMPARE(walk.refusals.first().reason, FieldRefusal::Reason::ValueRefused);
}

// Uses a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestQuestionnaire)
#include "TestQuestionnaire.moc"
