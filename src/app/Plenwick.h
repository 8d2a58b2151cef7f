#pragma once

#include "app/WizardState.h"

#include <QDir>
#include <QJsonArray>
#include <QRect>
#include <QUrl>
#include <QWizard>

#include <memory>

class FinishPage;
class Questionnaire;

// The wizard: owns the pages, the run's state they share and the questionnaire behind the input
// pages. Page ids: the introduction 0, the load page 1, the input pages from 2 in UI-file order,
// then the review page.
class Plenwick : public QWizard
{
    Q_OBJECT

public:
    explicit Plenwick(QWidget* parent = nullptr);
    ~Plenwick() override;

    // Starts the update check against the given server and the first refresh of the template pack.
    void start(const QUrl& updateBaseUrl);

    WizardState& state();

    int introPageId() const;
    int loadPageId() const;
    int finishPageId() const;
    int inputPageCount() const;

    // The wizard logo: "logo.png" of the template pack folder, else the built-in one.
    static QPixmap logoPixmap();

    // The area the window keeps inside: the screen's available area unless set here (tests).
    void setAvailableGeometry(const QRect& area);
    QRect availableGeometry() const;

    // Cancel, Esc and closing the window: asks "Discard the answers?" when answers were given and the
    // configuration they make was not saved or loaded since; never on the first two pages.
    void reject() override;

public slots:
    // Replaces the input pages and the review page by those of a newly loaded UI file; pictures
    // are looked up in uiDir.
    void rebuildInputPages(const QJsonArray& pages, const QDir& uiDir);
    void applyLogo();
    void help();
    void settings();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shrinks and moves the window back inside the available area after a page changed its size.
    void fitToScreen();
    void setFinishPage(FinishPage* finish);
    // Every field's value, page by page; compared with those of the last save or device load.
    QStringList answers() const;
    bool hasUnsavedAnswers() const;

    WizardState m_state;
    QRect m_availableGeometry;
    QSize m_fittedSize;
    QStringList m_deliveredAnswers;
    // The model behind the input pages; replaced by every rebuild.
    std::unique_ptr<Questionnaire> m_questionnaire;
    int m_introPageId = 0;
    int m_loadPageId = 1;
    int m_finishPageId = 2;
    int m_inputPageCount = 0;
};
