/*
 * Drives the review page of the wizard. On each entry it renders the template through RenderJob,
 * then shows either the lines or the reason nothing came out, and enables the buttons to match.
 * Saving and loading both end in markDelivered. That method records the delivered lines, so that
 * initializePage can tell on a later entry whether the text still matches, and keeps Finish
 * enabled only then. updateChanges runs after every render and every delivery: it compares the
 * output with the saved predecessor through SavedChanges and adds or removes the Changes tab.
 * While m_renderError holds text, every action slot returns at once.
 */
#include "review/FinishPage.h"

#include "app/Prompts.h"
#include "app/WizardState.h"
#include "device/UploadDialog.h"
#include "engine/RenderThread.h"
#include "engine/TemplateEngine.h"
#include "review/ConfigWriter.h"
#include "review/DiffView.h"
#include "review/IniHighlighter.h"
#include "review/RenderJob.h"
#include "review/SavedChanges.h"
#include "sites/SiteSheetDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

// Builds the widgets once; initializePage fills their contents on each entry. The Changes tab
// starts outside the tab widget, and only updateChanges adds it.
FinishPage::FinishPage(WizardState& state, QWidget* parent)
    : QWizardPage(parent)
    , m_state(state)
{
    setTitle(tr("Review Configuration"));
    setSubTitle(tr("Review generated device configuration and save it"));

    m_reviewText = new QTextEdit(this);
    m_reviewText->setObjectName(QStringLiteral("reviewText"));
    m_reviewText->setReadOnly(true);
    // Plain text: a configuration line that looks like HTML must show as written.
    m_reviewText->setAcceptRichText(false);
    // The TypeWriter hint lets a fixed-width face be chosen where this family is missing, so the
    // columns of the configuration still line up.
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    m_reviewText->setFont(font);
    // The text's own character format too, so the family holds for the text whatever the widget font.
    m_reviewText->setFontFamily(font.family());

    // Parented to the text edit, the highlighter attaches to its document and lives as long as the
    // edit, so no pointer to it is kept.
    new IniHighlighter(m_reviewText);

    // The tab bar shows only once there is a second tab, so without a saved file the page is as before.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("reviewTabs"));
    m_tabs->setTabBarAutoHide(true);
    m_tabs->setDocumentMode(true);
    m_tabs->addTab(m_reviewText, tr("Configuration"));

    m_changesTab = new QWidget(this);
    m_changesTab->setObjectName(QStringLiteral("changesTab"));
    m_changesLine = new QLabel(m_changesTab);
    m_changesLine->setObjectName(QStringLiteral("changesLine"));
    m_changesLine->setWordWrap(true);
    m_changesLine->setTextFormat(Qt::PlainText);
    m_changesLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_diffView = new DiffView(m_changesTab);
    auto* changesLayout = new QVBoxLayout(m_changesTab);
    // Lined up with the configuration text of the other tab.
    changesLayout->setContentsMargins(0, 6, 0, 0);
    changesLayout->addWidget(m_changesLine);
    changesLayout->addWidget(m_diffView, 1);
    // Kept hidden until updateChanges adds it as a tab, which happens only when a saved
    // predecessor exists.
    m_changesTab->hide();

    m_saveButton = new QPushButton(tr("Save File"), this);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(m_saveButton, &QPushButton::clicked, this, &FinishPage::saveFile);
    m_loadButton = new QPushButton(tr("Load to Device"), this);
    m_loadButton->setObjectName(QStringLiteral("loadButton"));
    connect(m_loadButton, &QPushButton::clicked, this, &FinishPage::sendToDevice);

    m_sitesButton = new QPushButton(tr("Sites..."), this);
    m_sitesButton->setObjectName(QStringLiteral("sitesButton"));
    m_sitesButton->setToolTip(tr("Write one configuration per row of a site sheet, these answers as the base"));
    connect(m_sitesButton, &QPushButton::clicked, this, &FinishPage::runSites);

    m_statusLine = new QLabel(this);
    m_statusLine->setObjectName(QStringLiteral("statusLine"));
    m_statusLine->setWordWrap(true);
    m_statusLine->setTextFormat(Qt::PlainText);
    m_statusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // The buttons take columns 1 to 3 of a four-column row, so column 0 stays empty and pushes
    // them to the right under the text.
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_tabs, 0, 0, 1, 4);
    layout->addWidget(m_sitesButton, 1, 1);
    layout->addWidget(m_loadButton, 1, 2);
    layout->addWidget(m_saveButton, 1, 3);
    layout->addWidget(m_statusLine, 2, 0, 1, 4);
    setLayout(layout);
}

// Runs on every entry to the page, not only the first, so answers changed on earlier pages show up
// here after going back and forth.
void FinishPage::initializePage()
{
    // On a thread of its own, so an expression stuck in the script engine cannot freeze the window.
    RenderResult result = RenderJob::render(m_state, RenderThread::Wait::EventLoop).result;
    m_outputLines = std::move(result.outputLines);
    m_fileType = result.fileType;
    m_apiType = result.apiType;
    m_renderError = result.error;

    const bool severalFiles = m_apiType == ApiType::SeveralFiles;
    if (m_renderError.isEmpty()) {
        showLines(m_reviewText, m_outputLines);
    } else {
        showLines(m_reviewText, {tr("No configuration was generated: %1.").arg(m_renderError)});
    }
    // All three actions need a rendered configuration; loading also needs the output to be a
    // single file.
    m_saveButton->setEnabled(m_renderError.isEmpty());
    m_sitesButton->setEnabled(m_renderError.isEmpty());
    m_loadButton->setEnabled(m_renderError.isEmpty() && !severalFiles);
    m_loadButton->setToolTip(severalFiles ? tr("The template divides the configuration into several files, which "
                                               "can only be saved; a device takes one file at a time.")
                                          : QString());

    // Runs before m_completed is worked out, comparing against whatever the state names as saved
    // at this moment.
    updateChanges();

    // Finish stays enabled on re-entry only if something was delivered and the new render gives
    // exactly the delivered lines. For example, saving, going back, changing an answer and
    // returning gives different lines, so m_completed turns false and the status line asks for
    // another save or load. When nothing has been delivered yet, the status line is left
    // unchanged.
    m_completed = m_delivered && m_renderError.isEmpty() && m_outputLines == m_deliveredLines;
    if (m_delivered && !m_completed) {
        m_statusLine->setText(tr("The configuration changed since it was last saved or loaded: save or load it "
                                 "again to finish."));
    }
}

bool FinishPage::isComplete() const
{
    return m_completed;
}

QString FinishPage::statusText() const
{
    return m_statusLine->text();
}

QStringList FinishPage::outputLines() const
{
    return m_outputLines;
}

FileType FinishPage::fileType() const
{
    return m_fileType;
}

ApiType FinishPage::apiType() const
{
    return m_apiType;
}

// Joining with '\n' makes each list item one block of the document; moving the cursor to the start
// brings the view back to the top after setPlainText.
void FinishPage::showLines(QTextEdit* view, const QStringList& lines)
{
    view->setPlainText(lines.join(QLatin1Char('\n')));
    view->moveCursor(QTextCursor::Start);
}

// Asks for a path, plans the save, confirms before replacing existing files, then writes. On full
// success it keeps the file name and lines for the upload history before marking the delivery.
void FinishPage::saveFile()
{
    if (!m_renderError.isEmpty()) {
        return;
    }
    const QString proposed = ConfigWriter::proposedFileName(m_state.outputFileName(), m_fileType);
    const QString startPath = ConfigWriter::proposedPath(proposed, m_state.lastSaveFolder(), m_state.tagsFilePath(),
                                                         m_state.templatePath());
    const QString chosen
        = Prompts::saveFileName(this, tr("Save Configuration File"), startPath, ConfigWriter::fileFilter(proposed));
    if (chosen.isEmpty()) {
        return;
    }
    const SavePlan plan = RenderJob::planSave(m_outputLines, chosen, m_state);
    const QStringList replaced = plan.replaced();
    // The replace question is asked only for a plan without refusals. A refused plan goes straight
    // to RenderJob::save, and an incomplete result is then shown as a warning.
    if (plan.refusals.isEmpty() && !replaced.isEmpty()) {
        QStringList shown;
        for (const QString& path : replaced) {
            shown.append(QDir::toNativeSeparators(path));
        }
        const int answer
            = Prompts::choose(this, QMessageBox::Warning, tr("Replace Files"),
                              tr("These files exist already and will be replaced:"), shown.join(QLatin1Char('\n')),
                              {{tr("Replace"), QMessageBox::AcceptRole}, {tr("Cancel"), QMessageBox::RejectRole}});
        // Prompts::choose gives the index of the button picked; anything but 0 (Replace, the first
        // button) leaves without writing.
        if (answer != 0) {
            return;
        }
    }
    const SaveResult result = RenderJob::save(plan, chosen, m_state);
    const QString folder = QFileInfo(chosen).absolutePath();
    // A partial save is a warning, not a delivery: Finish and the saved name stay as they were.
    // RenderJob::save has still already made chosen the proposed name for the next save.
    if (!result.complete()) {
        Prompts::warning(this, tr("Warning"), result.problemText());
        return;
    }
    m_savedFileName = QFileInfo(chosen).fileName();
    m_savedLines = m_outputLines;
    QStringList names;
    // Written paths are shown relative to the chosen folder. For example, /x/a.cfg and
    // /x/sub/b.cfg with folder /x show as a.cfg, sub/b.cfg.
    for (const QString& path : result.written) {
        names.append(QDir::toNativeSeparators(QDir(folder).relativeFilePath(path)));
    }
    markDelivered(tr("Saved %1 in %2").arg(names.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder)));
}

// Each prompt gives an empty string on cancel, which ends the slot silently. The base is built
// from the wizard state only after both choices are made, and the dialog does the writing.
void FinishPage::runSites()
{
    if (!m_renderError.isEmpty()) {
        return;
    }
    // Starts in the folder of the last save when there is one, else in the template's folder.
    const QString startFolder = m_state.lastSaveFolder().isEmpty() ? QFileInfo(m_state.templatePath()).absolutePath()
                                                                   : m_state.lastSaveFolder();
    const QString sheet
        = Prompts::openFileName(this, tr("Open Site Sheet"), startFolder, tr("Site sheets (*.csv);;All files (*)"));
    if (sheet.isEmpty()) {
        return;
    }
    const QString folder
        = Prompts::existingDirectory(this, tr("Folder for the Site Configurations"), QFileInfo(sheet).absolutePath());
    if (folder.isEmpty()) {
        return;
    }
    SiteBase base;
    QString error;
    if (!SiteBase::fromWizard(m_state, base, &error)) {
        Prompts::warning(this, tr("Warning"), error);
        return;
    }
    SiteSheetDialog dialog(base, sheet, folder, this);
    dialog.exec();
}

// Only a load that the dialog reports as done counts as a delivery; closing the dialog without
// loading leaves Finish and the status line as they were.
void FinishPage::sendToDevice()
{
    if (!m_renderError.isEmpty()) {
        return;
    }
    if (runUploadDialog()) {
        markDelivered(tr("Loaded into the device."));
    }
}

bool FinishPage::runUploadDialog()
{
    UploadDialog dialog(m_outputLines, m_fileType, m_apiType);
    // The history names the file as saved when this very text was saved, else as a save would name it.
    const bool saved = !m_savedFileName.isEmpty() && m_savedLines == m_outputLines;
    dialog.setLoadSubject(m_state.templatePath(),
                          saved ? m_savedFileName
                                : ConfigWriter::proposedFileName(m_state.outputFileName(), m_fileType));
    dialog.exec();
    return dialog.loaded();
}

// Shared end of a save or a load. It remembers the delivered lines for the check in initializePage
// and refreshes the comparison, since a save moves the saved path in the state. It then emits
// completeChanged so the wizard reads isComplete again.
void FinishPage::markDelivered(const QString& status)
{
    m_delivered = true;
    m_deliveredLines = m_outputLines;
    m_completed = true;
    m_statusLine->setText(status);
    updateChanges();
    emit completeChanged();
    emit delivered();
}

void FinishPage::updateChanges()
{
    // A failed render compares with nothing, and the empty result below removes the Changes tab.
    const SavedChanges changes
        = m_renderError.isEmpty() ? SavedChanges::compare(m_state, m_outputLines, m_fileType) : SavedChanges();
    const int index = m_tabs->indexOf(m_changesTab);
    // With no predecessor the tab goes away, and the view is emptied so that its summary is empty
    // as well.
    if (changes.savedPath.isEmpty()) {
        if (index >= 0) {
            m_tabs->removeTab(index);
        }
        m_diffView->setFiles({});
        return;
    }
    QVector<DiffView::File> files;
    for (const SavedFileChange& file : changes.files) {
        const QString shown = QDir::toNativeSeparators(file.path);
        // The left side names the saved file, marked when it did not exist before; the right side
        // is the file name this configuration would be written under.
        files.append({file.saved ? shown : tr("%1 (not saved before)").arg(shown),
                      tr("%1 (this configuration)").arg(QFileInfo(file.path).fileName()), file.diff});
    }
    m_diffView->setFiles(files);
    // When the comparison failed, the line gives the reason and the tab still shows, holding
    // whatever files the result lists.
    if (changes.compared()) {
        m_changesLine->setText(
            tr("Compared with the configuration saved as %1.").arg(QDir::toNativeSeparators(changes.savedPath)));
    } else {
        m_changesLine->setText(tr("The saved configuration cannot be compared: %1.").arg(changes.error));
    }
    if (index < 0) {
        m_tabs->addTab(m_changesTab, tr("Changes"));
    }
    // The tooltip carries the per-file summaries only after a real comparison; otherwise it is
    // cleared.
    m_tabs->setTabToolTip(m_tabs->indexOf(m_changesTab), changes.compared() ? m_diffView->summary() : QString());
}
