/*
 * Checks UiFileLines::scan, which finds in raw UI file text the 1-based line where a page, an item
 * or one of their keys starts, and gives 0 when there is no such page or item. Rows cover strings
 * holding brackets and escapes, nested objects, elements that are not objects, a pages key given
 * twice, and text too broken for the UI file reader.
 */
#include "loading/UiFileLines.h"

#include <QtTest>

class TestUiFileLines : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
};

void TestUiFileLines::lines_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("item"); // -1: the page itself
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("line");

    const QByteArray pages = "{\n"
                             "  \"fileName\": \"x { [ \\\" ] }\",\n" // brackets inside a string
                             "  \"pages\": [\n"
                             "    {\"title\": \"One\",\n"
                             "     \"depends\": \"A\",\n"
                             "     \"items\": [\n"
                             "       {\"paramName\": \"A\"},\n"
                             "       \"not an object\",\n"
                             "       {\"paramName\": \"B\", \"nested\": {\"items\": [{}, {}]},\n"
                             "        \"validator\": \"[a-z]\\\\d\"}\n"
                             "     ]},\n"
                             "    [],\n"
                             "    {\"items\": [{\"paramName\": \"C\"}], \"pa\\u0067e\": 1}\n"
                             "  ]\n"
                             "}\n";
    QTest::newRow("page") << pages << 0 << -1 << QString() << 4;
    QTest::newRow("page key") << pages << 0 << -1 << QStringLiteral("depends") << 5;
    // A key the page lacks falls back to the line where the page starts.
    QTest::newRow("page without that key") << pages << 0 << -1 << QStringLiteral("subtitle") << 4;
    QTest::newRow("item") << pages << 0 << 0 << QStringLiteral("paramName") << 7;
    // Item indexes count elements that are not objects too, so index 2 is the B object.
    QTest::newRow("item after one that is no object") << pages << 0 << 2 << QString() << 9;
    // The "items" inside "nested" must not be mistaken for the item's own, and the escaped
    // backslash before the closing quote must not hide the quote.
    QTest::newRow("key after a nested object") << pages << 0 << 2 << QStringLiteral("validator") << 10;
    // An element that is not an object gives 0.
    QTest::newRow("page that is no object") << pages << 1 << -1 << QString() << 0;
    QTest::newRow("third page") << pages << 2 << 0 << QStringLiteral("paramName") << 13;
    QTest::newRow("escaped key") << pages << 2 << -1 << QStringLiteral("page") << 13;
    QTest::newRow("beyond the pages") << pages << 3 << -1 << QString() << 0;
    QTest::newRow("beyond the items") << pages << 0 << 3 << QString() << 0;

    // The parsed document keeps the last "pages"; so do the lines.
    const QByteArray twice = "{\"pages\": [{\"title\": \"old\"}],\n\"pages\": [\n{\"title\": \"new\"}]}";
    QTest::newRow("pages given twice") << twice << 0 << -1 << QStringLiteral("title") << 3;
    // Text that is cut short still gives the lines already seen.
    QTest::newRow("truncated") << QByteArray("{\"pages\": [\n{\"items\": [\n{\"paramName\"") << 0 << 0
                               << QStringLiteral("paramName") << 3;
    // Text the UI file reader refuses still comes to an end.
    QTest::newRow("stray brace among the pages")
        << QByteArray("{\"pages\": [\n}, {\"title\": \"x\"}\n]}") << 1 << -1 << QStringLiteral("title") << 2;
    QTest::newRow("stray brace among the items")
        << QByteArray("{\"pages\": [{\"items\": [ }\n{\"paramName\": \"A\"} ]}]}") << 0 << 1
        << QStringLiteral("paramName") << 2;
}

void TestUiFileLines::lines()
{
    QFETCH(QByteArray, json);
    QFETCH(int, page);
    QFETCH(int, item);
    QFETCH(QString, key);
    QFETCH(int, line);
    const UiFileLines lines = UiFileLines::scan(json);
    // A negative item asks for the page line, any other value for the item line.
    QCOMPARE(item < 0 ? lines.pageLine(page, key) : lines.itemLine(page, item, key), line);
}

QTEST_GUILESS_MAIN(TestUiFileLines)
#include "TestUiFileLines.moc"
