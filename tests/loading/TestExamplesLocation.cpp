/*
 * Tests how the examples folder is found: the built-in list of candidate places, and the pick of
 * the first usable folder from candidates the test sets itself. initTestCase builds folders "a",
 * "b" and "with-pack/pack" and one plain file in a temporary folder, and each data row names
 * candidates relative to it. cleanup sets an empty candidate override after every test, so
 * installedPlaces must reset to the built-in list before reading it.
 */
#include "TestIsolation.h"

#include "loading/ExamplesLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestExamplesLocation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void installedPlaces();
    void firstExistingFolder_data();
    void firstExistingFolder();

private:
    // Holds the fixture folders for the whole test case; data rows only name paths inside it.
    QTemporaryDir m_dir;
};

void TestExamplesLocation::initTestCase()
{
    TestIsolation::isolate();
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("b"))));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("with-pack/pack"))));
    // Opening for writing creates an empty file, which serves as a candidate that exists but is
    // not a folder; QFile closes it when initTestCase returns.
    QFile file(m_dir.filePath(QStringLiteral("plain-file")));
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestExamplesLocation::cleanup()
{
    ExamplesLocation::setCandidatesForTesting({});
}

// Beside the running program first, then the install prefix; never the source tree the tests run from.
void TestExamplesLocation::installedPlaces()
{
    // Needed because cleanup leaves an empty override in place from any earlier test.
    ExamplesLocation::resetCandidatesForTesting();
    const QStringList places = ExamplesLocation::candidates();
    QVERIFY(!places.isEmpty());
    QCOMPARE(places.first(),
             QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/plenwick/examples")));
    QVERIFY2(places.last().endsWith(QLatin1String("/share/plenwick/examples")), qPrintable(places.last()));
    // The examples folder of the source tree, two levels above the test data; no candidate may lie
    // in or under it.
    const QString sourceExamples = QDir::cleanPath(QStringLiteral(PLENWICK_TEST_DATA_DIR "/../../examples"));
    for (const QString& place : places) {
        QVERIFY2(!place.startsWith(sourceExamples), qPrintable(place));
    }
    // Nothing was installed next to the test program.
    QVERIFY(!QFileInfo::exists(places.first()));
}

void TestExamplesLocation::firstExistingFolder_data()
{
    QTest::addColumn<QStringList>("places");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList() << QString();
    QTest::newRow("first exists") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << QStringLiteral("a");
    QTest::newRow("first missing") << QStringList{QStringLiteral("missing"), QStringLiteral("b")}
                                   << QStringLiteral("b");
    QTest::newRow("a file is not a folder")
        << QStringList{QStringLiteral("plain-file"), QStringLiteral("a")} << QStringLiteral("a");
    // "with-pack" holds no template files of its own, only a "pack" subfolder, and that subfolder
    // is what must come back, ahead of the later "a".
    QTest::newRow("templates one level down")
        << QStringList{QStringLiteral("with-pack"), QStringLiteral("a")} << QStringLiteral("with-pack/pack");
    // The only existing entry is a file, so no folder qualifies and the result is an empty string.
    QTest::newRow("all missing") << QStringList{QStringLiteral("missing"), QStringLiteral("plain-file")} << QString();
}

void TestExamplesLocation::firstExistingFolder()
{
    QFETCH(QStringList, places);
    QFETCH(QString, expected);

    QStringList folders;
    for (const QString& place : places) {
        folders.append(m_dir.filePath(place));
    }
    ExamplesLocation::setCandidatesForTesting(folders);
    // The override is returned as given, in the same order.
    QCOMPARE(ExamplesLocation::candidates(), folders);
    // An empty expected value must stay a null string rather than become the temporary folder's
    // path.
    QCOMPARE(ExamplesLocation::folder(), expected.isEmpty() ? QString() : m_dir.filePath(expected));
}

QTEST_GUILESS_MAIN(TestExamplesLocation)
#include "TestExamplesLocation.moc"
