/*
 * Qt Test cases for TemplateReader::readTemplate, which reads a template, drops lines that start
 * with ";;" and replaces "#include name" lines with the named file's lines. The names are resolved
 * against the main template's folder, and the replacement continues through nested includes. init
 * gives each test a fresh temporary folder, and write creates the files a test needs, including
 * subfolders. expansion checks the reader against referenceExpansion, a slow model that restarts
 * from the top after each insertion. The other tests cover comments, CRLF input, self-inclusion at
 * the depth limit, exponential growth, special files, byte and line limits, and the origins and
 * include records of the TemplateSource overload.
 */
#include "loading/TemplateReader.h"

#include "loading/LoadingLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegExp>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

class TestTemplateReader : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before every test function; resetting the pointer deletes the previous
    // folder with its files, so no test sees another's files.
    void init();
    void commentLines();
    void unreadableTemplate();
    void crLfAndMissingFinalNewline();
    void expansion_data();
    void expansion();
    void selfInclusionStopsAtDepth_data();
    void selfInclusionStopsAtDepth();
    void exponentialSelfInclusionIsBounded();
    void largeTemplateExpandsInPlace();
    void onlyRegularFilesAreRead_data();
    void onlyRegularFilesAreRead();
    void limits_data();
    void limits();
    void lineLimitItself();
    void originsThroughTwoLevels();
    void includesOfACycle();

private:
    // Creates missing parent folders first, so names such as "sub/one.txt" work, and writes in
    // text mode.
    void write(const QString& name, const QString& text);
    QString path(const QString& name) const;
    // The expansion as a list of passes that restart from the top after each insertion.
    static QStringList referenceExpansion(QStringList lines, const QString& folder);

    // Held by pointer because a QTemporaryDir cannot be reassigned, and a new one is needed for
    // each test.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestTemplateReader::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void TestTemplateReader::write(const QString& name, const QString& text)
{
    const QString target = path(name);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(text.toLocal8Bit());
}

QString TestTemplateReader::path(const QString& name) const
{
    return m_dir->filePath(name);
}

// Each pass finds the first include line, removes it, and either puts a "couldn't find" comment in
// its place or inserts the file's non-";;" lines there, then starts again from the first line. For
// example, "a / #include p / b", with p holding "p1 / ;;x / p2", becomes "a / p1 / p2 / b". Names
// are always resolved against the main folder, never the including file's folder. The pass guard
// stops a cycle after 10000 passes.
QStringList TestTemplateReader::referenceExpansion(QStringList lines, const QString& folder)
{
    // "^\s*" rejects text before the keyword, "\s+" rejects "#includepart.txt", and "(\S+)" takes
    // only the first word as the name, so trailing words are ignored.
    QRegExp include(QStringLiteral("^\\s*#include\\s+(\\S+)"), Qt::CaseInsensitive);
    bool changed = true;
    int guard = 0;
    while (changed && ++guard < 10000) {
        changed = false;
        for (int i = 0; i < lines.size(); ++i) {
            if (include.indexIn(lines.at(i)) == -1) {
                continue;
            }
            changed = true;
            const QString name = include.cap(1);
            const QString file = QDir(folder).filePath(name);
            lines.removeAt(i);
            // A missing file leaves a comment line at the same position; changed is already set,
            // so another pass follows.
            if (!QFileInfo::exists(file)) {
                lines.insert(i, QStringLiteral("; couldn't find #include ") + name);
                continue;
            }
            QFile input(file);
            if (!input.open(QIODevice::ReadOnly | QIODevice::Text)) {
                // A file that exists but cannot be opened, such as a folder, is dropped. Stepping
                // back makes the loop's ++i land on the line that moved into this slot.
                --i;
                continue;
            }
            QTextStream in(&input);
            int at = i;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (!line.startsWith(QLatin1String(";;"))) {
                    lines.insert(at++, line);
                }
            }
            // Set to -1 so the loop's ++i resumes at 0; included lines are scanned again for their
            // own includes.
            i = -1; // start again from the first line
        }
    }
    return lines;
}

void TestTemplateReader::commentLines()
{
    // Only lines whose first two characters are ";;" are dropped; indented ";;", a single ";" and
    // ";;" later on the line all stay.
    write(QStringLiteral("t.template"), QStringLiteral(";; dropped\n  ;; kept\n;;\n; kept too\nx;;\n"));
    QCOMPARE(TemplateReader::readTemplate(path(QStringLiteral("t.template"))),
             QStringList({QStringLiteral("  ;; kept"), QStringLiteral("; kept too"), QStringLiteral("x;;")}));
}

void TestTemplateReader::unreadableTemplate()
{
    QStringList lines{QStringLiteral("previous")};
    // A missing file and a folder both fail and leave the caller's list exactly as it was.
    QVERIFY(!TemplateReader::readTemplate(path(QStringLiteral("missing.template")), lines));
    QVERIFY(!TemplateReader::readTemplate(m_dir->path(), lines));
    QCOMPARE(lines, QStringList{QStringLiteral("previous")});

    write(QStringLiteral("empty.template"), QString());
    // An empty template succeeds and replaces the earlier content with an empty list.
    QVERIFY(TemplateReader::readTemplate(path(QStringLiteral("empty.template")), lines));
    QVERIFY(lines.isEmpty());
}

void TestTemplateReader::crLfAndMissingFinalNewline()
{
    QFile file(path(QStringLiteral("crlf.template")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The carriage returns are stripped, ";;c" is dropped, the blank line is kept, and the last
    // line counts without a final newline.
    file.write("a\r\n;;c\r\n\r\nb");
    file.close();
    QCOMPARE(TemplateReader::readTemplate(file.fileName()),
             QStringList({QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

void TestTemplateReader::expansion_data()
{
    QTest::addColumn<QStringList>("files"); // name, text, name, text, ...; the first is the template
    // Each of these names is created as a folder, which exists but cannot be read as an include.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QStringList>("expected");

    const auto l = [](const char* text) { return QString::fromLatin1(text); };

    QTest::newRow("no includes") << QStringList{l("t.template"), l("a\nb\n")} << QStringList()
                                 << QStringList{l("a"), l("b")};
    QTest::newRow("one include") << QStringList{l("t.template"), l("a\n#include part.txt\nb\n"), l("part.txt"),
                                                l("p1\n;;x\np2\n")}
                                 << QStringList() << QStringList{l("a"), l("p1"), l("p2"), l("b")};
    // The keyword matches in any case, after leading blanks and tabs, and words after the name are
    // ignored.
    QTest::newRow("keyword case and blanks")
        << QStringList{l("t.template"), l("  \t#INCLUDE   part.txt trailing words\n#Include\tpart.txt\n"),
                       l("part.txt"), l("p\n")}
        << QStringList() << QStringList{l("p"), l("p")};
    QTest::newRow("not include lines")
        << QStringList{l("t.template"), l("#include\n#includepart.txt\nx #include part.txt\n; #include part.txt\n"),
                       l("part.txt"), l("p\n")}
        << QStringList()
        << QStringList{l("#include"), l("#includepart.txt"), l("x #include part.txt"), l("; #include part.txt")};
    // one.txt lives in sub, yet its "#include two.txt" resolves against the main folder, so "wrong
    // folder" must not appear.
    QTest::newRow("nested, relative to the main folder")
        << QStringList{l("t.template"),  l("top\n#include sub/one.txt\nbottom\n"),
                       l("sub/one.txt"), l("one-a\n#include two.txt\none-b\n"),
                       l("two.txt"),     l("two\n"),
                       l("sub/two.txt"), l("wrong folder\n")}
        << QStringList() << QStringList{l("top"), l("one-a"), l("two"), l("one-b"), l("bottom")};
    QTest::newRow("missing twice") << QStringList{l("t.template"), l("a\n#include gone.txt\nb\n#include gone.txt\nc\n")}
                                   << QStringList()
                                   << QStringList{l("a"), l("; couldn't find #include gone.txt"), l("b"),
                                                  l("; couldn't find #include gone.txt"), l("c")};
    QTest::newRow("missing inside an included file")
        << QStringList{l("t.template"), l("a\n#include one.txt\nb\n"), l("one.txt"), l("x\n#include gone.txt\ny\n")}
        << QStringList() << QStringList{l("a"), l("x"), l("; couldn't find #include gone.txt"), l("y"), l("b")};
    // Unlike a missing file, an include that names a folder is removed without a comment line.
    QTest::newRow("unreadable dropped") << QStringList{l("t.template"), l("a\n#include dir.txt\nb\n")}
                                        << QStringList{l("dir.txt")} << QStringList{l("a"), l("b")};
    QTest::newRow("empty included file") << QStringList{l("t.template"), l("a\n#include e.txt\nb\n"), l("e.txt"), l("")}
                                         << QStringList() << QStringList{l("a"), l("b")};
    QTest::newRow("same file twice, nested") << QStringList{l("t.template"), l("#include one.txt\n#include one.txt\n"),
                                                            l("one.txt"),    l("o\n#include two.txt\n"),
                                                            l("two.txt"),    l("t\n")}
                                             << QStringList() << QStringList{l("o"), l("t"), l("o"), l("t")};
    // Both nope.txt lines leave a comment, while "#include d" at each level names a folder and
    // vanishes.
    QTest::newRow("mixed")
        << QStringList{l("t.template"), l(";; header\n#include a.txt\nmid\n#include nope.txt\n#include d\nend\n"),
                       l("a.txt"),      l("a1\n#include b.txt\n#include nope.txt\na2\n"),
                       l("b.txt"),      l(";;b0\nb1\n#include d\n")}
        << QStringList{l("d")} << QStringList{l("a1"), l("b1"),  l("; couldn't find #include nope.txt"),
                                              l("a2"), l("mid"), l("; couldn't find #include nope.txt"),
                                              l("end")};
}

void TestTemplateReader::expansion()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, folders);
    QFETCH(QStringList, expected);

    // Files come as name/text pairs, so the loop advances by two.
    for (int i = 0; i + 1 < files.size(); i += 2) {
        write(files.at(i), files.at(i + 1));
    }
    for (const QString& folder : folders) {
        QVERIFY(QDir().mkpath(path(folder)));
    }
    const QString main = path(files.first());
    const QStringList lines = TemplateReader::readTemplate(main);
    QCOMPARE(lines, expected);
    // The TemplateSource overload must give the same lines, with one origin for each line.
    TemplateSource source;
    QVERIFY(TemplateReader::readTemplate(main, source));
    QCOMPARE(source.lines, lines);
    QCOMPARE(source.origins.size(), lines.size());

    // The reference model is fed the main file with ";;" lines already removed, as the reader does
    // for every file.
    QStringList raw;
    QFile file(main);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.startsWith(QLatin1String(";;"))) {
            raw.append(line);
        }
    }
    QCOMPARE(lines, referenceExpansion(raw, m_dir->path()));
}

void TestTemplateReader::selfInclusionStopsAtDepth_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("looping"); // the files of the cycle

    QTest::newRow("directly") << QStringList{QStringLiteral("self.template"),
                                             QStringLiteral("top\n#include self.template\nend\n")}
                              << QStringList{QStringLiteral("self.template")};
    QTest::newRow("through another file")
        << QStringList{QStringLiteral("self.template"), QStringLiteral("top\n#include b.txt\nend\n"),
                       QStringLiteral("b.txt"), QStringLiteral("#include self.template\n")}
        << QStringList{QStringLiteral("self.template"), QStringLiteral("b.txt")};
}

void TestTemplateReader::selfInclusionStopsAtDepth()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, looping);
    for (int i = 0; i + 1 < files.size(); i += 2) {
        write(files.at(i), files.at(i + 1));
    }

    // Every expansion level adds one "top" before the nested copy and one "end" after it. Equal
    // counts above one show that expansion went deeper than one level, and the bound ties the
    // number of levels to MaxIncludeDepth.
    const QStringList lines = TemplateReader::readTemplate(path(files.first()));
    QCOMPARE(lines.count(QStringLiteral("top")), lines.count(QStringLiteral("end")));
    QVERIFY(lines.count(QStringLiteral("top")) > 1);
    QVERIFY(lines.count(QStringLiteral("top")) <= LoadingLimits::MaxIncludeDepth + 1);
    QCOMPARE(lines.first(), QStringLiteral("top"));
    QCOMPARE(lines.last(), QStringLiteral("end"));

    // Exactly one comment line at the turning point, naming the file that was not expanded.
    QStringList comments;
    for (const QString& line : lines) {
        if (line != QLatin1String("top") && line != QLatin1String("end")) {
            comments.append(line);
        }
    }
    QCOMPARE(comments.size(), 1);
    QVERIFY(comments.first().startsWith(QLatin1Char(';')));
    QRegExp named(QStringLiteral("#include (\\S+)"));
    QVERIFY2(named.indexIn(comments.first()) != -1, qPrintable(comments.first()));
    QVERIFY2(looping.contains(named.cap(1)), qPrintable(comments.first()));
    // Every line before the comment must be "top", so the comment sits at the deepest point of the
    // nesting.
    const int turn = lines.indexOf(comments.first());
    QCOMPARE(lines.mid(0, turn).count(QStringLiteral("top")), turn);
}

void TestTemplateReader::exponentialSelfInclusionIsBounded()
{
    // Each level includes itself twice, so the output would double per level; the test expects the
    // reader to stop at MaxExpandedLines rather than at the depth limit.
    write(QStringLiteral("twice.template"), QStringLiteral("x\n#include twice.template\n#include twice.template\n"));
    const QStringList lines = TemplateReader::readTemplate(path(QStringLiteral("twice.template")));
    QVERIFY(lines.size() >= LoadingLimits::MaxExpandedLines);
    // The count may pass the limit, but not double it, and the last line must be the comment left
    // at the include that stopped it.
    QVERIFY(lines.size() < 2 * LoadingLimits::MaxExpandedLines);
    QVERIFY(lines.last().startsWith(QLatin1String("; #include twice.template")));
}

void TestTemplateReader::largeTemplateExpandsInPlace()
{
    write(QStringLiteral("part.txt"), QStringLiteral("part line one\npart line two\n"));
    QString text;
    QTextStream out(&text);
    QStringList expected;
    // Rows with i % 100 == 50 are includes, 1000 of 100000 lines. Each adds two lines in place, so
    // 101000 lines are expected, in order.
    for (int i = 0; i < 100000; ++i) {
        if (i % 100 == 50) {
            out << "#include part.txt\n";
            expected << QStringLiteral("part line one") << QStringLiteral("part line two");
        } else {
            out << "Parameter" << i << " = %VALUE_" << i << "%\n";
            expected << QStringLiteral("Parameter%1 = %VALUE_%1%").arg(i);
        }
    }
    out.flush();
    write(QStringLiteral("big.template"), text);

    QCOMPARE(TemplateReader::readTemplate(path(QStringLiteral("big.template"))), expected);
}

void TestTemplateReader::onlyRegularFilesAreRead_data()
{
    QTest::addColumn<QString>("special"); // "fifo" or a path
    QTest::addColumn<bool>("asTemplate"); // else included by a template

    QTest::newRow("folder as template") << QStringLiteral("folder") << true;
    QTest::newRow("folder included") << QStringLiteral("folder") << false;
#ifdef Q_OS_UNIX
    QTest::newRow("fifo as template") << QStringLiteral("fifo") << true;
    QTest::newRow("fifo included") << QStringLiteral("fifo") << false;
    QTest::newRow("device included") << QStringLiteral("/dev/zero") << false;
#endif
}

void TestTemplateReader::onlyRegularFilesAreRead()
{
    QFETCH(QString, special);
    QFETCH(bool, asTemplate);

    QString target = special;
    if (special == QLatin1String("folder")) {
        // The folder is created under a template-like name so that only its kind differs from a
        // real template.
        target = path(QStringLiteral("folder.template"));
        QVERIFY(QDir().mkpath(target));
    } else if (special == QLatin1String("fifo")) {
        target = path(QStringLiteral("fifo.template"));
        // Nothing ever writes to it: opening it would wait for ever.
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {target}), 0);
    }
    QStringList lines = {QStringLiteral("kept")};
    QString error;
    if (asTemplate) {
        QVERIFY(!TemplateReader::readTemplate(target, lines, &error));
        QCOMPARE(lines, QStringList{QStringLiteral("kept")});
        QVERIFY(error.isEmpty()); // as for any file that cannot be opened
        return;
    }
    // The include names the special file by path, an absolute path for the device row, in the
    // middle of two plain lines.
    write(QStringLiteral("main.template"), QStringLiteral("a\n#include ") + target + QStringLiteral("\nb\n"));
    QVERIFY(TemplateReader::readTemplate(path(QStringLiteral("main.template")), lines, &error));
    // An include that cannot be opened is dropped.
    QCOMPARE(lines, QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

void TestTemplateReader::limits_data()
{
    QTest::addColumn<QStringList>("files"); // name, text, name, text...; the first is the template
    QTest::addColumn<QString>("message");

    const QString line99 = QString(99, QLatin1Char('x')) + QLatin1Char('\n'); // 100 characters with its end
    // Eleven 100-byte lines make 1100 bytes, over the 1000-byte limit, with no include involved.
    QTest::newRow("template too large") << QStringList({QStringLiteral("t.template"), line99.repeated(11)})
                                        << QStringLiteral(
                                               "t.template is larger than 1000 bytes with the files it includes");
    // 600 bytes plus the 18-byte include line in the template, and 600 more in part.txt: only the
    // sum passes 1000.
    QTest::newRow("too large with its includes")
        << QStringList({QStringLiteral("t.template"), line99.repeated(6) + QStringLiteral("#include part.txt\n"),
                        QStringLiteral("part.txt"), line99.repeated(6)})
        << QStringLiteral("t.template is larger than 1000 bytes with the files it includes");
    // A 300-byte part included four times counts four times: 1200 bytes plus the include lines.
    QTest::newRow("one include many times")
        << QStringList({QStringLiteral("t.template"), QStringLiteral("#include part.txt\n").repeated(4),
                        QStringLiteral("part.txt"), line99.repeated(3)})
        << QStringLiteral("t.template is larger than 1000 bytes with the files it includes");
    // 101 characters on the second line, one over maxLineLength; the message names the line number
    // and the file.
    QTest::newRow("long line in the template")
        << QStringList({QStringLiteral("t.template"), QStringLiteral("a\n") + QString(101, QLatin1Char('y'))})
        << QStringLiteral("line 2 of ") + QStringLiteral("%1") + QStringLiteral(" is longer than 100 bytes");
    QTest::newRow("long line in an include")
        << QStringList({QStringLiteral("t.template"), QStringLiteral("#include part.txt\n"), QStringLiteral("part.txt"),
                        QString(101, QLatin1Char('y')) + QLatin1Char('\n')})
        << QStringLiteral("line 1 of %1 is longer than 100 bytes");
}

void TestTemplateReader::limits()
{
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    for (int i = 0; i + 1 < files.size(); i += 2) {
        write(files.at(i), files.at(i + 1));
    }
    TemplateReader::Limits limits;
    limits.maxBytes = 1000;
    limits.maxLineLength = 100;
    const QString main = path(files.first());
    // For line-length rows the offending file is the include when there is one; only messages with
    // "%1" use it.
    const QString longLineFile = files.size() > 2 ? path(files.at(2)) : main;

    QStringList lines = {QStringLiteral("kept")};
    QString error;
    QVERIFY(!TemplateReader::readTemplate(main, lines, &error, limits));
    QCOMPARE(lines, QStringList{QStringLiteral("kept")});
    // Messages with "%1" are filled with the offending file's native path; size messages are
    // expected after the folder path and a slash.
    QVERIFY2(error.contains(message.contains(QLatin1String("%1"))
                                ? message.arg(QDir::toNativeSeparators(longLineFile))
                                : QDir::toNativeSeparators(m_dir->path()) + QLatin1Char('/') + message),
             qPrintable(error));

    // Just under the limits the same files are read.
    limits.maxBytes = 100000;
    // A line of exactly maxLineLength characters is accepted, so 101 lets the 101-character lines
    // through, and 100000 bytes covers every row.
    limits.maxLineLength = 101;
    QVERIFY(TemplateReader::readTemplate(main, lines, &error, limits));
}

void TestTemplateReader::lineLimitItself()
{
    // A line of exactly MaxLineLength characters passes and one more fails; the expected error
    // text names the limit as 1 MiB.
    write(QStringLiteral("at.template"), QString(LoadingLimits::MaxLineLength, QLatin1Char('x')));
    write(QStringLiteral("past.template"), QString(LoadingLimits::MaxLineLength + 1, QLatin1Char('x')));
    QStringList lines;
    QString error;
    QVERIFY(TemplateReader::readTemplate(path(QStringLiteral("at.template")), lines, &error));
    QCOMPARE(lines.size(), 1);
    QVERIFY(!TemplateReader::readTemplate(path(QStringLiteral("past.template")), lines, &error));
    QVERIFY2(error.endsWith(QStringLiteral("is longer than 1 MiB")), qPrintable(error));
}

void TestTemplateReader::originsThroughTwoLevels()
{
    write(QStringLiteral("main.template"),
          QStringLiteral(";; c\na\n#include sub/one.inc\nb\n#include nothere.inc\n#include sub/two.inc\n"));
    write(QStringLiteral("sub/one.inc"), QStringLiteral("x\n;; c\n#include sub/two.inc\ny\n"));
    write(QStringLiteral("sub/two.inc"), QStringLiteral(";; c\n;; c\nz\n"));
    // Paths are cleaned here because the origins are compared against cleaned file paths.
    const QString main = QDir::cleanPath(path(QStringLiteral("main.template")));
    const QString one = QDir::cleanPath(path(QStringLiteral("sub/one.inc")));
    const QString two = QDir::cleanPath(path(QStringLiteral("sub/two.inc")));

    TemplateSource source;
    QVERIFY(TemplateReader::readTemplate(path(QStringLiteral("main.template")), source));
    // sub/two.inc appears twice, once nested through one.inc and once directly, each time as "z".
    QCOMPARE(source.lines,
             QStringList({QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("z"), QStringLiteral("y"),
                          QStringLiteral("b"), QStringLiteral("; couldn't find #include nothere.inc"),
                          QStringLiteral("z")}));
    QStringList origins;
    for (const TemplateLineOrigin& origin : source.origins) {
        origins.append(QStringLiteral("%1:%2").arg(origin.file).arg(origin.line));
    }
    const auto at = [](const QString& file, int line) { return QStringLiteral("%1:%2").arg(file).arg(line); };
    QCOMPARE(origins,
             QStringList({at(main, 2), at(one, 1), at(two, 3), at(one, 4), at(main, 4), at(main, 5), at(two, 3)}));

    // Each record holds the include line's origin, the name as written, the outcome as a number
    // and the cycle flag, listed in the order the includes were met.
    QStringList includes;
    for (const TemplateInclude& include : source.includes) {
        includes.append(QStringLiteral("%1 %2 %3 %4")
                            .arg(at(include.origin.file, include.origin.line), include.name)
                            .arg(static_cast<int>(include.outcome))
                            .arg(include.cycle));
    }
    const auto expanded = static_cast<int>(TemplateInclude::Outcome::Expanded);
    const auto missing = static_cast<int>(TemplateInclude::Outcome::Missing);
    QCOMPARE(includes,
             QStringList({QStringLiteral("%1 sub/one.inc %2 0").arg(at(main, 3)).arg(expanded),
                          QStringLiteral("%1 sub/two.inc %2 0").arg(at(one, 3)).arg(expanded),
                          QStringLiteral("%1 nothere.inc %2 0").arg(at(main, 5)).arg(missing),
                          QStringLiteral("%1 sub/two.inc %2 0").arg(at(main, 6)).arg(expanded)}));
}

void TestTemplateReader::includesOfACycle()
{
    // a.template includes b.inc, which includes a.template again, so expansion runs until the
    // depth limit.
    write(QStringLiteral("a.template"), QStringLiteral("#include b.inc\n"));
    write(QStringLiteral("b.inc"), QStringLiteral("b\n#include a.template\n"));
    TemplateSource source;
    QVERIFY(TemplateReader::readTemplate(path(QStringLiteral("a.template")), source));
    // The lines must match the plain overload, so collecting records does not change the
    // expansion.
    QCOMPARE(source.lines, TemplateReader::readTemplate(path(QStringLiteral("a.template"))));

    // Each include line is listed once per outcome, however often the cycle passes it.
    QStringList seen;
    for (const TemplateInclude& include : source.includes) {
        seen.append(QStringLiteral("%1:%2 %3 %4")
                        .arg(QFileInfo(include.origin.file).fileName())
                        .arg(include.origin.line)
                        .arg(static_cast<int>(include.outcome))
                        .arg(include.cycle));
    }
    const auto expanded = static_cast<int>(TemplateInclude::Outcome::Expanded);
    const auto depth = static_cast<int>(TemplateInclude::Outcome::DepthLimit);
    // The first pass through a.template:1 is not marked as part of a cycle. The later passes
    // through b.inc:2 and a.template:1 are marked, and the last one ends at the depth limit.
    QCOMPARE(seen,
             QStringList(
                 {QStringLiteral("a.template:1 %1 0").arg(expanded), QStringLiteral("b.inc:2 %1 1").arg(expanded),
                  QStringLiteral("a.template:1 %1 1").arg(expanded), QStringLiteral("a.template:1 %1 1").arg(depth)}));
}

QTEST_GUILESS_MAIN(TestTemplateReader)
#include "TestTemplateReader.moc"
