/*
 * Shows the load history in a dialog. reload reads the file through LoadHistory::read, filtered to
 * the dialog's address unless the all-addresses box is ticked. It fills one row per entry and
 * keeps that entry's detail text on the row. Changing the current row runs showDetails, which
 * copies the kept text into the detail view. The read's warnings fill a label that is hidden when
 * there are none, and toggling the box reads the file again.
 */
#include "device/LoadHistoryDialog.h"

#include "device/LoadHistory.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
    // Column indexes of the entry list, in the order of the header labels set in the constructor.
    enum Column
    {
        TimeColumn,
        AddressColumn,
        OutcomeColumn,
        FileColumn,
        DeviceColumn,
    };

    // Returns untranslated text marked for the LoadHistoryDialog context. reload passes it through
    // tr(), so the shown word follows the user's language, while the file keeps its fixed words.
    const char* outcomeText(LoadRecord::Outcome outcome)
    {
        switch (outcome) {
        case LoadRecord::Outcome::Done:
            return QT_TRANSLATE_NOOP("LoadHistoryDialog", "done");
        case LoadRecord::Outcome::Failed:
            return QT_TRANSLATE_NOOP("LoadHistoryDialog", "failed");
        case LoadRecord::Outcome::Cancelled:
            return QT_TRANSLATE_NOOP("LoadHistoryDialog", "cancelled");
        }
        return "";
    }

    // The history holds what devices and files said; one line each keeps the list readable.
    QString oneLine(const QString& text)
    {
        // Each control character, line breaks and tabs included, becomes a space, so text taken
        // from the file cannot spread one row over several lines.
        QString line = text;
        for (QChar& c : line) {
            if (c.category() == QChar::Other_Control) {
                c = QLatin1Char(' ');
            }
        }
        return line;
    }
} // namespace

// The address is trimmed once here, just as read trims both sides before comparing.
LoadHistoryDialog::LoadHistoryDialog(const QString& historyPath, const QString& address, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_historyPath(historyPath)
    , m_address(address.trimmed())
{
    setWindowTitle(tr("Load History"));

    m_allAddressesCheck = new QCheckBox(tr("Show loads into all addresses"), this);
    m_allAddressesCheck->setObjectName(QStringLiteral("allAddressesCheck"));
    // Without an address there is nothing to narrow the list to.
    m_allAddressesCheck->setChecked(m_address.isEmpty());
    m_allAddressesCheck->setEnabled(!m_address.isEmpty());

    m_entryList = new QTreeWidget(this);
    m_entryList->setObjectName(QStringLiteral("entryList"));
    m_entryList->setRootIsDecorated(false);
    m_entryList->setUniformRowHeights(true);
    m_entryList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_entryList->setHeaderLabels({tr("Time (UTC)"), tr("Address"), tr("Outcome"), tr("File"), tr("Device")});
    m_entryList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    m_detailView = new QPlainTextEdit(this);
    m_detailView->setObjectName(QStringLiteral("detailView"));
    m_detailView->setReadOnly(true);
    m_detailView->setLineWrapMode(QPlainTextEdit::NoWrap);

    m_warningLabel = new QLabel(this);
    m_warningLabel->setObjectName(QStringLiteral("warningLabel"));
    m_warningLabel->setTextFormat(Qt::PlainText);
    m_warningLabel->setWordWrap(true);
    m_warningLabel->setStyleSheet(QStringLiteral("color: #a05000;"));

    auto* buttonBox = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_allAddressesCheck);
    layout->addWidget(m_entryList, 3);
    layout->addWidget(m_detailView, 2);
    layout->addWidget(m_warningLabel);
    layout->addWidget(buttonBox);
    resize(760, 480);

    // These connections are made before the first reload, so that reload's choice of the first row
    // already fills the detail view through showDetails.
    connect(m_allAddressesCheck, &QCheckBox::toggled, this, &LoadHistoryDialog::reload);
    connect(m_entryList, &QTreeWidget::currentItemChanged, this, &LoadHistoryDialog::showDetails);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    reload();
}

LoadHistoryDialog::~LoadHistoryDialog() = default;

void LoadHistoryDialog::reload()
{
    // Everything is rebuilt from the file on each call; old rows and details are cleared first, so
    // nothing from an earlier filter remains.
    const bool all = m_allAddressesCheck->isChecked();
    const LoadHistoryRead read = LoadHistory::read(m_historyPath, all ? QString() : m_address);

    m_entryList->clear();
    m_detailView->clear();
    for (const LoadRecord& record : read.entries) {
        const QString device = QStringList{record.product, record.version}.join(QLatin1Char(' ')).trimmed();
        auto* item = new QTreeWidgetItem(m_entryList);
        item->setText(TimeColumn, record.time.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        item->setText(AddressColumn, oneLine(record.address));
        item->setText(OutcomeColumn, tr(outcomeText(record.outcome)));
        item->setText(FileColumn, oneLine(record.outputFileName));
        item->setText(DeviceColumn, oneLine(device));

        // The details are built once per row and kept in the time column's user data. The empty
        // string becomes a blank line that separates the fixed lines from the status lines.
        QStringList details{
            tr("Template: %1").arg(QDir::toNativeSeparators(record.templatePath)),
            tr("File: %1 (%2, through the %3)")
                .arg(record.outputFileName, QLatin1String(fileTypeInfo(record.fileType).name),
                     record.method == LoadRecord::Method::Web ? tr("web interface") : tr("REST API")),
            tr("SHA-256: %1").arg(record.sha256.isEmpty() ? tr("nothing was sent") : record.sha256),
            tr("Backup: %1")
                .arg(record.backupPath.isEmpty() ? tr("none") : QDir::toNativeSeparators(record.backupPath)),
            QString(),
        };
        details += record.statusLines;
        item->setData(TimeColumn, Qt::UserRole, details.join(QLatin1Char('\n')));
    }
    // Making the first row current emits currentItemChanged, which fills the detail view; with no
    // rows, the view says instead why the list is empty.
    if (m_entryList->topLevelItemCount() > 0) {
        m_entryList->setCurrentItem(m_entryList->topLevelItem(0));
    } else {
        m_detailView->setPlainText(all ? tr("No device loads have been recorded.")
                                       : tr("No loads into %1 have been recorded.").arg(m_address));
    }

    m_warningLabel->setText(read.warnings.join(QLatin1Char('\n')));
    // The label takes no space when the read gave no warnings.
    m_warningLabel->setVisible(!read.warnings.isEmpty());
}

void LoadHistoryDialog::showDetails()
{
    const QTreeWidgetItem* item = m_entryList->currentItem();
    // With no current row, as after clear(), the view is emptied.
    m_detailView->setPlainText(item ? item->data(TimeColumn, Qt::UserRole).toString() : QString());
}
