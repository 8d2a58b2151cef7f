#pragma once

#include "engine/FileTypes.h"

#include <QStringList>
#include <QWizardPage>

class QPushButton;
class QTextEdit;
class WizardState;

// The review page: expands the template with the current answers on every entry, shows the result
// and offers to save it or load it into a device. Finish is enabled once either has delivered it.
// Widgets: "reviewText", "saveButton", "loadButton".
class FinishPage : public QWizardPage
{
    Q_OBJECT

public:
    // state belongs to the wizard and outlives the page.
    explicit FinishPage(WizardState& state, QWidget* parent = nullptr);

    void initializePage() override;
    bool isComplete() const override;

    // The engine's results of the last entry.
    QStringList outputLines() const;
    FileType fileType() const;
    ApiType apiType() const;

    // Fills the view in one go: one paragraph per line, shown from the top.
    static void showLines(QTextEdit* view, const QStringList& lines);

public slots:
    void saveFile();
    void sendToDevice();

private:
    // Runs the upload dialog; true when the configuration reached the device.
    bool runUploadDialog();
    void markCompleted();

    WizardState& m_state;
    QStringList m_outputLines;
    FileType m_fileType = FileType::Ini;
    ApiType m_apiType = ApiType::None;
    QTextEdit* m_reviewText = nullptr;
    QPushButton* m_loadButton = nullptr;
    bool m_completed = false; // set once saved or loaded into a device, never reset
};
