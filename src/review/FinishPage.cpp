#include "review/FinishPage.h"

#include "app/Prompts.h"
#include "app/WizardState.h"
#include "device/UploadDialog.h"
#include "engine/TemplateEngine.h"
#include "review/ConfigWriter.h"
#include "review/IniHighlighter.h"
#include "review/RenderJob.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>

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
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    m_reviewText->setFont(font);
    // The text's own character format too, so the family holds for the text whatever the widget font.
    m_reviewText->setFontFamily(font.family());

    new IniHighlighter(m_reviewText);

    auto* saveButton = new QPushButton(QStringLiteral("Save File"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(saveButton, &QPushButton::clicked, this, &FinishPage::saveFile);
    m_loadButton = new QPushButton(QStringLiteral("Load to Device"), this);
    m_loadButton->setObjectName(QStringLiteral("loadButton"));
    connect(m_loadButton, &QPushButton::clicked, this, &FinishPage::sendToDevice);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_reviewText, 0, 0, 1, 4);
    layout->addWidget(m_loadButton, 1, 2);
    layout->addWidget(saveButton, 1, 3);
    setLayout(layout);
}

void FinishPage::initializePage()
{
    RenderResult result = RenderJob::render(m_state);
    m_outputLines = std::move(result.outputLines);
    m_fileType = result.fileType;
    m_apiType = result.apiType;

    showLines(m_reviewText, m_outputLines);
    m_loadButton->setEnabled(m_apiType != ApiType::SeveralFiles);
}

bool FinishPage::isComplete() const
{
    return m_completed;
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

void FinishPage::showLines(QTextEdit* view, const QStringList& lines)
{
    view->setPlainText(lines.join(QLatin1Char('\n')));
    view->moveCursor(QTextCursor::Start);
}

void FinishPage::saveFile()
{
    const QString proposed = ConfigWriter::proposedFileName(m_state.outputFileName(), m_fileType);
    const QString chosen
        = Prompts::saveFileName(this, tr("Save Configuration File"), proposed, ConfigWriter::fileFilter(proposed));
    if (chosen.isEmpty()) {
        return;
    }
    const SaveResult result = RenderJob::save(m_outputLines, chosen, m_state);
    if (!result.complete()) {
        Prompts::warning(this, tr("Warning"), result.problemText());
        return;
    }
    markCompleted();
}

void FinishPage::sendToDevice()
{
    if (runUploadDialog()) {
        markCompleted();
    }
}

bool FinishPage::runUploadDialog()
{
    UploadDialog dialog(m_outputLines, m_fileType, m_apiType);
    dialog.exec();
    return dialog.loaded();
}

void FinishPage::markCompleted()
{
    m_completed = true;
    emit completeChanged();
}
