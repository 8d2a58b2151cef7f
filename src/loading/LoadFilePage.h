#pragma once

#include <QWizardPage>

// Placeholder until this page is built; keeps its id in the wizard.
class LoadFilePage : public QWizardPage
{
    Q_OBJECT

public:
    explicit LoadFilePage(QWidget* parent = nullptr);
};
