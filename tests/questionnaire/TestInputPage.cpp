/*
 * Widget-level tests for InputPage, the wizard page built from a UiPage over a QuestionnairePage
 * model and a shared WizardState. The Fixture builds the state, model and page in that order,
 * putting any restored tag values into the state before the model reads them. The tests inspect
 * the grid positions produced for each item type and the label colours for refused, disabled and
 * normal fields. They also check completeness and completeChanged, when dependencies are re-run,
 * and the refusal line under the fields. Two tests drive a full Plenwick wizard through walk.ui,
 * checking skipped pages, back navigation and which page tags are kept.
 */
#include "TestIsolation.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "loading/UiFile.h"
#include "questionnaire/InputPage.h"
#include "questionnaire/QuestionnairePage.h"

#include <QAbstractButton>
#include <QApplication>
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

namespace {
    // Position of a widget in the page grid; a row and column of -1 mean the widget was not found.
    struct Cell
    {
        int row = -1;
        int column = -1;
        int columnSpan = 0;
    };

    // Asks the page's grid layout for the widget's position. If the page has no grid or the widget
    // is not in it, the default Cell is returned. Row span is read but discarded.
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

    // Gives null when there is no grid, the cell is empty, or the cell holds a non-widget item.
    QWidget* widgetAt(const QWidget* page, int row, int column)
    {
        auto* grid = qobject_cast<QGridLayout*>(page->layout());
        QLayoutItem* item = grid ? grid->itemAtPosition(row, column) : nullptr;
        return item ? item->widget() : nullptr;
    }

    // Column 0 holds each row's label. The placeholder text lets a test tell a missing label from
    // a label with empty text.
    QString labelText(const QWidget* page, int row)
    {
        auto* label = qobject_cast<QLabel*>(widgetAt(page, row, 0));
        return label ? label->text() : QStringLiteral("<no label>");
    }

    // Reads the active WindowText colour; the tests compare it with darkRed for refused fields and
    // with the default palette colours.
    QColor labelColour(const QLabel* label)
    {
        return label->palette().color(QPalette::WindowText);
    }

    // Unparsable JSON gives an empty object, so the page is built from no keys at all.
    UiPage uiPage(const QByteArray& json)
    {
        return UiPage::fromJson(QJsonDocument::fromJson(json).object());
    }

    // A view over its own model and run state, as the wizard builds them.
    struct Fixture
    {
        // Members are initialised in declaration order, so the state exists before restore fills
        // it and before the model and page take it; reordering these members would hand them
        // unbuilt objects.
        WizardState state;
        QuestionnairePage model;
        InputPage page;

        // restore runs inside the model's initialiser, so restored values are already in the state
        // when the model is constructed.
        Fixture(int pageId, const UiPage& definition, const QDir& uiDir = QDir(), const Tags& restored = Tags())
            : model(pageId, definition, restore(state, restored))
            , page(model, state, uiDir)
        {
        }

        // Returns the same state so the call can sit directly in the model's initialiser.
        static WizardState& restore(WizardState& state, const Tags& restored)
        {
            for (auto it = restored.constBegin(); it != restored.constEnd(); ++it) {
                state.setRestoredValue(it.key(), it.value());
            }
            return state;
        }
    };
} // namespace

class TestInputPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyItemType();
    void pageWithoutItems();
    void acceptabilityMatchesTheLineEdit_data();
    void acceptabilityMatchesTheLineEdit();
    void invalidValidatorStillBuilds();
    void lineEditChangeDoesNotRerunDependencies();
    void restoredValuesAndDefaults();
    void refusalLine_data();
    void refusalLine();
    void refusedKeyExplainsTheForm();
    void wizardWalkThroughSkippedPages();
    void rebuildDropsTagsOfRemovedPages();

private:
    static QJsonArray walkPages();
    static QComboBox* combo(InputPage* page, const QString& name);
    static QLineEdit* edit(InputPage* page, const QString& name);
    static QLabel* label(InputPage* page, const QString& name);
    static const QuestionnaireField* field(InputPage* page, const QString& name);

    // Default palette colours for an active and a disabled label, used to tell the three label
    // states apart.
    QColor m_normal;
    QColor m_disabled;
    // Holds pic.png for the image item; the directory goes away with the test object.
    QTemporaryDir m_dir;
};

// Writes a 12×7 image used by everyItemType and records the default label colours. It checks that
// these colours differ from darkRed and from each other, or the colour comparisons later could not
// tell states apart.
void TestInputPage::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    QImage picture(12, 7, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(m_dir.filePath(QStringLiteral("pic.png"))));
    m_normal = QLabel().palette().color(QPalette::WindowText);
    QVERIFY(m_normal != QColor(Qt::darkRed));
    m_disabled = QLabel().palette().color(QPalette::Disabled, QPalette::WindowText);
    QVERIFY(m_disabled != m_normal);
}

QJsonArray TestInputPage::walkPages()
{
    return UiFile::read(QStringLiteral(PLENWICK_TEST_DATA_DIR "/questionnaire/walk.ui")).pages();
}

// Linear search of the model's fields by name; returns the first match, or null if none.
const QuestionnaireField* TestInputPage::field(InputPage* page, const QString& name)
{
    for (const QuestionnaireField& field : page->model().fields()) {
        if (field.name() == name) {
            return &field;
        }
    }
    return nullptr;
}

// Widgets are found by an object name equal to the tag name.
QComboBox* TestInputPage::combo(InputPage* page, const QString& name)
{
    return page->findChild<QComboBox*>(name);
}

QLineEdit* TestInputPage::edit(InputPage* page, const QString& name)
{
    return page->findChild<QLineEdit*>(name);
}

// A field's label has the tag name followed by "_label" as its object name.
QLabel* TestInputPage::label(InputPage* page, const QString& name)
{
    return page->findChild<QLabel*>(name + QStringLiteral("_label"));
}

void TestInputPage::everyItemType()
{
    // One page holding every item type, including an unknown type, a combo box without values, and
    // a header without a label, so that each row of the grid can be checked.
    const UiPage definition = uiPage(R"({"title":"All","subtitle":"Every kind","items":[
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
    // Page id 5; image files are resolved against the temporary directory.
    Fixture f(5, definition, QDir(m_dir.path()));
    InputPage& page = f.page;

    QCOMPARE(page.pageId(), 5);
    QCOMPARE(page.title(), QStringLiteral("All"));
    QCOMPARE(page.subTitle(), QStringLiteral("Every kind"));
    QStringList names;
    for (const auto& field : page.model().fields()) {
        names.append(field.name());
    }
    // Only items with a paramName that are line edits or combo boxes with values become fields, in
    // item order. CHECK (an unknown type) and X (a combo box without values) are absent.
    QCOMPARE(names,
             QStringList({QStringLiteral("NAME"), QStringLiteral("KIND"), QStringLiteral("NOLABEL"),
                          QStringLiteral("RANGE"), QStringLiteral("OPT")}));

    // A heading first in the array gets no empty row above it; a later one does.
    QCOMPARE(labelText(&page, 0), QStringLiteral("<h3>Top"));
    // A heading spans all three columns.
    QCOMPARE(cellOf(&page, widgetAt(&page, 0, 0)).columnSpan, 3);
    QCOMPARE(labelText(&page, 3), QString());
    QCOMPARE(labelText(&page, 4), QStringLiteral("<h3>Second"));

    QLineEdit* name = edit(&page, QStringLiteral("NAME"));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("n"));
    QCOMPARE(name->toolTip(), QStringLiteral("tip"));
    // Field labels carry trailing blanks after their text.
    QCOMPARE(labelText(&page, 1), QStringLiteral("Name        "));
    QCOMPARE(label(&page, QStringLiteral("NAME")), widgetAt(&page, 1, 0));
    // The help text goes to the input widget's tooltip, not to its label.
    QVERIFY(label(&page, QStringLiteral("NAME"))->toolTip().isEmpty());
    QCOMPARE(cellOf(&page, name).row, 1);
    QCOMPARE(cellOf(&page, name).column, 1);
    // A line edit spans columns 1 and 2, while a combo box takes only column 1 and leaves column 2
    // empty.
    QCOMPARE(cellOf(&page, name).columnSpan, 2);
    QVERIFY(qobject_cast<const QRegExpValidator*>(name->validator()));

    QComboBox* kind = combo(&page, QStringLiteral("KIND"));
    QVERIFY(kind);
    QCOMPARE(kind->count(), 3);
    QCOMPARE(kind->currentText(), QStringLiteral("B"));
    QCOMPARE(kind->toolTip(), QStringLiteral("pick"));
    QCOMPARE(cellOf(&page, kind).column, 1);
    QCOMPARE(cellOf(&page, kind).columnSpan, 1);
    QVERIFY(!widgetAt(&page, 2, 2));
    // There are three texts but two paramValues: "B" at index 1 maps to "2", and "C" at index 2
    // has no mapping, so the value becomes empty.
    QCOMPARE(field(&page, QStringLiteral("KIND"))->value(), QStringLiteral("2"));
    kind->setCurrentIndex(2);
    QCOMPARE(field(&page, QStringLiteral("KIND"))->value(), QString()); // beyond the tag values

    // A separator is an "<hr />" label across the row; the "empty" type gives a label with empty
    // text on row 6.
    QCOMPARE(labelText(&page, 5), QStringLiteral("<hr />"));
    QCOMPARE(cellOf(&page, widgetAt(&page, 5, 0)).columnSpan, 3);
    QCOMPARE(labelText(&page, 6), QString());
    QCOMPARE(labelText(&page, 7), QStringLiteral("<b>bold</b>        "));
    QCOMPARE(labelText(&page, 8), QStringLiteral("plain        "));
    auto* picture = qobject_cast<QLabel*>(widgetAt(&page, 9, 0));
    QVERIFY(picture);
    // The image is shown at its stored size; a missing file leaves a label without a pixmap.
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(12, 7));
    auto* missing = qobject_cast<QLabel*>(widgetAt(&page, 10, 0));
    QVERIFY(missing);
    QVERIFY(missing->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(!widgetAt(&page, 11, 0)); // the unknown type only used up its row
    QCOMPARE(labelText(&page, 12), QStringLiteral("Label only        "));
    // A label-only item spans the row; NOLABEL's label on row 13 has empty text.
    QCOMPARE(cellOf(&page, widgetAt(&page, 12, 0)).columnSpan, 3);
    QCOMPARE(labelText(&page, 13), QString());
    QVERIFY(edit(&page, QStringLiteral("NOLABEL")));
    QCOMPARE(labelText(&page, 14), QStringLiteral("No values        "));
    QCOMPARE(cellOf(&page, widgetAt(&page, 14, 0)).columnSpan, 3);
    // The header without a label leaves no widget in column 0 of row 15, so RANGE follows on row
    // 16.
    QVERIFY(!widgetAt(&page, 15, 0));

    QLineEdit* range = edit(&page, QStringLiteral("RANGE"));
    QCOMPARE(cellOf(&page, range).row, 16);
    auto* intValidator = qobject_cast<const QIntValidator*>(range->validator());
    QVERIFY(intValidator);
    QCOMPARE(intValidator->bottom(), 1);
    QCOMPARE(intValidator->top(), 10);
    // The default "11" is outside 1..10, so RANGE starts refused: its label is dark red and the
    // page is incomplete. NOLABEL is mandatory and empty, and is refused too; OPT is optional and
    // shows normally.
    QCOMPARE(range->text(), QStringLiteral("11")); // initial text is not filtered
    QCOMPARE(labelColour(label(&page, QStringLiteral("RANGE"))), QColor(Qt::darkRed));
    QCOMPARE(labelColour(label(&page, QStringLiteral("OPT"))), m_normal);
    QCOMPARE(labelColour(label(&page, QStringLiteral("NOLABEL"))), QColor(Qt::darkRed));
    QVERIFY(!page.isComplete());

    // Filling both reaches the model, makes the page complete and repaints the labels.
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    range->setText(QStringLiteral("7"));
    edit(&page, QStringLiteral("NOLABEL"))->setText(QStringLiteral("x"));
    QCOMPARE(completeChanged.count(), 2);
    QVERIFY(page.isComplete());
    QCOMPARE(labelColour(label(&page, QStringLiteral("RANGE"))), m_normal);
    QCOMPARE(field(&page, QStringLiteral("RANGE"))->value(), QStringLiteral("7"));
}

void TestInputPage::pageWithoutItems()
{
    // With no items the page falls back to the title "Configuration" and a single-blank subtitle,
    // and sets no layout. Its "depends" still stores a page rule under PAGE:2 with the default
    // disable list.
    Fixture f(2, uiPage(R"({"depends":"X"})"));
    QCOMPARE(f.page.title(), QStringLiteral("Configuration"));
    QCOMPARE(f.page.subTitle(), QStringLiteral(" "));
    QVERIFY(!f.page.layout());
    QVERIFY(f.page.model().fields().isEmpty());
    QVERIFY(f.page.isComplete());
    QCOMPARE(f.state.dependencyRules().value(QStringLiteral("PAGE:2")).disableValues,
             QStringList({QString(), QStringLiteral("0")}));
}

// Every validator is crossed with every text under the default locale; then the range
// "int:0,65535" is tried under three locales with blanks, dots and no-break spaces.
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

// The model's judgement agrees with the validator the line edit filters keystrokes with.
void TestInputPage::acceptabilityMatchesTheLineEdit()
{
    QFETCH(QString, validator);
    QFETCH(QString, text);
    QFETCH(QString, locale);
    // A default-constructed QLocale holds the current default. The scope guard puts it back even
    // if a QCOMPARE returns early, so later rows keep the original locale.
    const QLocale previous;
    if (!locale.isEmpty()) {
        QLocale::setDefault(QLocale(locale));
    }
    const auto restoreLocale = qScopeGuard([&previous] { QLocale::setDefault(previous); });
    QJsonObject item{{QStringLiteral("paramName"), QStringLiteral("A")}, {QStringLiteral("validator"), validator}};
    Fixture f(2, UiPage::fromJson(QJsonObject{{QStringLiteral("items"), QJsonArray{item}}}));
    QLineEdit* line = edit(&f.page, QStringLiteral("A"));
    // setText bypasses keystroke filtering, so refused text reaches the line edit and
    // hasAcceptableInput asks the same validator the model is compared with.
    line->setText(text);
    QCOMPARE(f.page.model().fields().first().isAcceptable(), line->hasAcceptableInput());
}

void TestInputPage::invalidValidatorStillBuilds()
{
    // The invalid pattern "(" is expected to log a warning naming the tag 'BAD'; QTest also
    // swallows that warning.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("'BAD'")));
    // The edit is still built, but its default "x" is refused, so the page is incomplete and the
    // label is dark red.
    Fixture f(2, uiPage(R"({"items":[{"label":"Bad","paramName":"BAD","validator":"(","default":"x"}]})"));
    QVERIFY(edit(&f.page, QStringLiteral("BAD")));
    QVERIFY(!f.page.isComplete());
    QCOMPARE(labelColour(label(&f.page, QStringLiteral("BAD"))), QColor(Qt::darkRed));
}

void TestInputPage::lineEditChangeDoesNotRerunDependencies()
{
    // B depends on A through the default lists, and D on combo box C with enable list {y}. A
    // starts at "0" and C at "x", so both B and D start disabled.
    Fixture f(2, uiPage(R"({"items":[
        {"paramName":"A","default":"0"},
        {"paramName":"B","depends":"A"},
        {"type":"combobox","paramName":"C","values":["x","y"]},
        {"paramName":"D","depends":"C","enableValues":["y"],"default":""}]})"));
    InputPage& page = f.page;
    QLineEdit* b = edit(&page, QStringLiteral("B"));
    QLineEdit* d = edit(&page, QStringLiteral("D"));
    QVERIFY(!b->isEnabled());
    QVERIFY(!d->isEnabled());
    // A disabled, mandatory, empty field is acceptable and its label shown disabled, not refused.
    QVERIFY(page.isComplete());
    QVERIFY(!label(&page, QStringLiteral("D"))->isEnabled());
    QCOMPARE(labelColour(label(&page, QStringLiteral("D"))), m_disabled);

    // Typing in a line edit does not re-run the rules, so B stays disabled even though A's "1"
    // would enable it.
    edit(&page, QStringLiteral("A"))->setText(QStringLiteral("1"));
    QVERIFY(!b->isEnabled());

    // A combo box change re-runs all rules, then colours and reports completeness.
    QSignalSpy completeChanged(&page, &QWizardPage::completeChanged);
    // Changing the combo box re-runs every rule with the current values: A's "1" enables B, and
    // "y" enables D. D is mandatory and empty, so the page becomes incomplete with a single
    // completeChanged.
    combo(&page, QStringLiteral("C"))->setCurrentIndex(1);
    QVERIFY(b->isEnabled());
    QVERIFY(d->isEnabled());
    QVERIFY(label(&page, QStringLiteral("D"))->isEnabled());
    QVERIFY(field(&page, QStringLiteral("D"))->isEnabled());
    QCOMPARE(completeChanged.count(), 1);
    QVERIFY(!page.isComplete());
    QCOMPARE(labelColour(label(&page, QStringLiteral("D"))), QColor(Qt::darkRed));

    // B stays enabled after A goes back to "0", until initializePage re-runs the rules.
    edit(&page, QStringLiteral("A"))->setText(QStringLiteral("0"));
    QVERIFY(b->isEnabled());
    page.initializePage();
    QVERIFY(!b->isEnabled());
}

void TestInputPage::restoredValuesAndDefaults()
{
    // Restored values win over defaults: C's "1" selects "A" through paramValues, and E's empty
    // value wins over its default. N keeps its default "B", and M's numeric default leaves the
    // text empty.
    const Tags restored{{QStringLiteral("C"), QStringLiteral("1")},
                        {QStringLiteral("L"), QStringLiteral("restored")},
                        {QStringLiteral("E"), QString()}};
    Fixture f(2, uiPage(R"({"items":[
        {"type":"combobox","paramName":"C","values":["A","B"],"paramValues":["1","2"],"default":"B"},
        {"type":"combobox","paramName":"N","values":["A","B"],"paramValues":["1","2"],"default":"B"},
        {"paramName":"L","default":"default"},
        {"paramName":"E","default":"default","mandatory":false},
        {"paramName":"M","default":10}]})"),
              QDir(), restored);
    QCOMPARE(combo(&f.page, QStringLiteral("C"))->currentText(), QStringLiteral("A"));
    QCOMPARE(combo(&f.page, QStringLiteral("N"))->currentText(), QStringLiteral("B"));
    QCOMPARE(edit(&f.page, QStringLiteral("L"))->text(), QStringLiteral("restored"));
    QCOMPARE(edit(&f.page, QStringLiteral("E"))->text(), QString());
    QCOMPARE(edit(&f.page, QStringLiteral("M"))->text(), QString());
}

namespace {
    // Shared page for the refusal tests. Its title starts describe(), and its fields cover a
    // range, a help text, a bare pattern, a missing label and an optional field.
    const QByteArray RefusalPage = R"({"title":"Session Border Controller","items":[
        {"label":"Concurrent sessions","paramName":"MAX","validator":"int:1,4000","default":"100"},
        {"label":"Carrier proxy","paramName":"PROXY","default":"sip.example.net"},
        {"label":"Host name","paramName":"HOST","validator":"[a-z]+","default":"sbc",
         "help":"Small letters only."},
        {"label":"Address","paramName":"IP","validator":"[0-9.]+","default":"10.0.0.1"},
        {"paramName":"NOLABEL","validator":"int:1,9","default":"1"},
        {"label":"Note","paramName":"NOTE","mandatory":false}]})";
} // namespace

void TestInputPage::refusalLine_data()
{
    // Each row lists "NAME=text" edits, applied through setText in the order given.
    QTest::addColumn<QStringList>("edits"); // name=text, typed in order
    QTest::addColumn<QString>("line");

    QTest::newRow("complete page") << QStringList() << QString();
    QTest::newRow("optional field left empty") << QStringList{QStringLiteral("NOTE=")} << QString();
    QTest::newRow("number out of range") << QStringList{QStringLiteral("MAX=5000")}
                                         << QStringLiteral("Concurrent sessions: a whole number from 1 to 4000");
    QTest::newRow("empty mandatory field")
        << QStringList{QStringLiteral("PROXY=")} << QStringLiteral("Carrier proxy must not be empty");
    // An empty mandatory field is reported as empty, not as out of range, even when it has a
    // validator.
    QTest::newRow("empty field with a validator")
        << QStringList{QStringLiteral("MAX=")} << QStringLiteral("Concurrent sessions must not be empty");
    // When the field has help, the help text replaces the description of the form.
    QTest::newRow("the help names the form")
        << QStringList{QStringLiteral("HOST=SBC")} << QStringLiteral("Host name: Small letters only.");
    QTest::newRow("the pattern without help")
        << QStringList{QStringLiteral("IP=ten")} << QStringLiteral("Address: text of the form [0-9.]+");
    // Without a label, the tag name stands at the start of the line.
    QTest::newRow("tag name without a label")
        << QStringList{QStringLiteral("NOLABEL=12")} << QStringLiteral("NOLABEL: a whole number from 1 to 9");
    // The line shows the first refused field in item order, so MAX wins over PROXY although PROXY
    // was edited last.
    QTest::newRow("first refused field in item order, not the last edited")
        << QStringList{QStringLiteral("MAX=5000"), QStringLiteral("PROXY=")}
        << QStringLiteral("Concurrent sessions: a whole number from 1 to 4000");
    QTest::newRow("corrected again") << QStringList{QStringLiteral("MAX=5000"), QStringLiteral("MAX=4000")}
                                     << QString();
}

// The line under the fields follows the typing and uses the command line's words for the first refused field.
void TestInputPage::refusalLine()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, line);
    Fixture f(2, uiPage(RefusalPage));
    for (const QString& change : edits) {
        edit(&f.page, change.section(QLatin1Char('='), 0, 0))->setText(change.section(QLatin1Char('='), 1));
    }
    // The page's refusalText, the "refusalLine" label and completeness must all agree; an empty
    // line means the page is complete.
    QCOMPARE(f.page.refusalText(), line);
    QCOMPARE(f.page.findChild<QLabel*>(QStringLiteral("refusalLine"))->text(), line);
    QCOMPARE(f.page.isComplete(), line.isEmpty());
    const QList<FieldRefusal> refusals = f.model.refusals();
    if (!refusals.isEmpty()) {
        // The model's first refusal gives the same short text, and its longer description starts
        // with the page title and a quote.
        QCOMPARE(refusals.first().shortText(), line);
        QVERIFY(refusals.first().describe().startsWith(QStringLiteral("Session Border Controller: '")));
    }
}

// A key the validator swallows changes nothing, so the line says what the field takes until it loses the focus.
void TestInputPage::refusedKeyExplainsTheForm()
{
    Fixture f(2, uiPage(RefusalPage));
    QLineEdit* sessions = edit(&f.page, QStringLiteral("MAX"));
    QCOMPARE(f.page.refusalText(), QString());
    // Moving the cursor to the end without selecting makes the key clicks append to "100".
    sessions->end(false);
    // The int validator swallows 'x', so the text stays "100", which is valid; the line still
    // explains what MAX takes.
    QTest::keyClick(sessions, Qt::Key_X);
    QCOMPARE(sessions->text(), QStringLiteral("100"));
    QCOMPARE(f.page.refusalText(), QStringLiteral("Concurrent sessions: a whole number from 1 to 4000"));
    // An accepted key keeps the explanation while the field still has the focus.
    QTest::keyClick(sessions, Qt::Key_0);
    // "1000" is inside 1..4000, yet the explanation stays while MAX keeps the focus.
    QCOMPARE(sessions->text(), QStringLiteral("1000"));
    QCOMPARE(f.page.refusalText(), QStringLiteral("Concurrent sessions: a whole number from 1 to 4000"));

    // A synthetic focus-out event is sent straight to the widget, so no real change of focus is
    // needed.
    QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(sessions, &focusOut);
    QCOMPARE(f.page.refusalText(), QString());

    // Leaving another field changes nothing; a refused field shows again as soon as the explanation is gone.
    edit(&f.page, QStringLiteral("PROXY"))->setText(QString());
    QTest::keyClick(sessions, Qt::Key_X);
    QCOMPARE(f.page.refusalText(), QStringLiteral("Concurrent sessions: a whole number from 1 to 4000"));
    // A focus-out on HOST leaves MAX's explanation in place; only MAX losing the focus clears it,
    // and then the first refused field, PROXY, shows.
    QApplication::sendEvent(edit(&f.page, QStringLiteral("HOST")), &focusOut);
    QCOMPARE(f.page.refusalText(), QStringLiteral("Concurrent sessions: a whole number from 1 to 4000"));
    QApplication::sendEvent(sessions, &focusOut);
    QCOMPARE(f.page.refusalText(), QStringLiteral("Carrier proxy must not be empty"));
}

void TestInputPage::wizardWalkThroughSkippedPages()
{
    Plenwick wizard;
    wizard.rebuildInputPages(walkPages(), QDir(QStringLiteral(PLENWICK_TEST_DATA_DIR "/questionnaire")));
    // walk.ui yields page ids 0 through 8; after show the wizard is on page 1.
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    wizard.setStartId(wizard.loadPageId());
    wizard.show();
    QCOMPARE(wizard.currentId(), 1);
    wizard.next();
    QCOMPARE(wizard.currentId(), 2);

    auto* network = qobject_cast<InputPage*>(wizard.page(2));
    QAbstractButton* next = wizard.button(QWizard::NextButton);
    QLineEdit* address = edit(network, QStringLiteral("LAN_IP"));
    QVERIFY(address->isEnabled());
    QVERIFY(next->isEnabled());

    // MODE index 1 disables LAN_IP: its bad text no longer blocks Next, and its label takes the
    // disabled colour. Back at index 0, "bad" is refused, Next is disabled and the label turns
    // red.
    combo(network, QStringLiteral("MODE"))->setCurrentIndex(1);
    QVERIFY(!address->isEnabled());
    address->setText(QStringLiteral("bad"));
    QVERIFY(next->isEnabled());
    QCOMPARE(labelColour(label(network, QStringLiteral("LAN_IP"))), m_disabled);
    combo(network, QStringLiteral("MODE"))->setCurrentIndex(0);
    QVERIFY(address->isEnabled());
    QVERIFY(!next->isEnabled());
    QCOMPARE(labelColour(label(network, QStringLiteral("LAN_IP"))), QColor(Qt::darkRed));
    address->setText(QStringLiteral("192.168.1.1"));
    QVERIFY(next->isEnabled());
    QCOMPARE(labelColour(label(network, QStringLiteral("LAN_IP"))), m_normal);

    // These choices make page 3 skipped on the first pass. Page 6 is skipped as well, because it
    // needs a tag only page 7 stores.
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
    QCOMPARE(labelColour(label(summary, QStringLiteral("CONTACT"))), QColor(Qt::darkRed));
    edit(summary, QStringLiteral("CONTACT"))->setText(QStringLiteral("ops"));
    QVERIFY(next->isEnabled());

    // Back follows the pages actually visited.
    wizard.back();
    QCOMPARE(wizard.currentId(), 5);
    wizard.back();
    QCOMPARE(wizard.currentId(), 4);
    wizard.back();
    QCOMPARE(wizard.currentId(), 2);

    // With the choices swapped, page 3 shows, 4 and 5 are skipped, and 6 now shows.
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
    QCOMPARE(wizard.currentId(), wizard.finishPageId());

    // allTags merges the tags of every stored page, including MTU and DEBUG from pages 4 and 5,
    // which this pass skipped.
    const Tags tags = wizard.state().allTags();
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
    // Only pages 2 to 7, the input pages visited on either pass, hold tags; page 1 and the finish
    // page hold none.
    QCOMPARE(wizard.state().pageTags().keys(), QList<int>({2, 3, 4, 5, 6, 7}));
}

void TestInputPage::rebuildDropsTagsOfRemovedPages()
{
    Plenwick wizard;
    wizard.rebuildInputPages(walkPages(), QDir());
    wizard.setStartId(wizard.loadPageId());
    wizard.show();
    wizard.next();
    QVERIFY(wizard.state().pageTags().contains(2));
    // Rebuilding with a single empty page removes page 2, and with it the tags page 2 stored.
    wizard.rebuildInputPages(QJsonArray{QJsonObject()}, QDir());
    QVERIFY(wizard.state().pageTags().isEmpty());
}

// QTEST_MAIN creates a full application, because these tests build widgets and a wizard.
QTEST_MAIN(TestInputPage)
#include "TestInputPage.moc"
