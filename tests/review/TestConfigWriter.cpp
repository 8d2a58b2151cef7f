/*
 * Tests ConfigWriter: the file name and dialog filter proposed for a save, the folder the dialog
 * starts in, and the path of the tags file kept beside the chosen file. save writes the
 * configuration lines, split into further files at lines starting with ">>> ", and then a tags
 * file holding the chosen path, the template path and the tag lines. It reports what happened in a
 * SaveResult (written, failed, refused, complete, problemText), and plan reports which files a
 * save would replace. Tests check file contents on disk, replacement of existing files under both
 * durability modes, refusal that writes nothing when any target is unacceptable, and the report
 * after a write fails partway through.
 */
#include "review/ConfigWriter.h"

#include "paths/SafePath.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

// Registers Durability as a metatype so data rows can carry it.
Q_DECLARE_METATYPE(ConfigWriter::Durability)

class TestConfigWriter : public QObject
{
    Q_OBJECT

private slots:
    void proposal_data();
    void proposal();
    void startPath_data();
    void startPath();
    void tagsFilePath_data();
    void tagsFilePath();
    void writesConfigurationAndTags();
    void writesSplitFiles();
    void replacesExistingFiles_data();
    void replacesExistingFiles();
    void emptyOutputWritesOnlyTags();
    void refusedSaveWritesNothing_data();
    void refusedSaveWritesNothing();
    void chosenFolderIsAFile();
    void namesOfOneFileShareIt_data();
    void namesOfOneFileShareIt();
    void failureWhileWritingNamesWrittenFiles_data();
    void failureWhileWritingNamesWrittenFiles();

private:
    static QStringList readLines(const QString& path);
    static QByteArray readBytes(const QString& path);
};

QStringList TestConfigWriter::readLines(const QString& path)
{
    QFile file(path);
    // A missing file reads as the single line "<missing>", which makes the comparison fail with a
    // readable value.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {QStringLiteral("<missing>")};
    }
    QStringList lines;
    while (!file.atEnd()) {
        // chopped(1) drops the line end that the writer puts after every line, including the last
        // one.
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
    QTest::addColumn<FileType>("fileType");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("filter");

    // With no output name, the default follows the file type; a given name is kept as it is, and
    // the filter is chosen from the suffix of the proposed name alone, so "/x/site.ini" gets the
    // INI filter even for a CLI file type.
    QTest::newRow("ini default") << QString() << FileType::Ini << QStringLiteral("config.ini")
                                 << QStringLiteral("INI files (*.ini)");
    QTest::newRow("cli default") << QString() << FileType::Cli << QStringLiteral("cli.txt")
                                 << QStringLiteral("Text files (*.txt)");
    QTest::newRow("incremental cli default")
        << QString() << FileType::CliIncremental << QStringLiteral("cli.txt") << QStringLiteral("Text files (*.txt)");
    QTest::newRow("ui file name") << QStringLiteral("gw.cfg") << FileType::Ini << QStringLiteral("gw.cfg")
                                  << QStringLiteral("All files (*.*)");
    QTest::newRow("earlier save") << QStringLiteral("/x/site.ini") << FileType::Cli << QStringLiteral("/x/site.ini")
                                  << QStringLiteral("INI files (*.ini)");
    // Suffix matching is case-sensitive, so ".TXT" and ".cfg" both fall to "All files".
    QTest::newRow("suffix is case-sensitive")
        << QStringLiteral("a.TXT") << FileType::Cli << QStringLiteral("a.TXT") << QStringLiteral("All files (*.*)");
}

void TestConfigWriter::proposal()
{
    QFETCH(QString, outputFileName);
    QFETCH(FileType, fileType);
    QFETCH(QString, proposed);
    QFETCH(QString, filter);

    QCOMPARE(ConfigWriter::proposedFileName(outputFileName, fileType), proposed);
    QCOMPARE(ConfigWriter::fileFilter(proposed), filter);
}

void TestConfigWriter::startPath_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("lastSaveFolder");
    QTest::addColumn<QString>("tagsFile");
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QString>("start");

    const QString tags = QStringLiteral("/sites/east/site.tags");
    const QString templ = QStringLiteral("/pack/SBC/sbc.template");
    // Only the file name of the proposed path is kept and placed in the first known folder, in
    // this order: the last save folder, then the folder of the tags file, then the folder of the
    // template.
    QTest::newRow("last save wins") << QStringLiteral("/sites/east/site.ini") << QStringLiteral("/out") << tags << templ
                                    << QStringLiteral("/out/site.ini");
    QTest::newRow("then the tags file") << QStringLiteral("/elsewhere/site.ini") << QString() << tags << templ
                                        << QStringLiteral("/sites/east/site.ini");
    // Even a proposed path written in another system's style keeps just "site.ini", which is
    // placed in the folder of the tags file.
    QTest::newRow("another machine's folder in the tags file")
        << QStringLiteral("C:\\cfg\\site.ini") << QString() << tags << templ << QStringLiteral("/sites/east/site.ini");
    QTest::newRow("then the template") << QStringLiteral("config.ini") << QString() << QString() << templ
                                       << QStringLiteral("/pack/SBC/config.ini");
    // With no folder known, the bare proposed name is returned unchanged.
    QTest::newRow("nothing known") << QStringLiteral("cli.txt") << QString() << QString() << QString()
                                   << QStringLiteral("cli.txt");
}

// The save dialog never starts in the process's working folder when a better one is known.
void TestConfigWriter::startPath()
{
    QFETCH(QString, proposed);
    QFETCH(QString, lastSaveFolder);
    QFETCH(QString, tagsFile);
    QFETCH(QString, templatePath);
    QFETCH(QString, start);
    QCOMPARE(ConfigWriter::proposedPath(proposed, lastSaveFolder, tagsFile, templatePath), start);
}

void TestConfigWriter::tagsFilePath_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("tags");

    QTest::newRow("plain") << QStringLiteral("C:/cfg/site.ini") << QStringLiteral("C:/cfg/site.tags");
    // Everything after the first dot of the file name is replaced, so "site.a.ini" gives
    // "site.tags"; a name without a suffix just gains ".tags".
    QTest::newRow("two dots") << QStringLiteral("C:/cfg/site.a.ini") << QStringLiteral("C:/cfg/site.tags");
    QTest::newRow("no suffix") << QStringLiteral("/tmp/site") << QStringLiteral("/tmp/site.tags");
}

void TestConfigWriter::tagsFilePath()
{
    QFETCH(QString, chosen);
    QFETCH(QString, tags);
    QCOMPARE(ConfigWriter::tagsFilePath(chosen), tags);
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
    // written lists the configuration file first and the tags file last.
    QCOMPARE(result.written, QStringList({chosen, dir.filePath(QStringLiteral("site.tags"))}));
    QCOMPARE(readBytes(chosen), QByteArray("[Section]\n\nx = 1\n"));
    // The tags file holds the chosen path, then the template path, then each tag line as given,
    // trailing space included, each ending in a newline.
    QCOMPARE(readBytes(dir.filePath(QStringLiteral("site.tags"))),
             QByteArray(chosen.toLocal8Bit() + "\n/t/gw.template\n%A% 1\n%A% 2\n%EMPTY% \n"));
}

void TestConfigWriter::writesSplitFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    // A line starting with ">>> " ends the current file and names the next one relative to the
    // chosen folder; "%FILENAME%" and "%EXT%" take the chosen file's base name and suffix, which
    // gives "site_2.ini".
    const QStringList output = {QStringLiteral("first"), QStringLiteral(">>> %FILENAME%_2.%EXT%"),
                                QStringLiteral("second"), QStringLiteral(">>> sub/third.txt"), QStringLiteral("third")};
    // The subfolder must already exist; a marker that points into a missing folder is refused, as
    // a row of refusedSaveWritesNothing shows.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    const SaveResult result = ConfigWriter::save(output, chosen, QStringLiteral("t"), {});
    QVERIFY2(result.complete(), qPrintable(result.problemText()));
    QCOMPARE(readLines(chosen), QStringList{QStringLiteral("first")});
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site_2.ini"))), QStringList{QStringLiteral("second")});
    QCOMPARE(readLines(dir.filePath(QStringLiteral("sub/third.txt"))), QStringList{QStringLiteral("third")});
    // Split files are not listed in the tags file, only the chosen path and the template.
    QCOMPARE(readLines(dir.filePath(QStringLiteral("site.tags"))), QStringList({chosen, QStringLiteral("t")}));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({QStringLiteral("site.ini"), QStringLiteral("site.tags"), QStringLiteral("site_2.ini")}));

    // Saving again would replace every one of them, the tags file and the file in the subfolder included.
    const SavePlan again = ConfigWriter::plan(output, chosen, QStringLiteral("t"), {});
    QVERIFY(again.refusals.isEmpty());
    QCOMPARE(again.replaced(),
             QStringList({chosen, dir.filePath(QStringLiteral("site_2.ini")),
                          dir.filePath(QStringLiteral("sub/third.txt")), dir.filePath(QStringLiteral("site.tags"))}));
    // Once one target is removed, only the three that still exist would be replaced.
    QFile::remove(dir.filePath(QStringLiteral("site_2.ini")));
    QCOMPARE(ConfigWriter::plan(output, chosen, QStringLiteral("t"), {}).replaced().size(), 3);
}

void TestConfigWriter::replacesExistingFiles_data()
{
    QTest::addColumn<ConfigWriter::Durability>("durability");
    QTest::newRow("flush each file") << ConfigWriter::Durability::EachFile;
    QTest::newRow("batch") << ConfigWriter::Durability::Batch;
}

void TestConfigWriter::replacesExistingFiles()
{
    QFETCH(ConfigWriter::Durability, durability);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    // The first save is longer than the second, so the byte comparison below shows whether the old
    // content was fully replaced.
    QVERIFY(ConfigWriter::save({QStringLiteral("a long first version"), QStringLiteral("two")}, chosen,
                               QStringLiteral("t1"), {QStringLiteral("%A% 1")}, durability)
                .complete());
    // A file the user made private stays private when it is replaced.
    const QFile::Permissions privateFile = QFile::ReadOwner | QFile::WriteOwner;
    QVERIFY(QFile::setPermissions(chosen, privateFile));
    QVERIFY(ConfigWriter::save({QStringLiteral("b")}, chosen, QStringLiteral("t2"), {}, durability).complete());
    QVERIFY(ConfigWriter::syncFolder(dir.path()));
    QCOMPARE(readBytes(chosen), QByteArray("b\n"));
    // The user bits are masked out because they mirror the owner bits when the test runs as the
    // file's owner.
    QCOMPARE(QFile::permissions(chosen) & ~(QFile::ReadUser | QFile::WriteUser), privateFile);
    // The tags file is rewritten too, with the new template and no tag lines.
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
    // An empty output creates no configuration file but still writes the tags file.
    const SaveResult result = ConfigWriter::save({}, chosen, QStringLiteral("t"), {});
    QVERIFY(result.complete());
    QVERIFY(!QFile::exists(chosen));
    QCOMPARE(result.written, QStringList{dir.filePath(QStringLiteral("site.tags"))});
}

void TestConfigWriter::refusedSaveWritesNothing_data()
{
    QTest::addColumn<QString>("setup"); // what stands in the chosen folder "out" before the save
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("tagLines");
    // setup is either "dir NAME" or "link NAME TARGET", both applied inside out.
    QTest::addColumn<QString>("refused"); // the path reported, relative to "out" (a marker name as written)

    const QStringList split = {QStringLiteral("a"), QStringLiteral(">>> site_2.ini"), QStringLiteral("b")};
    // Builds a three-line output whose middle line is a marker naming the given path.
    const auto marker = [](const char* name) {
        return QStringList(
            {QStringLiteral("a"), QStringLiteral(">>> ") + QString::fromUtf8(name), QStringLiteral("b")});
    };
    const QStringList tag = {QStringLiteral("%A% 1")};

    QTest::newRow("folder in the chosen file's place")
        << QStringLiteral("dir site.ini") << split << tag << QStringLiteral("site.ini");
    QTest::newRow("folder in a split file's place")
        << QStringLiteral("dir site_2.ini") << split << tag << QStringLiteral("site_2.ini");
    QTest::newRow("folder in the tags file's place")
        << QStringLiteral("dir site.tags") << split << tag << QStringLiteral("site.tags");
    QTest::newRow("marker climbs out") << QString() << marker("../escaped.ini") << tag
                                       << QStringLiteral("../escaped.ini");
    QTest::newRow("absolute marker") << QString() << marker("/escaped.ini") << tag << QStringLiteral("/escaped.ini");
    QTest::newRow("marker into a missing folder")
        << QString() << marker("nowhere/x.ini") << tag << QStringLiteral("nowhere/x.ini");
    QTest::newRow("link to a file outside")
        << QStringLiteral("link site_2.ini ../outside/victim") << split << tag << QStringLiteral("site_2.ini");
    QTest::newRow("link to a folder outside") << QStringLiteral("link sub ../outside") << marker("sub/planted.txt")
                                              << tag << QStringLiteral("sub/planted.txt");
    QTest::newRow("chosen file is a link outside")
        << QStringLiteral("link site.ini ../outside/victim") << split << tag << QStringLiteral("site.ini");
    QTest::newRow("marker names the tags file")
        << QString() << marker("site.tags") << tag << QStringLiteral("site.tags");
    // A tag line containing a line break, LF or CR, would add lines to the tags file, so the save
    // is refused and the tags file is named as the reason.
    QTest::newRow("tag value with a line break")
        << QString() << split << QStringList{QStringLiteral("%A% 1\n%EVIL% injected")} << QStringLiteral("site.tags");
    QTest::newRow("tag value with a carriage return")
        << QString() << split << QStringList{QStringLiteral("%A% 1\r%EVIL% injected")} << QStringLiteral("site.tags");
}

void TestConfigWriter::refusedSaveWritesNothing()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, tagLines);
    QFETCH(QString, refused);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QDir dir(temp.path());
    QVERIFY(dir.mkpath(QStringLiteral("out")));
    QVERIFY(dir.mkpath(QStringLiteral("outside")));
    // A file outside the chosen folder, which the links below point at, lets the test show that
    // its content is left alone.
    QVERIFY(ConfigWriter::writeTextFile(dir.filePath(QStringLiteral("outside/victim")), {QStringLiteral("keep")}));
    const QStringList words = setup.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.value(0) == QLatin1String("dir")) {
        QVERIFY(dir.mkpath(QStringLiteral("out/") + words.at(1)));
    } else if (words.value(0) == QLatin1String("link")) {
        // QFile::link stores the target as given, so a relative target such as "../outside/victim"
        // resolves from the link's own folder, out.
        QVERIFY(QFile::link(words.at(2), dir.filePath(QStringLiteral("out/") + words.at(1))));
    }
    // Takes a snapshot of out before the save; the System flag is included so that links are
    // listed too.
    const QStringList before = QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::System);

    const QString chosen = dir.filePath(QStringLiteral("out/site.ini"));
    const SaveResult result = ConfigWriter::save(lines, chosen, QStringLiteral("t.template"), tagLines);
    QVERIFY(result.refused);
    QVERIFY(result.written.isEmpty());
    // Exactly one target is reported, the first one refused, and nothing is written before the
    // refusal.
    QCOMPARE(result.failed.size(), 1);
    // A name refused as written is reported as written; any other target by its path.
    const QString reported
        = SafePath::isSafeRelativeName(refused) ? dir.filePath(QStringLiteral("out/") + refused) : refused;
    QCOMPARE(result.failed.at(0).path, reported);
    QVERIFY(!result.failed.at(0).reason.isEmpty());
    QVERIFY(result.problemText().contains(reported));
    QVERIFY(result.problemText().startsWith(QStringLiteral("Nothing was saved.")));
    // Not one file written, inside the folder or out of it.
    QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::System), before);
    // The file the links point at must keep its content, and no new file may appear beside it.
    QCOMPARE(readLines(dir.filePath(QStringLiteral("outside/victim"))), QStringList{QStringLiteral("keep")});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("outside"))).entryList(QDir::Files),
             QStringList{QStringLiteral("victim")});
}

void TestConfigWriter::namesOfOneFileShareIt_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");

    // Differently spelled names for one file, such as "./a.txt", "sub//a.txt", a link inside the
    // folder or "./site.ini" for the chosen file, are merged, with the text after each marker
    // appended in order.
    QTest::newRow("dot before the name")
        << QStringList({QStringLiteral(">>> a.txt"), QStringLiteral("1"), QStringLiteral(">>> ./a.txt"),
                        QStringLiteral("2"), QStringLiteral(">>> a.txt"), QStringLiteral("3")})
        << QStringLiteral("a.txt") << QStringList({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    QTest::newRow("doubled separator") << QStringList(
        {QStringLiteral(">>> sub//a.txt"), QStringLiteral("1"), QStringLiteral(">>> sub/a.txt"), QStringLiteral("2")})
                                       << QStringLiteral("sub/a.txt")
                                       << QStringList({QStringLiteral("1"), QStringLiteral("2")});
    QTest::newRow("link inside the folder") << QStringList(
        {QStringLiteral(">>> alias/a.txt"), QStringLiteral("1"), QStringLiteral(">>> sub/a.txt"), QStringLiteral("2")})
                                            << QStringLiteral("sub/a.txt")
                                            << QStringList({QStringLiteral("1"), QStringLiteral("2")});
    QTest::newRow("marker names the chosen file")
        << QStringList({QStringLiteral("1"), QStringLiteral(">>> ./site.ini"), QStringLiteral("2")})
        << QStringLiteral("site.ini") << QStringList({QStringLiteral("1"), QStringLiteral("2")});
}

void TestConfigWriter::namesOfOneFileShareIt()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, file);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // The link "alias" points to sub inside the temporary folder, so "alias/a.txt" and "sub/a.txt"
    // name one file.
    QVERIFY(QFile::link(QStringLiteral("sub"), dir.filePath(QStringLiteral("alias"))));
    const SaveResult result
        = ConfigWriter::save(lines, dir.filePath(QStringLiteral("site.ini")), QStringLiteral("t"), {});
    QVERIFY2(result.complete(), qPrintable(result.problemText()));
    QCOMPARE(result.written.size(), 2); // the one configuration file and the tags file
    QCOMPARE(readLines(dir.filePath(file)), expected);
}

void TestConfigWriter::failureWhileWritingNamesWrittenFiles_data()
{
    // Runs the failure test under both durability modes, reusing the same rows.
    replacesExistingFiles_data();
}

void TestConfigWriter::failureWhileWritingNamesWrittenFiles()
{
#ifdef Q_OS_LINUX
    QFETCH(ConfigWriter::Durability, durability);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString chosen = dir.filePath(QStringLiteral("site.ini"));
    // The 4096-character big.ini cannot fit under the 1024-byte limit set below, while the chosen
    // file, small.ini and the tags file all can.
    const QStringList lines = {QStringLiteral("a"), QStringLiteral(">>> big.ini"), QString(4096, QLatin1Char('b')),
                               QStringLiteral(">>> small.ini"), QStringLiteral("c")};

    // A file-size limit makes the big file fail half-way through, as a full disk would.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going past the limit makes the write fail with an error instead of
    // ending the process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveResult result = ConfigWriter::save(lines, chosen, QStringLiteral("t"), {}, durability);
    // The limit and the handler are restored before any check, so a failing QCOMPARE cannot leave
    // them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    // A write failure is not a refusal: the files before and after big.ini are still written, and
    // written lists them in write order.
    QVERIFY(!result.refused);
    QCOMPARE(result.failed.size(), 1);
    QCOMPARE(result.failed.at(0).path, dir.filePath(QStringLiteral("big.ini")));
    QCOMPARE(
        result.written,
        QStringList({chosen, dir.filePath(QStringLiteral("small.ini")), dir.filePath(QStringLiteral("site.tags"))}));
    const QString text = result.problemText();
    QVERIFY(
        text.contains(QStringLiteral("These files could not be written:\n") + dir.filePath(QStringLiteral("big.ini"))));
    QVERIFY(text.contains(QStringLiteral("These files were written:\n") + result.written.join(QLatin1Char('\n'))));
    // The failed file is not created, and no partly written temporary copy of it is left.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("big.ini"))));
    // Nor is a half-written temporary file left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             QStringList({QStringLiteral("site.ini"), QStringLiteral("site.tags"), QStringLiteral("small.ini")}));
#else
    // Only Linux can set the file-size limit this test relies on.
    QSKIP("needs a file-size limit to fail a write");
#endif
}

void TestConfigWriter::chosenFolderIsAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString notAFolder = dir.filePath(QStringLiteral("file"));
    // Because "file" is a regular file, the chosen path beneath it cannot be created.
    QVERIFY(ConfigWriter::writeTextFile(notAFolder, {QStringLiteral("keep")}));

    const QString chosen = notAFolder + QStringLiteral("/site.ini");
    const SaveResult result = ConfigWriter::save({QStringLiteral("a")}, chosen, QStringLiteral("t"), {});
    QVERIFY(result.refused);
    QVERIFY(result.written.isEmpty());
    // Both the chosen file and the tags file are reported, in that order, and the existing file
    // keeps its content.
    QCOMPARE(result.failed.size(), 2);
    QCOMPARE(result.failed.at(0).path, chosen);
    QCOMPARE(result.failed.at(1).path, notAFolder + QStringLiteral("/site.tags"));
    QVERIFY(!result.failed.at(0).reason.isEmpty());
    QCOMPARE(readLines(notAFolder), QStringList{QStringLiteral("keep")});
}

QTEST_GUILESS_MAIN(TestConfigWriter)
#include "TestConfigWriter.moc"
