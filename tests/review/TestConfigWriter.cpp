#include "review/ConfigWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestConfigWriter : public QObject
{
    Q_OBJECT

private slots:
    void proposal_data();
    void proposal();
    void tagsFilePath_data();
    void tagsFilePath();
    void markerNames_data();
    void markerNames();
    void writesConfigurationAndTags();
    void writesSplitFiles();
    void replacesExistingFiles();
    void emptyOutputWritesOnlyTags();
    void configurationNamedLikeTagsFile_data();
    void configurationNamedLikeTagsFile();
    void unwritableTargets_data();
    void unwritableTargets();
    void chosenFolderIsAFile();
    void refusesMarkerOutsideFolder_data();
    void refusesMarkerOutsideFolder();

private:
    static QStringList readLines(const QString& path);
    static QByteArray readBytes(const QString& path);
};

QStringList TestConfigWriter::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {QStringLiteral("<missing>")};
    }
    QStringList lines;
    while (!file.atEnd()) {
        lines << QString::fromLocal8Bit(file.readLine()).chopped(1);
    }
    return lines;
}

QByteArray TestConfigWriter::readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void TestConfigWriter::proposal_data()
{
    QTest::addColumn<QString>("outputFileName");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");

    QTest::newRow("ini default") << QString() << 1 << QStringLiteral("config.ini")
                                 << QStringLiteral("INI files (*.ini)");
    QTest::newRow("cli default") << QString() << 3 << QStringLiteral("cli.txt") << QStringLiteral("Text files (*.txt)");
    QTest::newRow("incremental cli default")
        << QString() << 2 << QStringLiteral("cli.txt") << QStringLiteral("Text files (*.txt)");
    QTest::newRow("ui file name") << QStringLiteral("gw.cfg") << 1 << QStringLiteral("gw.cfg")
                                  << QStringLiteral("All files (*.*)");
    QTest::newRow("earlier save") << QStringLiteral("/x/site.ini") << 3 << QStringLiteral("/x/site.ini")
                                  << QStringLiteral("INI files (*.ini)");
    QTest::newRow("suffix is case-sensitive")
        << QStringLiteral("a.TXT") << 3 << QStringLiteral("a.TXT") << QStringLiteral("All files (*.*)");
}

void TestConfigWriter::proposal()
{
    QFETCH(QString, outputFileName);
    QFETCH(int, fileType);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);

    QCOMPARE(ConfigWriter::proposedFileName(outputFileName, fileType), proposed);
    QCOMPARE(ConfigWriter::fileFilter(proposed), filter);
}

void TestConfigWriter::tagsFilePath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("tags");

    QTest::newRow("plain") << QStringLiteral("C:/cfg/site.ini") << QStringLiteral("C:/cfg/site.tags");
    QTest::newRow("two dots") << QStringLiteral("C:/cfg/site.a.ini") << QStringLiteral("C:/cfg/site.tags");
    QTest::newRow("no suffix") << QStringLiteral("/tmp/site") << QStringLiteral("/tmp/site.tags");
}

void TestConfigWriter::tagsFilePath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, tags);
    QCOMPARE(ConfigWriter::tagsFilePath(chosen), tags);
}

void TestConfigWriter::markerNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << QStringLiteral("site_2.ini") << true;
    QTest::newRow("subfolder") << QStringLiteral("sub/site.ini") << true;
    QTest::newRow("dots in a name") << QStringLiteral("..site..ini") << true;
    QTest::newRow("parent") << QStringLiteral("../site.ini") << false;
    QTest::newRow("parent inside") << QStringLiteral("sub/../../site.ini") << false;
    QTest::newRow("parent with backslash") << QStringLiteral("sub\\..\\x") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/site.ini") << false;
    QTest::newRow("backslash root") << QStringLiteral("\\site.ini") << false;
    QTest::newRow("drive") << QStringLiteral("C:/site.ini") << false;
}

void TestConfigWriter::markerNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(ConfigWriter::isSafeMarkerName(name), safe);
}

void TestConfigWriter::writesConfigurationAndTags()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    const QStringList tagLines = {QStringLiteral("%A% 1"), QStringLiteral("%A% 2"), QStringLiteral("%EMPTY% ")};

    const SaveResult result = ConfigWriter::save({QStringLiteral("[Section]"), QString(), QStringLiteral("x = 1")},
                                                 chosen, QStringLiteral("/t/gw.template"), tagLines);
    QVERIFY(result.complete());
    QVERIFY(result.problemText().isEmpty());
    QCOMPARE(result.written, QStringList({chosen, dir.filePath(QStringLiteral("site.tags"))}));
    QCOMPARE(readBytes(chosen), QByteArray("[Section]\n\nx = 1\n"));
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("site.tags"))),
             QByteArray(chosen.toLocal8Bit() + "\n/t/gw.template\n%A% 1\n%A% 2\n%EMPTY% \n"));
}

void TestConfigWriter::writesSplitFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    const QStringList output = {QStringLiteral("first"), QStringLiteral(">>> %FILENAME%_2.%EXT%"),
                                QStringLiteral("second"), QStringLiteral(">>> sub/third.txt"), QStringLiteral("third")};
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    const SaveResult result = ConfigWriter::save(output, chosen, QStringLiteral("t"), {});
    QVERIFY2(result.complete(), qPrintable(result.problemText()));
    QCOMPARE(readLines(chosen), QStringList{QStringLiteral("first")});
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site_2.ini"))), QStringList{QStringLiteral("second")});
    QCOMPARE(readLines(dir.filePath(QStringLiteral("sub/third.txt"))), QStringList{QStringLiteral("third")});
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site.tags"))), QStringList({chosen, QStringLiteral("t")}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("site.ini"), QStringLiteral("site.tags"), QStringLiteral("site_2.ini")}));
}

void TestConfigWriter::replacesExistingFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    QVERIFY(ConfigWriter::save({QStringLiteral("a long first version"), QStringLiteral("two")}, chosen,
                               QStringLiteral("t1"), {QStringLiteral("%A% 1")})
                .complete());
    QVERIFY(ConfigWriter::save({QStringLiteral("b")}, chosen, QStringLiteral("t2"), {}).complete());
    QCOMPARE(readBytes(chosen), QByteArray("b\n"));
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site.tags"))), QStringList({chosen, QStringLiteral("t2")}));
    // No temporary files are left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("site.ini"), QStringLiteral("site.tags")}));
}

void TestConfigWriter::emptyOutputWritesOnlyTags()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    const SaveResult result = ConfigWriter::save({}, chosen, QStringLiteral("t"), {});
    QVERIFY(result.complete());
    QVERIFY(!QFile::exists(chosen));
    QCOMPARE(result.written, QStringList{dir.filePath(QStringLiteral("site.tags"))});
}

void TestConfigWriter::configurationNamedLikeTagsFile_data()
{
    QTest::addColumn<QString>("chosenName");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("chosen name ends in .tags") << QStringLiteral("site.tags") << QStringList{QStringLiteral("a = 1")};
    QTest::newRow("marker names the tags file")
        << QStringLiteral("site.ini")
        << QStringList({QStringLiteral("a = 1"), QStringLiteral(">>> site.tags"), QStringLiteral("b = 2")});
}

void TestConfigWriter::configurationNamedLikeTagsFile()
{
    QFETCH(QString, chosenName);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(chosenName);
    const SaveResult result
        = ConfigWriter::save(lines, chosen, QStringLiteral("t.template"), {QStringLiteral("%A% 1")});
    // The clash is reported, never resolved by one file silently replacing the other.
    QVERIFY(!result.complete());
    QCOMPARE(result.failed.size(), 1);
    QCOMPARE(QFileInfo(result.failed.first().path).fileName(), QStringLiteral("site.tags"));
    QVERIFY(result.problemText().contains(QStringLiteral("site.tags")));
    const QStringList tags = readLines(dir.filePath(QStringLiteral("site.tags")));
    QCOMPARE(tags.value(1), QStringLiteral("t.template"));
}

void TestConfigWriter::unwritableTargets_data()
{
    QTest::addColumn<QString>("blocker"); // a path made a directory so writing there fails
    QTest::addColumn<QStringList>("written");

    QTest::newRow("configuration file") << QStringLiteral("site.ini")
                                        << QStringList({QStringLiteral("site.tags"), QStringLiteral("site_2.ini")});
    QTest::newRow("split file") << QStringLiteral("site_2.ini")
                                << QStringList({QStringLiteral("site.ini"), QStringLiteral("site.tags")});
    QTest::newRow("tags file") << QStringLiteral("site.tags")
                               << QStringList({QStringLiteral("site.ini"), QStringLiteral("site_2.ini")});
}

void TestConfigWriter::unwritableTargets()
{
    QFETCH(QString, blocker);
    QFETCH(QStringList, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(blocker));
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));

    const SaveResult result = ConfigWriter::save(
        {QStringLiteral("a"), QStringLiteral(">>> site_2.ini"), QStringLiteral("b")}, chosen, QStringLiteral("t"), {});
    QVERIFY(!result.complete());
    QCOMPARE(result.failed.size(), 1);
    QCOMPARE(result.failed.at(0).path, dir.filePath(blocker));
    QVERIFY(result.problemText().contains(dir.filePath(blocker)));
    QStringList expected;
    for (const QString& name : written) {
        expected << dir.filePath(name);
    }
    QStringList actual = result.written;
    actual.sort();
    QCOMPARE(actual, expected);
    // The others are still written whole.
    for (const QString& path : expected) {
        QVERIFY2(readLines(path) != QStringList{QStringLiteral("<missing>")}, qPrintable(path));
    }
}

void TestConfigWriter::chosenFolderIsAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    QVERIFY(ConfigWriter::writeTextFile(notAFolder, {QStringLiteral("keep")}));

    const QString chosen = notAFolder + QStringLiteral("/site.ini");
    const SaveResult result = ConfigWriter::save({QStringLiteral("a")}, chosen, QStringLiteral("t"), {});
    QVERIFY(result.written.isEmpty());
    QCOMPARE(result.failed.size(), 2);
    QCOMPARE(result.failed.at(0).path, chosen);
    QCOMPARE(result.failed.at(1).path, notAFolder + QStringLiteral("/site.tags"));
    QVERIFY(!result.failed.at(0).reason.isEmpty());
    QCOMPARE(readLines(notAFolder), QStringList{QStringLiteral("keep")});
}

void TestConfigWriter::refusesMarkerOutsideFolder_data()
{
    QTest::addColumn<QString>("marker");

    QTest::newRow("parent") << QStringLiteral("../escaped.ini");
    QTest::newRow("absolute") << QStringLiteral("/escaped.ini");
}

void TestConfigWriter::refusesMarkerOutsideFolder()
{
    QFETCH(QString, marker);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("inner")));
    const QString chosen = dir.filePath(QStringLiteral("inner/site.ini"));

    const SaveResult result = ConfigWriter::save(
        {QStringLiteral("a"), QStringLiteral(">>> ") + marker, QStringLiteral("b")}, chosen, QStringLiteral("t"), {});
    QVERIFY(!result.complete());
    QCOMPARE(result.failed.size(), 1);
    QCOMPARE(result.failed.at(0).path, marker);
    QVERIFY(result.problemText().contains(marker));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escaped.ini"))));
    QCOMPARE(readLines(chosen), QStringList{QStringLiteral("a")});
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("inner/site.tags"))));
}

QTEST_GUILESS_MAIN(TestConfigWriter)
#include "TestConfigWriter.moc"
