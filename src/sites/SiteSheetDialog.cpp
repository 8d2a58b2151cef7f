/*
 * A dialog that runs a sheet of sites over a base without blocking the window. It reads the sheet
 * on construction; Start then builds a SiteRun and drives it in short time slices queued on a
 * zero-delay timer: first rendering, then writing, then, if a load column was chosen, loading
 * devices through a SiteLoader. start() acts only in the Waiting phase, and isRunning covers
 * Rendering, Writing and Loading. Every ending goes through endRun; an ending reached after
 * writing began goes through endWithReport first, which saves the report in the folder and fills
 * the result table.
 */
#include "sites/SiteSheetDialog.h"

#include "app/Prompts.h"
#include "device/DeviceLimits.h"
#include "device/LoadHistory.h"
#include "pack/SettingsDialog.h"
#include "sites/SiteNames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
    // Rows are taken for about this long before the window gets its turn again.
    constexpr int SliceMs = 30;
    // Devices loaded at a time, as plenwick-render --jobs gives by default.
    constexpr int ParallelLoads = 4;

    // The order of the result table's columns; ReasonColumn picks the cell whose tooltip holds the
    // full message.
    enum Column
    {
        RowColumn,
        NameColumn,
        StatusColumn,
        ReasonColumn,
    };
} // namespace

SiteSheetDialog::SiteSheetDialog(const SiteBase& base, const QString& sheetPath, const QString& folder, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_base(base)
    , m_sheetPath(sheetPath)
    , m_folder(folder)
{
    setWindowTitle(tr("Sites"));

    auto* sourceLabel = new QLabel(
        tr("Sheet: %1\nFolder: %2").arg(QDir::toNativeSeparators(sheetPath), QDir::toNativeSeparators(folder)), this);
    sourceLabel->setTextFormat(Qt::PlainText);
    sourceLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* loadGroup = new QGroupBox(tr("Loading"), this);
    m_loadColumnCombo = new QComboBox(loadGroup);
    m_loadColumnCombo->setObjectName(QStringLiteral("loadColumnCombo"));
    m_loadColumnCombo->setToolTip(tr("The column of the sheet that holds each site's device address"));
    m_usernameEdit = new QLineEdit(SettingsDialog::deviceUsername(), loadGroup);
    m_usernameEdit->setObjectName(QStringLiteral("usernameEdit"));
    m_passwordEdit = new QLineEdit(SettingsDialog::devicePassword(), loadGroup);
    m_passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto* loadForm = new QFormLayout(loadGroup);
    loadForm->addRow(tr("Load into the devices in column:"), m_loadColumnCombo);
    loadForm->addRow(tr("Username:"), m_usernameEdit);
    loadForm->addRow(tr("Password:"), m_passwordEdit);

    m_phaseLabel = new QLabel(this);
    m_phaseLabel->setObjectName(QStringLiteral("phaseLabel"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    // A range of 0 to 1 at value 0 keeps the bar empty until start sets the row count.
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);

    m_summaryLabel = new QLabel(this);
    m_summaryLabel->setObjectName(QStringLiteral("summaryLabel"));
    m_summaryLabel->setTextFormat(Qt::PlainText);
    m_summaryLabel->setWordWrap(true);
    m_summaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_resultTable = new QTableWidget(0, 4, this);
    m_resultTable->setObjectName(QStringLiteral("resultTable"));
    m_resultTable->setHorizontalHeaderLabels({tr("Row"), tr("Name"), tr("Status"), tr("Reason")});
    m_resultTable->verticalHeader()->hide();
    m_resultTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_resultTable->horizontalHeader()->setStretchLastSection(true);
    m_resultTable->setWordWrap(false);

    m_buttonBox = new QDialogButtonBox(this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    m_startButton = m_buttonBox->addButton(tr("Start"), QDialogButtonBox::ActionRole);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_saveReportButton = m_buttonBox->addButton(tr("Save Report..."), QDialogButtonBox::ActionRole);
    m_saveReportButton->setObjectName(QStringLiteral("saveReportButton"));
    m_saveReportButton->setEnabled(false);
    m_cancelButton = m_buttonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourceLabel);
    layout->addWidget(loadGroup);
    layout->addWidget(m_phaseLabel);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(m_resultTable, 1);
    layout->addWidget(m_buttonBox);
    resize(720, 520);

    connect(m_startButton, &QPushButton::clicked, this, &SiteSheetDialog::start);
    connect(m_saveReportButton, &QPushButton::clicked, this, &SiteSheetDialog::saveReport);
    // Not the box's rejected(): while the run goes on, Cancel stops it and keeps the window open.
    connect(m_cancelButton, &QPushButton::clicked, this, &SiteSheetDialog::buttonClicked);
    // Choosing a load column turns the username and password fields on or off.
    connect(m_loadColumnCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SiteSheetDialog::updateLoadFields);

    // Index 0 means no loading, so the sheet's columns start at index 1 and every currentIndex() >
    // 0 test means a load column was chosen.
    m_loadColumnCombo->addItem(tr("(do not load)"));
    const CsvResult read = CsvReader::readFile(m_sheetPath);
    // An unreadable sheet ends the dialog before any run: only Close remains, and Start stays
    // disabled.
    if (!read.ok()) {
        loadGroup->setEnabled(false);
        endRun(tr("Nothing was written: sheet %1: %2").arg(QDir::toNativeSeparators(m_sheetPath), read.errorText()));
        return;
    }
    m_sheet = read.sheet;
    m_loadColumnCombo->addItems(m_sheet.header);
    updateLoadFields();
    m_phaseLabel->setText(tr("Sheet rows: %1").arg(m_sheet.rows.size()));
}

SiteSheetDialog::~SiteSheetDialog() = default;

bool SiteSheetDialog::isRunning() const
{
    return m_phase == Phase::Rendering || m_phase == Phase::Writing || m_phase == Phase::Loading;
}

bool SiteSheetDialog::hasEnded() const
{
    return m_phase == Phase::Ended;
}

QVector<SiteOutcome> SiteSheetDialog::outcomes() const
{
    // Empty before Start, since no run exists yet.
    return m_run ? m_run->outcomes() : QVector<SiteOutcome>();
}

QString SiteSheetDialog::summary() const
{
    return m_summary;
}

void SiteSheetDialog::updateLoadFields()
{
    const bool load = m_loadColumnCombo->currentIndex() > 0;
    // The credentials are editable only while waiting and only when a load column is chosen.
    m_usernameEdit->setEnabled(load && m_phase == Phase::Waiting);
    m_passwordEdit->setEnabled(load && m_phase == Phase::Waiting);
}

void SiteSheetDialog::start()
{
    if (m_phase != Phase::Waiting) {
        return;
    }
    m_startButton->setEnabled(false);
    // The combo is locked because step() reads it again after writing to decide whether to load.
    m_loadColumnCombo->setEnabled(false);
    SiteRun::Options options;
    options.folder = m_folder;
    if (m_loadColumnCombo->currentIndex() > 0) {
        options.loadColumn = m_loadColumnCombo->currentText();
    }
    // SiteRun keeps references to m_base and m_sheet, so both must outlive the run.
    m_run = std::make_unique<SiteRun>(m_base, m_sheet, options);
    const QString refusal = m_run->startPrepare();
    // A column problem ends the dialog before any row is touched.
    if (!refusal.isEmpty()) {
        endRun(tr("Nothing was written: %1").arg(refusal));
        return;
    }
    m_phase = Phase::Rendering;
    updateLoadFields();
    m_phaseLabel->setText(tr("Checking the rows"));
    m_progressBar->setRange(0, m_run->rowCount());
    m_progressBar->setValue(0);
    // Even the first rows wait for the event loop, so a Cancel pressed right away is heard before them.
    QTimer::singleShot(0, this, &SiteSheetDialog::step);
}

void SiteSheetDialog::cancel()
{
    if (!isRunning()) {
        return;
    }
    // Cancel only sets a flag that step() acts on at its next turn. During loading, the loader
    // also stops starting jobs, and loadsEnded reports once the running ones end.
    m_cancelRequested = true;
    m_cancelButton->setEnabled(false);
    if (m_phase == Phase::Loading) {
        m_phaseLabel->setText(tr("Letting the loads under way end"));
        m_loader->stopStarting();
    }
}

void SiteSheetDialog::reject()
{
    if (m_phase == Phase::Loading) {
        m_loader->stopStarting();
    }
    // The results are taken as they stand, unfinished ones are relabelled, and the loader is
    // dropped before the results are applied to the run.
    if (m_phase == Phase::Loading) {
        // The loads under way are broken off with the window; the report says which.
        QVector<SiteLoader::Result> results = m_loader->results();
        for (SiteLoader::Result& result : results) {
            if (!result.ended) {
                result.message = tr("broken off: the window was closed during the load");
            }
        }
        m_loader.reset();
        m_run->applyLoadResults(m_jobRows, results);
        endWithReport(tr("Closed during the loads."));
    } else if (isRunning()) {
        // Stop where the run is, so nothing is written after the window has gone.
        m_cancelRequested = true;
        // Calling step() with the flag set ends the run at once. While rendering, nothing is
        // written; while writing, the rest is marked cancelled and the report saved before the
        // window closes.
        step();
    }
    QDialog::reject();
}

void SiteSheetDialog::buttonClicked()
{
    // One button serves as Cancel while a run goes on and as Close afterwards; endRun changes its
    // text.
    if (isRunning()) {
        cancel();
    } else {
        QDialog::reject();
    }
}

void SiteSheetDialog::step()
{
    // A queued step that fires after the run ended or moved on to loading does nothing.
    if (m_phase != Phase::Rendering && m_phase != Phase::Writing) {
        return;
    }
    // Checking the flag before any work means a pending cancel writes no further file.
    if (m_cancelRequested) {
        if (m_phase == Phase::Rendering) {
            endRun(tr("Cancelled: nothing was written."));
        } else {
            m_run->cancelWriting();
            endWithReport(tr("Cancelled: the rows written so far stay."));
        }
        return;
    }

    QElapsedTimer slice;
    slice.start();
    bool more = true;
    // Each slice takes at least one row, then more until over 30 ms have passed. With rows of 10
    // ms each, three rows reach exactly 30 ms, which has not yet expired, so a fourth is taken.
    do {
        more = m_phase == Phase::Rendering ? m_run->renderNext() : m_run->writeNext();
    } while (more && !slice.hasExpired(SliceMs));
    m_progressBar->setValue(m_run->rowsDone());

    // more is still true only when time ran out before the rows did, so another step is queued.
    if (more) {
        QTimer::singleShot(0, this, &SiteSheetDialog::step);
        return;
    }
    if (m_phase == Phase::Rendering) {
        // With every row rendered, the run-wide checks decide whether writing starts; the bar then
        // restarts from 0 for the saves.
        const QString refusal = m_run->finishPrepare();
        if (!refusal.isEmpty()) {
            endRun(tr("Nothing was written: %1").arg(refusal));
            return;
        }
        m_phase = Phase::Writing;
        m_phaseLabel->setText(tr("Writing the files"));
        m_progressBar->setValue(0);
        QTimer::singleShot(0, this, &SiteSheetDialog::step);
        return;
    }
    // Writing is over; loading follows only when a load column was chosen.
    if (m_loadColumnCombo->currentIndex() > 0) {
        startLoading();
        return;
    }
    endWithReport(QString());
}

void SiteSheetDialog::startLoading()
{
    // loadJobs also marks unloadable rows as load failures and fills m_jobRows with each job's
    // row.
    const QVector<SiteLoader::Job> jobs = m_run->loadJobs(&m_jobRows);
    DeviceSession::Waits waits;
    // Only the whole-load wait is set here; the other waits keep the values a new Waits holds.
    waits.whole = DeviceLimits::WholeLoadSeconds * 1000;
    m_loader = std::make_unique<SiteLoader>(jobs, ParallelLoads, waits, m_usernameEdit->text(), m_passwordEdit->text());
    m_loader->setHistoryPath(LoadHistory::recordingPath());
    connect(m_loader.get(), &SiteLoader::historyFailed, this,
            [this](const QString& message) { m_historyProblem = message; });
    connect(m_loader.get(), &SiteLoader::jobFinished, this, &SiteSheetDialog::jobFinished);
    connect(m_loader.get(), &SiteLoader::finished, this, &SiteSheetDialog::loadsEnded);
    m_phase = Phase::Loading;
    m_phaseLabel->setText(tr("Loading the devices"));
    m_jobsEnded = 0;
    // At least 1, because a 0 to 0 range would turn the bar into a busy indicator when there are
    // no jobs.
    m_progressBar->setRange(0, qMax(1, jobs.size()));
    m_progressBar->setValue(0);
    m_loader->start();
}

void SiteSheetDialog::jobFinished()
{
    m_progressBar->setValue(++m_jobsEnded);
}

void SiteSheetDialog::loadsEnded()
{
    // Ignores a finished signal that arrives after the run has left loading.
    if (m_phase != Phase::Loading) {
        return;
    }
    m_run->applyLoadResults(m_jobRows, m_loader->results());
    endWithReport(m_cancelRequested ? tr("Cancelled: no further device was loaded.") : QString());
}

void SiteSheetDialog::endWithReport(const QString& lead)
{
    const QVector<SiteOutcome> list = m_run->outcomes();
    // Counts appear in this fixed order with zero counts left out, e.g. "Sheet rows: 5; 3 written,
    // 2 refused."
    const SiteOutcome::Status order[]
        = {SiteOutcome::Written, SiteOutcome::Loaded, SiteOutcome::LoadFailed, SiteOutcome::Refused};
    QStringList counts;
    for (const SiteOutcome::Status status : order) {
        const int count = static_cast<int>(std::count_if(
            list.begin(), list.end(), [status](const SiteOutcome& outcome) { return outcome.status == status; }));
        if (count > 0) {
            counts.append(QStringLiteral("%1 %2").arg(count).arg(SiteReport::statusText(status)));
        }
    }
    QString error;
    // The report is saved in the folder whatever the outcome; if saving fails, its error replaces
    // the folder line in the summary.
    const QString report = m_run->writeReport(&error)
        ? tr("The files and %1 are in %2.").arg(SiteNames::reportFileName(), QDir::toNativeSeparators(m_folder))
        : tr("The report could not be written: %1").arg(error);
    QStringList parts;
    if (!lead.isEmpty()) {
        parts.append(lead);
    }
    parts.append(tr("Sheet rows: %1; %2.").arg(list.size()).arg(counts.join(QStringLiteral(", "))));
    parts.append(report);
    if (!m_historyProblem.isEmpty()) {
        parts.append(m_historyProblem);
    }
    endRun(parts.join(QLatin1Char(' ')));
    showOutcomes();
    m_saveReportButton->setEnabled(true);
}

void SiteSheetDialog::endRun(const QString& summary)
{
    // Taken before the phase changes. A run that ends by itself shows Finished; a cancelled run,
    // or one refused before starting, shows Stopped.
    const bool wasRunning = isRunning();
    m_phase = Phase::Ended;
    m_summary = summary;
    m_summaryLabel->setText(summary);
    m_phaseLabel->setText(wasRunning && !m_cancelRequested ? tr("Finished") : tr("Stopped"));
    m_startButton->setEnabled(false);
    m_loadColumnCombo->setEnabled(false);
    updateLoadFields();
    // The button becomes Close, so the next click goes through buttonClicked to QDialog::reject.
    m_cancelButton->setText(tr("Close"));
    m_cancelButton->setEnabled(true);
}

void SiteSheetDialog::showOutcomes()
{
    const QVector<SiteOutcome> list = m_run->outcomes();
    m_resultTable->setRowCount(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const SiteOutcome& outcome = list.at(i);
        // A message may hold the sheet's own line breaks; a table row shows one line.
        const QString message = QString(outcome.message).replace(QLatin1Char('\n'), QLatin1Char(' '));
        const QStringList cells{QString::number(outcome.row),
                                outcome.name.isEmpty() ? QStringLiteral("-") : outcome.name,
                                SiteReport::statusText(outcome.status), message};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            if (column == ReasonColumn) {
                item->setToolTip(outcome.message);
            }
            m_resultTable->setItem(i, column, item);
        }
    }
    m_resultTable->resizeColumnsToContents();
}

void SiteSheetDialog::saveReport()
{
    // No run exists when the sheet could not be read or Start was never pressed.
    if (!m_run) {
        return;
    }
    const QString path
        = Prompts::saveFileName(this, tr("Save Report"), QDir(m_folder).filePath(SiteNames::reportFileName()),
                                tr("CSV files (*.csv);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    QString error;
    // Saved the same way as the automatic report; a failure only warns, and the report already in
    // the folder stays as it is.
    if (!SiteReport::write(path, m_run->outcomes(), &error)) {
        Prompts::warning(this, tr("Warning"),
                         tr("The report %1 could not be saved: %2").arg(QDir::toNativeSeparators(path), error));
    }
}
