/*
 * Checks TemplatePack::extract, which unpacks a zip archive into a pack folder and reports an
 * Extraction with a result, an entry count and a skipped count. Each test gets a new temporary
 * folder from init and builds archives with ZipWriter, sometimes damaging them byte by byte before
 * they are saved. installOldPack extracts a one-file pack first, so tests can show that a failed
 * or empty extraction leaves it in place and that a successful one replaces it completely.
 * packFiles lists every file below the temporary folder, which also catches anything written
 * outside data/templatesPack. Separate cases cover isSafeEntryName on single names and the
 * entry-count, byte-count and density limits passed in PackLimits.
 */
#include "TestIsolation.h"
#include "ZipWriter.h"

#include "pack/TemplatePack.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Registers PackLimits and TemplatePack::Result with QMetaType so they can be data-driven test
// columns and fetched with QFETCH.
Q_DECLARE_METATYPE(PackLimits)
Q_DECLARE_METATYPE(TemplatePack::Result)

class TestTemplatePack : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void extractsSubFolders();
    void secondPackReplacesFirst();
    void hostileEntryNamesStayInside_data();
    void hostileEntryNamesStayInside();
    void safeEntryName_data();
    void safeEntryName();
    void brokenArchiveKeepsOldPack_data();
    void brokenArchiveKeepsOldPack();
    void unwritableEntryIsSkipped();
    void corruptEntryIsSkipped();
    void openedCalledOnlyForReadableArchive();
    void nothingExtractedKeepsOldPack_data();
    void nothingExtractedKeepsOldPack();
    void skippedEntriesCounted();
    void limitsKeepOldPack_data();
    void limitsKeepOldPack();
    void understatedSizeWritesNoMore();

private:
    QString zipPath() const;
    QString packFolder() const;
    QStringList packFiles() const;
    static QByteArray readFile(const QString& path);
    void installOldPack();

    // Replaced in init before each test, so every test works in a new folder and the previous
    // folder is deleted along with its contents.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestTemplatePack::initTestCase()
{
    TestIsolation::isolate();
}

void TestTemplatePack::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

QString TestTemplatePack::zipPath() const
{
    // The archive lives in the temporary folder itself, beside data/, not inside the pack folder.
    return m_dir->filePath(QStringLiteral("templates.zip"));
}

QString TestTemplatePack::packFolder() const
{
    return m_dir->filePath(QStringLiteral("data/templatesPack"));
}

// Every file below the temporary folder, so files written outside the pack folder show up too.
QStringList TestTemplatePack::packFiles() const
{
    // Paths are relative to the temporary folder, such as "data/templatesPack/a/b/c.template", so
    // the comparisons below do not depend on where the folder was created.
    QStringList files;
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(m_dir->path()).relativeFilePath(it.next()));
    }
    // The archive itself is dropped so that only extracted files are compared.
    files.removeAll(QStringLiteral("templates.zip"));
    files.sort();
    return files;
}

QByteArray TestTemplatePack::readFile(const QString& path)
{
    QFile file(path);
    // A fixed marker instead of an empty array, so a missing file cannot pass a comparison against
    // empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void TestTemplatePack::installOldPack()
{
    // The baseline pack holds only old.template with content "old"; tests check for exactly that
    // file afterwards.
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("old.template"), "old"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);
}

void TestTemplatePack::extractsSubFolders()
{
    QVERIFY(ZipWriter::write(zipPath(),
                             {{QStringLiteral("top.template"), "top"},
                              {QStringLiteral("a/"), QByteArray()},
                              {QStringLiteral("a/b/c.template"), "deep"},
                              {QStringLiteral("empty/"), QByteArray()},
                              {QStringLiteral("a/b/c.ui"), "{}"}}));
    // Folder entries "a/" and "empty/" make directories; "a/" comes before its files, and "empty/"
    // has no files at all.
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);
    QCOMPARE(
        packFiles(),
        QStringList({QStringLiteral("data/templatesPack/a/b/c.template"), QStringLiteral("data/templatesPack/a/b/c.ui"),
                     QStringLiteral("data/templatesPack/top.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/a/b/c.template")), QByteArray("deep"));
    // packFiles lists only files, so the empty folder is checked separately.
    QVERIFY(QFileInfo(packFolder() + QStringLiteral("/empty")).isDir());
}

void TestTemplatePack::secondPackReplacesFirst()
{
    QVERIFY(
        ZipWriter::write(zipPath(), {{QStringLiteral("one.template"), "1"}, {QStringLiteral("two.template"), "2"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);
    // The second archive drops one.template, so a plain overwrite would leave it behind.
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("two.template"), "2b"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);

    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/two.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/two.template")), QByteArray("2b"));
    // Neither the staging folder nor the old pack is left behind.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("templatesPack")}));
}

void TestTemplatePack::hostileEntryNamesStayInside_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << QStringLiteral("../evil.txt");
    QTest::newRow("parent twice") << QStringLiteral("../../evil.txt");
    QTest::newRow("parent in the middle") << QStringLiteral("a/../../evil.txt");
    QTest::newRow("parent with backslashes") << QStringLiteral("..\\evil.txt");
    // An absolute path into the temporary folder itself, so any write would land exactly where the
    // check below looks.
    QTest::newRow("absolute") << m_dir->filePath(QStringLiteral("evil.txt"));
    QTest::newRow("drive letter") << QStringLiteral("C:/evil.txt");
}

void TestTemplatePack::hostileEntryNamesStayInside()
{
    QFETCH(QString, name);
    // The good entry comes after the rejected one, so extraction must carry on past it and still
    // report Extracted.
    QVERIFY(ZipWriter::write(zipPath(), {{name, "evil"}, {QStringLiteral("good.template"), "good"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/good.template")}));
    // From data/templatesPack, "../../evil.txt" would reach the temporary folder and "../evil.txt"
    // would reach data/; both places must stay empty.
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("evil.txt"))));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("data/evil.txt"))));
}

void TestTemplatePack::safeEntryName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("plain") << QStringLiteral("a.template") << true;
    QTest::newRow("nested") << QStringLiteral("a/b/c.template") << true;
    // Dots are only rejected as a whole ".." path part, not inside a name.
    QTest::newRow("dots inside a name") << QStringLiteral("a..b/c...template") << true;
    // A trailing slash marks a folder entry and is accepted.
    QTest::newRow("folder entry") << QStringLiteral("a/") << true;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("parent") << QStringLiteral("../a") << false;
    QTest::newRow("trailing parent") << QStringLiteral("a/..") << false;
    QTest::newRow("leading slash") << QStringLiteral("/etc/passwd") << false;
    QTest::newRow("leading backslash") << QStringLiteral("\\a") << false;
    // A drive prefix is rejected even without a slash after it.
    QTest::newRow("drive") << QStringLiteral("c:a") << false;
}

void TestTemplatePack::safeEntryName()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(TemplatePack::isSafeEntryName(name), safe);
}

void TestTemplatePack::brokenArchiveKeepsOldPack_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("exists");
    // A valid archive whose single 5000-byte entry is cut in half for the "truncated" row.
    const QByteArray good = ZipWriter::bytes({{QStringLiteral("new.template"), QByteArray(5000, 'n')}});
    // Both of the first two rows carry an empty array; exists decides whether the file is missing
    // or present with zero bytes.
    QTest::newRow("missing file") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not a zip") << QByteArray("<html>Login required</html>") << true;
    QTest::newRow("truncated") << good.left(good.size() / 2) << true;
}

void TestTemplatePack::brokenArchiveKeepsOldPack()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, exists);
    installOldPack();

    // Removes the archive left by installOldPack, so the "missing file" row really has no file.
    QFile::remove(zipPath());
    if (exists) {
        QVERIFY(ZipWriter::save(archive, zipPath()));
    }
    // Every broken archive is OpenFailed, and the old pack stays with its content unchanged.
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::OpenFailed);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/old.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/old.template")), QByteArray("old"));
}

void TestTemplatePack::unwritableEntryIsSkipped()
{
    installOldPack();

    // "a" is written as a file first, so neither "a/b.template" nor the folder entry "a/c/" has a place
    // to go; the entries around them still arrive.
    QVERIFY(ZipWriter::write(zipPath(),
                             {{QStringLiteral("new.template"), "new"},
                              {QStringLiteral("a"), "file"},
                              {QStringLiteral("a/b.template"), "lost"},
                              {QStringLiteral("a/c/"), QByteArray()},
                              {QStringLiteral("z/last.template"), "last"}}));
    // Extracted, not NothingExtracted, because some entries were written even though two were
    // skipped.
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);
    QCOMPARE(packFiles(),
             QStringList({QStringLiteral("data/templatesPack/a"), QStringLiteral("data/templatesPack/new.template"),
                          QStringLiteral("data/templatesPack/z/last.template")}));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/a")), QByteArray("file"));
    QCOMPARE(readFile(packFolder() + QStringLiteral("/z/last.template")), QByteArray("last"));
}

void TestTemplatePack::corruptEntryIsSkipped()
{
    // 2000 bytes of one value, so the entry's compressed data is long enough for the 8 damaged
    // bytes to fall inside it.
    const QByteArray marker(2000, 'x');
    QByteArray archive
        = ZipWriter::bytes({{QStringLiteral("bad.template"), marker}, {QStringLiteral("good.template"), "good"}});
    QVERIFY(!archive.isEmpty());
    // Damage the compressed data of the first entry; its header and the directory stay intact.
    const int dataStart = 30 + int(QStringLiteral("bad.template").size());
    for (int i = dataStart; i < dataStart + 8; ++i) {
        // XOR with 0x5a changes every one of the 8 bytes.
        archive[i] = static_cast<char>(archive.at(i) ^ 0x5a);
    }
    QVERIFY(ZipWriter::save(archive, zipPath()));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder()).result, TemplatePack::Result::Extracted);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/good.template")}));
}

void TestTemplatePack::openedCalledOnlyForReadableArchive()
{
    int calls = 0;
    // Counts how often extract calls the opened callback.
    const auto opened = [&calls]() { ++calls; };
    QVERIFY(ZipWriter::save(QByteArray("junk"), zipPath()));
    // Junk bytes never open as an archive, so the callback must not run.
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder(), PackLimits(), opened).result,
             TemplatePack::Result::OpenFailed);
    QCOMPARE(calls, 0);
    QVERIFY(ZipWriter::write(zipPath(), {{QStringLiteral("a.template"), "a"}}));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder(), PackLimits(), opened).result,
             TemplatePack::Result::Extracted);
    // A readable archive calls the callback exactly once, not once per entry.
    QCOMPARE(calls, 1);
}

void TestTemplatePack::nothingExtractedKeepsOldPack_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<int>("skipped");
    const ZipWriter::Entries two{{QStringLiteral("a.template"), QByteArray(3000, 'a')},
                                 {QStringLiteral("b.template"), QByteArray(3000, 'b')}};
    QByteArray lzma = ZipWriter::bytes(two);
    // Both entries get method 14, which extract does not decompress, so both count as skipped: 2.
    ZipWriter::setMethod(lzma, 0, 14);
    ZipWriter::setMethod(lzma, 1, 14);
    QTest::newRow("unsupported method") << lzma << 2;
    // The directory is still found from the end of the file, but every entry is looked for in the wrong place.
    QByteArray shifted = ZipWriter::bytes(two);
    // Moving the central directory offset by 7 bytes makes every entry's data lookup fail, so both
    // are skipped.
    ZipWriter::shiftCentralDirectoryOffset(shifted, -7);
    QTest::newRow("wrong central directory offset") << shifted << 2;
    // A folder entry alone does not make a pack.
    QByteArray folderAndLzma = ZipWriter::bytes({{QStringLiteral("sub/"), QByteArray()}, two.first()});
    // Only the second entry, the file, gets method 14; the folder is made but the file is skipped,
    // so skipped is 1 and the result is still NothingExtracted.
    ZipWriter::setMethod(folderAndLzma, 1, 14);
    QTest::newRow("only a folder could be made") << folderAndLzma << 1;
    // The single entry is rejected by name, so skipped is 1 and nothing is extracted.
    QTest::newRow("only unsafe names") << ZipWriter::bytes({{QStringLiteral("../a.template"), "a"}}) << 1;
}

void TestTemplatePack::nothingExtractedKeepsOldPack()
{
    QFETCH(QByteArray, archive);
    QFETCH(int, skipped);
    installOldPack();
    QVERIFY(ZipWriter::save(archive, zipPath()));
    const TemplatePack::Extraction extraction = TemplatePack::extract(zipPath(), packFolder());
    QCOMPARE(extraction.result, TemplatePack::Result::NothingExtracted);
    QCOMPARE(extraction.skipped, skipped);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/old.template")}));
    // No staging folder is left in data/ next to the kept pack.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("templatesPack")}));
}

void TestTemplatePack::skippedEntriesCounted()
{
    installOldPack();
    QByteArray archive = ZipWriter::bytes({{QStringLiteral("lzma.template"), QByteArray(3000, 'l')},
                                           {QStringLiteral("good.template"), "good"},
                                           {QStringLiteral("../evil.template"), "evil"}});
    // Only the first entry is made undecodable; with the "../" entry that gives 2 skipped of 3
    // entries, and the one good file still makes the result Extracted.
    ZipWriter::setMethod(archive, 0, 14);
    QVERIFY(ZipWriter::save(archive, zipPath()));
    const TemplatePack::Extraction extraction = TemplatePack::extract(zipPath(), packFolder());
    QCOMPARE(extraction.result, TemplatePack::Result::Extracted);
    QCOMPARE(extraction.entries, 3);
    QCOMPARE(extraction.skipped, 2);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/good.template")}));
}

void TestTemplatePack::limitsKeepOldPack_data()
{
    QTest::addColumn<ZipWriter::Entries>("entries");
    QTest::addColumn<PackLimits>("limits");
    QTest::addColumn<TemplatePack::Result>("result");

    const PackLimits defaults;
    PackLimits threeEntries;
    // A custom limit of 3 entries; the four-entry archive goes one over it.
    threeEntries.entries = 3;
    PackLimits tenKilobytes;
    // 10000 bytes in total once extracted: two entries of 5000 hit the limit exactly, and 5000 +
    // 5001 goes one byte over.
    tenKilobytes.extractedBytes = 10000;

    const ZipWriter::Entries four{
        {QStringLiteral("1"), "1"}, {QStringLiteral("2"), "2"}, {QStringLiteral("3"), "3"}, {QStringLiteral("4"), "4"}};
    QTest::newRow("entries at the limit") << four.mid(0, 3) << threeEntries << TemplatePack::Result::Extracted;
    QTest::newRow("one entry too many") << four << threeEntries << TemplatePack::Result::LimitExceeded;
    const ZipWriter::Entries twoHalves{{QStringLiteral("a"), QByteArray(5000, 'a')},
                                       {QStringLiteral("b"), QByteArray(5000, 'b')}};
    QTest::newRow("bytes at the limit") << twoHalves << tenKilobytes << TemplatePack::Result::Extracted;
    QTest::newRow("one byte too many") << ZipWriter::Entries{twoHalves.first(),
                                                             {QStringLiteral("b"), QByteArray(5001, 'b')}}
                                       << tenKilobytes << TemplatePack::Result::LimitExceeded;
    // Two MiB of one byte deflate to about two KiB: a ratio near 1000.
    QTest::newRow("entry packed too densely")
        << ZipWriter::Entries{{QStringLiteral("good.template"), "good"},
                              {QStringLiteral("bomb.txt"), QByteArray(2 * 1024 * 1024, '\0')}}
        << defaults << TemplatePack::Result::LimitExceeded;
    // 512 KiB of one byte is just as dense, yet the default limits let it through while the 2 MiB
    // entry above is refused.
    QTest::newRow("small entry may be dense")
        << ZipWriter::Entries{{QStringLiteral("spaces.txt"), QByteArray(512 * 1024, ' ')}} << defaults
        << TemplatePack::Result::Extracted;
}

void TestTemplatePack::limitsKeepOldPack()
{
    QFETCH(ZipWriter::Entries, entries);
    QFETCH(PackLimits, limits);
    QFETCH(TemplatePack::Result, result);
    installOldPack();
    QVERIFY(ZipWriter::write(zipPath(), entries));
    QCOMPARE(TemplatePack::extract(zipPath(), packFolder(), limits).result, result);
    if (result == TemplatePack::Result::Extracted) {
        // Every entry in these rows is a file, so the count of files must equal the count of
        // entries.
        QCOMPARE(packFiles().size(), entries.size());
        return;
    }
    // On LimitExceeded the old pack stays and no staging folder is left in data/.
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/old.template")}));
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("data"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({QStringLiteral("templatesPack")}));
}

void TestTemplatePack::understatedSizeWritesNoMore()
{
    // The archive claims 1000 bytes for an entry that inflates to two MiB: reading stops at the
    // claim, the checksum then fails, and the entry is left out rather than written in full.
    QByteArray archive = ZipWriter::bytes(
        {{QStringLiteral("liar.txt"), QByteArray(2 * 1024 * 1024, 'z')}, {QStringLiteral("good.template"), "good"}});
    // Only entry 0's stated size is changed, to 1000; the good entry after it must still be
    // extracted.
    ZipWriter::setUncompressedSize(archive, 0, 1000);
    QVERIFY(ZipWriter::save(archive, zipPath()));
    const TemplatePack::Extraction extraction = TemplatePack::extract(zipPath(), packFolder());
    QCOMPARE(extraction.result, TemplatePack::Result::Extracted);
    // The lying entry is the one skip, and no part of its data is left in the pack folder.
    QCOMPARE(extraction.skipped, 1);
    QCOMPARE(packFiles(), QStringList({QStringLiteral("data/templatesPack/good.template")}));
}

QTEST_GUILESS_MAIN(TestTemplatePack)
#include "TestTemplatePack.moc"
