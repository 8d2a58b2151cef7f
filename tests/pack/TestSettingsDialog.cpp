/*
 * Checks the settings dialog under Qt Test: its widgets, its grid layout, the state it opens in
 * from stored settings, and what OK and Cancel write back. init empties the settings and the
 * recorded prompts, and then each test builds a new SettingsDialog with no parent. Controls are
 * found through widgets(), which matches line edits by tooltip and radio and push buttons by their
 * text, or through findChild by object name. Results are read back through the static
 * SettingsDialog and Settings accessors, or by opening a second dialog. Prompts runs in test mode,
 * so the browse button takes a preset file name and records each prompt's title and start folder.
 */
#include "TestIsolation.h"

#include "app/Prompts.h"
#include "pack/Settings.h"
#include "pack/SettingsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptyStoreInitialState();
    void layoutAndTexts();
    void gridPlacesEveryWidget();
    void openInStoredMode_data();
    void openInStoredMode();
    void radioButtonsEnableFields();
    void acceptTrimsAndStores();
    void cancelStoresNothing();
    void browseFillsPath();
    void keepHistoryStoredOnAccept();
    void passwordKeptForTheRun();
    void browseStartsAtThePackFolder_data();
    void browseStartsAtThePackFolder();
    void longPathShowsItsEnd();

private:
    // Pointers to the dialog's controls, filled by widgets(); each one stays null if no matching
    // control was found.
    struct Widgets
    {
        QLineEdit* url;
        QLineEdit* username;
        QLineEdit* password;
        QLineEdit* path;
        QRadioButton* none;
        QRadioButton* local;
        QRadioButton* remote;
        QPushButton* browse;
    };
    static Widgets widgets(SettingsDialog& dialog);
};

// Lookups go by the user-visible tooltip or button text rather than object name, so changing those
// texts makes the lookup return null here.
TestSettingsDialog::Widgets TestSettingsDialog::widgets(SettingsDialog& dialog)
{
    // Value-initialised so any control that is not found stays null, which emptyStoreInitialState
    // checks before anything dereferences it.
    Widgets w{};
    for (auto* edit : dialog.findChildren<QLineEdit*>()) {
        if (edit->toolTip() == QLatin1String("URL of the template pack")) {
            w.url = edit;
        } else if (edit->toolTip() == QLatin1String("Authentication username")) {
            w.username = edit;
        } else if (edit->toolTip() == QLatin1String("Authentication password")) {
            w.password = edit;
        } else if (edit->toolTip() == QLatin1String("Path of the template pack")) {
            w.path = edit;
        }
    }
    for (auto* radio : dialog.findChildren<QRadioButton*>()) {
        if (radio->text() == QLatin1String("No Template Pack")) {
            w.none = radio;
        } else if (radio->text() == QLatin1String("Local Template Pack")) {
            w.local = radio;
        } else if (radio->text() == QLatin1String("Remote Template Pack")) {
            w.remote = radio;
        }
    }
    for (auto* button : dialog.findChildren<QPushButton*>()) {
        // Takes the last button whose text is "..."; the dialog is expected to have exactly one.
        if (button->text() == QLatin1String("...")) {
            w.browse = button;
        }
    }
    return w;
}

void TestSettingsDialog::initTestCase()
{
    // A second run asks the real credential store over a session bus that leads nowhere.
    TestIsolation::isolate(!qEnvironmentVariableIsEmpty("PLENWICK_EXPECT_NO_STORE"));
    // Puts Prompts in test mode so file dialogs return the name set by setNextFileName instead of
    // blocking on a real window.
    Prompts::setTestMode(true);
}

void TestSettingsDialog::init()
{
    // Each test starts from empty settings and an empty prompt log, so that stored values,
    // lastDirectories() and shown() only reflect the current test.
    TestIsolation::clearSettings();
    Prompts::clear();
}

void TestSettingsDialog::emptyStoreInitialState()
{
    SettingsDialog dialog(nullptr);
    const Widgets w = widgets(dialog);
    // All eight lookups must succeed before the loops below dereference them.
    QVERIFY(w.url && w.username && w.password && w.path && w.none && w.local && w.remote && w.browse);
    QVERIFY(w.none->isChecked());
    QVERIFY(!w.local->isChecked() && !w.remote->isChecked());
    // With nothing stored the mode is None, so every field is empty and disabled, and the browse
    // button is disabled as well.
    for (QLineEdit* edit : {w.url, w.username, w.password, w.path}) {
        QVERIFY(edit->text().isEmpty());
        QVERIFY(!edit->isEnabled());
    }
    QVERIFY(!w.browse->isEnabled());
    QCOMPARE(w.password->echoMode(), QLineEdit::Password);
    // The confirm-load box is found by object name because its text is not checked here; it
    // defaults to unchecked.
    auto* confirm = dialog.findChild<QCheckBox*>(QStringLiteral("confirmLoadCheck"));
    QVERIFY(confirm);
    QVERIFY(!confirm->isChecked());
}

void TestSettingsDialog::layoutAndTexts()
{
    SettingsDialog dialog(nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Settings"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QStringList labels;
    for (auto* label : dialog.findChildren<QLabel*>()) {
        // The password note is the one label with no buddy, so it is left out of both the text
        // list and the buddy check.
        if (label->objectName() == QLatin1String("passwordNote")) {
            continue;
        }
        labels.append(label->text());
        QVERIFY(label->buddy());
    }
    // Sorting makes the comparison independent of the order in which findChildren returns the
    // labels; the trailing spaces in each text belong to the expected texts.
    labels.sort();
    QCOMPARE(labels,
             QStringList({QStringLiteral("Password:    "), QStringLiteral("Path:    "), QStringLiteral("URL:        "),
                          QStringLiteral("Username:    ")}));
    auto* box = dialog.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QVERIFY(dialog.findChild<QGroupBox*>());
}

void TestSettingsDialog::gridPlacesEveryWidget()
{
    SettingsDialog dialog(nullptr);
    // The outer layout is a grid with one column: the template frame in row 0, the device group in
    // row 1 and the button box in row 2.
    auto* outer = qobject_cast<QGridLayout*>(dialog.layout());
    QVERIFY(outer);
    auto* frame = dialog.findChild<QGroupBox*>();
    QVERIFY(frame);
    QVERIFY(frame->title().isEmpty());
    auto* buttonBox = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QVERIFY(outer->indexOf(frame) >= 0 && outer->indexOf(buttonBox) >= 0);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    outer->getItemPosition(outer->indexOf(frame), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({0, 0}));
    auto* deviceGroup = dialog.findChild<QGroupBox*>(QStringLiteral("deviceGroup"));
    // The keep-history check box must sit inside the device group, not inside the template frame.
    QVERIFY(deviceGroup && deviceGroup->isAncestorOf(dialog.findChild<QCheckBox*>(QStringLiteral("keepHistoryCheck"))));
    outer->getItemPosition(outer->indexOf(deviceGroup), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({1, 0}));
    outer->getItemPosition(outer->indexOf(buttonBox), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(QList<int>({row, column}), QList<int>({2, 0}));

    auto* grid = qobject_cast<QGridLayout*>(frame->layout());
    QVERIFY(grid);
    // clang-format off
    const QList<QPair<QString, QList<int>>> expected = {
        {QStringLiteral("noPackRadio"),     {0, 0, 1, 2}},
        {QStringLiteral("localPackRadio"),  {1, 0, 1, 2}},
        {QStringLiteral("pathLabel"),       {2, 0, 1, 1}},
        {QStringLiteral("pathEdit"),        {2, 1, 1, 1}},
        {QStringLiteral("browseButton"),    {2, 2, 1, 1}},
        {QStringLiteral("remotePackRadio"), {3, 0, 1, 2}},
        {QStringLiteral("urlLabel"),        {4, 0, 1, 1}},
        {QStringLiteral("urlEdit"),         {4, 1, 1, 2}},
        {QStringLiteral("usernameLabel"),   {5, 0, 1, 1}},
        {QStringLiteral("usernameEdit"),    {5, 1, 1, 1}},
        {QStringLiteral("passwordLabel"),   {6, 0, 1, 1}},
        {QStringLiteral("passwordEdit"),    {6, 1, 1, 1}},
    };
    // clang-format on
    for (const auto& item : expected) {
        const int index = grid->indexOf(dialog.findChild<QWidget*>(item.first));
        // A widget that is missing or outside this grid gives index -1; the object name is printed
        // so the failing item can be told apart.
        QVERIFY2(index >= 0, qPrintable(item.first));
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), item.second);
    }
    // Each labelName/editName pair must be linked as buddies, so a label's mnemonic moves focus to
    // its own field.
    for (const char* field : {"url", "username", "password", "path"}) {
        const QString name = QString::fromLatin1(field);
        QCOMPARE(dialog.findChild<QLabel*>(name + QStringLiteral("Label"))->buddy(),
                 dialog.findChild<QWidget*>(name + QStringLiteral("Edit")));
    }
}

void TestSettingsDialog::openInStoredMode_data()
{
    // An invalid QVariant means no template/mode key is written at all, so the dialog must derive
    // the mode from the URL alone.
    QTest::addColumn<QVariant>("mode");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("checked");
    // With no mode stored, a non-empty URL opens the dialog in Remote mode.
    QTest::newRow("only url") << QVariant() << QStringLiteral("http://h/p.zip")
                              << QStringLiteral("Remote Template Pack");
    // Mode 7 is not one of the dialog's modes, so it falls back to No Template Pack and the empty
    // URL is shown.
    QTest::newRow("mode 7") << QVariant(7) << QString() << QStringLiteral("No Template Pack");
    // A stored mode 1 wins over the URL: the dialog opens in Local mode although a URL is present.
    QTest::newRow("local") << QVariant(1) << QStringLiteral("http://h/p.zip") << QStringLiteral("Local Template Pack");
}

void TestSettingsDialog::openInStoredMode()
{
    QFETCH(QVariant, mode);
    QFETCH(QString, url);
    QFETCH(QString, checked);
    {
        // Written straight to QSettings and closed at the end of the block, so the dialog reads
        // these values the way they would be stored on disk.
        QSettings store(QStringLiteral("Velmorin"), QStringLiteral("plenwick"));
        if (mode.isValid()) {
            store.setValue(QStringLiteral("template/mode"), mode);
        }
        store.setValue(QStringLiteral("template/url"), url);
    }
    SettingsDialog dialog(nullptr);
    const Widgets w = widgets(dialog);
    for (QRadioButton* radio : {w.none, w.local, w.remote}) {
        QCOMPARE(radio->isChecked(), radio->text() == checked);
    }
    QCOMPARE(w.url->text(), url);
    // Only the field belonging to the checked mode is enabled, whichever row is running.
    QCOMPARE(w.url->isEnabled(), w.remote->isChecked());
    QCOMPARE(w.path->isEnabled(), w.local->isChecked());
}

void TestSettingsDialog::radioButtonsEnableFields()
{
    SettingsDialog dialog(nullptr);
    const Widgets w = widgets(dialog);
    // setChecked emits the toggled signal synchronously, so the enabled states below are already
    // updated without running an event loop.
    w.local->setChecked(true);
    QVERIFY(w.path->isEnabled() && w.browse->isEnabled());
    QVERIFY(!w.url->isEnabled() && !w.username->isEnabled() && !w.password->isEnabled());
    w.remote->setChecked(true);
    QVERIFY(!w.path->isEnabled() && !w.browse->isEnabled());
    QVERIFY(w.url->isEnabled() && w.username->isEnabled() && w.password->isEnabled());
    // The three radios are mutually exclusive: checking Remote unchecks Local.
    QVERIFY(!w.local->isChecked());
}

void TestSettingsDialog::acceptTrimsAndStores()
{
    SettingsDialog dialog(nullptr);
    const Widgets w = widgets(dialog);
    w.remote->setChecked(true);
    // Spaces and a tab around the URL, and spaces around the username and path, must all be
    // trimmed before storing.
    w.url->setText(QStringLiteral("  http://packs.example/pack.zip \t"));
    w.username->setText(QStringLiteral(" user "));
    // The path is entered while Remote is checked and is still stored, as the reopened dialog at
    // the end shows.
    w.path->setText(QStringLiteral(" /tmp/pack.zip "));
    dialog.findChild<QCheckBox*>(QStringLiteral("confirmLoadCheck"))->setChecked(true);
    // accept() stores the values and sets the result, with no need to exec() the dialog.
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    QCOMPARE(SettingsDialog::templateUrl(), QStringLiteral("http://packs.example/pack.zip"));
    QCOMPARE(SettingsDialog::templateAuthUsername(), QStringLiteral("user"));
    QCOMPARE(SettingsDialog::templatePackPath(), QStringLiteral("/tmp/pack.zip"));
    QCOMPARE(SettingsDialog::templateMode(), PackSource::Remote);
    QVERIFY(SettingsDialog::confirmLoad());

    SettingsDialog again(nullptr);
    const Widgets w2 = widgets(again);
    QVERIFY(w2.remote->isChecked());
    QCOMPARE(w2.path->text(), QStringLiteral("/tmp/pack.zip"));
}

void TestSettingsDialog::cancelStoresNothing()
{
    // Set up stored values that the dialog must leave untouched when cancelled.
    Settings::setValue(Settings::Key::TemplatePath, QStringLiteral("/old.zip"));
    Settings::setTemplateMode(PackSource::Local);
    {
        SettingsDialog dialog(nullptr);
        const Widgets w = widgets(dialog);
        w.path->setText(QStringLiteral("/new.zip"));
        w.none->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("confirmLoadCheck"))->setChecked(true);
        // After reject(), none of the edits, the None radio or the checked box may reach the
        // settings.
        dialog.reject();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    QCOMPARE(SettingsDialog::templatePackPath(), QStringLiteral("/old.zip"));
    QCOMPARE(SettingsDialog::templateMode(), PackSource::Local);
    // confirmLoad was false after init cleared the settings and stays false.
    QVERIFY(!SettingsDialog::confirmLoad());
}

void TestSettingsDialog::browseFillsPath()
{
    Settings::setTemplateMode(PackSource::Local);
    SettingsDialog dialog(nullptr);
    const Widgets w = widgets(dialog);
    w.path->setText(QStringLiteral("/kept.zip"));
    // An empty next file name stands for a cancelled chooser, so the path field keeps its text.
    Prompts::setNextFileName(QString());
    QTest::mouseClick(w.browse, Qt::LeftButton);
    QCOMPARE(w.path->text(), QStringLiteral("/kept.zip"));
    Prompts::setNextFileName(QStringLiteral("/chosen/pack.zip"));
    QTest::mouseClick(w.browse, Qt::LeftButton);
    QCOMPARE(w.path->text(), QStringLiteral("/chosen/pack.zip"));
    // shown() records every prompt; the last one must carry this title.
    QCOMPARE(Prompts::shown().last().title, QStringLiteral("Load Template Pack"));
}

// On by default; turned off only by OK, and shown as stored the next time.
void TestSettingsDialog::keepHistoryStoredOnAccept()
{
    {
        SettingsDialog dialog(nullptr);
        auto* check = dialog.findChild<QCheckBox*>(QStringLiteral("keepHistoryCheck"));
        // On by default even though init cleared every setting.
        QVERIFY(check->isChecked());
        check->setChecked(false);
        // Unchecking and then cancelling leaves the stored value on.
        dialog.reject();
    }
    QVERIFY(SettingsDialog::keepLoadHistory());
    {
        SettingsDialog dialog(nullptr);
        dialog.findChild<QCheckBox*>(QStringLiteral("keepHistoryCheck"))->setChecked(false);
        dialog.accept();
    }
    QVERIFY(!SettingsDialog::keepLoadHistory());
    SettingsDialog dialog(nullptr);
    QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("keepHistoryCheck"))->isChecked());
}

// Without a credential store the pack password lasts for the run, out of the settings file, and the
// dialog says so.
void TestSettingsDialog::passwordKeptForTheRun()
{
    {
        SettingsDialog dialog(nullptr);
        const Widgets w = widgets(dialog);
        // The note is expected visible in both runs of the suite, so neither run gives this test a
        // reachable credential store.
        auto* note = dialog.findChild<QLabel*>(QStringLiteral("passwordNote"));
        QVERIFY(note);
        QVERIFY(!note->isHidden());
        QCOMPARE(note->text(),
                 QStringLiteral("This system has no credential store: the password is kept until Plenwick quits"));
        w.remote->setChecked(true);
        w.password->setText(QStringLiteral("pack-secret"));
        dialog.accept();
    }
    // The password is read back within the same run although the settings file bytes must not
    // contain it.
    QCOMPARE(SettingsDialog::templateAuthPassword(), QStringLiteral("pack-secret"));
    QVERIFY(!TestIsolation::settingsFileBytes().contains("pack-secret"));
    SettingsDialog again(nullptr);
    // A new dialog fills the password field from the value kept for the run.
    QCOMPARE(widgets(again).password->text(), QStringLiteral("pack-secret"));
}

void TestSettingsDialog::browseStartsAtThePackFolder_data()
{
    // Each text is passed through arg() with the temporary folder, so "%1/packs/pack.zip" becomes
    // a real path below that folder.
    QTest::addColumn<QString>("path"); // %1 is an existing folder
    QTest::addColumn<QString>("startFolder");
    QTest::newRow("pack file") << QStringLiteral("%1/packs/pack.zip") << QStringLiteral("%1/packs");
    // The stored file no longer exists, but its folder does, so browsing starts in that folder.
    QTest::newRow("file gone, folder there") << QStringLiteral("%1/packs/old.zip") << QStringLiteral("%1/packs");
    // Neither the file nor its folder exists, so no start folder is given; the same holds when no
    // path is stored.
    QTest::newRow("folder gone") << QStringLiteral("%1/gone/pack.zip") << QString();
    QTest::newRow("no pack yet") << QString() << QString();
}

void TestSettingsDialog::browseStartsAtThePackFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, startFolder);
    QTemporaryDir dir;
    // Creates packs/pack.zip as an empty file, so the "pack file" row points at a file that
    // exists.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("packs")));
    QFile pack(dir.filePath(QStringLiteral("packs/pack.zip")));
    QVERIFY(pack.open(QIODevice::WriteOnly));
    pack.close();
    // Local mode is set so the browse button is enabled when the dialog opens.
    Settings::setTemplateMode(PackSource::Local);
    Settings::setValue(Settings::Key::TemplatePath, path.arg(dir.path()));

    SettingsDialog dialog(nullptr);
    QTest::mouseClick(widgets(dialog).browse, Qt::LeftButton);
    // Prompts was cleared in init, so the list holds exactly the folder passed to this one browse
    // prompt.
    QCOMPARE(Prompts::lastDirectories(), QStringList{startFolder.arg(dir.path())});
}

namespace {
    // Asks the line edit where its text cursor is drawn, in the edit's own coordinates.
    bool cursorShows(QLineEdit* edit)
    {
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // The cursor counts as shown only if its centre lies strictly between the left and right
        // edges of the field.
        return cursor.center().x() > 0 && cursor.center().x() < edit->width();
    }
} // namespace

void TestSettingsDialog::longPathShowsItsEnd()
{
    // 5 + 6 × 40 + 9 = 254 characters, far wider than the path field.
    const QString path
        = QStringLiteral("/srv/") + QString(40, QLatin1Char('d')).repeated(6) + QStringLiteral("/pack.zip");
    Settings::setTemplateMode(PackSource::Local);
    Settings::setValue(Settings::Key::TemplatePath, path);
    SettingsDialog dialog(nullptr);
    // The dialog must be shown and exposed so the line edit has a real width and scroll position.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLineEdit* edit = widgets(dialog).path;
    // Guards the test itself: if the path fitted, the cursor would show whether or not the field
    // scrolled.
    QVERIFY(edit->fontMetrics().horizontalAdvance(path) > edit->width());
    // The cursor sits after "pack.zip" and inside the field, so the end of the path is what shows.
    QCOMPARE(edit->cursorPosition(), path.size());
    // Retried because the field may scroll to the cursor only after further events are processed.
    QTRY_VERIFY(cursorShows(edit));

    // Browsing replaces the text; the new text must also leave the cursor at its end and in view.
    Prompts::setNextFileName(path + QStringLiteral(".new"));
    QTest::mouseClick(widgets(dialog).browse, Qt::LeftButton);
    QCOMPARE(edit->cursorPosition(), edit->text().size());
    QTRY_VERIFY(cursorShows(edit));
}

QTEST_MAIN(TestSettingsDialog)
#include "TestSettingsDialog.moc"
