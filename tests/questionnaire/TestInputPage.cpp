#include "TestIsolation.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "loading/UiFile.h"
#include "questionnaire/InputPage.h"
#include "questionnaire/Questionnaire.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QImage>
#include <QIntValidator>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegExpValidator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Tags = QHash<QString, QString>;
Q_DECLARE_METATYPE(Tags)

namespace {
    struct Cell
    {
        int row = -1;
        int column = -1;
        int columnSpan = 0;
    };

    Cell cellOf(const QWidget* page, const QWidget* widget)
    {
        Cell cell;
        auto* grid = qobject_cast<QGridLayout*>(page->layout());
        const int index = grid ? grid->indexOf(const_cast<QWidget*>(widget)) : -1;
        if (index >= 0) {
            int rowSpan = 0;
            grid->getItemPosition(index, &cell.row, &cell.column, &rowSpan, &cell.columnSpan);
        }
        return cell;
    }

    QWidget* widgetAt(const QWidget* page, int row, int column)
    {
        auto* grid = qobject_cast<QGridLayout*>(page->layout());
        QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
        return item ? item->widget() : nullptr;
    }

    QString labelText(const QWidget* page, int row)
    {
        auto* label = qobject_cast<QLabel*>(widgetAt(page, row, 0));
        return label ? label->text() : QStringLiteral("<no label>");
    }

    QColor labelColour(const QLabel* label)
    {
        return label->palette().color(QPalette::WindowText);
    }

    QJsonObject object(const QByteArray& json)
    {
        return QJsonDocument::fromJson(json).object();
    }
} // namespace

class TestInputPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void everyItemType();
    void pageWithoutItems();
    void acceptabilityMatchesTheLineEdit_data();
    void acceptabilityMatchesTheLineEdit();
    void invalidValidatorStillBuilds();
    void lineEditChangeDoesNotRerunDependencies();
    void restoredValuesAndDefaults();
    void wizardWalkThroughSkippedPages();
    void wizardMatchesTheModel_data();
    void wizardMatchesTheModel();
    void rebuildDropsTagsOfRemovedPages();

private:
    QList<int> clickNextToTheEnd(Plenwick& wizard);
    static QJsonArray walkPages();
    static QComboBox* combo(InputPage* page, const QString& name);
    static QLineEdit* edit(InputPage* page, const QString& name);
    static InputPage::GenericParam* record(InputPage* page, const QString& name);

    QColor m_normal;
    QTemporaryDir m_dir;
};

void TestInputPage::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_dir.filePath(QStringLiteral("pic.png"))));
    m_normal = QLabel().palette().color(QPalette::WindowText);
    QVERIFY(m_normal != QColor(Qt::darkRed));
}

void TestInputPage::init()
{
    WizardState::instance().reset();
}

QJsonArray TestInputPage::walkPages()
{
    return UiFile::read(QStringLiteral(PLENWICK_TEST_DATA_DIR "/questionnaire/walk.ui")).pages();
}

InputPage::GenericParam* TestInputPage::record(InputPage* page, const QString& name)
{
    for (InputPage::GenericParam* item : page->items) {
        if (item->name == name) {
            return item;
        }
    }
    return nullptr;
}

QComboBox* TestInputPage::combo(InputPage* page, const QString& name)
{
    auto* item = record(page, name);
    return item ? qobject_cast<QComboBox*>(item->widget()) : nullptr;
}

QLineEdit* TestInputPage::edit(InputPage* page, const QString& name)
{
    auto* item = record(page, name);
    return item ? qobject_cast<QLineEdit*>(item->widget()) : nullptr;
}

void TestInputPage::everyItemType()
{
    const QJsonObject definition = object(R"({"title":"All","subtitle":"Every kind","items":[
        {"type":"header","label":"Top"},
        {"label":"Name","paramName":"NAME","default":"n","help":"tip","validator":"[a-z]+"},
        {"type":"ComboBox","label":"Kind","paramName":"KIND","values":["A","B","C"],"paramValues":["1","2"],
         "default":"B","help":"pick"},
        {"type":"header","label":"Second"},
        {"type":"separator"},
        {"type":"empty"},
        {"type":"text","html":"<b>bold</b>"},
        {"type":"text","html":"plain"},
        {"type":"image","file":"pic.png"},
        {"type":"image","file":"missing.png"},
        {"type":"checkbox","paramName":"CHECK"},
        {"label":"Label only"},
        {"paramName":"NOLABEL"},
        {"type":"combobox","label":"No values","paramName":"X"},
        {"type":"header"},
        {"label":"Range","paramName":"RANGE","validator":"int : 1 , 10","default":"11"},
        {"label":"Optional","paramName":"OPT","validator":"int:1,10","mandatory":false}]})");
    InputPage page(5, definition, QDir(m_dir.path()));

    QCOMPARE(page.pageId, 5);
    QCOMPARE(page.title(), QStringLiteral("All"));
    QCOMPARE(page.subTitle(), QStringLiteral("Every kind"));
    QStringList names;
    for (const auto* item : page.items) {
        names.append(item->name);
    }
    QCOMPARE(names,
             QStringList({QStringLiteral("NAME"), QStringLiteral("KIND"), QStringLiteral("NOLABEL"),
                          QStringLiteral("RANGE"), QStringLiteral("OPT")}));

    // A heading first in the array gets no empty row above it; a later one does.
    QCOMPARE(labelText(&page, 0), QStringLiteral("<h3>Top"));
    QCOMPARE(cellOf(&page, widgetAt(&page, 0, 0)).columnSpan, 3);
    QCOMPARE(labelText(&page, 3), QString());
    QCOMPARE(labelText(&page, 4), QStringLiteral("<h3>Second"));

    QLineEdit* name = edit(&page, QStringLiteral("NAME"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("n"));
    QCOMPARE(name->toolTip(), QStringLiteral("tip"));
    QCOMPARE(labelText(&page, 1), QStringLiteral("Name        "));
    QVERIFY(record(&page, QStringLiteral("NAME"))->label->toolTip().isEmpty());
    QCOMPARE(cellOf(&page, name).row, 1);
    QCOMPARE(cellOf(&page, name).column, 1);
    QCOMPARE(cellOf(&page, name).columnSpan, 2);
    QVERIFY(qobject_cast<const QRegExpValidator*>(name->validator()));
    QVERIFY(record(&page, QStringLiteral("NAME"))->mandatory);

    QComboBox* kind = combo(&page, QStringLiteral("KIND"));
    QVERIFY(kind);
    QCOMPARE(kind->count(), 3);
    QCOMPARE(kind->currentText(), QStringLiteral("B"));
    QCOMPARE(kind->toolTip(), QStringLiteral("pick"));
    QCOMPARE(cellOf(&page, kind).column, 1);
    QCOMPARE(cellOf(&page, kind).columnSpan, 1);
    QVERIFY(!widgetAt(&page, 2, 2));
    QCOMPARE(record(&page, QStringLiteral("KIND"))->value(), QStringLiteral("2"));
    QVERIFY(!record(&page, QStringLiteral("KIND"))->mandatory);
    kind->setCurrentIndex(2);
    QCOMPARE(record(&page, QStringLiteral("KIND"))->value(), QString()); // beyond the tag values

    QCOMPARE(labelText(&page, 5), QStringLiteral("<hr />"));
    QCOMPARE(cellOf(&page, widgetAt(&page, 5, 0)).columnSpan, 3);
    QCOMPARE(labelText(&page, 6), QString());
    QCOMPARE(labelText(&page, 7), QStringLiteral("<b>bold</b>        "));
    QCOMPARE(labelText(&page, 8), QStringLiteral("plain        "));
    auto* picture = qobject_cast<QLabel*>(widgetAt(&page, 9, 0));
    QVERIFY(picture);
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(12, 7));
    auto* missing = qobject_cast<QLabel*>(widgetAt(&page, 10, 0));
    QVERIFY(missing);
    QVERIFY(missing->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!widgetAt(&page, 11, 0)); // the unknown type only used up its row
    QCOMPARE(labelText(&page, 12), QStringLiteral("Label only        "));
    QCOMPARE(cellOf(&page, widgetAt(&page, 12, 0)).columnSpan, 3);
    QCOMPARE(labelText(&page, 13), QString());
    QVERIFY(edit(&page, QStringLiteral("NOLABEL")));
    QCOMPARE(labelText(&page, 14), QStringLiteral("No values        "));
    QCOMPARE(cellOf(&page, widgetAt(&page, 14, 0)).columnSpan, 3);
    QVERIFY(!widgetAt(&page, 15, 0));

    QLineEdit* range = edit(&page, QStringLiteral("RANGE"));
    QCOMPARE(cellOf(&page, range).row, 16);
    auto* intValidator = qobject_cast<const QIntValidator*>(range->validator());
    QVERIFY(intValidator);
    QCOMPARE(intValidator->bottom(), 1);
    QCOMPARE(intValidator->top(), 10);
    QCOMPARE(range->text(), QStringLiteral("11")); // initial text is not filtered
    QCOMPARE(labelColour(record(&page, QStringLiteral("RANGE"))->label), QColor(Qt::darkRed));
    QCOMPARE(labelColour(record(&page, QStringLiteral("OPT"))->label), m_normal);
    QCOMPARE(labelColour(record(&page, QStringLiteral("NOLABEL"))->label), QColor(Qt::darkRed));
    QVERIFY(!page.isComplete());

    // Filling both makes the page complete and repaints the labels.
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    range->setText(QStringLiteral("7"));
    edit(&page, QStringLiteral("NOLABEL"))->setText(QStringLiteral("x"));
    QCOMPARE(completeChanged.count(), 2);
    QVERIFY(page.isComplete());
    QCOMPARE(labelColour(record(&page, QStringLiteral("RANGE"))->label), m_normal);

    QString value;
    QVERIFY(page.valueOf(QStringLiteral("RANGE"), value));
    QCOMPARE(value, QStringLiteral("7"));
    QVERIFY(!page.valueOf(QStringLiteral("CHECK"), value));
}

void TestInputPage::pageWithoutItems()
{
    InputPage page(2, object(R"({"depends":"X"})"), QDir());
    QCOMPARE(page.title(), QStringLiteral("Configuration"));
    QCOMPARE(page.subTitle(), QStringLiteral(" "));
    QVERIFY(!page.layout());
    QVERIFY(page.items.isEmpty());
    QVERIFY(page.isComplete());
    QCOMPARE(WizardState::instance().dependencyRules.value(QStringLiteral("PAGE:2")).disableValues,
             QStringList({QString(), QStringLiteral("0")}));
}

void TestInputPage::acceptabilityMatchesTheLineEdit_data()
{
    QTest::addColumn<QString>("validator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("locale"); // empty: the default locale

    const QStringList texts{QStringLiteral("5"),   QStringLiteral("10"),          QStringLiteral("11"),
                            QStringLiteral("-5"),  QStringLiteral("-0"),          QStringLiteral("+3"),
                            QStringLiteral("-"),   QStringLiteral("07"),          QStringLiteral(" 5"),
                            QStringLiteral("5 "),  QStringLiteral("5a"),          QStringLiteral("1,0"),
                            QStringLiteral("5.0"), QStringLiteral("99999999999"), QStringLiteral("abc")};
    for (const QString& validator :
         {QStringLiteral("int:1,10"), QStringLiteral("int:-5,5"), QStringLiteral("int:0,5"),
          QStringLiteral("int:-10,-1"), QStringLiteral("[a-z]+"), QStringLiteral("[0-9]*")}) {
        for (const QString& text : texts) {
            QTest::addRow("%s on '%s'", qPrintable(validator), qPrintable(text)) << validator << text << QString();
        }
    }
    // Locales whose group separator is a no-break space: a plain blank counts as one.
    for (const QString& locale : {QStringLiteral("fr_FR"), QStringLiteral("ru_RU"), QStringLiteral("de_DE")}) {
        for (const QString& text : {QStringLiteral("1 000"), QStringLiteral("5 "), QStringLiteral(" 5"),
                                    QStringLiteral("1.000"), QStringLiteral("1\u00a0000")}) {
            QTest::addRow("%s: int:0,65535 on '%s'", qPrintable(locale), qPrintable(text))
                << QStringLiteral("int:0,65535") << text << locale;
        }
    }
}

void TestInputPage::acceptabilityMatchesTheLineEdit()
{
    QFETCH(QString, validator);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    const QLocale previous;
    if (!locale.isEmpty()) {
        QLocale::setDefault(QLocale(locale));
    }
    const auto restoreLocale = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    QJsonObject item{{QStringLiteral("paramName"), QStringLiteral("A")}, {QStringLiteral("validator"), validator}};
    InputPage page(2, QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}, QDir());
    QLineEdit* line = edit(&page, QStringLiteral("A"));
    line->setText(text);
    QCOMPARE(page.items.first()->isAcceptable(), line->hasAcceptableInput());
}

void TestInputPage::invalidValidatorStillBuilds()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("'BAD'")));
    InputPage page(2, object(R"({"items":[{"label":"Bad","paramName":"BAD","validator":"(","default":"x"}]})"), QDir());
    QCOMPARE(page.items.size(), 1);
    QVERIFY(!page.isComplete());
    QCOMPARE(labelColour(page.items.first()->label), QColor(Qt::darkRed));
}

void TestInputPage::lineEditChangeDoesNotRerunDependencies()
{
    InputPage page(2, object(R"({"items":[
        {"paramName":"A","default":"0"},
        {"paramName":"B","depends":"A"},
        {"type":"combobox","paramName":"C","values":["x","y"]},
        {"paramName":"D","depends":"C","enableValues":["y"],"default":""}]})"),
                   QDir());
    QLineEdit* b = edit(&page, QStringLiteral("B"));
    QLineEdit* d = edit(&page, QStringLiteral("D"));
    QVERIFY(!b->isEnabled());
    QVERIFY(!d->isEnabled());
    // A disabled, mandatory, empty field is acceptable and its label normal.
    QVERIFY(page.isComplete());
    QCOMPARE(labelColour(record(&page, QStringLiteral("D"))->label), m_normal);

    edit(&page, QStringLiteral("A"))->setText(QStringLiteral("1"));
    QVERIFY(!b->isEnabled());

    // A combo box change re-runs all rules, then colours and reports completeness.
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    combo(&page, QStringLiteral("C"))->setCurrentIndex(1);
    QVERIFY(b->isEnabled());
    QVERIFY(d->isEnabled());
    QCOMPARE(completeChanged.count(), 1);
    QVERIFY(!page.isComplete());
    QCOMPARE(labelColour(record(&page, QStringLiteral("D"))->label), QColor(Qt::darkRed));

    edit(&page, QStringLiteral("A"))->setText(QStringLiteral("0"));
    QVERIFY(b->isEnabled());
    page.initializePage();
    QVERIFY(!b->isEnabled());
}

void TestInputPage::restoredValuesAndDefaults()
{
    WizardState& state = WizardState::instance();
    state.setRestoredValue(QStringLiteral("C"), QStringLiteral("1"));
    state.setRestoredValue(QStringLiteral("L"), QStringLiteral("restored"));
    state.setRestoredValue(QStringLiteral("E"), QString());
    InputPage page(2, object(R"({"items":[
        {"type":"combobox","paramName":"C","values":["A","B"],"paramValues":["1","2"],"default":"B"},
        {"type":"combobox","paramName":"N","values":["A","B"],"paramValues":["1","2"],"default":"B"},
        {"paramName":"L","default":"default"},
        {"paramName":"E","default":"default","mandatory":false},
        {"paramName":"M","default":10}]})"),
                   QDir());
    QCOMPARE(combo(&page, QStringLiteral("C"))->currentText(), QStringLiteral("A"));
    QCOMPARE(combo(&page, QStringLiteral("N"))->currentText(), QStringLiteral("B"));
    QCOMPARE(edit(&page, QStringLiteral("L"))->text(), QStringLiteral("restored"));
    QCOMPARE(edit(&page, QStringLiteral("E"))->text(), QString());
    QCOMPARE(edit(&page, QStringLiteral("M"))->text(), QString());
}

QList<int> TestInputPage::clickNextToTheEnd(Plenwick& wizard)
{
    QList<int> visited;
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    while (wizard.currentId() != wizard.finishPageId && visited.size() < 50) {
        visited.append(wizard.currentId());
        if (!next->isEnabled()) {
            break;
        }
        next->click();
    }
    return visited;
}

void TestInputPage::wizardWalkThroughSkippedPages()
{
    Plenwick wizard;
    wizard.rebuildInputPages(walkPages(), QDir(QStringLiteral(PLENWICK_TEST_DATA_DIR "/questionnaire")));
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    wizard.setStartId(wizard.loadPageId);
    wizard.show();
    QCOMPARE(wizard.currentId(), 1);
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);

    auto* network = qobject_cast<InputPage*>(wizard.page(2));
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    QLineEdit* address = edit(network, QStringLiteral("LAN_IP"));
    QVERIFY(address->isEnabled());
    QVERIFY(next->isEnabled());

    combo(network, QStringLiteral("MODE"))->setCurrentIndex(1);
    QVERIFY(!address->isEnabled());
    address->setText(QStringLiteral("bad"));
    QVERIFY(next->isEnabled());
    QCOMPARE(labelColour(record(network, QStringLiteral("LAN_IP"))->label), m_normal);
    combo(network, QStringLiteral("MODE"))->setCurrentIndex(0);
    QVERIFY(address->isEnabled());
    QVERIFY(!next->isEnabled());
    QCOMPARE(labelColour(record(network, QStringLiteral("LAN_IP"))->label), QColor(Qt::darkRed));
    address->setText(QStringLiteral("192.168.1.1"));
    QVERIFY(next->isEnabled());
    QCOMPARE(labelColour(record(network, QStringLiteral("LAN_IP"))->label), m_normal);

    combo(network, QStringLiteral("VOICE"))->setCurrentIndex(0);
    combo(network, QStringLiteral("ADVANCED"))->setCurrentIndex(1);
    next->click();
    QCOMPARE(wizard.currentId(), 4); // voice skipped
    next->click();
    QCOMPARE(wizard.currentId(), 5);
    next->click();
    QCOMPARE(wizard.currentId(), 7); // the page depending on a later page's tag is skipped
    QVERIFY(!next->isEnabled());
    auto* summary = qobject_cast<InputPage*>(wizard.page(7));
    QCOMPARE(labelColour(record(summary, QStringLiteral("CONTACT"))->label), QColor(Qt::darkRed));
    edit(summary, QStringLiteral("CONTACT"))->setText(QStringLiteral("ops"));
    QVERIFY(next->isEnabled());

    // Back follows the pages actually visited.
    wizard.back();
    QCOMPARE(wizard.currentId(), 5);
    wizard.back();
    QCOMPARE(wizard.currentId(), 4);
    wizard.back();
    QCOMPARE(wizard.currentId(), 2);

    combo(network, QStringLiteral("VOICE"))->setCurrentIndex(1);
    combo(network, QStringLiteral("ADVANCED"))->setCurrentIndex(0);
    next->click();
    QCOMPARE(wizard.currentId(), 3);
    next->click();
    // Two skipped in a row; the late page now shows, as the summary page left its tag on the first visit.
    QCOMPARE(wizard.currentId(), 6);
    next->click();
    QCOMPARE(wizard.currentId(), 7);
    next->click();
    QCOMPARE(wizard.currentId(), wizard.finishPageId);

    const Tags tags = WizardState::instance().allTags();
    QCOMPARE(tags.value(QStringLiteral("MODE")), QStringLiteral("static"));
    QCOMPARE(tags.value(QStringLiteral("LAN_IP")), QStringLiteral("192.168.1.1"));
    QCOMPARE(tags.value(QStringLiteral("LAN_PREFIX_LEN")), QStringLiteral("24"));
    QCOMPARE(tags.value(QStringLiteral("LAN_WILDCARD_MASK")), QStringLiteral("0.0.0.255"));
    QCOMPARE(tags.value(QStringLiteral("VOICE")), QStringLiteral("1"));
    QCOMPARE(tags.value(QStringLiteral("ADVANCED")), QStringLiteral("0"));
    QCOMPARE(tags.value(QStringLiteral("DIAL_STRING_LEN")), QStringLiteral("3"));
    QCOMPARE(tags.value(QStringLiteral("CONTACT")), QStringLiteral("ops"));
    QCOMPARE(tags.value(QStringLiteral("NEVER")), QStringLiteral("x"));
    // Pages skipped this time keep what they collected on the earlier visit.
    QCOMPARE(tags.value(QStringLiteral("MTU")), QStringLiteral("1500"));
    QVERIFY(tags.contains(QStringLiteral("DEBUG")));
    QCOMPARE(WizardState::instance().pageTags.keys(), QList<int>({2, 3, 4, 5, 6, 7}));
}

void TestInputPage::wizardMatchesTheModel_data()
{
    QTest::addColumn<QStringList>("restored");

    QTest::newRow("defaults") << QStringList{QStringLiteral("CONTACT=ops")};
    QTest::newRow("no voice") << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("VOICE=0")};
    QTest::newRow("advanced") << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("ADVANCED=1"),
                                             QStringLiteral("MTU=9000")};
    QTest::newRow("dhcp, bad address") << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("MODE=dhcp"),
                                                      QStringLiteral("LAN_IP=x")};
    QTest::newRow("refused port") << QStringList{QStringLiteral("CONTACT=ops"), QStringLiteral("PORT=0")};
    QTest::newRow("refused contact") << QStringList{QStringLiteral("LAN_NETMASK=255.0.255.0")};
}

void TestInputPage::wizardMatchesTheModel()
{
    QFETCH(QStringList, restored);
    WizardState& state = WizardState::instance();
    const auto restore = [&]() {
        state.reset();
        for (const QString& entry : restored) {
            state.setRestoredValue(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        }
    };

    restore();
    Questionnaire model(UiPage::fromArray(walkPages()));
    const Questionnaire::Walk walk = model.walk();
    const Tags modelTags = state.allTags();

    restore();
    Plenwick wizard;
    wizard.rebuildInputPages(walkPages(), QDir());
    wizard.setStartId(wizard.loadPageId);
    wizard.show();
    wizard.next();
    const QList<int> visited = clickNextToTheEnd(wizard);

    QCOMPARE(visited, walk.visitedPageIds);
    QCOMPARE(wizard.currentId() == wizard.finishPageId, walk.finished);
    if (!walk.finished) {
        QCOMPARE(wizard.currentId(), walk.stoppedPageId);
    }
    QCOMPARE(state.allTags(), modelTags);
}

void TestInputPage::rebuildDropsTagsOfRemovedPages()
{
    Plenwick wizard;
    wizard.rebuildInputPages(walkPages(), QDir());
    wizard.setStartId(wizard.loadPageId);
    wizard.show();
    wizard.next();
    QVERIFY(WizardState::instance().pageTags.contains(2));
    wizard.rebuildInputPages(QJsonArray{QJsonObject()}, QDir());
    QVERIFY(WizardState::instance().pageTags.isEmpty());
}

QTEST_MAIN(TestInputPage)
#include "TestInputPage.moc"
