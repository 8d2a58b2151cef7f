/*
 * Pins down how softwareVersion and boardType read identity lines from a device configuration
 * text. softwareVersion takes the first ";Software Version:" comment with at least one blank after
 * the colon, a one-digit major and the first digit of the minor. It then rounds an odd minor up to
 * the next even one, with 9 carrying into the major. boardType looks the ";Board Type:" text up in
 * an ordered product table, falls back to numeric codes, and adds a routing suffix for some boards
 * when a routing feature line is present. Both are case-sensitive and return an empty string when
 * nothing matches.
 */
#include "device/ConfigIdentity.h"

#include <QFile>
#include <QTest>

class TestConfigIdentity : public QObject
{
    Q_OBJECT

private slots:
    void version_data();
    void version();
    void board_data();
    void board();
    void deviceFile();
};

void TestConfigIdentity::version_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("version");

    // The minor 25 is read only by its first digit, 2, which is even, so 7.25.3 gives 7.2; in the
    // next row 7.10 reads 1, which is odd and rounds to 7.2.
    QTest::newRow("build numbers after the minor")
        << QStringLiteral(";Software Version: 7.25.3") << QStringLiteral("7.2");
    QTest::newRow("two-digit minor reads its first digit")
        << QStringLiteral(";Software Version: 7.10") << QStringLiteral("7.2");
    // 6.9: the minor 9 rounds up to 10, which carries into the major, giving 7.0.
    QTest::newRow("minor 9 rolls over") << QStringLiteral(";Software Version: 6.9") << QStringLiteral("7.0");
    QTest::newRow("minor 0 stays") << QStringLiteral(";Software Version: 7.0") << QStringLiteral("7.0");
    QTest::newRow("odd minor rounds up") << QStringLiteral(";Software Version: 7.3") << QStringLiteral("7.4");
    // Anything after the first minor digit, letters included, is ignored: 7.7A.100 reads minor 7
    // and rounds it to 8.
    QTest::newRow("minor 7 rounds up") << QStringLiteral(";Software Version: 7.7A.100") << QStringLiteral("7.8");
    QTest::newRow("even minor stays") << QStringLiteral(";Software Version: 7.8") << QStringLiteral("7.8");
    QTest::newRow("tab and several blanks") << QStringLiteral(";Software Version:\t  7.4") << QStringLiteral("7.4");
    // A two-digit major is not accepted at all rather than being cut to one digit.
    QTest::newRow("two-digit major") << QStringLiteral(";Software Version: 10.2") << QString();
    QTest::newRow("no blank after the colon") << QStringLiteral(";Software Version:7.2") << QString();
    QTest::newRow("lower case") << QStringLiteral(";software version: 7.2") << QString();
    QTest::newRow("not a comment") << QStringLiteral("Software Version: 7.2") << QString();
    // The marker need not start the line, but it must begin with the semicolon, as the previous
    // row shows.
    QTest::newRow("anywhere in a line") << QStringLiteral("[SYSTEM] ;Software Version: 7.2") << QStringLiteral("7.2");
    // Only the first marker counts, even when a later one would give a higher version.
    QTest::newRow("first match wins") << QStringLiteral(";Software Version: 6.4\n;Software Version: 7.2")
                                      << QStringLiteral("6.4");
    QTest::newRow("empty") << QString() << QString();
}

void TestConfigIdentity::version()
{
    QFETCH(QString, text);
    QFETCH(QString, version);
    QCOMPARE(softwareVersion(text), version);
}

void TestConfigIdentity::board_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("product");

    // Routing feature line appended to several rows; on its own it yields no product.
    const QString routing = QStringLiteral("\n;DATA features: Routing\n");

    QTest::newRow("K1") << QStringLiteral(";Board Type: Corvane K1") << QStringLiteral("Corvane K1");
    QTest::newRow("K1 routing") << QStringLiteral(";Board Type: Corvane K1") + routing
                                << QStringLiteral("Corvane K1 Rovix");
    QTest::newRow("K3J routing") << QStringLiteral(";Board Type: Corvane K3J") + routing
                                 << QStringLiteral("Corvane K3J Rovix");
    // The board text is matched as a whole model name, so a longer name is never reported as the
    // shorter one it starts with.
    QTest::newRow("K3J never taken for K3")
        << QStringLiteral(";Board Type: Corvane K3J") << QStringLiteral("Corvane K3J");
    // A routing mark inside the board text itself is dropped; the suffix comes only from the
    // separate routing feature line.
    QTest::newRow("K3 - Rovix without routing")
        << QStringLiteral(";Board Type: Corvane K3 - Rovix") << QStringLiteral("Corvane K3");
    // Some board texts map to a product name different from the one they contain, as here.
    QTest::newRow("K2P - Rovix without routing")
        << QStringLiteral(";Board Type: Corvane K2P - Rovix") << QStringLiteral("Corvane K2");
    QTest::newRow("K2P routing") << QStringLiteral(";Board Type: Corvane K2P") + routing
                                 << QStringLiteral("Corvane K2 Rovix");
    // Not every board takes the routing suffix; this one stays plain although the feature line is
    // present.
    QTest::newRow("K5 ignores routing") << QStringLiteral(";Board Type: Corvane K5") + routing
                                        << QStringLiteral("Corvane K5");
    QTest::newRow("K6") << QStringLiteral(";Board Type: Corvane K6") << QStringLiteral("Corvane K6");
    QTest::newRow("K7") << QStringLiteral(";Board Type: Corvane K7") << QStringLiteral("Corvane K7");
    // Several board texts, here and in the next two rows, all map to one shared software product
    // name.
    QTest::newRow("VQ") << QStringLiteral(";Board Type: Corvane VQ") << QStringLiteral("Corvane Software");
    QTest::newRow("N1 SBC") << QStringLiteral(";Board Type: Corvane N1 SBC") << QStringLiteral("Corvane Software");
    QTest::newRow("N2-X SBC") << QStringLiteral(";Board Type: Corvane N2-X SBC") << QStringLiteral("Corvane Software");
    QTest::newRow("K9 SBC") << QStringLiteral(";Board Type: Corvane K9 SBC") << QStringLiteral("Corvane K9");
    // With two board lines, the one whose product comes earlier in the table wins, not the first
    // line of the text.
    QTest::newRow("earlier table row wins over text order")
        << QStringLiteral(";Board Type: Corvane K7\n;Board Type: Corvane K2") << QStringLiteral("Corvane K2");
    // A recognised board text beats a numeric code even when the code line comes first.
    QTest::newRow("text wins over code") << QStringLiteral(";Board Type: 78\n;Board Type: Corvane K6")
                                         << QStringLiteral("Corvane K6");
    QTest::newRow("code 78") << QStringLiteral(";Board Type: 78") << QStringLiteral("Corvane K5");
    // Code 0 counts as no code, so the HW Board Type line is used instead.
    QTest::newRow("code 0 falls back to HW code")
        << QStringLiteral(";Board Type: 0\n;HW Board Type: 83") << QStringLiteral("Corvane K9");
    // A non-zero board code is used in preference to the HW code.
    QTest::newRow("board code beats HW code")
        << QStringLiteral(";Board Type: 70\n;HW Board Type: 83") << QStringLiteral("Corvane K7");
    QTest::newRow("HW code outside the table") << QStringLiteral(";HW Board Type: 60") << QString();
    // A board code missing from the table gives an empty result; the HW code is not tried, because
    // only code 0 falls back to it.
    QTest::newRow("code outside the table") << QStringLiteral(";Board Type: 68\n;HW Board Type: 83") << QString();
    // Numeric codes take the routing suffix too when the board they map to supports it.
    QTest::newRow("code 76 routing") << QStringLiteral(";Board Type: 76") + routing
                                     << QStringLiteral("Corvane K3 Rovix");
    QTest::newRow("code 85") << QStringLiteral(";Board Type: 85") << QStringLiteral("Corvane K3J");
    QTest::newRow("code 47") << QStringLiteral(";Board Type: 47") << QStringLiteral("Corvane K1");
    QTest::newRow("code 49") << QStringLiteral(";Board Type: 49") << QStringLiteral("Corvane K6");
    QTest::newRow("code 81") << QStringLiteral(";Board Type: 81") << QStringLiteral("Corvane Software");
    QTest::newRow("code 86") << QStringLiteral(";Board Type: 86") << QString();
    QTest::newRow("code 46") << QStringLiteral(";Board Type: 46") << QString();
    // A number beyond the int range gives an empty result rather than wrapping into another code.
    QTest::newRow("code too large for an int") << QStringLiteral(";Board Type: 99999999999999999999") << QString();
    QTest::newRow("case-sensitive") << QStringLiteral(";board type: Corvane K1") << QString();
    QTest::newRow("routing only") << routing << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestConfigIdentity::board()
{
    QFETCH(QString, text);
    QFETCH(QString, product);
    QCOMPARE(boardType(text), product);
}

// A whole configuration file as a device keeps it.
void TestConfigIdentity::deviceFile()
{
    QFile file(QStringLiteral(PLENWICK_TEST_DATA_DIR "/device/BOARD.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QCOMPARE(softwareVersion(text), QStringLiteral("7.4"));
    QCOMPARE(boardType(text), QStringLiteral("Corvane K3J Rovix"));
}

QTEST_GUILESS_MAIN(TestConfigIdentity)
#include "TestConfigIdentity.moc"
