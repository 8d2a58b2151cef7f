#include "loading/LoadFilePage.h"

#include "app/Plenwick.h"
#include "app/Prompts.h"
#include "app/TemplateOpener.h"
#include "app/WizardState.h"
#include "loading/ExamplesLocation.h"
#include "pack/Settings.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePackPaths.h"
#include "review/IniHighlighter.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

LoadFilePage::LoadFilePage(QWidget* parent)
    : QWizardPage(parent)
{
    setTitle(tr("Load Template File"));
    setSubTitle(tr("Load template file and matching dictionary"));

    templateLabel = new QLabel(tr("&Template:"), this);
    templatePathEdit = new QLineEdit(this);
    templatePathEdit->setEnabled(false);
    templateLabel->setBuddy(templatePathEdit);
    browseButton = new QPushButton(QStringLiteral("..."), this);

    templateView = new QTextEdit(this);
    templateView->setReadOnly(true);
    QFont font = templateView->font();
    font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    templateView->setFont(font);
    // The text's own character format names the family too, not only the widget font.
    templateView->setFontFamily(QStringLiteral("Courier New"));
    highlighter = new IniHighlighter(templateView->document());

    auto* grid = new QGridLayout;
    grid->addWidget(templateLabel, 0, 0);
    grid->addWidget(templatePathEdit, 0, 1);
    grid->addWidget(browseButton, 0, 2);
    grid->addWidget(templateView, 1, 0, 1, 3);
    setLayout(grid);

    connect(templatePathEdit, &QLineEdit::textChanged, this, &LoadFilePage::completeChanged);
    connect(browseButton, &QPushButton::clicked, this, &LoadFilePage::loadFile);
}

bool LoadFilePage::isComplete() const
{
    return !templatePathEdit->text().isEmpty();
}

void LoadFilePage::loadFile()
{
    WizardState& state = WizardState::instance();

    QString startFolder = SettingsDialog::templateMode() == 0 ? Settings::string(Settings::Key::OpenPath)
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
    Settings::setValue(Settings::Key::OpenPath, chosenInfo.absolutePath());

    const TemplateOpener::Result opened = TemplateOpener::open(chosen, state);
    if (opened.status != TemplateOpener::Status::Ok) {
        if (!opened.message.isEmpty()) {
            Prompts::warning(this, QStringLiteral("Warning"), opened.message);
        }
        return;
    }
    if (auto* plenwick = qobject_cast<Plenwick*>(wizard())) {
        plenwick->rebuildInputPages(opened.ui.pages(), QFileInfo(opened.uiPath).absoluteDir());
    }

    const QString templatePath = opened.templatePath;
    templatePathEdit->setText(QDir::toNativeSeparators(templatePath));
    state.loadTemplate(templatePath);

    templateView->clear();
    // One paragraph per line, shown as plain text whatever it contains.
    templateView->setPlainText(state.templateLines.join(QLatin1Char('\n')));
    templateView->moveCursor(QTextCursor::Start);
}
