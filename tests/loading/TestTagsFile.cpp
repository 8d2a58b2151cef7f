/*
 * Qt Test cases for TagsFile::read, which takes a file whose first line names the output file,
 * whose second line gives a template path, and whose remaining lines hold "%NAME% value" tags. The
 * table-driven read() writes each row into one shared temporary folder, next to a template written
 * once in initTestCase. It then checks the status, the output name, the template path and the
 * ordered tag list. The other tests cover missing, empty, special and oversized files, a relative
 * template path resolved against the current folder, and a byte order mark with CRLF line ends.
 */
#include "loading/TagsFile.h"

#include "loading/LoadingLimits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Registers Status and TagList with the meta-type system so they can serve as QTest column types
// and be fetched with QFETCH.
Q_DECLARE_METATYPE(TagsFile::Status)

using TagList = QList<QPair<QString, QString>>;
// The alias is needed because a type containing a comma cannot be passed directly as a macro
// argument.
Q_DECLARE_METATYPE(TagList)

class TestTagsFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void read_data();
    void read();
    void unreadable();
    void specialOrOversizedFileIsUnreadable_data();
    void specialOrOversizedFileIsUnreadable();
    void relativeTemplatePathFollowsCurrentFolder();
    void byteOrderMarkAndCrLf();

private:
    QString write(const QString& name, const QByteArray& content);
    // One folder serves every test, so a file written under the same name, such as case.tags in
    // each row of read(), replaces the file from the previous row.
    QTemporaryDir m_dir;
    // Path of a template that exists for the whole run; any row whose template must be found
    // points its second line here.
    QString m_template;
};

void TestTagsFile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_template = write(QStringLiteral("site.template"), "#file ini\n");
}

// Returns the path even when the file cannot be opened, so a failed write shows up as a wrong
// status in the test that uses it.
QString TestTagsFile::write(const QString& name, const QByteArray& content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(content);
    }
    return path;
}

void TestTagsFile::read_data()
{
    QTest::addColumn<QByteArray>("body"); // after the two header lines
    QTest::addColumn<QString>("outputName");
    QTest::addColumn<bool>("templateExists");
    QTest::addColumn<TagsFile::Status>("status");
    QTest::addColumn<TagList>("values");

    // Names and values are built from Latin-1 literals, so every expected string in the table is
    // plain ASCII.
    const auto tag = [](const char* name, const char* value) {
        return qMakePair(QString::fromLatin1(name), QString::fromLatin1(value));
    };

    QTest::newRow("plain") << QByteArray("%A% 1\n%B_2% two words\n") << QStringLiteral("/out/site.ini") << true
                           << TagsFile::Status::Ok << TagList{tag("A", "1"), tag("B_2", "two words")};
    QTest::newRow("no tags") << QByteArray() << QStringLiteral("x.ini") << true << TagsFile::Status::Ok << TagList();
    QTest::newRow("later line wins, both kept in order")
        << QByteArray("%A% 1\n%A% 2\n") << QStringLiteral("x.ini") << true << TagsFile::Status::Ok
        << TagList{tag("A", "1"), tag("A", "2")};
    // Blanks between the name and the value are dropped, while blanks at the end are kept: "%A%
    // padded  " gives "padded  ".
    QTest::newRow("leading blanks of a value are lost")
        << QByteArray("%A%    padded  \n%B%\t\tx\n") << QStringLiteral("x.ini") << true << TagsFile::Status::Ok
        << TagList{tag("A", "padded  "), tag("B", "x")};
    QTest::newRow("blank value") << QByteArray("%A% \n%B%     \n") << QStringLiteral("x.ini") << true
                                 << TagsFile::Status::Ok << TagList{tag("A", ""), tag("B", "")};
    // A name with nothing after it, or a value that directly follows the closing percent sign,
    // yields no tag at all.
    QTest::newRow("no blank after name") << QByteArray("%A%\n%B%x\n") << QStringLiteral("x.ini") << true
                                         << TagsFile::Status::Ok << TagList();
    QTest::newRow("comments and blank lines skipped")
        << QByteArray("; a comment\n\n   \n%A% 1\n") << QStringLiteral("x.ini") << true << TagsFile::Status::Ok
        << TagList{tag("A", "1")};
    // B_2 in the first row is accepted, but a hyphen, a dot or a non-ASCII letter in the name
    // makes the line give no tag.
    QTest::newRow("other characters in name") << QByteArray("%A-B% 1\n%A.B% 2\n%Ä% 3\n") << QStringLiteral("x.ini")
                                              << true << TagsFile::Status::Ok << TagList();
    QTest::newRow("text before the name") << QByteArray("junk %A% 1\n") << QStringLiteral("x.ini") << true
                                          << TagsFile::Status::Ok << TagList{tag("A", "1")};
    // "%A%B% 2" gives B=2: the value is taken after the name that the blank follows.
    QTest::newRow("first enclosed name decides")
        << QByteArray("%A%B% 2\n") << QStringLiteral("x.ini") << true << TagsFile::Status::Ok << TagList{tag("B", "2")};
    QTest::newRow("value with percent signs") << QByteArray("%A% 50% of %B%\n") << QStringLiteral("x.ini") << true
                                              << TagsFile::Status::Ok << TagList{tag("A", "50% of %B%")};
    // An empty first line gives NoOutputName even though a body follows.
    QTest::newRow("empty first line") << QByteArray("%A% 1\n") << QString() << true << TagsFile::Status::NoOutputName
                                      << TagList();
    QTest::newRow("template moved") << QByteArray("%A% 1\n") << QStringLiteral("x.ini") << false
                                    << TagsFile::Status::TemplateMissing << TagList();
}

void TestTagsFile::read()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, outputName);
    QFETCH(bool, templateExists);
    QFETCH(TagsFile::Status, status);
    QFETCH(TagList, values);

    // When the template must be missing, the header points at a file in the folder that is never
    // written.
    const QString templatePath = templateExists ? m_template : m_dir.filePath(QStringLiteral("gone.template"));
    // Builds the two header lines, the output name and then the template path, followed by the
    // row's body.
    const QByteArray content = outputName.toLocal8Bit() + '\n' + templatePath.toLocal8Bit() + '\n' + body;
    const TagsFile tags = TagsFile::read(write(QStringLiteral("case.tags"), content));

    QCOMPARE(tags.status(), status);
    QCOMPARE(tags.isValid(), status == TagsFile::Status::Ok);
    // An output name counts as present whenever the file had a first line, even an empty one, as
    // in the "empty first line" row.
    QVERIFY(tags.hasOutputFileName());
    QCOMPARE(tags.outputFileName(), outputName);
    // The template path is only compared when the first line held a name.
    if (status != TagsFile::Status::NoOutputName) {
        QCOMPARE(tags.templatePath(), templatePath);
    }
    QCOMPARE(tags.values(), values);
}

void TestTagsFile::unreadable()
{
    // A file that does not exist is Unreadable and reports no output name at all, unlike the empty
    // file below.
    const TagsFile missing = TagsFile::read(m_dir.filePath(QStringLiteral("none.tags")));
    QCOMPARE(missing.status(), TagsFile::Status::Unreadable);
    QVERIFY(!missing.hasOutputFileName());

    // An empty file opens and reads but has no first line, so it gives NoOutputName rather than
    // Unreadable.
    const TagsFile empty = TagsFile::read(write(QStringLiteral("empty.tags"), QByteArray()));
    QCOMPARE(empty.status(), TagsFile::Status::NoOutputName);

    // With only the first line, the output name is still kept while the status reports the missing
    // template.
    const TagsFile oneLine = TagsFile::read(write(QStringLiteral("one.tags"), "x.ini\n"));
    QCOMPARE(oneLine.status(), TagsFile::Status::TemplateMissing);
    QCOMPARE(oneLine.outputFileName(), QStringLiteral("x.ini"));
}

void TestTagsFile::specialOrOversizedFileIsUnreadable_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder") << QStringLiteral("folder");
#ifdef Q_OS_UNIX
    QTest::newRow("fifo") << QStringLiteral("fifo");
    QTest::newRow("device") << QStringLiteral("device");
#endif
    QTest::newRow("line past the limit") << QStringLiteral("long line");
    QTest::newRow("file past the limit") << QStringLiteral("large");
}

void TestTagsFile::specialOrOversizedFileIsUnreadable()
{
    QFETCH(QString, kind);
    // For the device case this path is replaced by a system device, so nothing is created in the
    // folder.
    QString path = m_dir.filePath(kind + QStringLiteral(".tags"));
    const QByteArray header = "x.ini\n" + m_template.toLocal8Bit() + '\n';
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("fifo")) {
        // Nothing ever writes to it: opening it would wait for ever.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {path}), 0);
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else if (kind == QLatin1String("long line")) {
        // The "%A% " prefix pushes the line past MaxLineLength, and the test expects no tags at
        // all, not even B on the following line.
        write(kind + QStringLiteral(".tags"),
              header + "%A% " + QByteArray(LoadingLimits::MaxLineLength, 'v') + "\n%B% 2\n");
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(header);
        // A sparse file: its size counts, not what it holds.
        QVERIFY(file.resize(LoadingLimits::MaxTagsFileBytes + 1));
    }
    const TagsFile tags = TagsFile::read(path);
    QCOMPARE(tags.status(), TagsFile::Status::Unreadable);
    // No partial tags are kept from a file that is rejected.
    QVERIFY(tags.values().isEmpty());
}

void TestTagsFile::relativeTemplatePathFollowsCurrentFolder()
{
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
    const TagsFile tags = TagsFile::read(write(QStringLiteral("rel.tags"), "x.ini\nsite.template\n%A% 1\n"));
    // Moving to the root folder makes the same relative "site.template" fail to resolve, so the
    // second read reports TemplateMissing.
    QDir::setCurrent(QDir::rootPath());
    const TagsFile elsewhere = TagsFile::read(m_dir.filePath(QStringLiteral("rel.tags")));
    // The previous folder is restored before any check, so a failing check cannot leave later
    // tests in a different folder.
    QDir::setCurrent(previous);

    QVERIFY(tags.isValid());
    // The template path is kept exactly as written, not made absolute.
    QCOMPARE(tags.templatePath(), QStringLiteral("site.template"));
    QCOMPARE(elsewhere.status(), TagsFile::Status::TemplateMissing);
}

void TestTagsFile::byteOrderMarkAndCrLf()
{
    // The output name is expected without the mark and without the carriage return, and the value
    // is expected to be decoded as UTF-8.
    const QByteArray content
        = QByteArray("\xef\xbb\xbfout.ini\r\n") + m_template.toLocal8Bit() + "\r\n%NAME% caf\xc3\xa9\r\n";
    const TagsFile tags = TagsFile::read(write(QStringLiteral("bom.tags"), content));
    QVERIFY(tags.isValid());
    QCOMPARE(tags.outputFileName(), QStringLiteral("out.ini"));
    QCOMPARE(tags.values(), TagList({qMakePair(QStringLiteral("NAME"), QStringLiteral("caf\u00e9"))}));
}

QTEST_GUILESS_MAIN(TestTagsFile)
#include "TestTagsFile.moc"
