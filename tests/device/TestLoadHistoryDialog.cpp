/*
 * Tests LoadHistoryDialog against history files written with LoadHistory::append, finding its
 * widgets by object name: entryList, allAddressesCheck, detailView and warningLabel. entry builds
 * a record from an address, ISO time, outcome and output name, and rows reads one column of the
 * list's top-level items in display order. Each test builds a dialog from a path and an address,
 * then ticks the all-addresses box or changes the current item and checks what the list and the
 * detail text show.
 */
#include "device/LoadHistoryDialog.h"

#include "device/LoadHistory.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {
    LoadRecord entry(const QString& address, const QString& time, LoadRecord::Outcome outcome, const QString& output)
    {
        LoadRecord record;
        record.time = QDateTime::fromString(time, Qt::ISODate);
        record.address = address;
        record.product = QStringLiteral("Corvane K5");
        record.version = QStringLiteral("7.20A");
        record.templatePath = QStringLiteral("/pack/site.template");
        record.outputFileName = output;
        record.outcome = outcome;
        record.statusLines
            = QStringList{QStringLiteral("Connecting to the device via Web API"), QStringLiteral("Done")};
        return record;
    }

    // Column 0 time, 1 address, 2 outcome, 3 file.
    QStringList rows(const LoadHistoryDialog& dialog, int column)
    {
        // If the list isn't found, the loop condition makes rows return an empty list instead of
        // crashing.
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("entryList"));
        QStringList texts;
        for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
            texts.append(list->topLevelItem(i)->text(column));
        }
        return texts;
    }
} // namespace

class TestLoadHistoryDialog : public QObject
{
    Q_OBJECT

private slots:
    void listsOneAddressThenAll();
    void emptyAndMissingHistory();
};

// Two devices, appended out of time order, and a line a crash left behind: the address typed sees its own
// loads newest first, the box shows every load, and the broken line is named, not fatal.
void TestLoadHistoryDialog::listsOneAddressThenAll()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("load-history.jsonl"));
    QVERIFY(LoadHistory::append(path,
                                entry(QStringLiteral("10.0.0.1"), QStringLiteral("2024-06-11T09:00:00Z"),
                                      LoadRecord::Outcome::Failed, QStringLiteral("a-old.ini"))));
    QVERIFY(LoadHistory::append(path,
                                entry(QStringLiteral("10.0.0.2"), QStringLiteral("2024-06-11T10:00:00Z"),
                                      LoadRecord::Outcome::Done, QStringLiteral("b.ini"))));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("{\"time\":\"2024-06-11T11:00:00Z\",\"addr\n");
    }
    LoadRecord newest = entry(QStringLiteral("10.0.0.1"), QStringLiteral("2024-06-11T11:30:00Z"),
                              LoadRecord::Outcome::Cancelled, QStringLiteral("a-new.ini"));
    // The markup must appear literally in the plain-text view, not be rendered.
    newest.statusLines = QStringList{QStringLiteral("Sending password"), QStringLiteral("<b>not markup</b>")};
    newest.sha256 = QStringLiteral("ab12");
    QVERIFY(LoadHistory::append(path, newest));

    // The spaces around the address must not stop its entries from matching.
    LoadHistoryDialog dialog(path, QStringLiteral(" 10.0.0.1 "));
    auto* all = dialog.findChild<QCheckBox*>(QStringLiteral("allAddressesCheck"));
    auto* details = dialog.findChild<QPlainTextEdit*>(QStringLiteral("detailView"));
    auto* warning = dialog.findChild<QLabel*>(QStringLiteral("warningLabel"));
    QVERIFY(all && details && warning);

    QVERIFY(!all->isChecked());
    // Only this address's two entries, newest first, even though another device's load lies
    // between them in the file.
    QCOMPARE(rows(dialog, 3), (QStringList{QStringLiteral("a-new.ini"), QStringLiteral("a-old.ini")}));
    QCOMPARE(rows(dialog, 2), (QStringList{QStringLiteral("cancelled"), QStringLiteral("failed")}));
    QCOMPARE(rows(dialog, 0).first(), QStringLiteral("2024-06-11 11:30:00"));
    // The trailing space keeps the check from matching line numbers such as 30.
    QVERIFY(warning->text().contains(QStringLiteral("Line 3 ")));
    QVERIFY(!warning->isHidden());
    // The newest entry is selected; its status lines show as the device wrote them.
    const QString shown = details->toPlainText();
    QVERIFY2(shown.contains(QStringLiteral("Sending password\n<b>not markup</b>")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("SHA-256: ab12")));
    QVERIFY(shown.contains(QStringLiteral("/pack/site.template")));

    // Ticking the box lists every address, ordered by time across all of them.
    all->setChecked(true);
    QCOMPARE(rows(dialog, 3),
             (QStringList{QStringLiteral("a-new.ini"), QStringLiteral("b.ini"), QStringLiteral("a-old.ini")}));
    QCOMPARE(rows(dialog, 1).at(1), QStringLiteral("10.0.0.2"));
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("entryList"));
    // The detail view follows the current item.
    list->setCurrentItem(list->topLevelItem(1));
    QVERIFY(details->toPlainText().contains(QStringLiteral("Connecting to the device via Web API")));
    QVERIFY(details->toPlainText().contains(QStringLiteral("SHA-256: nothing was sent")));

    all->setChecked(false);
    // Unticking narrows the list back to the typed address.
    QCOMPARE(rows(dialog, 1), (QStringList{QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.1")}));
}

void TestLoadHistoryDialog::emptyAndMissingHistory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("load-history.jsonl"));
    QVERIFY(LoadHistory::append(path,
                                entry(QStringLiteral("10.0.0.2"), QStringLiteral("2024-06-11T10:00:00Z"),
                                      LoadRecord::Outcome::Done, QStringLiteral("b.ini"))));

    LoadHistoryDialog other(path, QStringLiteral("10.0.0.1"));
    QVERIFY(rows(other, 0).isEmpty());
    // With no entries for the address, the detail view names it; the file is clean, so the warning
    // label stays hidden.
    QCOMPARE(other.findChild<QPlainTextEdit*>(QStringLiteral("detailView"))->toPlainText(),
             QStringLiteral("No loads into 10.0.0.1 have been recorded."));
    QVERIFY(other.findChild<QLabel*>(QStringLiteral("warningLabel"))->isHidden());

    // No address typed: every load, and nothing to narrow to.
    LoadHistoryDialog noAddress(path, QString());
    QCOMPARE(rows(noAddress, 3), QStringList{QStringLiteral("b.ini")});
    // With no address there is nothing to narrow to, so the box is disabled.
    QVERIFY(!noAddress.findChild<QCheckBox*>(QStringLiteral("allAddressesCheck"))->isEnabled());

    // A missing file gives an empty list and no warning.
    LoadHistoryDialog missing(dir.filePath(QStringLiteral("none.jsonl")), QStringLiteral("10.0.0.2"));
    QVERIFY(rows(missing, 0).isEmpty());
    QVERIFY(missing.findChild<QLabel*>(QStringLiteral("warningLabel"))->isHidden());
}

QTEST_MAIN(TestLoadHistoryDialog)
#include "TestLoadHistoryDialog.moc"
