#pragma once

#include "engine/FileTypes.h"

#include <QStringList>
#include <QWizardPage>

class DiffView;
class QLabel;
class QPushButton;
class QTabWidget;
class QTextEdit;
class WizardState;

// The review page: expands the template with the current answers on every entry, shows the result
// and offers to save it or load it into a device. Finish is enabled while the configuration shown is
// the one last saved or loaded; a line ("statusLine") says what was written or that it changed since.
// When a saved predecessor exists (the file saved last, or the one the opened tags file names), a
// "Changes" tab beside the text shows what differs from it.
// Widgets: "reviewTabs" holding "reviewText" and "changesTab" ("changesLine", a DiffView), "sitesButton",
// "saveButton", "loadButton", "statusLine".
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
    // The line under the view.
    QString statusText() const;

signals:
    // The configuration shown was saved or loaded into a device.
    void delivered();

public slots:
    void saveFile();
    void sendToDevice();
    // Writes one configuration per row of a site sheet, the current answers as the base.
    void runSites();

private:
    // Runs the upload dialog; true when the configuration reached the device.
    bool runUploadDialog();
    void markDelivered(const QString& status);
    // Compares the output with the saved predecessor and shows or hides the Changes tab.
    void updateChanges();

    WizardState& m_state;
    QStringList m_outputLines;
    FileType m_fileType = FileType::Ini;
    ApiType m_apiType = ApiType::None;
    QString m_renderError; // why the last entry generated nothing; empty when it did
    QTabWidget* m_tabs = nullptr;
    QTextEdit* m_reviewText = nullptr;
    QWidget* m_changesTab = nullptr;
    QLabel* m_changesLine = nullptr;
    DiffView* m_diffView = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_sitesButton = nullptr;
    QPushButton* m_loadButton = nullptr;
    QLabel* m_statusLine = nullptr;
    bool m_completed = false; // the output shown is the one last delivered
    bool m_delivered = false; // saved or loaded at least once
    QStringList m_deliveredLines;
    QString m_savedFileName; // of the last save, and what it held
    QStringList m_savedLines;
};
