#include "sites/SiteSheetDialog.h"

#include "app/Prompts.h"
#include "sites/SiteNames.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
    // Rows are taken for about this long before the window gets its turn again.
    constexpr int SliceMs = 30;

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

    m_phaseLabel = new QLabel(tr("Reading the sheet"), this);
    m_phaseLabel->setObjectName(QStringLiteral("phaseLabel"));
    m_progressBar = new QProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setRange(0, 0);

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
    m_saveReportButton = m_buttonBox->addButton(tr("Save Report..."), QDialogButtonBox::ActionRole);
    m_saveReportButton->setObjectName(QStringLiteral("saveReportButton"));
    m_saveReportButton->setEnabled(false);
    m_cancelButton = m_buttonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sourceLabel);
    layout->addWidget(m_phaseLabel);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_summaryLabel);
    layout->addWidget(m_resultTable, 1);
    layout->addWidget(m_buttonBox);
    resize(720, 460);

    connect(m_saveReportButton, &QPushButton::clicked, this, &SiteSheetDialog::saveReport);
    // Not the box's rejected(): while rows are taken, Cancel stops the run and keeps the window open.
    connect(m_cancelButton, &QPushButton::clicked, this, &SiteSheetDialog::buttonClicked);

    QTimer::singleShot(0, this, &SiteSheetDialog::start);
}

SiteSheetDialog::~SiteSheetDialog() = default;

bool SiteSheetDialog::isRunning() const
{
    return m_phase != Phase::Ended;
}

QVector<SiteOutcome> SiteSheetDialog::outcomes() const
{
    return m_run ? m_run->outcomes() : QVector<SiteOutcome>();
}

QString SiteSheetDialog::summary() const
{
    return m_summary;
}

void SiteSheetDialog::cancel()
{
    if (isRunning()) {
        m_cancelRequested = true;
        m_cancelButton->setEnabled(false);
    }
}

void SiteSheetDialog::reject()
{
    if (isRunning()) {
        // Stop where the run is, so nothing is written after the window has gone.
        m_cancelRequested = true;
        step();
    }
    QDialog::reject();
}

void SiteSheetDialog::buttonClicked()
{
    if (isRunning()) {
        cancel();
    } else {
        QDialog::reject();
    }
}

void SiteSheetDialog::start()
{
    if (m_phase != Phase::Waiting) {
        return;
    }
    const CsvResult read = CsvReader::readFile(m_sheetPath);
    if (!read.ok()) {
        endRun(tr("Nothing was written: sheet %1: %2").arg(QDir::toNativeSeparators(m_sheetPath), read.errorText()));
        return;
    }
    m_sheet = read.sheet;
    SiteRun::Options options;
    options.folder = m_folder;
    m_run = std::make_unique<SiteRun>(m_base, m_sheet, options);
    const QString refusal = m_run->startPrepare();
    if (!refusal.isEmpty()) {
        endRun(tr("Nothing was written: %1").arg(refusal));
        return;
    }
    m_phase = Phase::Rendering;
    m_phaseLabel->setText(tr("Checking the rows"));
    m_progressBar->setRange(0, m_run->rowCount());
    m_progressBar->setValue(0);
    step();
}

void SiteSheetDialog::step()
{
    if (m_phase != Phase::Rendering && m_phase != Phase::Writing) {
        return;
    }
    if (m_cancelRequested) {
        if (m_phase == Phase::Rendering) {
            endRun(tr("Cancelled: nothing was written."));
            return;
        }
        m_run->cancelWriting();
        QString error;
        const QString report = m_run->writeReport(&error)
            ? tr("the report is in %1").arg(QDir::toNativeSeparators(m_run->reportPath()))
            : tr("the report could not be written: %1").arg(error);
        endRun(tr("Cancelled: the rows written so far stay; %1.").arg(report));
        return;
    }

    QElapsedTimer slice;
    slice.start();
    bool more = true;
    do {
        more = m_phase == Phase::Rendering ? m_run->renderNext() : m_run->writeNext();
    } while (more && !slice.hasExpired(SliceMs));
    m_progressBar->setValue(m_run->rowsDone());

    if (more) {
        QTimer::singleShot(0, this, &SiteSheetDialog::step);
        return;
    }
    if (m_phase == Phase::Rendering) {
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

    const QVector<SiteOutcome> list = m_run->outcomes();
    int written = 0;
    for (const SiteOutcome& outcome : list) {
        written += outcome.status == SiteOutcome::Written ? 1 : 0;
    }
    QString error;
    const QString report = m_run->writeReport(&error)
        ? tr("The files and %1 are in %2.").arg(SiteNames::reportFileName(), QDir::toNativeSeparators(m_folder))
        : tr("The report could not be written: %1").arg(error);
    endRun(tr("%1 of %2 rows written, %3 refused. %4")
               .arg(written)
               .arg(list.size())
               .arg(list.size() - written)
               .arg(report));
}

void SiteSheetDialog::endRun(const QString& summary)
{
    const bool hadRun = m_phase == Phase::Rendering || m_phase == Phase::Writing;
    const bool wroteRows = m_phase == Phase::Writing;
    m_phase = Phase::Ended;
    m_summary = summary;
    m_summaryLabel->setText(summary);
    m_phaseLabel->setText(hadRun && !m_cancelRequested ? tr("Finished") : tr("Stopped"));
    if (m_progressBar->maximum() == 0) {
        m_progressBar->setRange(0, 1);
    }
    m_cancelButton->setText(tr("Close"));
    m_cancelButton->setEnabled(true);
    if (wroteRows) {
        showOutcomes();
        m_saveReportButton->setEnabled(true);
    }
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
    if (!SiteReport::write(path, m_run->outcomes(), &error)) {
        Prompts::warning(this, tr("Warning"),
                         tr("The report %1 could not be saved: %2").arg(QDir::toNativeSeparators(path), error));
    }
}
