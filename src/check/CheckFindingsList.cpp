/*
 * Fills a list widget from a CheckReport. It shows one row with the error when the check did not
 * run, one row saying nothing was found, or one row per finding with a severity icon and the
 * finding's code as tooltip. Each finding row stores its position in the expanded template under
 * SourceIndexRole. The double-click handler emits lineActivated with that position and skips rows
 * without a valid, non-negative one.
 */
#include "check/CheckFindingsList.h"

#include "check/TemplateCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QStyle>

namespace {
    constexpr int SourceIndexRole = Qt::UserRole;
} // namespace

CheckFindingsList::CheckFindingsList(QWidget* parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // Rows that are no finding of the template carry no line.
        const QVariant index = item->data(SourceIndexRole);
        // Rows added from plain text carry no data, so their QVariant is invalid; findings in the
        // UI file carry -1.
        if (index.isValid() && index.toInt() >= 0) {
            emit lineActivated(index.toInt());
        }
    });
}

void CheckFindingsList::showReport(const CheckReport& report)
{
    clear();
    if (!report.ran()) {
        addItem(report.error);
        return;
    }
    if (report.findings.isEmpty()) {
        addItem(tr("No mistakes found."));
        return;
    }
    // Paths are shown relative to the template's folder: an include at /t/inc/a.txt beside
    // /t/x.template shows as inc/a.txt, with native separators.
    const QDir folder = QFileInfo(report.templatePath).absoluteDir();
    for (const CheckFinding& finding : report.findings) {
        auto* item = new QListWidgetItem(finding.text(QDir::toNativeSeparators(folder.relativeFilePath(finding.file))));
        item->setToolTip(finding.code);
        item->setIcon(style()->standardIcon(finding.severity == CheckFinding::Severity::Error
                                                ? QStyle::SP_MessageBoxCritical
                                                : QStyle::SP_MessageBoxWarning));
        // Findings in the UI file have no line in the template view.
        const bool inTemplate = finding.file != report.uiPath;
        // sourceIndex() maps the file and line to a position in the expanded lines and gives -1
        // when no expanded line came from that file.
        item->setData(SourceIndexRole, inTemplate ? report.sourceIndex(finding.file, finding.line) : -1);
        addItem(item);
    }
}
