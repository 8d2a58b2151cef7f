/*
 * Checks how UiFile turns JSON UI descriptions into pages and items, taking text through fromData
 * or files through read. Document rows pin the status and message when the pages element is
 * missing or empty, and when text does not parse, including where the error lies. Page and item
 * rows pin what is taken for absent keys, for keys of the wrong JSON type and for elements that
 * are not objects. onlyPage and onlyItem wrap a fragment in the smallest document around it, so
 * most rows state just the object under test.
 */
#include "loading/UiFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Registers the enums so they can serve as QTest data columns and be compared with QCOMPARE.
Q_DECLARE_METATYPE(UiFile::Status)
Q_DECLARE_METATYPE(UiItem::Type)

class TestUiFile : public QObject
{
    Q_OBJECT

private slots:
    void documentChecks_data();
    void documentChecks();
    void parseErrorNamesOffset();
    void parseErrorLineAndColumn_data();
    void parseErrorLineAndColumn();
    void unreadableFileIsInvalidJson();
    void binaryAndHugeFiles_data();
    void binaryAndHugeFiles();
    void invalidUtf8IsReplaced();
    void textAfterNulIsIgnored();
    void fileName_data();
    void fileName();
    void pageDefaults_data();
    void pageDefaults();
    void itemTypes_data();
    void itemTypes();
    void lineEditKeys();
    void mandatory_data();
    void mandatory();
    void comboBoxKeys();
    void itemDependencyOnlyWithTagName_data();
    void itemDependencyOnlyWithTagName();
    void wrongTypesTakeDefaults();
    void nonObjectElements();

private:
    static UiPage onlyPage(const QByteArray& json);
    static UiItem onlyItem(const QByteArray& itemJson);
};

// Puts one page object into a pages array and returns the single parsed page.
UiPage TestUiFile::onlyPage(const QByteArray& json)
{
    const UiFile file = UiFile::fromData(QByteArrayLiteral("{\"pages\":[") + json + QByteArrayLiteral("]}"));
    // On failure a default UiPage comes back with a warning that names the fixture, so the later
    // compares fail on defaults and the log shows which JSON was at fault.
    if (!file.isValid() || file.parsedPages().size() != 1) {
        qWarning("fixture does not parse: %s", json.constData());
        return UiPage();
    }
    return file.parsedPages().first();
}

// Puts one item object into the items array of a single page.
UiItem TestUiFile::onlyItem(const QByteArray& itemJson)
{
    const UiPage page = onlyPage(QByteArrayLiteral("{\"items\":[") + itemJson + QByteArrayLiteral("]}"));
    // value(0) returns a default-constructed UiItem when the page has no items, instead of
    // asserting.
    return page.items.value(0);
}

void TestUiFile::documentChecks_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<UiFile::Status>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("pages");

    const QString missing = QStringLiteral("Missing 'pages' element in UI file");
    const QString none = QStringLiteral("No pages defined in UI file");

    QTest::newRow("one page") << QByteArray(R"({"pages":[{"title":"A"}]})") << UiFile::Status::Ok << QString() << 1;
    QTest::newRow("three pages") << QByteArray(R"({"pages":[{},{},{}]})") << UiFile::Status::Ok << QString() << 3;
    // A root that is not an object counts as missing pages, just as an absent key does.
    QTest::newRow("root array") << QByteArray(R"([{"pages":[{}]}])") << UiFile::Status::MissingPages << missing << 0;
    QTest::newRow("no pages key") << QByteArray(R"({"fileName":"x.ini"})") << UiFile::Status::MissingPages << missing
                                  << 0;
    // Key lookup is case-sensitive, so "Pages" is not found.
    QTest::newRow("key case matters") << QByteArray(R"({"Pages":[{}]})") << UiFile::Status::MissingPages << missing
                                      << 0;
    // Once the key exists, anything other than a non-empty array is NoPages: an empty array, an
    // object, a string or null.
    QTest::newRow("empty array") << QByteArray(R"({"pages":[]})") << UiFile::Status::NoPages << none << 0;
    QTest::newRow("pages is object") << QByteArray(R"({"pages":{"title":"A"}})") << UiFile::Status::NoPages << none
                                     << 0;
    QTest::newRow("pages is string") << QByteArray(R"({"pages":"A"})") << UiFile::Status::NoPages << none << 0;
    QTest::newRow("pages is null") << QByteArray(R"({"pages":null})") << UiFile::Status::NoPages << none << 0;
}

void TestUiFile::documentChecks()
{
    QFETCH(QByteArray, json);
    QFETCH(UiFile::Status, status);
    QFETCH(QString, message);
    QFETCH(int, pages);

    const UiFile file = UiFile::fromData(json);
    QCOMPARE(file.status(), status);
    QCOMPARE(file.isValid(), status == UiFile::Status::Ok);
    QCOMPARE(file.errorMessage(), message);
    // pages() and parsedPages() are expected to agree in size for every row.
    QCOMPARE(file.pages().size(), pages);
    QCOMPARE(file.parsedPages().size(), pages);
}

void TestUiFile::parseErrorNamesOffset()
{
    const UiFile file = UiFile::fromData(QByteArrayLiteral("{\"pages\": [ {\"title\": } ] }"));
    QCOMPARE(file.status(), UiFile::Status::InvalidJson);
    // The message wraps the parser's text and ends with the byte offset in brackets, which the
    // capture group reads out.
    const QRegularExpression frame(QStringLiteral("^Error parsing UI file : .+ \\(offset (\\d+)\\)$"));
    const auto match = frame.match(file.errorMessage());
    QVERIFY2(match.hasMatch(), qPrintable(file.errorMessage()));
    const int offset = match.captured(1).toInt();
    // The "}" in place of the title's value is byte 22, counting from zero; offsets from 20 to 23
    // around it are accepted.
    QVERIFY2(offset >= 20 && offset <= 23, qPrintable(file.errorMessage()));
}

// The parser stops just past the character it cannot take (here always the "}" in place of a value);
// the column counts characters, as an editor does, not the bytes of the offset.
void TestUiFile::parseErrorLineAndColumn_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    // The "}" is the 23rd character of the line, so the column is 24.
    QTest::newRow("first line") << QByteArray(R"({"pages": [ {"title": } ]})") << 1 << 24;
    QTest::newRow("third line") << QByteArray("{\n  \"pages\": [\n    {\"title\": }\n  ]\n}") << 3 << 16;
    // ä, ö and ü take two bytes each, so the "}" is the 19th character but the 22nd byte; the
    // expected column is 20, not 23.
    QTest::newRow("after multi-byte characters")
        << QByteArray("{\"t\": \"\xc3\xa4\xc3\xb6\xc3\xbc\", \"x\": }") << 1 << 20;
    QTest::newRow("CRLF line ends") << QByteArray("{\r\n\"pages\": }") << 2 << 11;
}

void TestUiFile::parseErrorLineAndColumn()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, column);
    const UiFile file = UiFile::fromData(text);
    QCOMPARE(file.status(), UiFile::Status::InvalidJson);
    QCOMPARE(file.errorLine(), line);
    QCOMPARE(file.errorColumn(), column);
}

void TestUiFile::unreadableFileIsInvalidJson()
{
    QTemporaryDir dir;
    // A file that does not exist gets InvalidJson with the usual parse prefix, not a status of its
    // own.
    const UiFile missing = UiFile::read(dir.filePath(QStringLiteral("nothing.ui")));
    QCOMPARE(missing.status(), UiFile::Status::InvalidJson);
    QVERIFY(missing.errorMessage().startsWith(QLatin1String("Error parsing UI file : ")));

    // A folder exists but cannot be read as a file.
    const UiFile folder = UiFile::read(dir.path());
    QCOMPARE(folder.status(), UiFile::Status::InvalidJson);
}

void TestUiFile::binaryAndHugeFiles_data()
{
    QTest::addColumn<QByteArray>("data");

    QByteArray binary;
    for (int i = 0; i < 4096; ++i) {
        // A fixed formula makes the binary row the same on every run.
        binary.append(static_cast<char>((i * 7919 + 13) % 256));
    }
    QTest::newRow("binary") << binary;
    QTest::newRow("truncated") << QByteArray(R"({"pages":[{"title":"A","items":[{"type":"lineedit","paramN)");
    // 100000 opening brackets are expected to be refused like any other unparsable text.
    QTest::newRow("deep nesting") << QByteArray(100000, '[');

    // Valid JSON, but bigger than what is read: the cut-off makes it truncated JSON.
    QByteArray huge = QByteArrayLiteral("{\"pages\":[{\"title\":\"");
    // MaxBytes of filler fills the whole read limit on its own, so the prefix pushes the closing
    // quote and brackets past it.
    huge.append(QByteArray(static_cast<int>(UiFile::MaxBytes), 'x'));
    huge.append("\"}]}");
    QTest::newRow("huge") << huge;
}

void TestUiFile::binaryAndHugeFiles()
{
    QFETCH(QByteArray, data);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("bad.ui")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();

    // The test goes through read, not fromData, so the huge row meets the read limit.
    const UiFile ui = UiFile::read(file.fileName());
    QVERIFY(!ui.isValid());
    QVERIFY2(ui.errorMessage().startsWith(QLatin1String("Error parsing UI file : ")), qPrintable(ui.errorMessage()));
    // A failed read leaves no pages behind.
    QVERIFY(ui.pages().isEmpty());
}

void TestUiFile::invalidUtf8IsReplaced()
{
    const UiFile file = UiFile::fromData(QByteArray("{\"pages\":[{\"title\":\"A\xff\"}]}"));
    QVERIFY(file.isValid());
    // The 0xff byte is not valid UTF-8; it becomes U+FFFD and the document still counts as valid.
    QCOMPARE(file.parsedPages().value(0).title, QStringLiteral("A\ufffd"));
}

void TestUiFile::textAfterNulIsIgnored()
{
    QByteArray data(R"({"pages":[{"title":"A"}]})");
    data.append('\0');
    data.append("garbage that is not JSON {{{");
    // The expected result shows that the text after the NUL byte plays no part in parsing.
    const UiFile file = UiFile::fromData(data);
    QVERIFY(file.isValid());
    QCOMPARE(file.parsedPages().value(0).title, QStringLiteral("A"));
}

void TestUiFile::fileName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("given") << QByteArray(R"({"fileName":"site.ini","pages":[{}]})") << QStringLiteral("site.ini");
    QTest::newRow("absent") << QByteArray(R"({"pages":[{}]})") << QString();
    // A fileName that is not a string gives an empty name, not the number's text.
    QTest::newRow("number") << QByteArray(R"({"fileName":5,"pages":[{}]})") << QString();
}

void TestUiFile::fileName()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, fileName);
    QCOMPARE(UiFile::fromData(json).fileName(), fileName);
}

void TestUiFile::pageDefaults_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("hasDepends");
    QTest::addColumn<QStringList>("enableValues");
    QTest::addColumn<QStringList>("disableValues");
    QTest::addColumn<bool>("hasItems");

    // These are the disableValues a page gets when it has depends but neither list holds an entry:
    // an empty string and "0".
    const QStringList defaults{QString(), QStringLiteral("0")};
    // An absent title becomes "Configuration" and an absent subtitle a single space.
    QTest::newRow("empty object") << QByteArray("{}") << QStringLiteral("Configuration") << QStringLiteral(" ") << false
                                  << QStringList() << QStringList() << false;
    QTest::newRow("title only") << QByteArray(R"({"title":"Net"})") << QStringLiteral("Net") << QStringLiteral(" ")
                                << false << QStringList() << QStringList() << false;
    // Keys that are present but of the wrong type give empty strings, so the defaults apply only
    // when a key is absent.
    QTest::newRow("numeric title") << QByteArray(R"({"title":3,"subtitle":true})") << QString() << QString() << false
                                   << QStringList() << QStringList() << false;
    // hasItems follows the presence of the items key, even for an empty array, and the missing
    // lists bring in the disable defaults.
    QTest::newRow("depends without lists")
        << QByteArray(R"({"depends":"X","items":[]})") << QStringLiteral("Configuration") << QStringLiteral(" ") << true
        << QStringList() << defaults << true;
    // Empty lists count as no entries, so the disable defaults still apply; without an items key,
    // hasItems stays false.
    QTest::newRow("depends with empty lists")
        << QByteArray(R"({"depends":"X","enableValues":[],"disableValues":[]})") << QStringLiteral("Configuration")
        << QStringLiteral(" ") << true << QStringList() << defaults << false;
    // Once enableValues holds an entry, no disable defaults are added and disableValues stays
    // empty.
    QTest::newRow("enable values") << QByteArray(R"({"depends":"X","enableValues":["1","yes"]})")
                                   << QStringLiteral("Configuration") << QStringLiteral(" ") << true
                                   << QStringList{QStringLiteral("1"), QStringLiteral("yes")} << QStringList() << false;
    // Entries that are not strings become empty strings in their own slot, so 7 turns into "".
    QTest::newRow("both lists") << QByteArray(R"({"depends":"X","enableValues":["1"],"disableValues":["2",7]})")
                                << QStringLiteral("Configuration") << QStringLiteral(" ") << true
                                << QStringList{QStringLiteral("1")} << QStringList{QStringLiteral("2"), QString()}
                                << false;
    // Without depends both lists are ignored.
    QTest::newRow("lists without depends")
        << QByteArray(R"({"enableValues":["1"],"disableValues":["2"]})") << QStringLiteral("Configuration")
        << QStringLiteral(" ") << false << QStringList() << QStringList() << false;
    // An items value that is not an array still sets hasItems.
    QTest::newRow("items not an array") << QByteArray(R"({"items":"none"})") << QStringLiteral("Configuration")
                                        << QStringLiteral(" ") << false << QStringList() << QStringList() << true;
}

void TestUiFile::pageDefaults()
{
    QFETCH(QByteArray, json);
    const UiPage page = onlyPage(json);
    QTEST(page.title, "title");
    QTEST(page.subtitle, "subtitle");
    QTEST(page.hasDepends, "hasDepends");
    QTEST(page.enableValues, "enableValues");
    QTEST(page.disableValues, "disableValues");
    QTEST(page.hasItems, "hasItems");
    // depends is only compared where it was read.
    if (page.hasDepends) {
        QCOMPARE(page.depends, QStringLiteral("X"));
    }
}

void TestUiFile::itemTypes_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<UiItem::Type>("type");

    // An item without a type key is a line edit.
    QTest::newRow("no type") << QByteArray(R"({"paramName":"A"})") << UiItem::Type::LineEdit;
    QTest::newRow("lineEdit") << QByteArray(R"({"type":"lineEdit"})") << UiItem::Type::LineEdit;
    // Type names match without regard to case.
    QTest::newRow("LINEEDIT") << QByteArray(R"({"type":"LINEEDIT"})") << UiItem::Type::LineEdit;
    QTest::newRow("ComboBox") << QByteArray(R"({"type":"ComboBox"})") << UiItem::Type::ComboBox;
    QTest::newRow("separator") << QByteArray(R"({"type":"separator"})") << UiItem::Type::Separator;
    QTest::newRow("empty") << QByteArray(R"({"type":"Empty"})") << UiItem::Type::Empty;
    QTest::newRow("header") << QByteArray(R"({"type":"header","label":"H"})") << UiItem::Type::Header;
    QTest::newRow("text") << QByteArray(R"({"type":"text","html":"<b>x</b>"})") << UiItem::Type::Text;
    QTest::newRow("image") << QByteArray(R"({"type":"image","file":"a.png"})") << UiItem::Type::Image;
    // Unknown names, and types that are not strings, give Unknown.
    QTest::newRow("checkbox") << QByteArray(R"({"type":"checkbox","paramName":"A"})") << UiItem::Type::Unknown;
    QTest::newRow("numeric type") << QByteArray(R"({"type":1,"paramName":"A"})") << UiItem::Type::Unknown;
}

void TestUiFile::itemTypes()
{
    QFETCH(QByteArray, json);
    QFETCH(UiItem::Type, type);
    const UiItem item = onlyItem(json);
    QCOMPARE(item.type, type);
    // In these rows only a line edit with a paramName is a field; the combo box row has neither a
    // paramName nor values.
    QCOMPARE(item.isField(), type == UiItem::Type::LineEdit && item.hasParamName);
}

void TestUiFile::lineEditKeys()
{
    // The validator text is kept as written, spaces included.
    const UiItem full = onlyItem(R"({"label":"IP","paramName":"VOIP_IP","default":"10.0.0.1","help":"tip",
                                     "validator":"int : -5 , 5","mandatory":false})");
    QVERIFY(full.isField());
    QCOMPARE(full.label, QStringLiteral("IP"));
    QCOMPARE(full.paramName, QStringLiteral("VOIP_IP"));
    QVERIFY(full.hasDefault);
    QCOMPARE(full.defaultValue, QStringLiteral("10.0.0.1"));
    QCOMPARE(full.help, QStringLiteral("tip"));
    QVERIFY(full.hasValidator);
    QCOMPARE(full.validator, QStringLiteral("int : -5 , 5"));
    QVERIFY(!full.mandatory);
    QVERIFY(!full.hasDepends);

    // With only a paramName every optional flag stays off, and mandatory defaults to true.
    const UiItem bare = onlyItem(R"({"paramName":"A"})");
    QVERIFY(!bare.hasLabel);
    QVERIFY(!bare.hasDefault);
    QVERIFY(bare.defaultValue.isEmpty());
    QVERIFY(!bare.hasHelp);
    QVERIFY(!bare.hasValidator);
    QVERIFY(bare.mandatory);

    // Numbers are not strings: a numeric default reads as empty text.
    QCOMPARE(onlyItem(R"({"paramName":"A","default":10})").defaultValue, QString());
    QCOMPARE(onlyItem(R"({"paramName":"A","default":"10"})").defaultValue, QStringLiteral("10"));
    // Keys are case-sensitive.
    QVERIFY(!onlyItem(R"({"paramname":"A"})").hasParamName);
}

void TestUiFile::mandatory_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("mandatory");

    // Only an absent key or JSON true gives true; strings, numbers and null all count as false.
    QTest::newRow("absent") << QByteArray(R"({"paramName":"A"})") << true;
    QTest::newRow("true") << QByteArray(R"({"paramName":"A","mandatory":true})") << true;
    QTest::newRow("false") << QByteArray(R"({"paramName":"A","mandatory":false})") << false;
    QTest::newRow("string true") << QByteArray(R"({"paramName":"A","mandatory":"true"})") << false;
    QTest::newRow("string false") << QByteArray(R"({"paramName":"A","mandatory":"false"})") << false;
    QTest::newRow("number 1") << QByteArray(R"({"paramName":"A","mandatory":1})") << false;
    QTest::newRow("null") << QByteArray(R"({"paramName":"A","mandatory":null})") << false;
    // A combo box is never mandatory, even with "mandatory":true.
    QTest::newRow("combo box never") << QByteArray(
        R"({"type":"combobox","paramName":"A","values":["x"],"mandatory":true})")
                                     << false;
}

void TestUiFile::mandatory()
{
    QFETCH(QByteArray, json);
    QTEST(onlyItem(json).mandatory, "mandatory");
}

void TestUiFile::comboBoxKeys()
{
    const UiItem full = onlyItem(R"({"type":"combobox","label":"Mode","paramName":"MODE","values":["A","B","C"],
                                     "paramValues":["1","2"],"default":"B","help":"h"})");
    QVERIFY(full.isField());
    QCOMPARE(full.values, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    // paramValues is kept as given even when it is shorter than values: two entries against three.
    QCOMPARE(full.paramValues, QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    QCOMPARE(full.defaultValue, QStringLiteral("B"));

    // Without paramValues the shown values double as the stored ones, and a number among them
    // becomes an empty string in both lists.
    const UiItem shownAreValues = onlyItem(R"({"type":"combobox","paramName":"M","values":["A",5]})");
    QVERIFY(!shownAreValues.hasParamValues);
    QCOMPARE(shownAreValues.values, QStringList({QStringLiteral("A"), QString()}));
    QCOMPARE(shownAreValues.paramValues, shownAreValues.values);

    // A combo box is a field only when it has both a paramName and values.
    QVERIFY(!onlyItem(R"({"type":"combobox","label":"L","values":["A"]})").isField());
    QVERIFY(!onlyItem(R"({"type":"combobox","label":"L","paramName":"M"})").isField());
}

void TestUiFile::itemDependencyOnlyWithTagName_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("hasDepends");
    QTest::addColumn<QStringList>("disableValues");

    // When depends comes without lists, items take the same disable defaults as pages.
    const QStringList defaults{QString(), QStringLiteral("0")};
    QTest::newRow("line edit") << QByteArray(R"({"paramName":"A","depends":"X"})") << true << defaults;
    // depends counts only on items that are fields; a line edit without a paramName, a combo box
    // without values and a header all drop it, and their disableValues stay empty.
    QTest::newRow("line edit without name") << QByteArray(R"({"label":"A","depends":"X"})") << false << QStringList();
    QTest::newRow("combo box") << QByteArray(R"({"type":"combobox","paramName":"A","values":["1"],"depends":"X",
                                               "disableValues":["no"]})")
                               << true << QStringList{QStringLiteral("no")};
    QTest::newRow("combo box without values")
        << QByteArray(R"({"type":"combobox","paramName":"A","depends":"X"})") << false << QStringList();
    QTest::newRow("header") << QByteArray(R"({"type":"header","label":"A","depends":"X"})") << false << QStringList();
}

void TestUiFile::itemDependencyOnlyWithTagName()
{
    QFETCH(QByteArray, json);
    const UiItem item = onlyItem(json);
    QTEST(item.hasDepends, "hasDepends");
    QTEST(item.disableValues, "disableValues");
}

void TestUiFile::wrongTypesTakeDefaults()
{
    // Every item here carries at least one key of the wrong JSON type.
    const UiPage page = onlyPage(R"({"title":["x"],"items":[
        {"type":"lineedit","label":{"a":1},"paramName":true,"values":"x","validator":7},
        {"type":"combobox","paramName":"C","values":"notarray","paramValues":{"x":1}},
        {"type":"header"},
        {"type":"text","html":null},
        {"type":"image","file":1}]})");
    // A title that is not a string gives an empty title, not "Configuration", because the key is
    // present.
    QCOMPARE(page.title, QString());
    QCOMPARE(page.items.size(), 5);
    // The has-flags record that a key is present, while the value falls back to empty text, so
    // hasParamName is true with an empty paramName.
    QVERIFY(page.items.at(0).hasParamName);
    QCOMPARE(page.items.at(0).paramName, QString());
    QCOMPARE(page.items.at(0).label, QString());
    QCOMPARE(page.items.at(0).validator, QString());
    QVERIFY(page.items.at(1).hasValues);
    QVERIFY(page.items.at(1).values.isEmpty());
    QVERIFY(page.items.at(1).paramValues.isEmpty());
    // A header with no label key has hasLabel false.
    QVERIFY(!page.items.at(2).hasLabel);
    QVERIFY(page.items.at(3).hasHtml);
    QCOMPARE(page.items.at(3).html, QString());
    QVERIFY(page.items.at(4).hasFile);
}

void TestUiFile::nonObjectElements()
{
    // Numbers and strings among the pages and items still take their slots, as default elements.
    const UiFile file = UiFile::fromData(R"({"pages":[3,"x",{"items":[1,"y",{"paramName":"A"}]}]})");
    QVERIFY(file.isValid());
    const QList<UiPage> pages = file.parsedPages();
    QCOMPARE(pages.size(), 3);
    // A page that is not an object reads like an empty object: default title and no items.
    QCOMPARE(pages.at(0).title, QStringLiteral("Configuration"));
    QVERIFY(!pages.at(0).hasItems);
    QCOMPARE(pages.at(2).items.size(), 3);
    // An item that is not an object is a line edit without a paramName, so it is not a field.
    QCOMPARE(pages.at(2).items.at(0).type, UiItem::Type::LineEdit);
    QVERIFY(!pages.at(2).items.at(0).isField());
    QVERIFY(pages.at(2).items.at(2).isField());
}

// Runs without a GUI application, since no widgets are created.
QTEST_GUILESS_MAIN(TestUiFile)
#include "TestUiFile.moc"
