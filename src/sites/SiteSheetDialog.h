#pragma once

#include "sites/CsvReader.h"
#include "sites/SiteReport.h"
#include "sites/SiteRun.h"

#include <QDialog>
#include <QString>
#include <QVector>

#include <memory>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

// Runs a site sheet over a base: one configuration per row, checked and written into a folder exactly
// as plenwick-render --sites writes them, report.csv included. The rows are taken a few at a time from
// the event loop, so the window stays responsive and Cancel is heard between rows; a cancelled run
// writes nothing more. At the end a table says what became of every row, and the report can be saved
// elsewhere as well.
// Widgets: "phaseLabel", "progressBar", "summaryLabel", "resultTable", "saveReportButton", "buttonBox".
class SiteSheetDialog : public QDialog
{
    Q_OBJECT

public:
    // The run starts once the event loop runs (exec() or show()).
    SiteSheetDialog(const SiteBase& base, const QString& sheetPath, const QString& folder, QWidget* parent = nullptr);
    ~SiteSheetDialog() override;

    // Rows are still being checked or written.
    bool isRunning() const;
    QVector<SiteOutcome> outcomes() const;
    // One line: what the run came to, or why nothing was written.
    QString summary() const;

public slots:
    // Stops the run after the row in hand; the rows written so far stay and are reported.
    void cancel();
    void saveReport();
    void reject() override;

private:
    enum class Phase
    {
        Waiting,
        Rendering,
        Writing,
        Ended,
    };

    void start();
    void step();
    void endRun(const QString& summary);
    void showOutcomes();
    void buttonClicked();

    SiteBase m_base;
    const QString m_sheetPath;
    const QString m_folder;
    CsvSheet m_sheet;
    std::unique_ptr<SiteRun> m_run;
    Phase m_phase = Phase::Waiting;
    bool m_cancelRequested = false;
    QString m_summary;

    QLabel* m_phaseLabel;
    QProgressBar* m_progressBar;
    QLabel* m_summaryLabel;
    QTableWidget* m_resultTable;
    QPushButton* m_saveReportButton;
    QDialogButtonBox* m_buttonBox;
    QPushButton* m_cancelButton;
};
