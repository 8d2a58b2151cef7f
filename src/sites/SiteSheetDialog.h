#pragma once

#include "sites/CsvReader.h"
#include "sites/SiteLoader.h"
#include "sites/SiteReport.h"
#include "sites/SiteRun.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <memory>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// Runs a site sheet over a base: one configuration per row, checked and written into a folder exactly
// as plenwick-render --sites writes them, report.csv included, and optionally loaded into the device a
// column of the sheet names, as --load-column does. The rows are taken a few at a time from the event
// loop and the devices are loaded side by side, so the window stays responsive and Cancel is heard
// between rows; a cancelled run writes nothing more and starts no further load. At the end a table says
// what became of every row, and the report can be saved elsewhere as well.
// Widgets: "loadColumnCombo", "usernameEdit", "passwordEdit", "phaseLabel", "progressBar", "summaryLabel",
// "resultTable", "startButton", "saveReportButton", "cancelButton".
class SiteSheetDialog : public QDialog
{
    Q_OBJECT

public:
    // Reads the sheet; the run starts with Start.
    SiteSheetDialog(const SiteBase& base, const QString& sheetPath, const QString& folder, QWidget* parent = nullptr);
    ~SiteSheetDialog() override;

    // Rows are being checked or written, or devices loaded.
    bool isRunning() const;
    // The run is over (or could not start): the summary and the table are final.
    bool hasEnded() const;
    QVector<SiteOutcome> outcomes() const;
    // One line: what the run came to, or why nothing was written.
    QString summary() const;

public slots:
    void start();
    // Stops the run after the row in hand, or lets the running loads end and starts no other.
    void cancel();
    void saveReport();
    void reject() override;

private:
    enum class Phase
    {
        Waiting,
        Rendering,
        Writing,
        Loading,
        Ended,
    };

    void step();
    void startLoading();
    void jobFinished();
    void loadsEnded();
    // Writes report.csv and ends with the counts of the outcomes.
    void endWithReport(const QString& lead);
    void endRun(const QString& summary);
    void showOutcomes();
    void buttonClicked();
    void updateLoadFields();

    SiteBase m_base;
    const QString m_sheetPath;
    const QString m_folder;
    CsvSheet m_sheet;
    std::unique_ptr<SiteRun> m_run;
    std::unique_ptr<SiteLoader> m_loader;
    QVector<int> m_jobRows;
    int m_jobsEnded = 0;
    Phase m_phase = Phase::Waiting;
    bool m_cancelRequested = false;
    QString m_summary;
    QString m_historyProblem;

    QComboBox* m_loadColumnCombo;
    QLineEdit* m_usernameEdit;
    QLineEdit* m_passwordEdit;
    QLabel* m_phaseLabel;
    QProgressBar* m_progressBar;
    QLabel* m_summaryLabel;
    QTableWidget* m_resultTable;
    QPushButton* m_startButton;
    QPushButton* m_saveReportButton;
    QDialogButtonBox* m_buttonBox;
    QPushButton* m_cancelButton;
};
