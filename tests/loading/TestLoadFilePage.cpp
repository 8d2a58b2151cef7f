/*
 * Drives the wizard's template-loading page through Prompts: choose() queues a file name and
 * clicks the browse button, and Prompts records each dialog and warning shown. init clears
 * settings, prompts and the template pack folder, copies the site test data into a fresh temporary
 * folder and builds a new wizard, so no test sees another's files or answers. Each test then
 * checks the wizard state, the number and identity of questionnaire pages, the remembered open
 * folder and the page's widgets. Loading a template inserts its UI pages from id 2 on, ahead of
 * the last page.
 */
#include "TestIsolation.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "loading/LoadFilePage.h"
#include "pack/Settings.h"
#include "pack/TemplatePackPaths.h"
#include "questionnaire/InputPage.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

class TestLoadFilePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageLayout();
    void cancelledDialogChangesNothing();
    void startFolder_data();
    void startFolder();
    void loadTemplate();
    void uiFileNamedByTheFirstDot();
    void uiFileFailuresKeepThePreviousState_data();
    void uiFileFailuresKeepThePreviousState();
    void tagsFileRestoresTheAnswers();
    void tagsFileFailuresAreSilent_data();
    void tagsFileFailuresAreSilent();
    void upperCaseTagsExtensionIsATemplate();
    void unreadableTemplateKeepsTheText();
    void largeTemplateLoadsWhole();

private:
    QString siteFile(const QString& name) const;
    void write(const QString& path, const QByteArray& content);
    void choose(const QString& path);
    QStringList viewLines() const;
    QLabel* templateLabel() const;
    QLineEdit* pathEdit() const;
    QPushButton* browseButton() const;
    QTextEdit* templateView() const;

    // Recreated in init for each test; holds the copy of the site data and any files a test
    // writes.
    QScopedPointer<QTemporaryDir> m_dir;
    // Rebuilt in init and destroyed in cleanup, which also destroys every page it owns.
    QScopedPointer<Plenwick> m_wizard;
    // Owned by the wizard, so it is cleared in cleanup together with it.
    LoadFilePage* m_page = nullptr;
    // The lines site.template must load as, compared with both the wizard state and the view; the
    // markup line checks that the view shows the text as is.
    QStringList m_siteLines;
};

void TestLoadFilePage::initTestCase()
{
    TestIsolation::isolate();
    // The tests rely on this mode to hand file names to the open dialog through setNextFileName
    // and to read back what was shown.
    Prompts::setTestMode(true);
    m_siteLines
        = QStringList{QStringLiteral("[SYSTEM Params]"),  QStringLiteral("VoIPIP = %VOIP_IP%"),
                      QStringLiteral("; common part"),    QStringLiteral("; couldn't find #include parts/missing.inc"),
                      QStringLiteral("Mode = %MODE%"),    QStringLiteral("  ;; indented: kept"),
                      QStringLiteral("<b>not markup</b>")};
}

void TestLoadFilePage::init()
{
    TestIsolation::clearSettings();
    Prompts::clear();
    // Removed so each startFolder row decides for itself whether the pack folder exists.
    QDir(TemplatePackPaths::packFolder()).removeRecursively();

    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    const QString source = QStringLiteral(PLENWICK_TEST_DATA_DIR "/loading/site");
    // Subfolders are copied with their relative layout so includes such as those under "parts"
    // resolve from the copy.
    QDirIterator it(source, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = siteFile(QDir(source).relativeFilePath(file));
        QVERIFY(QDir().mkpath(QFileInfo(target).absolutePath()));
        QVERIFY(QFile::copy(file, target));
    }

    m_wizard.reset(new Plenwick);
    // qobject_cast gives null, and QVERIFY fails, if the load page is not a LoadFilePage.
    m_page = qobject_cast<LoadFilePage*>(m_wizard->page(m_wizard->loadPageId()));
    QVERIFY(m_page);
}

void TestLoadFilePage::cleanup()
{
    m_wizard.reset();
    m_page = nullptr;
}

QString TestLoadFilePage::siteFile(const QString& name) const
{
    return m_dir->filePath(QStringLiteral("site/") + name);
}

void TestLoadFilePage::write(const QString& path, const QByteArray& content)
{
    // Creates missing parent folders so tests can write straight into "saved" or "parts"; a
    // failing QVERIFY here ends only this helper, not the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestLoadFilePage::choose(const QString& path)
{
    // The name must be queued before the click, as the click opens the dialog that takes it; an
    // empty name acts as a cancelled dialog.
    Prompts::setNextFileName(path);
    browseButton()->click();
}

QLabel* TestLoadFilePage::templateLabel() const
{
    return m_page->findChild<QLabel*>(QStringLiteral("templateLabel"));
}

QLineEdit* TestLoadFilePage::pathEdit() const
{
    return m_page->findChild<QLineEdit*>(QStringLiteral("templatePathEdit"));
}

QPushButton* TestLoadFilePage::browseButton() const
{
    return m_page->findChild<QPushButton*>(QStringLiteral("browseButton"));
}

QTextEdit* TestLoadFilePage::templateView() const
{
    return m_page->findChild<QTextEdit*>(QStringLiteral("templateView"));
}

QStringList TestLoadFilePage::viewLines() const
{
    const QString text = templateView()->toPlainText();
    // Splitting an empty text would give one empty line, so an empty view maps to an empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void TestLoadFilePage::pageLayout()
{
    QCOMPARE(m_page->title(), QStringLiteral("Load Template File"));
    QCOMPARE(m_page->subTitle(), QStringLiteral("Load template file and matching dictionary"));
    QCOMPARE(templateLabel()->text(), QStringLiteral("&Template:"));
    // The path field cannot take focus; the label's shortcut goes to the button that chooses a file.
    QCOMPARE(templateLabel()->buddy(), browseButton());
    QVERIFY(!pathEdit()->isEnabled());
    QCOMPARE(browseButton()->text(), QStringLiteral("..."));
    QVERIFY(!browseButton()->toolTip().isEmpty());
    QVERIFY(templateView()->isReadOnly());
    QVERIFY(templateView()->placeholderText().contains(QStringLiteral("\"...\"")));
    // Both the widget font and the current text format are checked, since either alone could leave
    // loaded text in another font.
    QCOMPARE(templateView()->font().family(), QStringLiteral("Courier New"));
    QCOMPARE(templateView()->fontFamily(), QStringLiteral("Courier New"));
    // No template is loaded yet, so Next must stay disabled.
    QVERIFY(!m_page->isComplete());
    QVERIFY(m_page->findChild<QLabel*>(QStringLiteral("restoredLabel"))->isHidden());

    // The wizard must be shown on the load page and active before Alt+T can reach the label's
    // buddy.
    m_wizard->setStartId(m_wizard->loadPageId());
    m_wizard->show();
    QVERIFY(QTest::qWaitForWindowActive(m_wizard.data()));
    QTest::keyClick(m_wizard.data(), Qt::Key_T, Qt::AltModifier);
    QVERIFY(browseButton()->hasFocus());
}

void TestLoadFilePage::cancelledDialogChangesNothing()
{
    WizardState& state = m_wizard->state();
    state.setOutputFileName(QStringLiteral("kept.ini"));
    state.setRestoredValue(QStringLiteral("A"), QStringLiteral("1"));
    // An empty queued name means the dialog was cancelled.
    Prompts::setNextFileName(QString());
    m_page->loadFile();

    QCOMPARE(Prompts::shown().size(), 1);
    QCOMPARE(Prompts::shown().first().kind, QStringLiteral("open"));
    QCOMPARE(Prompts::shown().first().title, QStringLiteral("Load Template File"));
    QVERIFY(Prompts::warningsShown().isEmpty());
    QCOMPARE(state.outputFileName(), QStringLiteral("kept.ini"));
    QCOMPARE(state.restoredValues().size(), 1);
    // Nothing was chosen, so no folder is remembered.
    QVERIFY(Settings::string(Settings::Key::OpenPath).isEmpty());
    // No questionnaire pages were added.
    QCOMPARE(m_wizard->pageIds(), QList<int>({0, 1, 2}));
    QVERIFY(!m_page->isComplete());
}

void TestLoadFilePage::startFolder_data()
{
    // Rows use 0 for no pack, 1 for a local pack and 2 for a remote pack.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("rememberedExists");
    QTest::addColumn<bool>("packExists");
    QTest::addColumn<QString>("expected"); // "remembered", "pack" or empty

    QTest::newRow("no pack: remembered folder") << 0 << true << true << QStringLiteral("remembered");
    // The remembered folder is set but missing, so no start folder is passed at all.
    QTest::newRow("no pack: remembered folder gone") << 0 << false << true << QString();
    QTest::newRow("local pack") << 1 << true << true << QStringLiteral("pack");
    QTest::newRow("remote pack") << 2 << true << true << QStringLiteral("pack");
    // With a pack mode but no pack folder the dialog gets no start folder, even though the
    // remembered folder exists.
    QTest::newRow("pack folder missing") << 2 << true << false << QString();
}

void TestLoadFilePage::startFolder()
{
    QFETCH(int, mode);
    QFETCH(bool, rememberedExists);
    QFETCH(bool, packExists);
    QFETCH(QString, expected);

    const QString remembered = m_dir->filePath(QStringLiteral("remembered"));
    if (rememberedExists) {
        QVERIFY(QDir().mkpath(remembered));
    }
    if (packExists) {
        QVERIFY(QDir().mkpath(TemplatePackPaths::packFolder()));
    }
    Settings::setValue(Settings::Key::TemplateMode, mode);
    Settings::setValue(Settings::Key::OpenPath, remembered);

    choose(siteFile(QStringLiteral("site.template")));
    // value(0) yields an empty string when the dialog got no directory.
    const QString dir = Prompts::lastDirectories().value(0);
    if (expected == QLatin1String("remembered")) {
        QCOMPARE(dir, remembered);
    } else if (expected == QLatin1String("pack")) {
        QCOMPARE(dir, TemplatePackPaths::packFolder());
    } else {
        QVERIFY2(dir.isEmpty(), qPrintable(dir));
    }
    // The folder of the chosen file is remembered whatever the mode.
    QCOMPARE(Settings::string(Settings::Key::OpenPath),
             QFileInfo(siteFile(QStringLiteral("site.template"))).absolutePath());
}

void TestLoadFilePage::loadTemplate()
{
    WizardState& state = m_wizard->state();
    // A plain template load must drop answers restored earlier, as checked below.
    state.setRestoredValue(QStringLiteral("VOIP_IP"), QStringLiteral("stale"));
    QSignalSpy completeChanged(m_page, &QWizardPage::completeChanged);

    const QString path = siteFile(QStringLiteral("site.template"));
    choose(path);

    QVERIFY(Prompts::warningsShown().isEmpty());
    // The site UI file gives two questionnaire pages, ids 2 and 3, so the last page moves to id 4.
    QCOMPARE(m_wizard->inputPageCount(), 2);
    QCOMPARE(m_wizard->pageIds(), QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(m_wizard->finishPageId(), 4);
    QVERIFY(state.restoredValues().isEmpty());
    auto* network = qobject_cast<InputPage*>(m_wizard->page(2));
    QVERIFY(network);
    QCOMPARE(network->title(), QStringLiteral("Network"));
    QCOMPARE(network->findChild<QLineEdit*>(QStringLiteral("VOIP_IP"))->text(), QStringLiteral("10.0.0.1"));

    QCOMPARE(state.outputFileName(), QStringLiteral("site.ini"));
    QCOMPARE(state.templatePath(), path);
    QCOMPARE(state.templateLines(), m_siteLines);
    QCOMPARE(pathEdit()->text(), QDir::toNativeSeparators(path));
    QCOMPARE(viewLines(), m_siteLines);
    // The cursor sits at the start so the view opens at the top of the template.
    QCOMPARE(templateView()->textCursor().position(), 0);
    QCOMPARE(templateView()->currentFont().family(), QStringLiteral("Courier New"));
    QVERIFY(m_page->isComplete());
    // At least once, since the load may signal completeness more than once.
    QVERIFY(completeChanged.count() >= 1);

    // The wizard moves on to the first questionnaire page.
    m_wizard->setStartId(m_wizard->loadPageId());
    m_wizard->show();
    QVERIFY(m_wizard->button(QWizard::NextButton)->isEnabled());
    m_wizard->button(QWizard::NextButton)->click();
    QCOMPARE(m_wizard->currentId(), 2);
}

void TestLoadFilePage::uiFileNamedByTheFirstDot()
{
    // The UI file is found by the name up to the first dot: rack.east.template loads rack.ui.
    choose(siteFile(QStringLiteral("rack.east.template")));
    QVERIFY(Prompts::warningsShown().isEmpty());
    QCOMPARE(m_wizard->inputPageCount(), 1);
    QCOMPARE(m_wizard->page(2)->title(), QStringLiteral("Rack"));
    QCOMPARE(m_wizard->state().templateLines(), QStringList{QStringLiteral("rack line")});
}

void TestLoadFilePage::uiFileFailuresKeepThePreviousState_data()
{
    QTest::addColumn<QString>("templateName");
    QTest::addColumn<QString>("message"); // a prefix of the warning
    QTest::addColumn<QString>("details"); // a prefix of its informative text; %1 is the site folder

    // Appended to the details of both missing-file rows; its %1 sits in the first part only.
    const QString namingRule
        = QStringLiteral(". A template's UI file lies beside it and is named after the template up to the first \".\", "
                         "followed by \".ui\": rack.east.template needs rack.ui.");
    QTest::newRow("no UI file") << QStringLiteral("lonely.template")
                                << QStringLiteral("Can't find matching UI file 'lonely.ui'")
                                << QStringLiteral("Looked for lonely.ui in the folder %1") + namingRule;
    QTest::newRow("UI file of the full name only")
        << QStringLiteral("dotted.name.template") << QStringLiteral("Can't find matching UI file 'dotted.ui'")
        << QStringLiteral("Looked for dotted.ui in the folder %1") + namingRule;
    // The file is one line: {"pages": [ {"title": } ]}
    QTest::newRow("invalid JSON") << QStringLiteral("broken.template") << QStringLiteral("Error parsing UI file : ")
                                  << QStringLiteral("%1/broken.ui, line:column 1:24");
    QTest::newRow("empty pages") << QStringLiteral("nopages.template") << QStringLiteral("No pages defined in UI file")
                                 << QStringLiteral("%1/nopages.ui");
    // The UI file's top level is an array, so there is no "pages" key.
    QTest::newRow("root array") << QStringLiteral("nopagekey.template")
                                << QStringLiteral("Missing 'pages' element in UI file")
                                << QStringLiteral("%1/nopagekey.ui");
}

void TestLoadFilePage::uiFileFailuresKeepThePreviousState()
{
    QFETCH(QString, templateName);
    QFETCH(QString, message);
    QFETCH(QString, details);
    // dotted.name.ui exists but dotted.ui does not, so the row proves a UI file named after the
    // full template name is ignored.
    write(siteFile(QStringLiteral("dotted.name.template")), "x\n");
    write(siteFile(QStringLiteral("dotted.name.ui")), R"({"pages":[{}]})");

    choose(siteFile(QStringLiteral("site.template")));
    QCOMPARE(m_wizard->inputPageCount(), 2);
    QWizardPage* firstPage = m_wizard->page(2);
    WizardState& state = m_wizard->state();
    // An answer given before the failed load must survive it.
    state.setTag(2, QStringLiteral("VOIP_IP"), QStringLiteral("10.0.0.1"));
    const QString shownPath = pathEdit()->text();

    choose(siteFile(templateName));
    QCOMPARE(Prompts::warningsShown().size(), 1);
    QVERIFY2(Prompts::warningsShown().first().startsWith(message), qPrintable(Prompts::warningsShown().first()));
    QCOMPARE(Prompts::shown().last().title, QStringLiteral("Warning"));
    // The details text uses native separators, with %1 filled by the site folder.
    QCOMPARE(Prompts::shown().last().informativeText,
             QDir::toNativeSeparators(details.arg(QFileInfo(siteFile(templateName)).absolutePath())));

    QCOMPARE(m_wizard->inputPageCount(), 2);
    // The same page object, so the earlier pages were kept, not rebuilt.
    QCOMPARE(m_wizard->page(2), firstPage);
    QCOMPARE(m_wizard->pageIds(), QList<int>({0, 1, 2, 3, 4}));
    QCOMPARE(state.pageTags().value(2).value(QStringLiteral("VOIP_IP")), QStringLiteral("10.0.0.1"));
    QCOMPARE(state.templateLines(), m_siteLines);
    QCOMPARE(state.templatePath(), siteFile(QStringLiteral("site.template")));
    QCOMPARE(pathEdit()->text(), shownPath);
    QCOMPARE(viewLines(), m_siteLines);
    // What the load did before the failure is not undone.
    QVERIFY(state.outputFileName().isEmpty());
}

void TestLoadFilePage::tagsFileRestoresTheAnswers()
{
    const QString tagsPath = m_dir->filePath(QStringLiteral("saved/run.tags"));
    write(tagsPath,
          QByteArray("/out/chosen.ini\n") + siteFile(QStringLiteral("site.template")).toLocal8Bit()
              + "\n%MODE% sbc\n%VOIP_IP% 192.168.0.9\n%VOIP_IP% 192.168.0.10\n%UNUSED_PREFIX_LEN% 24\n");
    // A UI file beside the tags file must not be used.
    write(m_dir->filePath(QStringLiteral("saved/run.ui")), R"({"pages":[{"title":"Wrong"}]})");
    write(m_dir->filePath(QStringLiteral("saved/site.ui")), R"({"pages":[{"title":"Wrong"}]})");

    choose(tagsPath);
    WizardState& state = m_wizard->state();
    QVERIFY(Prompts::warningsShown().isEmpty());
    QCOMPARE(state.outputFileName(), QStringLiteral("/out/chosen.ini"));
    QCOMPARE(state.templatePath(), siteFile(QStringLiteral("site.template")));
    QString unused;
    QVERIFY(state.restoredValue(QStringLiteral("UNUSED_PREFIX_LEN"), unused));
    QCOMPARE(unused, QStringLiteral("24"));
    QCOMPARE(m_wizard->inputPageCount(), 2);
    auto* network = qobject_cast<InputPage*>(m_wizard->page(2));
    QCOMPARE(network->title(), QStringLiteral("Network"));
    QCOMPARE(network->findChild<QLineEdit*>(QStringLiteral("VOIP_IP"))->text(), QStringLiteral("192.168.0.10"));
    // The file stores "sbc", and the combo box shows its entry "SBC".
    QCOMPARE(network->findChild<QComboBox*>(QStringLiteral("MODE"))->currentText(), QStringLiteral("SBC"));
    QCOMPARE(pathEdit()->text(), QDir::toNativeSeparators(siteFile(QStringLiteral("site.template"))));
    QCOMPARE(state.templateLines(), m_siteLines);
    // The remembered folder is that of the tags file, not of the template it names.
    QCOMPARE(Settings::string(Settings::Key::OpenPath), QFileInfo(tagsPath).absolutePath());
    // Two questions have an answer in the file; the unused value does not count.
    auto* restored = m_page->findChild<QLabel*>(QStringLiteral("restoredLabel"));
    QVERIFY(!restored->isHidden());
    // Two questions get an answer, MODE and VOIP_IP; the repeated VOIP_IP counts once and
    // UNUSED_PREFIX_LEN, kept as a restored value above, not at all.
    QCOMPARE(restored->text(), QStringLiteral("2 answers restored from ") + QDir::toNativeSeparators(tagsPath));

    choose(siteFile(QStringLiteral("site.template")));
    // Loading a plain template hides the restored-answers label again.
    QVERIFY(restored->isHidden());
}

void TestLoadFilePage::tagsFileFailuresAreSilent_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    QTest::addColumn<QString>("outputName");

    // Empty content means no file is written, so the chosen path does not exist.
    QTest::newRow("no such file") << QByteArray() << QString();
    // Only the empty first line is wrong here, since @TEMPLATE@ becomes the real site template
    // path; no output name is taken.
    QTest::newRow("empty first line") << QByteArray("\n@TEMPLATE@\n%A% 1\n") << QString();
    // The output name from the first line is kept even though the named template can't be found.
    QTest::newRow("template moved") << QByteArray("/out/x.ini\n/nowhere/site.template\n%A% 1\n")
                                    << QStringLiteral("/out/x.ini");
    QTest::newRow("no second line") << QByteArray("/out/x.ini\n") << QStringLiteral("/out/x.ini");
}

void TestLoadFilePage::tagsFileFailuresAreSilent()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, outputName);

    choose(siteFile(QStringLiteral("rack.east.template")));
    QCOMPARE(m_wizard->inputPageCount(), 1);
    WizardState& state = m_wizard->state();
    // The failed tags load must clear this restored value while keeping the rack pages and text.
    state.setRestoredValue(QStringLiteral("OLD"), QStringLiteral("1"));

    const QString tagsPath = m_dir->filePath(QStringLiteral("saved/bad.tags"));
    if (!content.isEmpty()) {
        // The placeholder is swapped for the real site template path before writing.
        content.replace("@TEMPLATE@", siteFile(QStringLiteral("site.template")).toLocal8Bit());
        write(tagsPath, content);
    }
    choose(tagsPath);

    QVERIFY(Prompts::warningsShown().isEmpty());
    QCOMPARE(state.outputFileName(), outputName);
    QVERIFY(state.restoredValues().isEmpty());
    QCOMPARE(m_wizard->inputPageCount(), 1);
    QCOMPARE(state.templateLines(), QStringList{QStringLiteral("rack line")});
}

void TestLoadFilePage::upperCaseTagsExtensionIsATemplate()
{
    // The extension ".TAGS" in upper case is not read as a tags file: the file loads as a template
    // with saved.ui beside it.
    const QString path = siteFile(QStringLiteral("saved.TAGS"));
    write(path,
          QByteArray("/out/x.ini\n") + siteFile(QStringLiteral("rack.east.template")).toLocal8Bit() + "\n%A% 1\n");
    write(siteFile(QStringLiteral("saved.ui")), R"({"fileName":"from-ui.ini","pages":[{"title":"Saved"}]})");

    choose(path);
    WizardState& state = m_wizard->state();
    QVERIFY(Prompts::warningsShown().isEmpty());
    QCOMPARE(state.templatePath(), path);
    QVERIFY(state.restoredValues().isEmpty());
    // The output name comes from the UI file's fileName, not from the file's first line.
    QCOMPARE(state.outputFileName(), QStringLiteral("from-ui.ini"));
    QCOMPARE(m_wizard->page(2)->title(), QStringLiteral("Saved"));
    // The tags lines become the template text verbatim.
    QCOMPARE(state.templateLines().value(0), QStringLiteral("/out/x.ini"));
    QCOMPARE(state.templateLines().value(2), QStringLiteral("%A% 1"));
}

void TestLoadFilePage::unreadableTemplateKeepsTheText()
{
    choose(siteFile(QStringLiteral("site.template")));
    // A folder named like a template gives a path that cannot be read as a file.
    QVERIFY(QDir().mkpath(siteFile(QStringLiteral("folder.template"))));
    write(siteFile(QStringLiteral("folder.ui")), R"({"pages":[{"title":"Folder"}]})");

    choose(siteFile(QStringLiteral("folder.template")));
    WizardState& state = m_wizard->state();
    // No warning: the UI pages and shown path switch to the new name, while the state keeps the
    // earlier template's path and lines.
    QVERIFY(Prompts::warningsShown().isEmpty());
    QCOMPARE(m_wizard->inputPageCount(), 1);
    QCOMPARE(m_wizard->page(2)->title(), QStringLiteral("Folder"));
    QCOMPARE(pathEdit()->text(), QDir::toNativeSeparators(siteFile(QStringLiteral("folder.template"))));
    QCOMPARE(state.templatePath(), siteFile(QStringLiteral("site.template")));
    QCOMPARE(state.templateLines(), m_siteLines);
    QCOMPARE(viewLines(), m_siteLines);
}

void TestLoadFilePage::largeTemplateLoadsWhole()
{
    write(siteFile(QStringLiteral("parts/block.inc")), "; included block\nIncludedParam = %MODE%\n");
    QByteArray text;
    text.reserve(4 * 1024 * 1024);
    // 100000 lines: 1000 include lines (i = 0, 100, ..., 99900) each expand to the block's 2
    // lines, plus 99000 other lines, which gives 101000; i = 0 is an include, so the block opens
    // the result.
    for (int i = 0; i < 100000; ++i) {
        if (i % 100 == 0) {
            text += "#include parts/block.inc\n";
        } else if (i % 10 == 0) {
            text += "[Section" + QByteArray::number(i) + "]\n";
        } else {
            text += "Parameter" + QByteArray::number(i) + " = %VOIP_IP% ; note\n";
        }
    }
    write(siteFile(QStringLiteral("big.template")), text);
    // A minimal UI file with one page and one item, enough for the load to succeed.
    write(siteFile(QStringLiteral("big.ui")), R"({"pages":[{"items":[{"paramName":"VOIP_IP"}]}]})");

    choose(siteFile(QStringLiteral("big.template")));
    const QStringList& lines = m_wizard->state().templateLines();
    QCOMPARE(lines.size(), 101000);
    QCOMPARE(lines.mid(0, 3),
             QStringList({QStringLiteral("; included block"), QStringLiteral("IncludedParam = %MODE%"),
                          QStringLiteral("Parameter1 = %VOIP_IP% ; note")}));
    QCOMPARE(lines.last(), QStringLiteral("Parameter99999 = %VOIP_IP% ; note"));
    // The view holds as many blocks as there are lines, so it shows the template whole rather than
    // cut short.
    QCOMPARE(templateView()->document()->blockCount(), 101000);
    QCOMPARE(viewLines(), lines);
}

QTEST_MAIN(TestLoadFilePage)
#include "TestLoadFilePage.moc"
