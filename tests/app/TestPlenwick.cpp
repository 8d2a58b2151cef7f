#include "FakeHttpServer.h"
#include "TestIsolation.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/WizardState.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePackPaths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QSettings>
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

private:
    void chooseRemotePack(const QString& url);
    static QJsonArray pages(int count);
    static QImage logo(const Plenwick& wizard);
};

QImage TestPlenwick::logo(const Plenwick& wizard)
{
    return wizard.pixmap(QWizard::LogoPixmap).toImage().convertToFormat(QImage::Format_ARGB32);
}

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
    QApplication::processEvents();
    const QList<QWizard::WizardButton> order = {QWizard::HelpButton, QWizard::CustomButton1, QWizard::BackButton,
                                                QWizard::NextButton, QWizard::CancelButton,  QWizard::FinishButton};
    int lastX = -1;
    for (QWizard::WizardButton which : order) {
        QAbstractButton* button = wizard.button(which);
        QVERIFY(button->isVisible());
        const int x = button->mapTo(&wizard, QPoint(0, 0)).x();
        QVERIFY2(x > lastX, qPrintable(button->text()));
        lastX = x;
    }
}

void TestPlenwick::rebuildMoreThenFewerPages()
{
    Plenwick wizard;
    wizard.rebuildInputPages(pages(3), QDir::temp());
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5}));
    QCOMPARE(wizard.inputPageCount(), 3);
    QCOMPARE(wizard.finishPageId(), 5);
    QVERIFY(!wizard.page(1)->isFinalPage());

    WizardState& state = wizard.state();
    state.setTag(3, QStringLiteral("ONLY_ON_3"), QStringLiteral("x"));
    state.setTag(4, QStringLiteral("ONLY_ON_4"), QStringLiteral("y"));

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
    QCOMPARE(wizard.pageIds(), QList<int>({0, 1, 2, 3, 4, 5}));
}

void TestPlenwick::logoFromTemplatePack()
{
    QVERIFY(QDir().mkpath(TemplatePackPaths::packFolder()));
    QImage custom(150, 40, QImage::Format_RGB32);
    custom.fill(Qt::red);
    QVERIFY(custom.save(TemplatePackPaths::packFolder() + QStringLiteral("/logo.png")));
    {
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
    QTimer::singleShot(0, this, [this, &server]() {
        chooseRemotePack(server.baseUrl() + QStringLiteral("/pack.zip"));
        QApplication::activeModalWidget()->close();
    });
    wizard.settings();
    QCOMPARE(SettingsDialog::templateMode(), PackSource::None);
    QVERIFY(SettingsDialog::templateUrl().isEmpty());
    QVERIFY(wizard.page(wizard.introPageId())->isComplete());
    QTest::qWait(100);
    QVERIFY(server.requests().isEmpty());
}

void TestPlenwick::settingsAccepted()
{
    FakeHttpServer server;
    QVERIFY(server.listen());
    FakeHttpServer::Reply silent;
    silent.silent = true;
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
        QCOMPARE(dialog->parentWidget()->windowTitle(), QStringLiteral("Plenwick"));
        chooseRemotePack(server.baseUrl() + QStringLiteral("/pack.zip"));
        seen = true;
        dialog->accept();
    });
    wizard.customButtonClicked(QWizard::CustomButton1);
    QVERIFY(seen);
    QCOMPARE(SettingsDialog::templateMode(), PackSource::Remote);
    QVERIFY(!wizard.page(wizard.introPageId())->isComplete());
    QTRY_COMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path(), QByteArray("/pack.zip"));
}

QTEST_MAIN(TestPlenwick)
#include "TestPlenwick.moc"
