#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

// Lists the load history, newest first: the loads into one address, or into every address while
// "allAddressesCheck" is ticked. The selected entry's details and status lines show below the list.
// Lines of the history that could not be read are named in "warningLabel"; the rest is still listed.
// Widgets: "entryList", "allAddressesCheck", "detailView", "warningLabel", "buttonBox".
class LoadHistoryDialog : public QDialog
{
    Q_OBJECT

public:
    LoadHistoryDialog(const QString& historyPath, const QString& address, QWidget* parent = nullptr);
    ~LoadHistoryDialog() override;

public slots:
    // Reads the history again and lists it as the box says.
    void reload();

private:
    void showDetails();

    const QString m_historyPath;
    const QString m_address;
    QCheckBox* m_allAddressesCheck;
    QTreeWidget* m_entryList;
    QPlainTextEdit* m_detailView;
    QLabel* m_warningLabel;
};
