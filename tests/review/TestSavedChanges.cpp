/*
 * Tests SavedChanges::compare. It takes the state's saved output path and tags file path together
 * with newly rendered output lines, finds the files an earlier save left, and reports for each one
 * whether it exists and a diff summary. compare_data describes each case as a file tree to create,
 * paths with @ standing for the temporary folder, output lines, an optional byte cap, and the
 * expected result. compare builds the tree in a fresh folder and prints each reported file as
 * "relative path|saved|summary". The link test uses symbolic links to check that a part reached
 * through a link inside the folder resolves to its target, and that a link leading out of the
 * folder is refused.
 */
#include "TestFiles.h"

#include "app/WizardState.h"
#include "review/SavedChanges.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Files = TestFileTree;
// QTest columns and QFETCH need a declared metatype for the file tree.
Q_DECLARE_METATYPE(Files)

class TestSavedChanges : public QObject
{
    Q_OBJECT

private slots:
    void compare_data();
    void compare();
    void linksFollowedAsTheSaveFollowsThem();
};

void TestSavedChanges::compare_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<QString>("named"); // the saved output path; @ stands for the test folder
    QTest::addColumn<QString>("tagsFile");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<qint64>("maxBytes"); // 0: the program's cap
    QTest::addColumn<QString>("savedPath"); // empty: no predecessor
    QTest::addColumn<QStringList>("compared"); // "name|saved|summary" per file
    QTest::addColumn<QString>("error");

    // Equal to the saved text "[A]\nx = 1\n": the final line end is not an extra line.
    const QStringList ini = {QStringLiteral("[A]"), QStringLiteral("x = 1")};
    const QString site = QStringLiteral("@/saved/site.ini");
    const QString same = QStringLiteral("saved/site.ini|1|No changes");

    // With no saved path nothing is compared, and that is no error.
    QTest::newRow("nothing saved yet") << Files() << QString() << QString() << ini << qint64(0) << QString()
                                       << QStringList() << QString();
    QTest::newRow("unchanged") << Files{{QStringLiteral("saved/site.ini"), "[A]\nx = 1\n"}} << site << QString() << ini
                               << qint64(0) << site << QStringList{same} << QString();
    // CR LF line ends alone do not count as a change.
    QTest::newRow("saved with CR LF line ends")
        << Files{{QStringLiteral("saved/site.ini"), "[A]\r\nx = 1\r\n"}} << site << QString() << ini << qint64(0)
        << site << QStringList{same} << QString();
    QTest::newRow("changed") << Files{{QStringLiteral("saved/site.ini"), "[A]\nx = 0\n"}} << site << QString() << ini
                             << qint64(0) << site
                             << QStringList{QStringLiteral("saved/site.ini|1|1 line changed in 1 section")}
                             << QString();
    // A missing saved file gives an empty savedPath and no files, without an error.
    QTest::newRow("saved file gone") << Files() << site << QString() << ini << qint64(0) << QString() << QStringList()
                                     << QString();
    // The recorded Windows path does not exist here. The file is found by its name, site.ini,
    // beside the tags file, saved/site.tags.
    QTest::newRow("another machine's path, the file beside the tags file")
        << Files{{QStringLiteral("saved/site.ini"), "[A]\nx = 1\n"}} << QStringLiteral("C:\\cfg\\site.ini")
        << QStringLiteral("@/saved/site.tags") << ini << qint64(0) << site << QStringList{same} << QString();
    // Each ">>> %FILENAME%_2.%EXT%" line starts a part named after the saved file, here
    // site_2.ini. site_3.ini was never saved, so it is listed with saved 0 and its one line counts
    // as changed.
    QTest::newRow("split, one part new")
        << Files{{QStringLiteral("saved/site.ini"), "a = 1\n"}, {QStringLiteral("saved/site_2.ini"), "b = 1\n"}} << site
        << QString()
        << QStringList{QStringLiteral("a = 1"), QStringLiteral(">>> %FILENAME%_2.%EXT%"), QStringLiteral("b = 2"),
                       QStringLiteral(">>> %FILENAME%_3.%EXT%"), QStringLiteral("c = 3")}
        << qint64(0) << site
        << QStringList{QStringLiteral("saved/site.ini|1|No changes"),
                       QStringLiteral("saved/site_2.ini|1|1 line changed in 1 section"),
                       QStringLiteral("saved/site_3.ini|0|1 line changed in 1 section")}
        << QString();
    // The output opens with a part marker, so site.ini receives no lines and is left out of the
    // list.
    QTest::newRow("split, the named file never written")
        << Files{{QStringLiteral("saved/site-a.ini"), "A = 1\n"}} << site << QString()
        << QStringList{QStringLiteral(">>> %FILENAME%-a.%EXT%"), QStringLiteral("A = 1")} << qint64(0) << site
        << QStringList{QStringLiteral("saved/site-a.ini|1|No changes")} << QString();
    // "./site.ini" resolves to the main file, so "a" and "b" are compared together against
    // "a\nb\n" and one entry results.
    QTest::newRow("two names for one part")
        << Files{{QStringLiteral("saved/site.ini"), "a\nb\n"}} << site << QString()
        << QStringList{QStringLiteral("a"), QStringLiteral(">>> ./site.ini"), QStringLiteral("b")} << qint64(0) << site
        << QStringList{same} << QString();
    // A folder where the saved file should be stops the comparison with an error and lists no
    // files.
    QTest::newRow("a folder in the saved file's place")
        << Files{{QStringLiteral("saved/site.ini/"), QByteArray()}} << site << QString() << ini << qint64(0) << site
        << QStringList() << QStringLiteral("is not a regular file");
    // The saved text is 10 bytes, over the cap of 8.
    QTest::newRow("larger than the cap") << Files{{QStringLiteral("saved/site.ini"), "[A]\nx = 1\n"}} << site
                                         << QString() << ini << qint64(8) << site << QStringList()
                                         << QStringLiteral("is larger than 8 bytes");
    // "../outside.ini" is refused, and no files are listed, so the outside file's content never
    // shows.
    QTest::newRow("a part named outside the folder")
        << Files{{QStringLiteral("saved/site.ini"), "a\n"}, {QStringLiteral("outside.ini"), "secret\n"}} << site
        << QString() << QStringList{QStringLiteral("a"), QStringLiteral(">>> ../outside.ini"), QStringLiteral("b")}
        << qint64(0) << site << QStringList() << QStringLiteral("leaves the folder");
}

void TestSavedChanges::compare()
{
    QFETCH(Files, files);
    QFETCH(QString, named);
    QFETCH(QString, tagsFile);
    QFETCH(QStringList, output);
    QFETCH(qint64, maxBytes);
    QFETCH(QString, savedPath);
    QFETCH(QStringList, compared);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("saved")));
    QVERIFY(TestFiles::writeTree(dir.path(), files));
    const auto inDir = [&dir](QString text) { return text.replace(QLatin1Char('@'), dir.path()); };

    WizardState state;
    state.setSavedOutputPath(inDir(named));
    state.setTagsFilePath(inDir(tagsFile));
    // A zero cap calls the three-argument form, so the program's own cap applies.
    const SavedChanges changes = maxBytes > 0 ? SavedChanges::compare(state, output, FileType::Ini, maxBytes)
                                              : SavedChanges::compare(state, output, FileType::Ini);

    QCOMPARE(changes.savedPath, inDir(savedPath));
    QStringList shown;
    for (const SavedFileChange& file : changes.files) {
        shown.append(QStringLiteral("%1|%2|%3")
                         .arg(QDir(dir.path()).relativeFilePath(file.path))
                         .arg(file.saved ? 1 : 0)
                         .arg(file.diff.summary()));
    }
    QCOMPARE(shown, compared);
    if (error.isEmpty()) {
        QCOMPARE(changes.error, QString());
    } else {
        // Only a fragment of the error text is pinned, and any error must leave compared() false.
        QVERIFY2(changes.error.contains(error), qPrintable(changes.error));
        QVERIFY(!changes.compared());
    }
}

void TestSavedChanges::linksFollowedAsTheSaveFollowsThem()
{
#ifdef Q_OS_WIN
    QSKIP("symbolic links need extra rights on Windows");
#endif
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("saved")));
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        // A short write also counts as failure.
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(QStringLiteral("saved/site.ini"), "a\nb\n"));
    QVERIFY(write(QStringLiteral("secret.txt"), "secret\n"));
    // alias.ini points to a file inside saved. out.ini, made next, points to secret.txt outside
    // it.
    QVERIFY(
        QFile::link(dir.filePath(QStringLiteral("saved/site.ini")), dir.filePath(QStringLiteral("saved/alias.ini"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("secret.txt")), dir.filePath(QStringLiteral("saved/out.ini"))));

    WizardState state;
    state.setSavedOutputPath(dir.filePath(QStringLiteral("saved/site.ini")));
    // A part written through a link to the main file is that file, its lines after the main file's.
    const SavedChanges same = SavedChanges::compare(
        state, {QStringLiteral("a"), QStringLiteral(">>> alias.ini"), QStringLiteral("b")}, FileType::Ini);
    QVERIFY2(same.compared(), qPrintable(same.error));
    QCOMPARE(same.files.size(), 1);
    // The part's "b" is appended after the main file's "a", which matches the saved "a\nb\n", so
    // the diff is empty.
    QVERIFY(same.files.first().diff.isEmpty());

    // A link leading out of the folder is refused before anything is read through it.
    const SavedChanges outside = SavedChanges::compare(
        state, {QStringLiteral("a"), QStringLiteral(">>> out.ini"), QStringLiteral("b")}, FileType::Ini);
    QVERIFY(!outside.compared());
    QVERIFY2(outside.error.contains(QStringLiteral("leads outside")), qPrintable(outside.error));
    // The refusal leaves no file listed.
    QVERIFY(outside.files.isEmpty());
}

QTEST_GUILESS_MAIN(TestSavedChanges)
#include "TestSavedChanges.moc"
