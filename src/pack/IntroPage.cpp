#include "pack/IntroPage.h"

IntroPage::IntroPage(QWidget* parent)
    : QWizardPage(parent)
{
}

void IntroPage::downloadTemplatesPack()
{
}
