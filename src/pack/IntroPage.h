#pragma once

#include <QWizardPage>

// Placeholder until this page is built; keeps its id in the wizard.
class IntroPage : public QWizardPage
{
    Q_OBJECT

public:
    explicit IntroPage(QWidget* parent = nullptr);

public slots:
    void downloadTemplatesPack();
};
