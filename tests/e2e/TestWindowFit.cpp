/*
 * Opens the wizard against a fixed available screen area and checks, page by page, that the window
 * frame, its minimum width and its Back, Next and Cancel buttons stay inside that area.
 * everyPageFits walks each example template forward to the last page and back to page 0, calling
 * misfit after every step. widePictureIsScaledDown builds one questionnaire page holding a picture
 * far wider than the screen and checks that the label draws it smaller while keeping the full
 * image. misfit is the shared check and returns an empty string when everything fits.
 */
#include "TestIsolation.h"
#include "WizardDriver.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "questionnaire/PictureLabel.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace WizardDriver;

// The wizard on screens of common sizes: every page of every example fits, and pictures shrink to the page.
class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPageFits_data();
    void everyPageFits();
    void widePictureIsScaledDown();

private:
    // Checks the current page; a message naming what does not fit, or empty.
    static QString misfit(Plenwick& wizard, const QRect& area);
};

void TestWindowFit::initTestCase()
{
    // Isolation and test mode are set once, before any wizard exists, so every test here runs with
    // isolated state and prompts in their test mode.
    TestIsolation::isolate();
    Prompts::setTestMode(true);
}

QString TestWindowFit::misfit(Plenwick& wizard, const QRect& area)
{
    const QString where = QStringLiteral("page %1 (%2): ").arg(wizard.currentId()).arg(wizard.currentPage()->title());
    // frameGeometry includes the window frame, so a title bar pushed above the area counts as a
    // misfit, not just the client area.
    const QRect frame = wizard.frameGeometry();
    if (frame.left() < area.left() || frame.right() > area.right()) {
        return where + QStringLiteral("window %1..%2 wider than the screen").arg(frame.left()).arg(frame.right());
    }
    if (frame.top() < area.top() || frame.bottom() > area.bottom()) {
        return where + QStringLiteral("window %1..%2 taller than the screen").arg(frame.top()).arg(frame.bottom());
    }
    // A minimum width above the area's width means the window could never be narrowed to fit, even
    // if it happens to fit now.
    if (wizard.minimumWidth() > area.width()) {
        return where + QStringLiteral("minimum width %1").arg(wizard.minimumWidth());
    }
    for (const QWizard::WizardButton which : {QWizard::BackButton, QWizard::NextButton, QWizard::CancelButton}) {
        const QAbstractButton* button = wizard.button(which);
        // mapTo gives the button's top-left corner in wizard coordinates; the rectangle of the
        // button's size from there must lie inside the wizard's own rect, or part of the button is
        // cut off.
        const QRect inWizard(button->mapTo(&wizard, QPoint(0, 0)), button->size());
        // Hidden buttons are skipped, since Next is hidden on the last page and Back on the first.
        if (button->isVisible() && !wizard.rect().contains(inWizard)) {
            return where + button->text() + QStringLiteral(" is outside the window");
        }
    }
    return QString();
}

void TestWindowFit::everyPageFits_data()
{
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QRect>("area");
    const QRect laptop(0, 0, 1366, 768);
    // A screen with a panel on the left and one at the top takes away part of the area.
    const QRect panels(60, 28, 1306, 740);
    for (const QString& example :
         {QStringLiteral("SBC/velmorin-sbc.template"), QStringLiteral("Router/velmorin-router.template"),
          QStringLiteral("Gateway/velmorin-gw-pair.template")}) {
        const QString path = QStringLiteral(PLENWICK_EXAMPLES_PACK_DIR "/") + example;
        // section(0, 0) keeps the text before the first slash, so the rows are named like "SBC
        // 1366x768" and "SBC with panels".
        QTest::addRow("%s 1366x768", qPrintable(example.section(QLatin1Char('/'), 0, 0))) << path << laptop;
        QTest::addRow("%s with panels", qPrintable(example.section(QLatin1Char('/'), 0, 0))) << path << panels;
    }
}

void TestWindowFit::everyPageFits()
{
    QFETCH(QString, templatePath);
    QFETCH(QRect, area);

    Plenwick wizard;
    // The area is set before show, so even the first page is checked against this area rather than
    // the real screen.
    wizard.setAvailableGeometry(area);
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QCOMPARE(misfit(wizard, area), QString());
    // From the first page, Next leads to the page where the template is loaded, and Next there is
    // enabled only after the file has loaded.
    next(wizard)->click();
    loadFile(wizard, templatePath);
    QVERIFY(next(wizard)->isEnabled());

    int pages = 0;
    int widest = 0;
    // The walk ends on the page where Next is hidden or disabled; misfit runs after every step.
    while (next(wizard)->isEnabled() && next(wizard)->isVisible()) {
        next(wizard)->click();
        ++pages;
        QCOMPARE(misfit(wizard, area), QString());
        // widest is checked below against half the area width, with integer division: 683 for the
        // 1366 screen and 653 for the 1306 one.
        widest = qMax(widest, wizard.minimumWidth());
    }
    QVERIFY2(pages >= 3, "the walk stopped before the review page");
    // A shown Finish button confirms the walk ended on the last page and not on a page whose Next
    // was refused.
    QVERIFY(!wizard.button(QWizard::FinishButton)->isHidden());
    // No page holds the window wider than half of this screen, so it can always be made smaller again.
    QVERIFY2(widest <= area.width() / 2, qPrintable(QStringLiteral("minimum width %1").arg(widest)));

    // Going back keeps the window on the screen too.
    while (wizard.currentId() != 0) {
        // back() is called directly, so each page is checked again as the window returns through
        // it down to page 0.
        wizard.back();
        QCOMPARE(misfit(wizard, area), QString());
    }
}

void TestWindowFit::widePictureIsScaledDown()
{
    QTemporaryDir dir;
    // 3000 by 300 is wider than the 1366-pixel area and has a 10:1 aspect, which the aspect check
    // below relies on.
    QImage wide(3000, 300, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    QVERIFY(wide.save(dir.filePath(QStringLiteral("wide.png"))));
    // One page holding the picture, a long text of 400 repeated words and a line field with a
    // default, so the picture shares the page with content that must wrap.
    const QJsonArray pages{
        QJsonObject{{QStringLiteral("title"), QStringLiteral("Picture")},
                    {QStringLiteral("subtitle"), QStringLiteral("A picture wider than any screen")},
                    {QStringLiteral("items"),
                     QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("image")},
                                            {QStringLiteral("file"), QStringLiteral("wide.png")}},
                                QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                            {QStringLiteral("html"), QStringLiteral("word ").repeated(400)}},
                                QJsonObject{{QStringLiteral("label"), QStringLiteral("Name")},
                                            {QStringLiteral("paramName"), QStringLiteral("NAME")},
                                            {QStringLiteral("default"), QStringLiteral("x")}}}}}};
    const QRect area(0, 0, 1366, 768);
    Plenwick wizard;
    wizard.setAvailableGeometry(area);
    // The picture's relative file name is resolved against the temporary folder passed here, where
    // wide.png was saved.
    wizard.rebuildInputPages(pages, QDir(dir.path()));
    wizard.setStartId(wizard.pageIds().at(2)); // the input page
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    QCOMPARE(wizard.currentPage()->title(), QStringLiteral("Picture"));
    QCOMPARE(misfit(wizard, area), QString());

    auto* picture = wizard.currentPage()->findChild<PictureLabel*>();
    QVERIFY(picture);
    const QSize shown = picture->shownSize();
    QVERIFY(shown.width() <= picture->width());
    QVERIFY(shown.width() < 3000);
    // With a 10:1 image the width should be ten times the height; the tolerance of 10 allows the
    // height to be rounded by one pixel, e.g. 1200 by 120 gives 0 and 1205 by 120 gives 5.
    QVERIFY(qAbs(shown.width() - shown.height() * 10) <= 10); // the aspect is kept
    // Only the drawn size changes: the label still holds the full 3000 by 300 pixmap.
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).size(), QSize(3000, 300));

    // Narrowing the window shrinks the picture further.
    const int before = shown.width();
    // Resizing to the minimum width narrows the page; QTRY_VERIFY keeps polling because the
    // relayout happens in later events.
    wizard.resize(wizard.minimumWidth(), wizard.height());
    QTRY_VERIFY(picture->shownSize().width() < before);
}

QTEST_MAIN(TestWindowFit)
#include "TestWindowFit.moc"
