/*
 * Lets the user choose a template or a tags file, opens it through TemplateOpener, and then fills
 * the page: the path field, the template text, the restored-answers note and, on request, the
 * findings of a check. loadFile does the whole sequence. It writes the remembered folder, tells
 * the wizard to rebuild the questionnaire, loads the template into the shared WizardState and
 * resets the view and the findings. checkTemplate and showTemplateLine work on what loadFile left
 * in the view. A findings entry leads to a highlighted line in the template view.
 */
#include "loading/LoadFilePage.h"

#include "app/Prompts.h"
#include "app/TemplateOpener.h"
#include "app/WizardState.h"
#include "check/CheckFindingsList.h"
#include "check/TemplateCheck.h"
#include "loading/ExamplesLocation.h"
#include "pack/Settings.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePackPaths.h"
#include "review/IniHighlighter.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

LoadFilePage::LoadFilePage(WizardState& state, QWidget* parent)
    : QWizardPage(parent)
    , m_state(state)
{
    setTitle(tr("Load Template File"));
    setSubTitle(tr("Load template file and matching dictionary"));

    auto* templateLabel = new QLabel(tr("&Template:"), this);
    templateLabel->setObjectName(QStringLiteral("templateLabel"));
    m_templatePathEdit = new QLineEdit(this);
    m_templatePathEdit->setObjectName(QStringLiteral("templatePathEdit"));
    // The field is display only. It is set only after a successful load, and isComplete reads it,
    // so it also gates the wizard's Next button.
    m_templatePathEdit->setEnabled(false);
    m_browseButton = new QPushButton(tr("..."), this);
    m_browseButton->setObjectName(QStringLiteral("browseButton"));
    m_browseButton->setToolTip(tr("Choose a template file, or a tags file saved earlier"));
    // The path field only shows what was loaded; the label's shortcut goes to where a file is chosen.
    templateLabel->setBuddy(m_browseButton);

    m_templateView = new QTextEdit(this);
    m_templateView->setObjectName(QStringLiteral("templateView"));
    m_templateView->setReadOnly(true);
    m_templateView->setPlaceholderText(
        tr("Choose a template, or a tags file saved earlier, with \"...\" to start. The template is shown here."));
    QFont font = m_templateView->font();
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    m_templateView->setFont(font);
    // The text's own character format names the family too, not only the widget font.
    m_templateView->setFontFamily(QStringLiteral("Courier New"));
    // No pointer is kept. The highlighter stays tied to the view's document for the page's life.
    new IniHighlighter(m_templateView->document());

    m_restoredLabel = new QLabel(this);
    m_restoredLabel->setObjectName(QStringLiteral("restoredLabel"));
    m_restoredLabel->setWordWrap(true);
    // Plain text, so a file path containing markup-like characters is shown as written.
    m_restoredLabel->setTextFormat(Qt::PlainText);
    m_restoredLabel->hide();

    m_checkButton = new QPushButton(tr("Check"), this);
    m_checkButton->setObjectName(QStringLiteral("checkButton"));
    m_checkButton->setToolTip(tr("Look for mistakes in the template and its UI file"));
    // Enabled only once a template has loaded, because the check needs m_state.templatePath().
    m_checkButton->setEnabled(false);
    m_checkFindings = new CheckFindingsList(this);
    m_checkFindings->setObjectName(QStringLiteral("checkFindings"));
    m_checkFindings->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(templateLabel, 0, 0);
    grid->addWidget(m_templatePathEdit, 0, 1);
    grid->addWidget(m_browseButton, 0, 2);
    grid->addWidget(m_checkButton, 0, 3);
    grid->addWidget(m_templateView, 1, 0, 1, 4);
    grid->addWidget(m_restoredLabel, 2, 0, 1, 4);
    grid->addWidget(m_checkFindings, 3, 0, 1, 4);
    // The template view takes three parts of the spare height and the findings list one. The other
    // rows keep their natural size.
    grid->setRowStretch(1, 3);
    grid->setRowStretch(3, 1);
    setLayout(grid);

    // Next follows the path field, so any change to it makes the wizard ask isComplete again.
    connect(m_templatePathEdit, &QLineEdit::textChanged, this, &LoadFilePage::completeChanged);
    connect(m_browseButton, &QPushButton::clicked, this, &LoadFilePage::loadFile);
    connect(m_checkButton, &QPushButton::clicked, this, &LoadFilePage::checkTemplate);
    // A findings entry gives a zero-based template line, which showTemplateLine turns into a text
    // block.
    connect(m_checkFindings, &CheckFindingsList::lineActivated, this, &LoadFilePage::showTemplateLine);
}

bool LoadFilePage::isComplete() const
{
    return !m_templatePathEdit->text().isEmpty();
}

void LoadFilePage::loadFile()
{
    // Without a pack source the dialog starts in the last folder a file was chosen from. Otherwise
    // it starts in the pack folder.
    QString startFolder = SettingsDialog::templateMode() == PackSource::None ? Settings::string(Settings::Key::OpenPath)
                                                                             : TemplatePackPaths::packFolder();
    if (startFolder.isEmpty() || !QFileInfo(startFolder).isDir()) {
        // A first start has no remembered folder and no pack yet: show the installed examples.
        startFolder = ExamplesLocation::folder();
    }
    const QString chosen = Prompts::openFileName(this, tr("Load Template File"), startFolder,
                                                 tr("Template files (*.template);;Tag files (*.tags);;All (*.*)"));
    if (chosen.isEmpty()) {
        return;
    }
    const QFileInfo chosenInfo(chosen);
    // Remembered before opening, so the folder is kept even when the file then fails to open.
    Settings::setValue(Settings::Key::OpenPath, chosenInfo.absolutePath());

    const TemplateOpener::Result opened = TemplateOpener::open(chosen, m_state);
    // On any failure the page keeps the previous template, path and findings untouched.
    if (opened.status != TemplateOpener::Status::Ok) {
        // Only a UI file that is missing or bad is worth a word; the other failures pass silently.
        if (opened.status == TemplateOpener::Status::UiFileMissing
            || opened.status == TemplateOpener::Status::UiFileInvalid) {
            Prompts::warning(this, tr("Warning"), TemplateOpener::describe(opened), TemplateOpener::details(opened));
        }
        return;
    }
    emit questionnaireLoaded(opened.ui.pages(), QFileInfo(opened.uiPath).absoluteDir());

    // The path comes from the opener's result rather than from chosen, since chosen may be a tags
    // file.
    const QString templatePath = opened.templatePath;
    m_templatePathEdit->setText(QDir::toNativeSeparators(templatePath));
    m_state.loadTemplate(templatePath);

    m_templateView->clear();
    // One paragraph per line, shown as plain text whatever it contains.
    m_templateView->setPlainText(m_state.templateLines().join(QLatin1Char('\n')));
    m_templateView->moveCursor(QTextCursor::Start);
    // Highlights from a check of the previous template would point at unrelated lines.
    m_templateView->setExtraSelections({});
    m_checkButton->setEnabled(true);
    showRestored(opened);
    // Old findings describe the previous template, so they are dropped and hidden until Check is
    // pressed again.
    m_checkFindings->clear();
    m_checkFindings->hide();
}

void LoadFilePage::showRestored(const TemplateOpener::Result& opened)
{
    // An empty tags path means a plain template was opened, so nothing was restored.
    if (m_state.tagsFilePath().isEmpty()) {
        m_restoredLabel->clear();
        m_restoredLabel->hide();
        return;
    }
    const int count = TemplateOpener::restoredAnswers(opened, m_state);
    const QString from = QDir::toNativeSeparators(m_state.tagsFilePath());
    // A count of exactly 1 gets the singular sentence. Any other count, 0 included, gets the
    // plural one.
    m_restoredLabel->setText(count == 1 ? tr("1 answer restored from %1").arg(from)
                                        : tr("%1 answers restored from %2").arg(count).arg(from));
    m_restoredLabel->show();
}

void LoadFilePage::checkTemplate()
{
    // The check reads the files as they are now, which is what an author editing them wants to know.
    const CheckReport report = TemplateCheck::run(m_state.templatePath());
    m_checkFindings->showReport(report);
    // Findings number the lines of the file as it is on disk, but the view shows the lines from
    // load time. A mismatch gets a warning at the top of the list.
    if (report.ran() && report.source.lines != m_state.templateLines()) {
        m_checkFindings->insertItem(
            0, tr("The template has changed since it was loaded: load it again to see the lines named here."));
    }
    m_checkFindings->show();
}

void LoadFilePage::showTemplateLine(int index)
{
    // The view was filled with one block per template line, so the zero-based index is the block
    // number. An index out of range, negative included, gives an invalid block and is ignored.
    const QTextBlock block = m_templateView->document()->findBlockByNumber(index);
    if (!block.isValid()) {
        return;
    }
    QTextCursor cursor(block);
    m_templateView->setTextCursor(cursor);
    m_templateView->ensureCursorVisible();
    QTextEdit::ExtraSelection highlight;
    highlight.cursor = cursor;
    highlight.format.setBackground(QColor(255, 236, 140));
    // Colours the whole width of the line, not only its text. Setting the list replaces any
    // earlier highlight.
    highlight.format.setProperty(QTextFormat::FullWidthSelection, true);
    m_templateView->setExtraSelections({highlight});
}
