/*
 * Tests the Plenwick wizard: its pages and window setup at first start, the order of its buttons,
 * how input pages are rebuilt from a JSON array, where its logo comes from, the Settings dialog,
 * when Finish is enabled, and when closing asks before answers are discarded. initTestCase puts
 * Prompts in test mode. The tests then queue answers and file names with Prompts and read the
 * questions asked back from Prompts::shown(). init() clears settings and deletes the template pack
 * folder, so each test starts with no pack. Modal dialogs are handled from QTimer::singleShot(0)
 * callbacks, which run inside the dialog's own event loop. AnsweredWizard builds the one-field
 * wizard that the Finish and discard tests share.
 */
#include "FakeHttpServer.h"
#include "TestIsolation.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePackPaths.h"
#include "review/FinishPage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestPlenwick : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void firstStart();
    void buttonsLeftToRight();
    void rebuildMoreThenFewerPages();
    void rebuildWithNonObjectElements();
    void logoFromTemplatePack();
    void settingsCancelledStoresNothing();
    void settingsAccepted();
    void finishFollowsTheSavedOutput();
    void discardQuestion_data();
    void discardQuestion();

private:
    void chooseRemotePack(const QString& url);
    static QJsonArray pages(int count);
    static QImage logo(const Plenwick& wizard);
};

// Converting to one pixel format means comparisons with the resource image fail only on real pixel
// differences, not on format.
QImage TestPlenwick::logo(const Plenwick& wizard)
{
    return wizard.pixmap(QWizard::LogoPixmap).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Each element is an object holding only a title. A count of 0 gives an empty array.
QJsonArray TestPlenwick::pages(int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        array.append(QJsonObject{{QStringLiteral("title"), QStringLiteral("Page %1").arg(i)}});
    }
    return array;
}

void TestPlenwick::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
}

void TestPlenwick::init()
{
    TestIsolation::clearSettings();
    QDir(TemplatePackPaths::packFolder()).removeRecursively();
}

void TestPlenwick::firstStart()
{
    Plenwick wizard;
    // With no pack there are only the introduction, load and finish pages, with ids 0 to 2.
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2}));
    QCOMPARE(wizard.introPageId(), 0);
    QCOMPARE(wizard.loadPageId(), 1);
    QCOMPARE(wizard.finishPageId(), 2);
    QCOMPARE(wizard.inputPageCount(), 0);
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Plenwick"));
    QCOMPARE(wizard.wizardStyle(), QWizard::ModernStyle);
    const Qt::WindowFlags flags = wizard.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(logo(wizard),
             QPixmap(QStringLiteral(":/images/logo.png")).toImage().convertToFormat(QImage::Format_ARGB32));
    QCOMPARE(wizard.buttonText(QWizard::CustomButton1), QStringLiteral("Settings"));
    // The Help button exists and sits on the left, which buttonsLeftToRight then checks against
    // the other buttons.
    QVERIFY(wizard.testOption(QWizard::HaveHelpButton));
    QVERIFY(!wizard.testOption(QWizard::HelpButtonOnRight));
}

void TestPlenwick::buttonsLeftToRight()
{
    Plenwick wizard;
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    // Finish is shown on every page so its place in the row can be seen.
    wizard.setOption(QWizard::HaveFinishButtonOnEarlyPages, true);
    wizard.setOption(QWizard::NoBackButtonOnStartPage, false);
    // Lets the wizard lay out its button row again after the option changes, before any positions
    // are read.
    QApplication::processEvents();
    const QList<QWizard::WizardButton> order = {QWizard::HelpButton, QWizard::CustomButton1, QWizard::BackButton,
                                                QWizard::NextButton, QWizard::CancelButton,  QWizard::FinishButton};
    int lastX = -1;
    for (QWizard::WizardButton which : order) {
        QAbstractButton* button = wizard.button(which);
        QVERIFY(button->isVisible());
        // Positions are taken in wizard coordinates. Each must be strictly right of the one
        // before, and starting from -1 lets a first button at x = 0 pass.
        const int x = button->mapTo(&wizard, QPoint(0, 0)).x();
        QVERIFY2(x > lastX, qPrintable(button->text()));
        lastX = x;
    }
}

void TestPlenwick::rebuildMoreThenFewerPages()
{
    Plenwick wizard;
    wizard.rebuildInputPages(pages(3), QDir::temp());
    // Three input pages go between load (1) and finish, as ids 2, 3 and 4, which pushes finish to
    // 5.
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5}));
    QCOMPARE(wizard.inputPageCount(), 3);
    QCOMPARE(wizard.finishPageId(), 5);
    QVERIFY(!wizard.page(1)->isFinalPage());

    WizardState& state = wizard.state();
    state.setTag(3, QStringLiteral("ONLY_ON_3"), QStringLiteral("x"));
    state.setTag(4, QStringLiteral("ONLY_ON_4"), QStringLiteral("y"));

    // With one input page only id 2 remains. Tags stored for the removed pages 3 and 4 must go
    // with them, and no tag lines may remain.
    wizard.rebuildInputPages(pages(1), QDir::temp());
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3}));
    QCOMPARE(wizard.finishPageId(), 3);
    QCOMPARE(wizard.inputPageCount(), 1);
    QVERIFY(!state.allTags().contains(QStringLiteral("ONLY_ON_4")));
    QVERIFY(!state.allTags().contains(QStringLiteral("ONLY_ON_3")));
    QVERIFY(state.tagLines().isEmpty());

    wizard.rebuildInputPages(QJsonArray(), QDir::temp());
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2}));
    QCOMPARE(wizard.finishPageId(), 2);
}

void TestPlenwick::rebuildWithNonObjectElements()
{
    Plenwick wizard;
    const QJsonArray mixed = {QJsonValue(42), QJsonValue(QStringLiteral("text")), QJsonObject()};
    wizard.rebuildInputPages(mixed, QDir::temp());
    // Each of the three elements becomes an input page, even the number and the string, giving ids
    // 2 to 4 and finish at 5.
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5}));
}

void TestPlenwick::logoFromTemplatePack()
{
    // A solid red 150 by 40 image stands for the pack logo. Red at pixel (5, 5) proves the pack
    // file was used.
    QVERIFY(QDir().mkpath(TemplatePackPaths::packFolder()));
    QImage custom(150, 40, QImage::Format_RGB32);
    custom.fill(Qt::red);
    QVERIFY(custom.save(TemplatePackPaths::packFolder() + QStringLiteral("/logo.png")));
    {
        // The inner block destroys this wizard before the logo file is overwritten.
        Plenwick wizard;
        QCOMPARE(wizard.pixmap(QWizard::LogoPixmap).toImage().pixelColor(5, 5), QColor(Qt::red));
    }
    // An unreadable logo falls back on the built-in one.
    QFile broken(TemplatePackPaths::packFolder() + QStringLiteral("/logo.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a png");
    broken.close();
    Plenwick wizard;
    QCOMPARE(logo(wizard),
             QPixmap(QStringLiteral(":/images/logo.png")).toImage().convertToFormat(QImage::Format_ARGB32));
}

void TestPlenwick::chooseRemotePack(const QString& url)
{
    // Only the widgets are changed here. Accepting or closing the dialog is left to the caller. A
    // failing QVERIFY returns from this helper only, not from the calling test.
    auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
    QVERIFY(dialog);
    for (auto* radio : dialog->findChildren<QRadioButton*>()) {
        if (radio->text() == QLatin1String("Remote Template Pack")) {
            radio->setChecked(true);
        }
    }
    for (auto* edit : dialog->findChildren<QLineEdit*>()) {
        if (edit->toolTip() == QLatin1String("URL of the template pack")) {
            edit->setText(url);
        }
    }
}

void TestPlenwick::settingsCancelledStoresNothing()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    Plenwick wizard;
    wizard.show();
    wizard.next();
    // Fires inside the modal loop that settings() starts, and closes the dialog without accepting
    // it.
    QTimer::singleShot(0, this, [this, &server]() {
        chooseRemotePack(server.baseUrl() + QStringLiteral("/pack.zip"));
        QApplication::activeModalWidget()->close();
    });
    wizard.settings();
    QCOMPARE(SettingsDialog::templateMode(), PackSource::None);
    QVERIFY(SettingsDialog::templateUrl().isEmpty());
    QVERIFY(wizard.page(wizard.introPageId())->isComplete());
    // Gives any unwanted download time to reach the server before the test checks that none was
    // made.
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty());
}

void TestPlenwick::settingsAccepted()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpServer::Reply silent;
    silent.silent = true;
    // Every request gets a reply marked silent, and the test only counts the requests that arrive.
    server.setHandler([silent](const FakeHttpServer::Request&) { return silent; });
    Plenwick wizard;
    wizard.show();
    // Away from the introduction page: the refresh runs whatever page is current.
    wizard.next();
    QCOMPARE(wizard.currentId(), wizard.loadPageId());
    bool seen = false;
    QTimer::singleShot(0, this, [this, &seen, &server]() {
        auto* dialog = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // The dialog must be parented to the wizard, whose title is checked here.
        QCOMPARE(dialog->parentWidget()->windowTitle(), QStringLiteral("Plenwick"));
        chooseRemotePack(server.baseUrl() + QStringLiteral("/pack.zip"));
        seen = true;
        dialog->accept();
    });
    // Pressing the custom button must open the same settings dialog as settings(). Accepting it
    // stores the remote mode and starts one download of the chosen URL.
    wizard.customButtonClicked(QWizard::CustomButton1);
    QVERIFY(seen);
    QCOMPARE(SettingsDialog::templateMode(), PackSource::Remote);
    // After a remote pack is chosen, the introduction page is no longer complete.
    QVERIFY(!wizard.page(wizard.introPageId())->isComplete());
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path(), QByteArray("/pack.zip"));
}

namespace {
    // One input page with one field, and a template that shows its answer.
    struct AnsweredWizard
    {
        Plenwick wizard;
        QTemporaryDir dir;

        // One input page with field NAME, default "one". The template renders it as "name =
        // %NAME%", and the template path inside the temporary folder decides where the files are
        // saved.
        AnsweredWizard()
        {
            const QJsonObject field{{QStringLiteral("label"), QStringLiteral("Name")},
                                    {QStringLiteral("paramName"), QStringLiteral("NAME")},
                                    {QStringLiteral("default"), QStringLiteral("one")}};
            wizard.rebuildInputPages(QJsonArray{QJsonObject{{QStringLiteral("title"), QStringLiteral("Basics")},
                                                            {QStringLiteral("items"), QJsonArray{field}}}},
                                     QDir());
            wizard.state().setTemplateLines({QStringLiteral("name = %NAME%")});
            wizard.state().setTemplatePath(dir.filePath(QStringLiteral("site.template")));
            wizard.show();
        }
        QLineEdit* name()
        {
            // Page 2 is the only input page, so the field is looked up there by its paramName.
            return wizard.page(2)->findChild<QLineEdit*>(QStringLiteral("NAME"));
        }
        FinishPage* finishPage()
        {
            return qobject_cast<FinishPage*>(wizard.page(wizard.finishPageId()));
        }
        void toTheEnd()
        {
            while (wizard.currentId() != wizard.finishPageId()) {
                wizard.next();
            }
        }
        void save()
        {
            // Queues the path the save prompt will receive, then presses the finish page's save
            // button.
            Prompts::setNextFileName(dir.filePath(QStringLiteral("site.ini")));
            finishPage()->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        }
        bool finishEnabled()
        {
            return wizard.button(QWizard::FinishButton)->isEnabled();
        }
    };
} // namespace

// Finish stands for "the configuration shown is the one saved or loaded", also after going back.
void TestPlenwick::finishFollowsTheSavedOutput()
{
    // Clears queued answers and recorded questions left by earlier tests.
    Prompts::clear();
    AnsweredWizard w;
    w.toTheEnd();
    // Finish stays disabled on the review page until the configuration has been saved or loaded.
    QVERIFY(!w.finishEnabled());
    w.save();
    QVERIFY(w.finishEnabled());
    QCOMPARE(w.finishPage()->statusText(),
             QStringLiteral("Saved site.ini, site.tags in ") + QDir::toNativeSeparators(w.dir.path()));

    // Back, a changed answer and Next again: the file on disk holds the old text.
    w.wizard.back();
    w.name()->setText(QStringLiteral("two"));
    w.wizard.next();
    QCOMPARE(w.finishPage()->outputLines(), QStringList{QStringLiteral("name = two")});
    QVERIFY(!w.finishPage()->isComplete());
    QVERIFY(!w.finishEnabled());
    QCOMPARE(w.finishPage()->statusText(),
             QStringLiteral("The configuration changed since it was last saved or loaded: save or load it again to "
                            "finish."));

    // The answer that was saved makes the same configuration again.
    w.wizard.back();
    w.name()->setText(QStringLiteral("one"));
    w.wizard.next();
    QVERIFY(w.finishEnabled());

    // Saving the changed configuration replaces both files after one question.
    w.wizard.back();
    w.name()->setText(QStringLiteral("two"));
    w.wizard.next();
    // Answer 0 is the first choice of the replace question, which must name both existing files.
    Prompts::setNextAnswer(0);
    w.save();
    QVERIFY(w.finishEnabled());
    QCOMPARE(Prompts::shown().last().kind, QStringLiteral("choose"));
    QVERIFY(
        Prompts::shown().last().text.contains(QDir::toNativeSeparators(w.dir.filePath(QStringLiteral("site.ini")))));
    QVERIFY(
        Prompts::shown().last().text.contains(QDir::toNativeSeparators(w.dir.filePath(QStringLiteral("site.tags")))));
}

void TestPlenwick::discardQuestion_data()
{
    // Each where value is parsed by substring in discardQuestion. "saved" and both "after save"
    // rows contain "save", so they save first. The "after save" rows then go back to the input
    // page.
    QTest::addColumn<QString>("where"); // intro, load, input, review, saved, changed after save
    QTest::addColumn<bool>("asked");

    QTest::newRow("introduction page") << QStringLiteral("intro") << false;
    QTest::newRow("load page") << QStringLiteral("load") << false;
    QTest::newRow("input page") << QStringLiteral("input") << true;
    QTest::newRow("review page, not saved") << QStringLiteral("review") << true;
    QTest::newRow("review page, saved") << QStringLiteral("saved") << false;
    QTest::newRow("input page, nothing changed since the save") << QStringLiteral("back after save") << false;
    QTest::newRow("input page, changed after the save") << QStringLiteral("changed after save") << true;
}

// Cancel, Esc and closing the window ask before unsaved answers are thrown away.
void TestPlenwick::discardQuestion()
{
    QFETCH(QString, where);
    QFETCH(bool, asked);

    for (const QString& how : {QStringLiteral("Cancel"), QStringLiteral("Esc"), QStringLiteral("close")}) {
        // Answers queued but not used in one round are cleared before the next round.
        Prompts::clear();
        AnsweredWizard w;
        // The load page is one step from the introduction and the input page two. Rows past the
        // input page then go on to the finish page.
        if (where == QLatin1String("load")) {
            w.wizard.next();
        } else if (where != QLatin1String("intro")) {
            w.wizard.next();
            w.wizard.next();
        }
        if (where != QLatin1String("intro") && where != QLatin1String("load") && where != QLatin1String("input")) {
            w.toTheEnd();
        }
        if (where.contains(QLatin1String("save"))) {
            w.save();
            QVERIFY(w.finishEnabled());
        }
        if (where.contains(QLatin1String("after save"))) {
            w.wizard.back();
        }
        if (where == QLatin1String("changed after save")) {
            w.name()->setText(QStringLiteral("two"));
        }
        // Only questions asked from here on are checked, so any asked while saving are left out.
        const int shownBefore = Prompts::shown().size();

        // First "Keep working" (nothing queued stands for Esc on the question, as for a press of it), then "Discard".
        Prompts::setNextAnswer(1);
        Prompts::setNextAnswer(0);
        // When asked, the first attempt must leave the wizard open and the second must close it.
        // When not asked, a single attempt must close it at once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (how == QLatin1String("Cancel")) {
                w.wizard.button(QWizard::CancelButton)->click();
            } else if (how == QLatin1String("Esc")) {
                QTest::keyClick(&w.wizard, Qt::Key_Escape);
            } else {
                w.wizard.close();
            }
            if (!asked) {
                break;
            }
            QCOMPARE(w.wizard.isVisible(), attempt == 0);
        }
        QVERIFY2(!w.wizard.isVisible(), qPrintable(how));
        const QList<Prompts::Shown> shown = Prompts::shown().mid(shownBefore);
        // Two questions when asked, one per attempt, and none otherwise.
        QCOMPARE(shown.size(), asked ? 2 : 0);
        for (const Prompts::Shown& question : shown) {
            QCOMPARE(question.kind, QStringLiteral("choose"));
            QVERIFY(question.text.startsWith(QStringLiteral("Discard the answers?")));
        }
    }
}
QTEST_MAIN(TestPlenwick)
#include "TestPlenwick.moc"
