#pragma once

#include "app/TemplateOpener.h"

#include <QDir>
#include <QJsonArray>
#include <QWizardPage>

class CheckFindingsList;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class WizardState;

// Picks a template or a tags file, has the questionnaire rebuilt from the matching UI file and shows
// the template text. Widgets: "templateLabel", "templatePathEdit", "browseButton", "templateView",
// "restoredLabel", "checkButton" and "checkFindings".
class LoadFilePage : public QWizardPage
{
    Q_OBJECT

public:
    // state belongs to the wizard and outlives the page.
    explicit LoadFilePage(WizardState& state, QWidget* parent = nullptr);

    bool isComplete() const override;

signals:
    // A UI file was read: its "pages" array, and the folder its pictures are taken from. Emitted
    // before the template text is read, so the rebuilt questionnaire sees the restored values.
    void questionnaireLoaded(const QJsonArray& pages, const QDir& uiDir);

public slots:
    void loadFile();
    // Checks the loaded template and its UI file and lists what the check found.
    void checkTemplate();
    // Scrolls the template view to that line of the template text and highlights it.
    void showTemplateLine(int index);

private:
    void showRestored(const TemplateOpener::Result& opened);

    WizardState& m_state;
    QLineEdit* m_templatePathEdit;
    QPushButton* m_browseButton;
    QTextEdit* m_templateView;
    QLabel* m_restoredLabel;
    QPushButton* m_checkButton;
    CheckFindingsList* m_checkFindings;
};
