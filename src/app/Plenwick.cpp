#include "app/Plenwick.h"

#include "app/HelpBrowser.h"
#include "app/Prompts.h"
#include "loading/LoadFilePage.h"
#include "pack/IntroPage.h"
#include "pack/SettingsDialog.h"
#include "pack/TemplatePackPaths.h"
#include "questionnaire/InputPage.h"
#include "questionnaire/Questionnaire.h"
#include "review/FinishPage.h"

#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

Plenwick::Plenwick(QWidget* parent)
    : QWizard(parent, Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    auto* intro = new IntroPage(m_state, this);
    connect(intro, &IntroPage::packLookChanged, this, &Plenwick::applyLogo);
    setPage(m_introPageId, intro);
    auto* load = new LoadFilePage(m_state, this);
    connect(load, &LoadFilePage::questionnaireLoaded, this, &Plenwick::rebuildInputPages);
    setPage(m_loadPageId, load);
    // Before any UI file is loaded, the review page sits at id 2, right after the load page.
    setFinishPage(new FinishPage(m_state, this));

    setWizardStyle(QWizard::ModernStyle);
    applyLogo();
    setWindowTitle(tr("Plenwick"));
    setWindowIcon(QIcon(QStringLiteral(":/images/plenwick.png")));

    setOption(QWizard::HaveHelpButton, true);
    setOption(QWizard::HelpButtonOnRight, false);
    connect(this, &QWizard::helpRequested, this, &Plenwick::help);

    setOption(QWizard::HaveCustomButton1, true);
    setButtonText(QWizard::CustomButton1, tr("Settings"));
    connect(this, &QWizard::customButtonClicked, this, &Plenwick::settings);

    setButtonLayout({QWizard::HelpButton, QWizard::CustomButton1, QWizard::Stretch, QWizard::BackButton,
                     QWizard::NextButton, QWizard::CancelButton, QWizard::FinishButton});

    // The wizard has set the new page's minimum size, and grown the window to it, before this.
    connect(this, &QWizard::currentIdChanged, this, &Plenwick::fitToScreen);
}

Plenwick::~Plenwick() = default;

void Plenwick::start(const QUrl& updateBaseUrl)
{
    // If the page is not an IntroPage, qobject_cast yields null and start does nothing.
    if (auto* intro = qobject_cast<IntroPage*>(page(m_introPageId))) {
        intro->start(updateBaseUrl);
    }
}

WizardState& Plenwick::state()
{
    return m_state;
}

int Plenwick::introPageId() const
{
    return m_introPageId;
}

int Plenwick::loadPageId() const
{
    return m_loadPageId;
}

int Plenwick::finishPageId() const
{
    return m_finishPageId;
}

int Plenwick::inputPageCount() const
{
    return m_inputPageCount;
}

QPixmap Plenwick::logoPixmap()
{
    const QFileInfo custom(TemplatePackPaths::packFolder() + QStringLiteral("/logo.png"));
    // The built-in logo is used when the pack has no logo.png or when it cannot be read as an
    // image, which gives a null pixmap.
    if (custom.isFile()) {
        QPixmap pixmap(custom.absoluteFilePath());
        if (!pixmap.isNull()) {
            return pixmap;
        }
    }
    return QPixmap(QStringLiteral(":/images/logo.png"));
}

void Plenwick::applyLogo()
{
    setPixmap(QWizard::LogoPixmap, logoPixmap());
}

void Plenwick::setAvailableGeometry(const QRect& area)
{
    m_availableGeometry = area;
    fitToScreen();
}

QRect Plenwick::availableGeometry() const
{
    // An area set through setAvailableGeometry overrides the screen's; the default QRect is
    // invalid and means none was set.
    if (m_availableGeometry.isValid()) {
        return m_availableGeometry;
    }
    const QScreen* shownOn = screen();
    // With no screen the result is an invalid rect, and fitToScreen then returns without acting.
    return shownOn ? shownOn->availableGeometry() : QRect();
}

void Plenwick::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    fitToScreen();
}

void Plenwick::fitToScreen()
{
    const QRect area = availableGeometry();
    // Hidden windows are left alone; showEvent calls this again once the window is visible.
    if (!isVisible() || !area.isValid()) {
        return;
    }
    QRect frame = frameGeometry();
    // Decoration is the frame minus the client area; a frame of 820×640 around 800×600 gives
    // 20×40.
    const QSize decoration = frame.size() - size();
    // A window that grew for a wider page grows to both sides, as it was centred.
    if (m_fittedSize.isValid() && width() > m_fittedSize.width()) {
        // If the last fitted width was 600 and the page widened the window to 700, the frame moves
        // 50 left, so the window grows by 50 on each side.
        frame.translate(-(width() - m_fittedSize.width()) / 2, 0);
    }
    // The size is capped by the area minus the decoration, but the minimum size wins. With an area
    // of 1000×700, decoration 20×40 and a size of 900×800, the result is 900×660.
    const QSize fitted = size().boundedTo(area.size() - decoration).expandedTo(minimumSize());
    if (fitted != size()) {
        resize(fitted);
    }
    frame.setSize(fitted + decoration);
    // QRect's right() is inclusive, hence the +1. With left 0, right 999, a frame 920 wide and a
    // frame left of 200, x becomes min(200, 80) = 80. The max keeps a too-wide frame at the area's
    // left edge.
    const int x = qMax(area.left(), qMin(frame.left(), area.right() + 1 - frame.width()));
    const int y = qMax(area.top(), qMin(frame.top(), area.bottom() + 1 - frame.height()));
    // The window moves only when its position really changes.
    if (QPoint(x, y) != frameGeometry().topLeft()) {
        move(x, y);
    }
    // The width stored here is what the next call compares against to see whether the window grew.
    m_fittedSize = fitted;
}

void Plenwick::rebuildInputPages(const QJsonArray& pages, const QDir& uiDir)
{
    // The review page is removed first, so its id is free before the new input pages may take it.
    QList<QWizardPage*> removed;
    if (QWizardPage* finish = page(m_finishPageId)) {
        removePage(m_finishPageId);
        removed.append(finish);
    }
    for (int k = 0; k < m_inputPageCount; ++k) {
        const int id = m_loadPageId + 1 + k;
        if (QWizardPage* input = page(id)) {
            removePage(id);
            removed.append(input);
        }
    }
    // removePage does not delete a page, so the removed pages are deleted once all of them are out
    // of the wizard.
    qDeleteAll(removed);
    m_inputPageCount = 0;

    // Building the model drops the rules and answers of the questionnaire it replaces.
    m_questionnaire = std::make_unique<Questionnaire>(UiPage::fromArray(pages), m_state, m_loadPageId + 1);
    for (const int id : m_questionnaire->pageIds()) {
        // Each InputPage is built over the questionnaire's page with the same id, so the
        // questionnaire must outlive these pages until the next rebuild.
        setPage(id, new InputPage(*m_questionnaire->page(id), m_state, uiDir, this));
    }
    m_inputPageCount = pages.size();
    if (m_inputPageCount > 0) {
        // When input pages follow, the load page's final flag is cleared.
        page(m_loadPageId)->setFinalPage(false);
    }
    // For example, three UI pages become input pages 2, 3 and 4, and the review page takes id 5.
    m_finishPageId = m_loadPageId + 1 + m_inputPageCount;
    setFinishPage(new FinishPage(m_state, this));
}

void Plenwick::setFinishPage(FinishPage* finish)
{
    // Each delivery stores the current answers, so later changes are measured against the last
    // save.
    connect(finish, &FinishPage::delivered, this, [this] { m_deliveredAnswers = answers(); });
    setPage(m_finishPageId, finish);
}

QStringList Plenwick::answers() const
{
    QStringList list;
    // With no questionnaire the list is empty, the same as the initial snapshot, so nothing counts
    // as unsaved.
    if (!m_questionnaire) {
        return list;
    }
    for (const int id : m_questionnaire->pageIds()) {
        for (const FieldValue& field : m_questionnaire->page(id)->fieldValues()) {
            // An entry reads like "2 NAME=gw-01"; the page id keeps equal field names on different
            // pages apart.
            list.append(QString::number(id) + QLatin1Char(' ') + field.name + QLatin1Char('=') + field.value);
        }
    }
    return list;
}

bool Plenwick::hasUnsavedAnswers() const
{
    // Id -1 means no page is current.
    return currentId() != m_introPageId && currentId() != m_loadPageId && currentId() != -1
        && answers() != m_deliveredAnswers;
}

void Plenwick::reject()
{
    if (hasUnsavedAnswers()) {
        const int answer = Prompts::choose(
            this, QMessageBox::Question, tr("Plenwick"), tr("Discard the answers?"), QString(),
            {{tr("Discard"), QMessageBox::DestructiveRole}, {tr("Keep working"), QMessageBox::RejectRole}});
        // Only index 0, the first button ("Discard"), goes on. "Keep working", a box closed some
        // other way, and test mode with no queued answer (-1) all keep the wizard open.
        if (answer != 0) {
            return;
        }
    }
    QWizard::reject();
}

void Plenwick::help()
{
    HelpBrowser::showHelp();
}

void Plenwick::settings()
{
    SettingsDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted) {
        if (auto* intro = qobject_cast<IntroPage*>(page(m_introPageId))) {
            // Accepted settings make the intro page download the template pack again.
            intro->downloadTemplatesPackAsked();
        }
    }
}
