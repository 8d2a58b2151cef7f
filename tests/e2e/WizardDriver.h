#pragma once

#include "questionnaire/InputPage.h"

#include <QString>
#include <QStringList>

class Plenwick;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// Drives the real wizard the way a user does: through its buttons and the widgets on its pages.
namespace WizardDriver {
    // Copies the example folders named (relative to the example pack) below target, keeping their layout,
    // so the templates' relative #include lines still resolve. Empty on success, else what failed.
    QString copyExamples(const QString& packFolder, const QStringList& folders, const QString& target);

    QAbstractButton* next(Plenwick& wizard);
    QAbstractButton* finish(Plenwick& wizard);
    // The load page's "..." button, which opens the file dialog.
    QPushButton* browseButton(Plenwick& wizard);
    // Queues path as the file dialog's answer (the prompts seam in test mode) and presses "...".
    void loadFile(Plenwick& wizard, const QString& path);
    QTextEdit* templateView(Plenwick& wizard);

    InputPage* inputPage(Plenwick& wizard, int id);
    // The input widget of the field of that name on any input page, or null.
    QWidget* field(Plenwick& wizard, const QString& name);
    QLineEdit* lineEdit(Plenwick& wizard, const QString& name);
    QComboBox* comboBox(Plenwick& wizard, const QString& name);
    // Types into a line edit or picks the entry with this shown text; false when there is no such field or entry.
    bool setLine(Plenwick& wizard, const QString& name, const QString& text);
    bool choose(Plenwick& wizard, const QString& name, const QString& shownText);

    // Presses Next until the review page or a page that refuses; returns the ids of the pages left.
    QList<int> nextToTheEnd(Plenwick& wizard);
} // namespace WizardDriver
