#pragma once

#include "review/DiffView.h"

#include <QDialog>
#include <QVector>

class QDialogButtonBox;

// Shows what loading a configuration would change in a device and asks whether to go on: "Load" accepts,
// "Cancel" (or closing the window) rejects. A note stands in for the changes where they cannot be shown.
class ConfirmLoadDialog : public QDialog
{
    Q_OBJECT

public:
    ConfirmLoadDialog(const QString& question, const QVector<DiffView::File>& files, const QString& note,
                      QWidget* parent = nullptr);
    ~ConfirmLoadDialog() override;
    Q_DISABLE_COPY(ConfirmLoadDialog)
};
