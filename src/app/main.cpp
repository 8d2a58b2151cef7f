#include "app/Plenwick.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int result = 0;
    {
        Plenwick wizard;
        wizard.show();
        result = app.exec();
    }
    return result;
}
