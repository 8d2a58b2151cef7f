#pragma once

#include <QListWidget>

struct CheckReport;

// The findings of a template check, one row each, "FILE:LINE: severity: message" with the file named
// relative to the template's folder. Double-clicking a finding in the template or its includes asks
// for that line of the expanded template to be shown.
class CheckFindingsList : public QListWidget
{
    Q_OBJECT

public:
    explicit CheckFindingsList(QWidget* parent = nullptr);

    void showReport(const CheckReport& report);

signals:
    // index is the line's position in the expanded template the report checked.
    void lineActivated(int index);
};
