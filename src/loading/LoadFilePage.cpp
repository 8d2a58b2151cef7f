#include "loading/LoadFilePage.h"

LoadFilePage::LoadFilePage(QWidget* parent)
    : QWizardPage(parent)
{
}
