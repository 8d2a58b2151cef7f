#pragma once

#include <QWizardPage>

// Placeholder until this page is built; keeps its id in the wizard.
class FinishPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit FinishPage(QWidget* parent = nullptr);
};
