/*
 * Checks the built-in user guide and the help window that shows it. The guide tests read the
 * compressed HTML resource, turn it into plain text through QTextDocument, skip the contents list
 * with bodyOf() and cut the rest into sections at the headings from sectionHeadings(). They then
 * look for headings, keys, directives, anchors and version numbers in those sections. The window
 * tests reach the window through HelpBrowser::showHelp() and instance(), and its inner
 * QTextBrowser through browserOf(). cleanup() closes every other top-level window after each test
 * but not the help window, so a later test can meet a help window that an earlier one left hidden
 * or scrolled.
 */
#include "TestIsolation.h"

#include "app/HelpBrowser.h"
#include "app/Plenwick.h"
#include "check/TemplateCheck.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResource>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

class TestHelpBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void guideIsCompressedResource();
    void guideCoversTopicsInOrder();
    void guideMentionsEveryKeyAndDirective_data();
    void guideMentionsEveryKeyAndDirective();
    void guideAnchorsResolve();
    void guideHistoryEndsAtCurrentVersion();
    void builtInImages_data();
    void builtInImages();
    void showHelpTwiceGivesOneTopLevelWindow();
    void escapeAndCloseHideWithoutDestroying();
    void reopeningKeepsScrollPosition();
    void helpOutlivesOtherWindows();
    void wizardHelpButtonUsesTheOneWindow();
    void backAndHomeFollowTheLinks();
    void noSidewaysScrollingAtDefaultSize();

private:
    static QString guideHtml();
    static QString guidePlainText();
    static QString guideSection(const QString& heading);
    static QTextBrowser* browserOf(HelpBrowser* help);
};

// Returns an empty string when the resource cannot be opened, so every check built on it fails on
// its own emptiness or size test instead of reading garbage.
QString TestHelpBrowser::guideHtml()
{
    QFile file(QStringLiteral(":/help/index.html"));
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// The window tests compare the browser's own text with this, so both must come from the same HTML
// through the same conversion.
QString TestHelpBrowser::guidePlainText()
{
    QTextDocument document;
    document.setHtml(guideHtml());
    return document.toPlainText();
}

namespace {
    // The section headings of the guide, in the order the guide must present them.
    const QStringList& sectionHeadings()
    {
        // Built once. The order matters twice: guideCoversTopicsInOrder demands it, and
        // guideSection treats every entry as a possible end of the section before it.
        static const QStringList headings = {QStringLiteral("Overview"),
                                             QStringLiteral("Template pack and settings"),
                                             QStringLiteral("The UI file"),
                                             QStringLiteral("Template syntax"),
                                             QStringLiteral("The tags file"),
                                             QStringLiteral("Creating several files"),
                                             QStringLiteral("Checking a template"),
                                             QStringLiteral("Customising the wizard"),
                                             QStringLiteral("Version history")};
        return headings;
    }

    // The guide's plain text from the first section on; the contents list before it repeats the headings.
    QString bodyOf(const QString& text)
    {
        // The first heading appears once in the contents list and again where the body starts, so
        // the second search begins one past the first hit. Example: "\nOverview\n" at 40 in the
        // contents and at 900 in the body gives the text from 900 on. With fewer than two
        // occurrences the result is empty, and every section lookup then fails.
        const QString first = QLatin1Char('\n') + sectionHeadings().first() + QLatin1Char('\n');
        const int inContents = text.indexOf(first);
        const int inBody = inContents < 0 ? -1 : text.indexOf(first, inContents + 1);
        return inBody < 0 ? QString() : text.mid(inBody);
    }
} // namespace

// Headings are matched only as whole lines, with a newline on each side. The section ends at the
// nearest later heading of any in the list, not just the next one in order. Example: a heading at
// 500, "The tags file" at 2400 and "Version history" at 9000 give characters 500 to 2400. The last
// section runs to the end of the text, and a missing heading gives an empty string.
QString TestHelpBrowser::guideSection(const QString& heading)
{
    const QString body = bodyOf(guidePlainText());
    const int start = body.indexOf(QLatin1Char('\n') + heading + QLatin1Char('\n'));
    if (start < 0) {
        return QString();
    }
    int end = body.size();
    for (const QString& other : sectionHeadings()) {
        const int at = body.indexOf(QLatin1Char('\n') + other + QLatin1Char('\n'), start + 1);
        // Searching from start + 1 skips the heading itself. The at > start test drops the -1 that
        // indexOf returns when a heading is absent.
        if (at > start && at < end) {
            end = at;
        }
    }
    return body.mid(start, end - start);
}

// A null help pointer gives null rather than a call through it.
QTextBrowser* TestHelpBrowser::browserOf(HelpBrowser* help)
{
    return help ? help->findChild<QTextBrowser*>() : nullptr;
}

void TestHelpBrowser::initTestCase()
{
    TestIsolation::isolate();
}

// The help window is spared so that tests relying on a single shared instance see it survive from
// one test to the next. Wizards and other windows are closed so they cannot take focus or keep the
// application's window count up.
void TestHelpBrowser::cleanup()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<HelpBrowser*>(widget)) {
            widget->close();
        }
    }
}

void TestHelpBrowser::guideIsCompressedResource()
{
    const QResource resource(QStringLiteral(":/help/index.html"));
    QVERIFY(resource.isValid());
    // Checks that the resource is stored compressed in the binary, not only that it exists.
    QVERIFY(resource.compressionAlgorithm() != QResource::NoCompression);

    const QString html = guideHtml();
    // A real guide, not a stub: the page is meant to be a full manual of roughly 17 KB.
    QVERIFY2(html.size() > 12000, qPrintable(QString::number(html.size())));
    // The upper bound catches a page that has swollen, for example by embedding content that
    // belongs elsewhere.
    QVERIFY(html.size() < 30000);
}

void TestHelpBrowser::guideCoversTopicsInOrder()
{
    const QString text = guidePlainText();
    // The version on this title line must agree with the last entry that
    // guideHistoryEndsAtCurrentVersion expects.
    QVERIFY(text.startsWith(QStringLiteral("Plenwick\nVersion 1.1\n")));

    const QString body = bodyOf(text);
    QVERIFY(!body.isEmpty());
    // Each search starts just past the previous heading, so every heading must come after the one
    // before it. A missing or misplaced heading gives -1 or a smaller index and fails at >= from.
    int from = 0;
    for (const QString& heading : sectionHeadings()) {
        const int at = body.indexOf(QLatin1Char('\n') + heading + QLatin1Char('\n'), from);
        QVERIFY2(at >= from, qPrintable(heading));
        from = at + 1;
    }
}

void TestHelpBrowser::guideMentionsEveryKeyAndDirective_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("needle");

    // Keys are searched with their quotes, as they are written in the UI file's JSON, so the same
    // word in ordinary prose does not count.
    const QString ui = QStringLiteral("The UI file");
    for (const char* key :
         {"pages", "title", "subtitle", "depends", "enableValues", "disableValues", "items", "fileName", "label",
          "paramName", "default", "help", "validator", "mandatory", "values", "paramValues", "html", "file"}) {
        QTest::newRow(key) << ui << QString(QLatin1Char('"') + QLatin1String(key) + QLatin1Char('"'));
    }
    for (const char* kind : {"lineedit", "combobox", "separator", "empty", "header", "text", "image"}) {
        // The tab matches a kind only where it ends a line or table cell, once the test has turned
        // line breaks into tabs.
        QTest::newRow(kind) << ui << QString(QLatin1String(kind) + QLatin1Char('\t'));
    }

    const QString syntax = QStringLiteral("Template syntax");
    for (const char* needle : {"%LAN_IP%", "{{{ ", "#if %T% = (a|b|c)", "#if %T% != value", "#if %T% LIKE text",
                               "#if !%T%", "#if 1", "#else", "#endif", "#include", "#file cli-incremental", "#api rest",
                               "LAN_PREFIX_LEN", "LAN_WILDCARD_MASK", "NOTE_STRING_LEN", ";;"}) {
        QTest::newRow(needle) << syntax << QString::fromLatin1(needle);
    }
    QTest::newRow("tags line") << QStringLiteral("The tags file") << QStringLiteral("%LAN_IP% 192.168.0.2");
    QTest::newRow("marker") << QStringLiteral("Creating several files") << QStringLiteral(">>> %FILENAME%");
    QTest::newRow("marker ext") << QStringLiteral("Creating several files") << QStringLiteral("%EXT%");
    const QString check = QStringLiteral("Checking a template");
    // One row per check code, so adding a code to TemplateCheck makes this test demand that the
    // guide documents it.
    for (const QString& code : TemplateCheck::codes()) {
        QTest::newRow(qPrintable(code)) << check << code;
    }
    QTest::newRow("check command") << check << QStringLiteral("plenwick-render --check");
    const QString custom = QStringLiteral("Customising the wizard");
    for (const char* needle :
         {"intro.txt", "version.txt", "support.txt", "welcome.png", "logo.png", "130 by 430", "150 by 40"}) {
        QTest::newRow(needle) << custom << QString::fromLatin1(needle);
    }
    const QString pack = QStringLiteral("Template pack and settings");
    for (const char* needle : {"HTTP", "FTP", "ZIP", "every start", "No Template Pack", "Local Template Pack",
                               "Remote Template Pack", "URL", "Username", "Password", "templatesPack"}) {
        QTest::newRow(needle) << pack << QString::fromLatin1(needle);
    }
}

void TestHelpBrowser::guideMentionsEveryKeyAndDirective()
{
    QFETCH(QString, section);
    QFETCH(QString, needle);

    // Table cells end with a line break in plain text; the item kinds are looked up as whole cells.
    const QString text = guideSection(section).replace(QLatin1Char('\n'), QLatin1Char('\t'));
    QVERIFY2(!text.isEmpty(), qPrintable(section));
    QVERIFY2(text.contains(needle), qPrintable(needle));
}

// Every `<a name>` is collected first. Then every href, in any order, must be a fragment that
// names one of them.
void TestHelpBrowser::guideAnchorsResolve()
{
    const QString html = guideHtml();
    QSet<QString> anchors;
    QRegularExpressionMatchIterator names
        = QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\"")).globalMatch(html);
    while (names.hasNext()) {
        anchors.insert(names.next().captured(1));
    }
    // The pattern also accepts an empty href, which then fails the check for a leading '#'.
    QRegularExpressionMatchIterator links = QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(html);
    int internal = 0;
    while (links.hasNext()) {
        const QString target = links.next().captured(1);
        QVERIFY2(target.startsWith(QLatin1Char('#')), qPrintable(target)); // the guide must stand alone
        QVERIFY2(anchors.contains(target.mid(1)), qPrintable(target));
        ++internal;
    }
    // At least eight internal links, so a guide that has lost its contents list does not pass.
    QVERIFY(internal >= 8);
}

void TestHelpBrowser::guideHistoryEndsAtCurrentVersion()
{
    const QString history = guideSection(QStringLiteral("Version history"));
    QVERIFY(!history.isEmpty());
    // Collects every number pair such as 1.0 or 1.1 in the order of the text. Example: "1.0 … 1.1"
    // gives {"1.0", "1.1"}, whose last entry is the current version.
    QRegularExpressionMatchIterator versions
        = QRegularExpression(QStringLiteral("\\b(\\d+)\\.(\\d+)\\b")).globalMatch(history);
    QStringList seen;
    while (versions.hasNext()) {
        seen << versions.next().captured(0);
    }
    QVERIFY(seen.size() >= 2);
    QCOMPARE(seen.last(), QStringLiteral("1.1"));
}

// The logo and welcome sizes are the same ones the guide states in its customisation section.
void TestHelpBrowser::builtInImages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("logo") << QStringLiteral(":/images/logo.png") << QSize(150, 40);
    QTest::newRow("welcome") << QStringLiteral(":/images/welcome.png") << QSize(130, 430);
    QTest::newRow("download") << QStringLiteral(":/images/download.png") << QSize(48, 48);
    QTest::newRow("application icon") << QStringLiteral(":/images/plenwick.png") << QSize(256, 256);
}

void TestHelpBrowser::builtInImages()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);

    // Drawn artwork, not a flat placeholder: anti-aliased shapes give many distinct colours.
    QSet<QRgb> colours;
    // Every pixel is visited, for example 65,536 for the 256 by 256 icon. Placeholders filled with
    // one or two colours stay far below the threshold.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    QVERIFY2(colours.size() > 32, qPrintable(QString::number(colours.size())));
}

void TestHelpBrowser::showHelpTwiceGivesOneTopLevelWindow()
{
    HelpBrowser::showHelp();
    QPointer<HelpBrowser> first = HelpBrowser::instance();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(first->isWindow());
    QVERIFY(!first->parentWidget());
    QCOMPARE(first->windowTitle(), QStringLiteral("Help"));
    // This default size is also the size at which noSidewaysScrollingAtDefaultSize requires that
    // no sideways scrolling is needed.
    QCOMPARE(first->size(), QSize(580, 540));

    QTextBrowser* browser = browserOf(first);
    QVERIFY(browser);
    // The source is relative and resolved through the ":/help" search path. Later tests compare
    // the source with this same relative URL.
    QCOMPARE(browser->searchPaths(), QStringList{QStringLiteral(":/help")});
    QCOMPARE(browser->source(), QUrl(QStringLiteral("index.html")));
    QVERIFY(browser->toPlainText().startsWith(QStringLiteral("Plenwick")));
    QCOMPARE(browser->toPlainText(), guidePlainText());

    HelpBrowser::showHelp();
    QCOMPARE(HelpBrowser::instance(), first.data());
    int helpWindows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        helpWindows += qobject_cast<HelpBrowser*>(widget) ? 1 : 0;
    }
    // Counts the windows of the help type among all top-level windows, so a second hidden instance
    // would also be caught.
    QCOMPARE(helpWindows, 1);
}

void TestHelpBrowser::escapeAndCloseHideWithoutDestroying()
{
    HelpBrowser::showHelp();
    QPointer<HelpBrowser> help = HelpBrowser::instance();
    QVERIFY(help);
    // The window must be active and the browser focused, so that the key press reaches the
    // browser.
    help->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(help));
    QTextBrowser* browser = browserOf(help);
    browser->setFocus();

    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
    QVERIFY(help); // hidden, not deleted

    HelpBrowser::showHelp();
    QVERIFY(help->isVisible());
    QPushButton* close = nullptr;
    // The button is found by its text, mnemonic ampersand included. If several match, the last one
    // found is used.
    for (QPushButton* button : help->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("&Close")) {
            close = button;
        }
    }
    QVERIFY(close);
    close->click();
    QVERIFY(!help->isVisible());
    QVERIFY(help);
    QCOMPARE(HelpBrowser::instance(), help.data());
}

void TestHelpBrowser::reopeningKeepsScrollPosition()
{
    HelpBrowser::showHelp();
    HelpBrowser* help = HelpBrowser::instance();
    QTextBrowser* browser = browserOf(help);
    QScrollBar* bar = browser->verticalScrollBar();
    // The maximum stays 0 until the document has been laid out, so the test waits for it. A
    // position taken earlier would be meaningless.
    QTRY_VERIFY(bar->maximum() > 0);

    browser->scrollToAnchor(QStringLiteral("history"));
    const int position = bar->value();
    QVERIFY(position > 0);

    // The position and source can only survive if closing hides the window and showHelp reuses it
    // rather than building a new one.
    help->close();
    HelpBrowser::showHelp();
    QCOMPARE(HelpBrowser::instance(), help);
    QCOMPARE(bar->value(), position);
    QCOMPARE(browser->source(), QUrl(QStringLiteral("index.html")));
}

void TestHelpBrowser::helpOutlivesOtherWindows()
{
    HelpBrowser::showHelp();
    HelpBrowser* help = HelpBrowser::instance();

    QWidget other;
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));

    // Qt decides about quitting only inside the application's event loop, so run it for real.
    int lastClosed = 0;
    int lastClosedWithHelpOpen = -1;
    bool helpStayedOpen = false;
    const QMetaObject::Connection counting
        = connect(qApp, &QGuiApplication::lastWindowClosed, this, [&lastClosed]() { ++lastClosed; });
    QTimer::singleShot(0, this, [&]() {
        other.close();
        helpStayedOpen = help->isVisible();
        lastClosedWithHelpOpen = lastClosed;
        help->close();
    });
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    // If the application never quits, this timer ends the loop after 5 seconds. safety.isActive()
    // after exec() tells the two endings apart.
    safety.start(5000);
    QApplication::exec();
    const bool quitByItself = safety.isActive();
    safety.stop();
    // The counting lambda holds a reference to a local variable, so the connection must not
    // outlive this function.
    disconnect(counting);

    QVERIFY(helpStayedOpen);
    QCOMPARE(lastClosedWithHelpOpen, 0);
    QCOMPARE(lastClosed, 1);
    QVERIFY(quitByItself);
}

void TestHelpBrowser::wizardHelpButtonUsesTheOneWindow()
{
    HelpBrowser::showHelp();
    HelpBrowser* existing = HelpBrowser::instance();
    // The help window is hidden beforehand, so the wizard's Help button has to bring back the
    // existing instance rather than make one.
    existing->close();

    auto* wizard = new Plenwick;
    wizard->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<Plenwick> alive(wizard);
    wizard->show();
    QVERIFY(QTest::qWaitForWindowExposed(wizard));

    QAbstractButton* helpButton = wizard->button(QWizard::HelpButton);
    QVERIFY(helpButton);
    QVERIFY(helpButton->isVisible());
    helpButton->click();
    QCOMPARE(HelpBrowser::instance(), existing);
    QVERIFY(existing->isVisible());
    // A second click while the window is visible must not create another instance.
    helpButton->click();
    QCOMPARE(HelpBrowser::instance(), existing);
    QVERIFY(existing->isVisible());
    QVERIFY(existing->parentWidget() == nullptr);

    // Closing the wizard leaves the guide open.
    wizard->close();
    // With WA_DeleteOnClose the wizard is deleted later from the event loop. The QPointer turns
    // null once that happens, so the test waits for it.
    QTRY_VERIFY(!alive);
    QVERIFY(existing->isVisible());
    existing->close();
}

void TestHelpBrowser::backAndHomeFollowTheLinks()
{
    HelpBrowser::showHelp();
    HelpBrowser* help = HelpBrowser::instance();
    QTextBrowser* browser = browserOf(help);
    auto* back = help->findChild<QPushButton*>(QStringLiteral("backButton"));
    auto* home = help->findChild<QPushButton*>(QStringLiteral("homeButton"));
    QVERIFY(back && home);
    QCOMPARE(back->text(), QStringLiteral("&Back"));
    QCOMPARE(home->text(), QStringLiteral("&Home"));
    // Starting from an empty history makes Back's enabled state depend only on the navigation done
    // below.
    browser->clearHistory();
    QVERIFY(!back->isEnabled());

    // As a click on the contents list's link does.
    browser->setSource(QUrl(QStringLiteral("index.html#history")));
    QVERIFY(back->isEnabled());
    QVERIFY(browser->verticalScrollBar()->value() > 0);
    back->click();
    QCOMPARE(browser->source(), QUrl(QStringLiteral("index.html")));
    QVERIFY(!back->isEnabled());

    // Home must return to the bare page even after moving to a fragment, not only step back.
    browser->setSource(QUrl(QStringLiteral("index.html#history")));
    home->click();
    QCOMPARE(browser->source(), QUrl(QStringLiteral("index.html")));
    QCOMPARE(browser->toPlainText(), guidePlainText());
}

void TestHelpBrowser::noSidewaysScrollingAtDefaultSize()
{
    HelpBrowser::showHelp();
    HelpBrowser* help = HelpBrowser::instance();
    // Resizes explicitly because an earlier test may have left the shared window at another size.
    help->resize(580, 540);
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QTextBrowser* browser = browserOf(help);
    // Lays the whole guide out, examples included, not only what is on screen.
    const QSizeF size = browser->document()->documentLayout()->documentSize();
    // The height check shows the measurement covers the whole long guide. The width check then
    // means no line, example or table is wider than the view.
    QVERIFY(size.height() > browser->viewport()->height());
    QVERIFY2(size.width() <= browser->viewport()->width(), qPrintable(QString::number(size.width())));
    // Scroll bar ranges update after layout, so the test waits for the horizontal maximum to
    // settle at 0.
    QTRY_COMPARE(browser->horizontalScrollBar()->maximum(), 0);
}

QTEST_MAIN(TestHelpBrowser)
#include "TestHelpBrowser.moc"
