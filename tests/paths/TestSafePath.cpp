/*
 * Tests SafePath's two checks. isSafeRelativeName must reject empty, absolute and drive-letter
 * names, and names with parent steps under either separator. resolveTarget and isInside are run
 * against a real folder "out" holding links that lead outside it, within it and nowhere.
 */
#include "paths/SafePath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSafePath : public QObject
{
    Q_OBJECT

private slots:
    void relativeNames_data();
    void relativeNames();
    void resolvesLinks_data();
    void resolvesLinks();
};

void TestSafePath::relativeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");

    QTest::newRow("plain") << QStringLiteral("site_2.ini") << true;
    QTest::newRow("subfolder") << QStringLiteral("sub/site.ini") << true;
    // A folder entry ending in a separator is accepted.
    QTest::newRow("folder entry") << QStringLiteral("a/") << true;
    // Dots inside a name are not a parent step.
    QTest::newRow("dots in a name") << QStringLiteral("..site..ini") << true;
    QTest::newRow("current folder") << QStringLiteral("./a.txt") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("../site.ini") << false;
    QTest::newRow("parent inside") << QStringLiteral("sub/../../site.ini") << false;
    // Rejected although it goes no higher than the starting folder.
    QTest::newRow("trailing parent") << QStringLiteral("a/..") << false;
    QTest::newRow("parent with backslash") << QStringLiteral("sub\\..\\x") << false;
    QTest::newRow("absolute") << QStringLiteral("/etc/site.ini") << false;
    QTest::newRow("backslash root") << QStringLiteral("\\site.ini") << false;
    QTest::newRow("drive") << QStringLiteral("C:/site.ini") << false;
    // A drive prefix is rejected even with no separator after it.
    QTest::newRow("drive without slash") << QStringLiteral("c:a") << false;
}

void TestSafePath::relativeNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(SafePath::isSafeRelativeName(name), safe);
}

void TestSafePath::resolvesLinks_data()
{
    QTest::addColumn<QString>("name"); // below the chosen folder "out"
    QTest::addColumn<QString>("resolved"); // below the temporary folder; "" for none
    QTest::addColumn<bool>("inside");

    QTest::newRow("new file") << QStringLiteral("new.txt") << QStringLiteral("out/new.txt") << true;
    QTest::newRow("existing file") << QStringLiteral("plain.txt") << QStringLiteral("out/plain.txt") << true;
    QTest::newRow("dot and doubled separator")
        << QStringLiteral("./sub//a.txt") << QStringLiteral("out/sub/a.txt") << true;
    QTest::newRow("file link to outside") << QStringLiteral("second.txt") << QStringLiteral("outside/victim") << false;
    QTest::newRow("folder link to outside")
        << QStringLiteral("dir/planted.txt") << QStringLiteral("outside/dir/planted.txt") << false;
    QTest::newRow("link inside the folder") << QStringLiteral("alias/a.txt") << QStringLiteral("out/sub/a.txt") << true;
    QTest::newRow("link leading nowhere") << QStringLiteral("dangling.txt") << QString() << false;
    QTest::newRow("missing folder") << QStringLiteral("nowhere/a.txt") << QString() << false;
    // The folder itself resolves, but does not count as inside itself.
    QTest::newRow("the folder itself") << QStringLiteral(".") << QStringLiteral("out") << false;
}

void TestSafePath::resolvesLinks()
{
    QFETCH(QString, name);
    QFETCH(QString, resolved);
    QFETCH(bool, inside);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // The root is made canonical so that expected paths built from it compare equal to resolved
    // ones, even if the temporary folder's own path runs through a link.
    const QString root = QFileInfo(temp.path()).canonicalFilePath();
    QDir dir(root);
    QVERIFY(dir.mkpath(QStringLiteral("out/sub")));
    QVERIFY(dir.mkpath(QStringLiteral("outside/dir")));
    for (const char* file : {"out/plain.txt", "outside/victim"}) {
        QFile created(dir.filePath(QString::fromLatin1(file)));
        QVERIFY(created.open(QIODevice::WriteOnly));
    }
    // Link targets are relative to the link's folder: "../outside/victim" seen from out leads to
    // outside/victim.
    QVERIFY(QFile::link(QStringLiteral("../outside/victim"), dir.filePath(QStringLiteral("out/second.txt"))));
    QVERIFY(QFile::link(QStringLiteral("../outside/dir"), dir.filePath(QStringLiteral("out/dir"))));
    QVERIFY(QFile::link(QStringLiteral("sub"), dir.filePath(QStringLiteral("out/alias"))));
    // gone.txt is never created, so this link dangles.
    QVERIFY(QFile::link(QStringLiteral("gone.txt"), dir.filePath(QStringLiteral("out/dangling.txt"))));

    // Resolves the name under "out", following links; an empty result means no target could be
    // resolved.
    const QString target = SafePath::resolveTarget(dir.filePath(QStringLiteral("out/") + name));
    QCOMPARE(target, resolved.isEmpty() ? QString() : dir.filePath(resolved));
    // isInside is asked even when the target is empty, and must then answer false.
    QCOMPARE(SafePath::isInside(target, dir.filePath(QStringLiteral("out"))), inside);
}

// Generates a main without a GUI application, since no widgets are used.
QTEST_GUILESS_MAIN(TestSafePath)
#include "TestSafePath.moc"
