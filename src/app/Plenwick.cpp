#include "app/Plenwick.h"

#include "app/HelpBrowser.h"
#include "app/WizardState.h"
#include "loading/LoadFilePage.h"
#include "pack/IntroPage.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePackPaths.h"
#include "questionnaire/InputPage.h"
#include "questionnaire/Questionnaire.h"
#include "review/FinishPage.h"

#include <QFileInfo>
#include <QIcon>
#include <QJsonObject>
#include <QPixmap>

Plenwick::Plenwick(QWidget* parent)
    : QWizard(parent, Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setPage(introPageId, new IntroPage(this));
    setPage(loadPageId, new LoadFilePage(this));
    setPage(finishPageId, new FinishPage(this));

    setWizardStyle(QWizard::ModernStyle);
    setPixmap(QWizard::LogoPixmap, logoPixmap());
    setWindowTitle(tr("Plenwick"));
    setWindowIcon(QIcon(QStringLiteral(":/images/plenwick.png")));

    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::HelpButtonOnRight, false);
    connect(this, &QWizard::helpRequested, this, &Plenwick::help);

    setOption(QWizard::HaveCustomButton1, true);
    setButtonText(QWizard::CustomButton1, QStringLiteral("Settings"));
    connect(this, &QWizard::customButtonClicked, this, &Plenwick::settings);

    setButtonLayout({QWizard::HelpButton, QWizard::CustomButton1, QWizard::Stretch, QWizard::BackButton,
                     QWizard::NextButton, QWizard::CancelButton, QWizard::FinishButton});
}

Plenwick::~Plenwick() = default;

QPixmap Plenwick::logoPixmap()
{
    const QFileInfo custom(TemplatePackPaths::packFolder() + QStringLiteral("/logo.png"));
    if (custom.isFile()) {
        QPixmap pixmap(custom.absoluteFilePath());
        if (!pixmap.isNull()) {
            return pixmap;
        }
    }
    return QPixmap(QStringLiteral(":/images/logo.png"));
}

void Plenwick::rebuildInputPages(const QJsonArray& pages, const QDir& uiDir)
{
    QList<QWizardPage*> removed;
    if (QWizardPage* finish = page(finishPageId)) {
        removePage(finishPageId);
        removed.append(finish);
    }
    for (int k = 0; k < inputPageCount; ++k) {
        const int id = loadPageId + 1 + k;
        if (QWizardPage* input = page(id)) {
            removePage(id);
            removed.append(input);
        }
    }
    qDeleteAll(removed);
    inputPageCount = 0;

    // Building the model drops the rules and answers of the questionnaire it replaces.
    WizardState& state = WizardState::instance();
    m_questionnaire = std::make_unique<Questionnaire>(UiPage::fromArray(pages), state, loadPageId + 1);
    for (const int id : m_questionnaire->pageIds()) {
        setPage(id, new InputPage(*m_questionnaire->page(id), state, uiDir, this));
    }
    inputPageCount = pages.size();
    if (inputPageCount > 0) {
        page(loadPageId)->setFinalPage(false);
    }
    finishPageId = loadPageId + 1 + inputPageCount;
    setPage(finishPageId, new FinishPage(this));
}

void Plenwick::help()
{
    HelpBrowser::showHelp();
}

void Plenwick::settings()
{
    SettingsDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        if (auto* intro = qobject_cast<IntroPage*>(page(introPageId))) {
            intro->downloadTemplatesPack();
        }
    }
}
