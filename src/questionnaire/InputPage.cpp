#include "questionnaire/InputPage.h"

InputPage::InputPage(int pageId, const QJsonObject& page, const QDir& uiDir, QWidget* parent)
    : QWizardPage(parent)
{
    Q_UNUSED(pageId)
    Q_UNUSED(page)
    Q_UNUSED(uiDir)
}
