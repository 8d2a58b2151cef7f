#include "review/FinishPage.h"

#include "app/Prompts.h"
#include "app/WizardState.h"
#include "device/UploadDialog.h"
#include "engine/TemplateEngine.h"
#include "review/ConfigWriter.h"
#include "review/IniHighlighter.h"

#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>

FinishPage::FinishPage(QWidget* parent)
    : QWizardPage(parent)
{
    setTitle(tr("Review Configuration"));
    setSubTitle(tr("Review generated device configuration and save it"));

    reviewText = new QTextEdit(this);
    reviewText->setObjectName(QStringLiteral("reviewText"));
    reviewText->setReadOnly(true);
    // Plain text: a configuration line that looks like HTML must show as written.
    reviewText->setAcceptRichText(false);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    reviewText->setFont(font);
    // The text's own character format too, so the family holds for the text whatever the widget font.
    reviewText->setFontFamily(font.family());

    highlighter = new IniHighlighter(reviewText);

    saveButton = new QPushButton(QStringLiteral("Save File"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    connect(saveButton, &QPushButton::clicked, this, &FinishPage::saveFile);
    loadButton = new QPushButton(QStringLiteral("Load to Device"), this);
    loadButton->setObjectName(QStringLiteral("loadButton"));
    connect(loadButton, &QPushButton::clicked, this, &FinishPage::sendToDevice);

    auto* layout = new QGridLayout(this);
    layout->addWidget(reviewText, 0, 0, 1, 4);
    layout->addWidget(loadButton, 1, 2);
    layout->addWidget(saveButton, 1, 3);
    setLayout(layout);
}

void FinishPage::initializePage()
{
    const WizardState& state = WizardState::instance();
    RenderResult result = TemplateEngine::render(state.templateLines, state.allTags());
    outputLines = std::move(result.outputLines);
    fileType = result.fileType;
    apiType = result.apiType;

    showLines(reviewText, outputLines);
    loadButton->setEnabled(apiType != TemplateEngine::ApiSeveralFiles);
}

bool FinishPage::isComplete() const
{
    return completed;
}

bool FinishPage::isCliConfiguration() const
{
    return TemplateEngine::isCliConfiguration(outputLines);
}

QMap<QString, QStringList> FinishPage::splitOutputFiles(const QStringList& outputLines, const QString& chosenPath)
{
    QMap<QString, QStringList> files;
    for (const OutputFile& file : TemplateEngine::splitOutputFiles(outputLines, chosenPath)) {
        files.insert(file.path, file.lines);
    }
    return files;
}

void FinishPage::showLines(QTextEdit* view, const QStringList& lines)
{
    view->setPlainText(lines.join(QLatin1Char('\n')));
    view->moveCursor(QTextCursor::Start);
}

void FinishPage::saveFile()
{
    WizardState& state = WizardState::instance();
    const QString proposed = ConfigWriter::proposedFileName(state.outputFileName, fileType);
    const QString chosen
        = Prompts::saveFileName(this, tr("Save Configuration File"), proposed, ConfigWriter::fileFilter(proposed));
    if (chosen.isEmpty()) {
        return;
    }
    const SaveResult result = ConfigWriter::save(outputLines, chosen, state.templatePath, state.tagLines());
    state.outputFileName = chosen;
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
    UploadDialog dialog(outputLines, fileType, apiType);
    dialog.exec();
    return dialog.loaded();
}

void FinishPage::markCompleted()
{
    completed = true;
    emit completeChanged();
}
