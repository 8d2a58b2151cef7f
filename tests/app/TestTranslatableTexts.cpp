/*
 * Checks that every text a user can read on the wizard's pages and dialogs went through Qt
 * translation. initTestCase installs a translator that prefixes each translated text with a mark;
 * this must happen before any widget is built, because the texts are fetched when the widgets are
 * constructed. The test then builds the wizard, a settings dialog, an upload dialog and a help
 * browser. It walks each widget tree and collects the non-empty texts that lack the mark.
 */
#include "TestIsolation.h"

#include "app/HelpBrowser.h"
#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "device/UploadDialog.h"
#include "pack/SettingsDialog.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QTranslator>

namespace {
    // Prefixed to each translated text; a shown text containing it anywhere counts as translated.
    const QChar Mark(0x00bb);

    // Marks every text that goes through tr(), so a text shown without the mark bypassed it.
    class MarkingTranslator : public QTranslator
    {
    public:
        // Ignores context, disambiguation and plural count, so every source text in every context
        // comes back marked. A null source yields an empty string, which the check skips.
        QString translate(const char* context, const char* sourceText, const char* disambiguation, int n) const override
        {
            Q_UNUSED(context)
            Q_UNUSED(disambiguation)
            Q_UNUSED(n)
            return sourceText ? Mark + QString::fromUtf8(sourceText) : QString();
        }
        // A QTranslator with nothing loaded reports itself empty by default; this override makes
        // it count as holding translations.
        bool isEmpty() const override
        {
            return false;
        }
    };
} // namespace

// Every text a person reads on the wizard's own pages and dialogs can be translated.
class TestTranslatableTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyShownTextPassesThroughTr();

private:
    // Returns one "ClassName objectName: text" entry per unmarked text, so a failure names the
    // widget to fix.
    static QStringList untranslated(const QWidget* root);

    MarkingTranslator m_translator;
};

void TestTranslatableTexts::initTestCase()
{
    TestIsolation::isolate();
    Prompts::setTestMode(true);
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void TestTranslatableTexts::cleanupTestCase()
{
    QCoreApplication::removeTranslator(&m_translator);
}

QStringList TestTranslatableTexts::untranslated(const QWidget* root)
{
    QStringList texts;
    // Empty texts pass, so unset tool tips, titles and placeholders are never reported.
    const auto check = [&texts](const QObject* widget, const QString& text) {
        if (!text.isEmpty() && !text.contains(Mark)) {
            texts.append(widget->metaObject()->className() + QStringLiteral(" ") + widget->objectName()
                         + QStringLiteral(": ") + text);
        }
    };
    // findChildren searches recursively but leaves out the root itself, so the root is added in
    // front. The const_cast is needed only because the list holds non-const pointers.
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(const_cast<QWidget*>(root));
    for (const QWidget* widget : widgets) {
        check(widget, widget->toolTip());
        // Titles are checked only on windows, because a child widget's title is not shown.
        if (widget->isWindow()) {
            check(widget, widget->windowTitle());
        }
        // Each widget matches at most one branch and so contributes at most one text besides its
        // tool tip and title.
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            check(button, button->text());
        } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            check(label, label->text());
        } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            check(group, group->title());
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            check(edit, edit->placeholderText());
        } else if (const auto* view = qobject_cast<const QTextEdit*>(widget)) {
            check(view, view->placeholderText());
        }
    }
    return texts;
}

void TestTranslatableTexts::everyShownTextPassesThroughTr()
{
    Plenwick wizard;
    for (const int id : wizard.pageIds()) {
        QWizardPage* page = wizard.page(id);
        // Page titles are read from QWizardPage rather than from a widget, so they are checked
        // here; a page with no title is allowed.
        QVERIFY(page->title().contains(Mark) || page->title().isEmpty());
        QCOMPARE(untranslated(page), QStringList());
    }
    // The Settings button text belongs to the wizard, not to a page, so it is compared exactly.
    QCOMPARE(wizard.buttonText(QWizard::CustomButton1), Mark + QStringLiteral("Settings"));

    SettingsDialog settings(&wizard);
    QCOMPARE(untranslated(&settings), QStringList());
    // Built with one file name and fixed types just so that its widgets exist to be inspected.
    UploadDialog upload({QStringLiteral("a")}, FileType::Ini, ApiType::Rest);
    QCOMPARE(untranslated(&upload), QStringList());
    HelpBrowser help;
    QCOMPARE(untranslated(&help), QStringList());
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(TestTranslatableTexts)
#include "TestTranslatableTexts.moc"
