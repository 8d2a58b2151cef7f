#pragma once

#include <QWizardPage>
#include <QDir>
#include <QJsonObject>

// Placeholder until this page is built; keeps its id in the wizard.
class InputPage : public QWizardPage
{
    Q_OBJECT

public:
    InputPage(int pageId, const QJsonObject& page, const QDir& uiDir, QWidget* parent = nullptr);
};
