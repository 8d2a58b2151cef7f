/*
 * Tests the load-history store. LoadHistory::append writes one JSON object per line, and
 * LoadHistory::read parses the file back newest first, can filter by address, and lists a warning
 * for each line it skips. describe and defaultPath are checked as well. sample builds a fully
 * filled record that each test varies, and line() captures the exact bytes one append writes, so
 * damaged files can be assembled from them by hand. main has a second role: started with
 * --append-worker it appends records instead of running tests, which lets the concurrency test run
 * two writers against one file. Every test shares m_dir, so each one uses its own file name inside
 * it.
 */
#include "device/LoadHistory.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

    // Every field gets a non-empty value, so a round trip shows that each one survives; tests then
    // clear or override fields to cover the empty cases.
    LoadRecord sample(const QString& address, const QDateTime& time)
    {
        LoadRecord record;
        record.time = time;
        record.address = address;
        record.product = QStringLiteral("Corvane N1 SBC");
        record.version = QStringLiteral("7.40A.250.003");
        record.templatePath = QStringLiteral("/pack/SBC/velmorin-sbc.template");
        record.outputFileName = QStringLiteral("/cfg/site-a.ini");
        record.fileType = FileType::Ini;
        record.method = LoadRecord::Method::Web;
        record.sha256 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
        record.backupPath = QStringLiteral("/data/backups/192.168.1.10/20240611-093000-board.ini");
        record.outcome = LoadRecord::Outcome::Done;
        record.statusLines = QStringList{QStringLiteral("Logging in"), QStringLiteral("Backup saved: /data/x.ini")};
        return record;
    }

    // The status lines a worker process writes for its entry `n`: long enough that a line is much
    // bigger than a pipe buffer, and each telling whose it is.
    QStringList workerLines(const QString& worker, int n)
    {
        QStringList lines;
        // Each line is the prefix plus 200 filler characters, about 220 in all, so 40 of them make
        // roughly 8800 characters per entry. The worker name and both indices let the reader
        // rebuild exactly these lines from an entry's address and output name.
        for (int i = 0; i < 40; ++i) {
            lines.append(QStringLiteral("%1 entry %2 line %3 ").arg(worker).arg(n).arg(i) + QString(200, QChar(u'x')));
        }
        return lines;
    }

    // Appends count records from one process, putting the index n in outputFileName so the reader
    // can match each entry against workerLines(worker, n). On the first failure it returns 1,
    // which becomes the process exit code the concurrency test checks.
    int appendWorker(const QString& path, const QString& worker, int count)
    {
        for (int n = 0; n < count; ++n) {
            LoadRecord record = sample(worker, QDateTime::currentDateTimeUtc());
            record.outputFileName = QString::number(n);
            record.statusLines = workerLines(worker, n);
            QString error;
            if (!LoadHistory::append(path, record, &error)) {
                qWarning("append failed: %s", qPrintable(error));
                return 1;
            }
        }
        return 0;
    }

} // namespace

class TestLoadHistory : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void fileHoldsNoMoreThanTheRecord();
    void filtersByAddress();
    void newestFirst();
    void skipsCorruptLines();
    void appendAfterTornLine();
    void longStatusLogGivesWayFromTheStart();
    void readsOnlyTheTailOfAHugeFile();
    void missingAndUnreadableFiles();
    void appendFailsWhereNoFolderCanBe();
    void concurrentAppendsFromTwoProcesses();
    void describe();
    void sharedByWizardAndCommandLine();

private:
    static QByteArray line(const LoadRecord& record);
    static void writeFile(const QString& path, const QByteArray& data);

    // One temporary folder for the whole test object, removed along with it; tests tell their
    // files apart by name.
    QTemporaryDir m_dir;
};

// Appends to a fresh file in a throwaway folder and returns the whole file, which is exactly what
// one append of this record produces. Errors are not checked here; callers test the shape of the
// bytes themselves.
QByteArray TestLoadHistory::line(const LoadRecord& record)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("one.jsonl"));
    LoadHistory::append(path, record);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// On failure QVERIFY and QCOMPARE return only from this helper; the failure is still recorded, but
// the calling test carries on.
void TestLoadHistory::writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(data), data.size());
}

void TestLoadHistory::roundTrip()
{
    const QString path = m_dir.filePath(QStringLiteral("roundtrip/load-history.jsonl")); // folder made on demand
    // The 125 milliseconds check that sub-second precision survives the round trip.
    const QDateTime t0 = QDateTime(QDate(2024, 6, 11), QTime(9, 30, 0, 125), Qt::UTC);

    LoadRecord first = sample(QStringLiteral("192.168.1.10"), t0);
    // Quotes, an embedded newline and a non-ASCII letter must come through JSON escaping without
    // splitting the entry across lines.
    first.statusLines.append(QStringLiteral("ERROR: \"quoted\", a\nline break and M\u00FCnchen"));
    LoadRecord second = sample(QStringLiteral("10.0.0.1:8080"), t0.addSecs(60));
    second.fileType = FileType::Cli;
    second.method = LoadRecord::Method::Rest;
    second.outcome = LoadRecord::Outcome::Failed;
    second.product.clear();
    second.version.clear();
    second.backupPath.clear();
    LoadRecord third = sample(QStringLiteral("10.0.0.2"), t0.addSecs(120).toOffsetFromUtc(7200));
    third.fileType = FileType::CliIncremental;
    third.outcome = LoadRecord::Outcome::Cancelled;
    third.sha256.clear();
    third.statusLines.clear();

    for (const LoadRecord& record : {first, second, third}) {
        QString error;
        QVERIFY2(LoadHistory::append(path, record, &error), qPrintable(error));
    }

#ifndef Q_OS_WIN
    // Addresses and logs of a user's devices are nobody else's business.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
#endif

    // read returns the newest first, so the expected order is the reverse of the appends.
    const LoadHistoryRead read = LoadHistory::read(path);
    QCOMPARE(read.warnings, QStringList());
    QCOMPARE(read.entries.size(), 3);
    const LoadRecord* expected[] = {&third, &second, &first};
    for (int i = 0; i < 3; ++i) {
        const LoadRecord& got = read.entries.at(i);
        const LoadRecord& want = *expected[i];
        // QDateTime equality compares instants, so third's offset time still equals the UTC value
        // read back.
        QCOMPARE(got.time, want.time);
        QCOMPARE(got.time.timeSpec(), Qt::UTC);
        QCOMPARE(got.address, want.address);
        QCOMPARE(got.product, want.product);
        QCOMPARE(got.version, want.version);
        QCOMPARE(got.templatePath, want.templatePath);
        QCOMPARE(got.outputFileName, want.outputFileName);
        QCOMPARE(got.fileType, want.fileType);
        QCOMPARE(got.method, want.method);
        QCOMPARE(got.sha256, want.sha256);
        QCOMPARE(got.backupPath, want.backupPath);
        QCOMPARE(got.outcome, want.outcome);
        QCOMPARE(got.statusLines, want.statusLines);
    }
}

void TestLoadHistory::fileHoldsNoMoreThanTheRecord()
{
    const QByteArray written
        = line(sample(QStringLiteral("192.168.1.10"), QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC)));
    QVERIFY(written.endsWith('\n'));
    // Exactly one newline, the final one: a single append adds no blank or extra lines.
    QCOMPARE(written.count('\n'), 1);
    const QJsonObject object = QJsonDocument::fromJson(written).object();
    // Sorting the keys and comparing the full list pins the written fields to exactly these
    // twelve, so any extra key fails the test.
    QStringList keys = object.keys();
    keys.sort();
    QCOMPARE(keys,
             QStringList({"address", "backup", "fileType", "method", "outcome", "output", "product", "sha256", "status",
                          "template", "time", "version"}));
    // The time is written in ISO form with milliseconds and a Z suffix, even when the milliseconds
    // are zero.
    QCOMPARE(object.value("time").toString(), QStringLiteral("2024-06-11T09:30:00.000Z"));
    QCOMPARE(object.value("fileType").toString(), QStringLiteral("ini"));
    QCOMPARE(object.value("method").toString(), QStringLiteral("web"));
    QCOMPARE(object.value("outcome").toString(), QStringLiteral("done"));
}

void TestLoadHistory::filtersByAddress()
{
    const QString path = m_dir.filePath(QStringLiteral("filter.jsonl"));
    const QDateTime t0 = QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC);
    // Two of these addresses differ only in case, and one begins with another, to test exact
    // matching against prefix matching.
    for (const char* address : {"192.168.1.10", "gw.example", "192.168.1.100", "GW.example"}) {
        QVERIFY(LoadHistory::append(path, sample(QString::fromLatin1(address), t0)));
    }
    // Collects the addresses read returns for a filter, in the order read gives them.
    const auto addresses = [&](const QString& wanted) {
        QStringList found;
        for (const LoadRecord& record : LoadHistory::read(path, wanted).entries) {
            found.append(record.address);
        }
        return found;
    };
    // Only the exact address matches; the longer one that starts with it is left out.
    QCOMPARE(addresses(QStringLiteral("192.168.1.10")), QStringList({"192.168.1.10"}));
    // The filter is trimmed and compared without regard to case. Both entries have equal times, so
    // the one appended later ("GW.example") comes first.
    QCOMPARE(addresses(QStringLiteral(" gw.EXAMPLE ")), QStringList({"GW.example", "gw.example"}));
    QCOMPARE(addresses(QStringLiteral("10.0.0.9")), QStringList());
    // An empty filter returns every entry.
    QCOMPARE(addresses(QString()).size(), 4);
}

void TestLoadHistory::newestFirst()
{
    // A clock set back between two loads: the entry with the later time still comes first, and of
    // two equal times the one appended later.
    const QString path = m_dir.filePath(QStringLiteral("order.jsonl"));
    const QDateTime t0 = QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC);
    const QList<QPair<QString, QDateTime>> loads{
        {"a", t0.addSecs(60)}, {"b", t0}, {"c", t0.addSecs(60)}, {"d", t0.addSecs(30)}};
    for (const auto& load : loads) {
        LoadRecord record = sample(QStringLiteral("10.0.0.1"), load.second);
        record.outputFileName = load.first;
        QVERIFY(LoadHistory::append(path, record));
    }
    QStringList order;
    for (const LoadRecord& record : LoadHistory::read(path).entries) {
        order.append(record.outputFileName);
    }
    QCOMPARE(order, QStringList({"c", "a", "d", "b"}));
}

void TestLoadHistory::skipsCorruptLines()
{
    const QString path = m_dir.filePath(QStringLiteral("corrupt.jsonl"));
    const QDateTime t0 = QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC);
    LoadRecord good = sample(QStringLiteral("10.0.0.1"), t0);
    const QByteArray goodLine = line(good);
    QByteArray crlfLine = line(sample(QStringLiteral("10.0.0.2"), t0));
    crlfLine.replace("\n", "\r\n");
    // The filler alone is MaxLineBytes, so with its JSON wrapper the line is over the limit.
    const QByteArray tooLong = "{\"time\":\"" + QByteArray(LoadHistory::MaxLineBytes, 'x') + "\"}\n";

    const QByteArray data = goodLine // 1
        + "not json at all\n" // 2
        + "\n" // 3: blank, skipped silently
        + goodLine.left(goodLine.size() / 2) + '\n' // 4: torn
        + "[1, 2, 3]\n" // 5: not an object
        + "{\"time\":\"yesterday\",\"address\":\"x\",\"outcome\":\"done\",\"method\":\"web\",\"fileType\":\"ini\"}\n" // 6
        + QByteArray(goodLine).replace("\"done\"", "\"exploded\"") // 7: unknown outcome
        + QByteArray(goodLine).replace("\"address\":\"10.0.0.1\"", "\"address\":42") // 8: wrong type
        + QByteArray(goodLine).replace("\"Logging in\"", "7") // 9: status line not a string
        + tooLong // 10
        + crlfLine // 11
        + goodLine; // 12
    writeFile(path, data);

    const LoadHistoryRead read = LoadHistory::read(path);
    QCOMPARE(read.entries.size(), 3);
    QCOMPARE(read.entries.at(0).address, QStringLiteral("10.0.0.1")); // equal times: the last line first
    QCOMPARE(read.entries.at(1).address, QStringLiteral("10.0.0.2"));
    QCOMPARE(read.entries.at(2).statusLines, good.statusLines);
    QStringList expected;
    // Warnings come in file order, numbered from 1, and the silent blank line still counts toward
    // the numbering.
    for (int number : {2, 4, 5, 6, 7, 8, 9}) {
        expected.append(
            QStringLiteral("Line %1 of the load history is not a readable entry and was skipped.").arg(number));
    }
    // An oversized line gets its own message, separate from the unreadable-line one.
    expected.append(QStringLiteral("Line 10 of the load history is longer than 1024 KiB and was skipped."));
    QCOMPARE(read.warnings, expected);
}

void TestLoadHistory::appendAfterTornLine()
{
    // A writer that died in the middle of its line costs that entry only.
    const QString path = m_dir.filePath(QStringLiteral("torn.jsonl"));
    const QDateTime t0 = QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC);
    const QByteArray whole = line(sample(QStringLiteral("10.0.0.1"), t0));
    writeFile(path, whole + whole.left(40));
    QVERIFY(LoadHistory::append(path, sample(QStringLiteral("10.0.0.2"), t0.addSecs(1))));

    const LoadHistoryRead read = LoadHistory::read(path);
    QCOMPARE(read.entries.size(), 2);
    QCOMPARE(read.entries.at(0).address, QStringLiteral("10.0.0.2"));
    QCOMPARE(read.entries.at(1).address, QStringLiteral("10.0.0.1"));
    QCOMPARE(read.warnings,
             QStringList(QStringLiteral("Line 2 of the load history is not a readable entry and was skipped.")));
}

void TestLoadHistory::longStatusLogGivesWayFromTheStart()
{
    const QString path = m_dir.filePath(QStringLiteral("long.jsonl"));
    LoadRecord record = sample(QStringLiteral("10.0.0.1"), QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC));
    record.statusLines.clear();
    for (int i = 0; i < 3000; ++i) {
        // About 3000 × 1010 characters, roughly 3 MB, which is far above MaxLineBytes, so append
        // has to trim the status log for the entry to fit on one line.
        record.statusLines.append(QStringLiteral("status %1 ").arg(i) + QString(1000, QChar(u'y')));
    }
    record.statusLines.append(QStringLiteral("ERROR: the device did not answer"));
    QString error;
    QVERIFY2(LoadHistory::append(path, record, &error), qPrintable(error));
    // With a single entry the file size is the line size, so this checks the trimmed entry kept
    // within the line limit.
    QVERIFY(QFileInfo(path).size() <= LoadHistory::MaxLineBytes);

    const LoadHistoryRead read = LoadHistory::read(path);
    QCOMPARE(read.warnings, QStringList());
    QCOMPARE(read.entries.size(), 1);
    const QStringList kept = read.entries.at(0).statusLines;
    QVERIFY(kept.size() > 1);
    QCOMPARE(kept.last(), QStringLiteral("ERROR: the device did not answer"));
    // Kept lines minus the note are the survivors. If 900 lines were kept, for example, 899 are
    // originals, and 3001 − 899 = 2102 were dropped.
    const int dropped = record.statusLines.size() - (kept.size() - 1);
    QCOMPARE(kept.first(), QStringLiteral("(%1 earlier status lines left out)").arg(dropped));
    // The survivors are the newest lines, unchanged and in order, so the final error line is never
    // lost.
    QCOMPARE(kept.mid(1), record.statusLines.mid(dropped));
}

void TestLoadHistory::readsOnlyTheTailOfAHugeFile()
{
    const QString path = m_dir.filePath(QStringLiteral("huge.jsonl"));
    const QDateTime t0 = QDateTime(QDate(2024, 6, 11), QTime(9, 30), Qt::UTC);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(line(sample(QStringLiteral("old"), t0)));
        // A gap of zeros (a sparse file: nothing of it is stored) pushes the first entry out of reach.
        QVERIFY(file.resize(LoadHistory::MaxFileBytes));
        QVERIFY(file.seek(file.size()));
        file.write("\n");
    }
    QVERIFY(LoadHistory::append(path, sample(QStringLiteral("new-1"), t0.addSecs(1))));
    QVERIFY(LoadHistory::append(path, sample(QStringLiteral("new-2"), t0.addSecs(2))));

    const LoadHistoryRead read = LoadHistory::read(path);
    QCOMPARE(read.entries.size(), 2);
    QCOMPARE(read.entries.at(0).address, QStringLiteral("new-2"));
    QCOMPARE(read.entries.at(1).address, QStringLiteral("new-1"));
    // Only the size warning is expected; the zero region that is read produces no warning of its
    // own.
    QCOMPARE(read.warnings,
             QStringList(QStringLiteral("The load history is larger than 64 MiB; only its newest entries were read.")));
}

void TestLoadHistory::missingAndUnreadableFiles()
{
    // A history file that was never written is an empty history, not an error.
    const LoadHistoryRead missing = LoadHistory::read(m_dir.filePath(QStringLiteral("never-written.jsonl")));
    QVERIFY(missing.entries.isEmpty());
    QVERIFY(missing.warnings.isEmpty());

    const QString folder = m_dir.filePath(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    // A folder in place of the file yields one warning and no entries.
    const LoadHistoryRead notAFile = LoadHistory::read(folder);
    QVERIFY(notAFile.entries.isEmpty());
    QCOMPARE(notAFile.warnings.size(), 1);
    QVERIFY2(notAFile.warnings.at(0).endsWith(QLatin1String("not a regular file")),
             qPrintable(notAFile.warnings.at(0)));
}

void TestLoadHistory::appendFailsWhereNoFolderCanBe()
{
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    // A plain file sits where the parent folder would have to be created, so append cannot make
    // the folder.
    writeFile(blocker, "a file, not a folder");
    QString error;
    QVERIFY(!LoadHistory::append(blocker + QStringLiteral("/load-history.jsonl"),
                                 sample(QStringLiteral("10.0.0.1"), QDateTime::currentDateTimeUtc()), &error));
    QVERIFY(!error.isEmpty());

    // A folder where the file should be: no append, no crash.
    const QString folder = m_dir.filePath(QStringLiteral("history-is-a-folder"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(!LoadHistory::append(folder, sample(QStringLiteral("10.0.0.1"), QDateTime::currentDateTimeUtc()), &error));
    QVERIFY(!error.isEmpty());
}

void TestLoadHistory::concurrentAppendsFromTwoProcesses()
{
    const QString path = m_dir.filePath(QStringLiteral("concurrent.jsonl"));
    // 300 entries per worker, each carrying about 9 KB of status lines.
    const int count = 300;
    QProcess workers[2];
    const QString names[2] = {QStringLiteral("worker-a"), QStringLiteral("worker-b")};
    for (int w = 0; w < 2; ++w) {
        // Forwarded channels let a worker's qWarning output appear in the test log.
        workers[w].setProcessChannelMode(QProcess::ForwardedChannels);
        // Runs this same test binary, which main sends to appendWorker because of the
        // --append-worker argument.
        workers[w].start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--append-worker"), path, names[w], QString::number(count)});
    }
    for (QProcess& worker : workers) {
        // -1 waits with no time limit.
        QVERIFY(worker.waitForFinished(-1));
        QCOMPARE(worker.exitStatus(), QProcess::NormalExit);
        QCOMPARE(worker.exitCode(), 0);
    }

    const LoadHistoryRead read = LoadHistory::read(path);
    QCOMPARE(read.warnings, QStringList());
    // 600 entries and no warnings means no line was lost, merged or torn.
    QCOMPARE(read.entries.size(), 2 * count);
    QSet<QString> seen;
    for (const LoadRecord& record : read.entries) {
        // Address plus index is unique per entry, and comparing the full status list shows that no
        // bytes from the other process got mixed in.
        const QString key = record.address + QLatin1Char('/') + record.outputFileName;
        QVERIFY2(!seen.contains(key), qPrintable(key));
        seen.insert(key);
        QCOMPARE(record.statusLines, workerLines(record.address, record.outputFileName.toInt()));
    }
    // Each index from each worker must be present, not just the right total.
    for (const QString& name : names) {
        for (int n = 0; n < count; ++n) {
            QVERIFY(seen.contains(name + QLatin1Char('/') + QString::number(n)));
        }
    }
}

void TestLoadHistory::describe()
{
    LoadRecord record
        = sample(QStringLiteral("192.168.1.10"), QDateTime(QDate(2024, 6, 11), QTime(9, 30, 5, 300), Qt::UTC));
    // Fields are separated by two spaces, product and version by one, and the 300 ms are dropped
    // from the time.
    QCOMPARE(LoadHistory::describe(record),
             QStringLiteral(
                 "2024-06-11 09:30:05 UTC  192.168.1.10  done  web  /cfg/site-a.ini  Corvane N1 SBC 7.40A.250.003"));
    record.product.clear();
    record.version.clear();
    record.outputFileName.clear();
    record.method = LoadRecord::Method::Rest;
    record.outcome = LoadRecord::Outcome::Cancelled;
    QCOMPARE(LoadHistory::describe(record),
             QStringLiteral("2024-06-11 09:30:05 UTC  192.168.1.10  cancelled  rest  -"));
}

// Each program's own data folder is named after it; the history must be the wizard's for both.
void TestLoadHistory::sharedByWizardAndCommandLine()
{
    const QString running = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("plenwick"));
    // The expected folder is worked out under the wizard's name, before the name changes.
    const QString wizardFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString wizard = LoadHistory::defaultPath();
    QCoreApplication::setApplicationName(QStringLiteral("plenwick-render"));
    // Under the other program's name, defaultPath must still point at the wizard's folder.
    const QString commandLine = LoadHistory::defaultPath();
    QCoreApplication::setApplicationName(running);
    QCOMPARE(wizard, wizardFolder + QStringLiteral("/load-history.jsonl"));
    QCOMPARE(commandLine, wizard);
}

int main(int argc, char** argv)
{
    // applicationFilePath and applicationName need a QCoreApplication, in worker mode too.
    QCoreApplication app(argc, argv);
    // The concurrency test runs this same program twice more as the appending processes.
    if (argc == 5 && qstrcmp(argv[1], "--append-worker") == 0) {
        // The arguments are the history path, the worker name and the entry count.
        return appendWorker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QByteArray(argv[4]).toInt());
    }
    TestLoadHistory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "TestLoadHistory.moc"
