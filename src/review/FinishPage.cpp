#include "review/FinishPage.h"

FinishPage::FinishPage(QWidget* parent)
    : QWizardPage(parent)
{
}
