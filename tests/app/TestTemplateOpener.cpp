/*
 * Data-driven tests for TemplateOpener::open, which takes a chosen template or .tags file, a
 * WizardState and an optional replacement template path, and returns a Result with a status, the
 * UI file path and the parsed UI. initTestCase writes every fixture file once into a temporary
 * folder that all rows share. Each row then calls open on a fresh state that already holds stale
 * values. It checks the status, what open left in the state, the text TemplateOpener::describe
 * gives for the result and, for an Ok status, which UI file was used.
 */
#include "app/TemplateOpener.h"
#include "app/WizardState.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestTemplateOpener : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void open_data();
    void open();

private:
    // Creates or truncates a file in the temporary folder. A failing QVERIFY here returns only
    // from this helper, although the failure is still recorded for the test.
    void write(const QString& name, const QByteArray& content);
    // Holds the fixtures for the whole run; as a QTemporaryDir it removes the folder when the test
    // object is destroyed.
    QTemporaryDir m_dir;
};

void TestTemplateOpener::write(const QString& name, const QByteArray& content)
{
    QFile file(m_dir.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

void TestTemplateOpener::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The folder path as local 8-bit bytes, used to write absolute template paths into the tags
    // files.
    const QByteArray dir = m_dir.path().toLocal8Bit();
    // Opening this template must use rack.ui, not rack.east.ui: the rows expect the UI name to be
    // taken from the file name up to its first dot.
    write(QStringLiteral("rack.east.template"), "x\n");
    // Its fileName becomes the output name when a template is opened directly, and its single page
    // is checked for every Ok row.
    write(QStringLiteral("rack.ui"), R"({"fileName": "from-ui.ini", "pages": [{"title": "P"}]})");
    write(QStringLiteral("lonely.template"), "x\n");
    write(QStringLiteral("broken.template"), "x\n");
    // Truncated JSON, so reading the UI file fails.
    write(QStringLiteral("broken.ui"), "{\"pages\": [");
    write(QStringLiteral("good.tags"), "saved.ini\n" + dir + "/rack.east.template\n%IP%   10.0.0.1\n");
    // Names a template that was never written.
    write(QStringLiteral("moved.tags"), "saved.ini\n" + dir + "/gone.template\n%IP% 1\n");
    write(QStringLiteral("empty-first.tags"), "\n" + dir + "/rack.east.template\n");
    // An upper-case extension; the row for it expects a template, not a tags file.
    write(QStringLiteral("upper.TAGS"), "saved.ini\n" + dir + "/rack.east.template\n");
}

void TestTemplateOpener::open_data()
{
    QTest::addColumn<QString>("chosen");
    // An empty override means no replacement template is passed.
    QTest::addColumn<QString>("templateOverride");
    // Stored as int so that rows and the comparison need no enum column type.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outputFileName");
    // Empty means IP must not have been restored at all.
    QTest::addColumn<QString>("restoredIp");
    QTest::addColumn<QString>("message"); // @ stands for the test folder
    // The file a save wrote before, to compare with: only a tags file that opened names one.
    QTest::addColumn<QString>("savedOutput");
    using S = TemplateOpener::Status;
    // Opening a template directly takes the output name from the UI file and records no saved
    // output.
    QTest::newRow("template, name from the ui file")
        << "rack.east.template" << QString() << int(S::Ok) << "from-ui.ini" << QString() << QString() << QString();
    // A tags file sets both the output name and the saved output from its first line, and restores
    // IP.
    QTest::newRow("tags file") << "good.tags" << QString() << int(S::Ok) << "saved.ini"
                               << "10.0.0.1" << QString() << QString("saved.ini");
    QTest::newRow("tags naming a moved template keeps line 1")
        << "moved.tags" << QString() << int(S::TagsTemplateMissing) << "saved.ini" << QString()
        << "tags file @/moved.tags names template \"@/gone.template\", which does not exist" << QString();
    // The same tags file with a replacement template opens fine, and its "%IP% 1" line restores
    // "1".
    QTest::newRow("moved template replaced") << "moved.tags"
                                             << "rack.east.template" << int(S::Ok) << "saved.ini"
                                             << "1" << QString() << QString("saved.ini");
    // The expected output name is empty, so open must clear the stale "stale.ini" even when it
    // fails.
    QTest::newRow("empty first line") << "empty-first.tags" << QString() << int(S::TagsWithoutOutputName) << QString()
                                      << QString() << "tags file @/empty-first.tags has an empty first line"
                                      << QString();
    QTest::newRow("missing tags file") << "none.tags" << QString() << int(S::TagsUnreadable) << QString() << QString()
                                       << "cannot read tags file @/none.tags" << QString();
    // The message has no folder in it because it names only the derived UI file.
    QTest::newRow("TAGS in capitals is a template")
        << "upper.TAGS" << QString() << int(S::UiFileMissing) << QString() << QString()
        << "Can't find matching UI file 'upper.ui'" << QString();
    QTest::newRow("missing template") << "none.template" << QString() << int(S::TemplateMissing) << QString()
                                      << QString() << "cannot read template @/none.template: no such file" << QString();
    QTest::newRow("missing ui file") << "lonely.template" << QString() << int(S::UiFileMissing) << QString()
                                     << QString() << "Can't find matching UI file 'lonely.ui'" << QString();
    // "broken" is not a literal text: it makes the check compare against the UI parser's own error
    // message.
    QTest::newRow("bad ui file") << "broken.template" << QString() << int(S::UiFileInvalid) << QString() << QString()
                                 << "broken" << QString();
}

void TestTemplateOpener::open()
{
    QFETCH(QString, chosen);
    QFETCH(QString, templateOverride);
    QFETCH(int, status);
    QFETCH(QString, outputFileName);
    QFETCH(QString, restoredIp);
    QFETCH(QString, message);
    QFETCH(QString, savedOutput);

    // The stale values seeded below prove that open resets the state. Every row expects exact
    // values and no STALE entry, whatever the outcome.
    WizardState state;
    state.setOutputFileName(QStringLiteral("stale.ini"));
    state.setSavedOutputPath(QStringLiteral("stale-saved.ini"));
    state.setRestoredValue(QStringLiteral("STALE"), QStringLiteral("x"));

    // An empty override column passes a null string rather than a path built from an empty name.
    const TemplateOpener::Result result = TemplateOpener::open(
        m_dir.filePath(chosen), state, templateOverride.isEmpty() ? QString() : m_dir.filePath(templateOverride));
    QCOMPARE(int(result.status), status);
    QCOMPARE(state.outputFileName(), outputFileName);
    QCOMPARE(state.savedOutputPath(), savedOutput);
    QString value;
    QVERIFY(!state.restoredValue(QStringLiteral("STALE"), value));
    // restoredValue returns whether the key exists, so this also proves IP is absent when no value
    // is expected.
    QCOMPARE(state.restoredValue(QStringLiteral("IP"), value), !restoredIp.isEmpty());
    if (!restoredIp.isEmpty()) {
        QCOMPARE(value, restoredIp);
    }
    const QString described = TemplateOpener::describe(result);
    if (message == QLatin1String("broken")) {
        QVERIFY(!described.isEmpty());
        QCOMPARE(described, result.ui.errorMessage());
    } else {
        // The copy is needed because replace works in place. For example, "@/none.tags" becomes
        // the temporary folder's path followed by "/none.tags".
        QCOMPARE(described, QString(message).replace(QLatin1Char('@'), m_dir.path()));
    }
    // Both Ok rows end up on rack.ui: one opens rack.east.template directly, the other uses it as
    // the replacement template.
    if (result.status == TemplateOpener::Status::Ok) {
        QCOMPARE(result.uiPath, m_dir.filePath(QStringLiteral("rack.ui")));
        QCOMPARE(result.ui.pages().size(), 1);
    }
}

// Runs with a QCoreApplication only, since no widgets are built.
QTEST_GUILESS_MAIN(TestTemplateOpener)
#include "TestTemplateOpener.moc"
