#include "app/Plenwick.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/plenwick.png")));
    int result = 0;
    {
        Plenwick wizard;
        wizard.show();
        result = app.exec();
    }
    return result;
}
