/*
 * Starts the wizard with the built-in update server address and runs the Qt event loop until it
 * quits.
 */
#include "app/Plenwick.h"
#include "pack/UpdateServer.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/plenwick.png")));
    int result = 0;
    {
        // The inner block destroys the wizard before the QApplication it uses.
        Plenwick wizard;
        wizard.start(UpdateServer::builtInBaseUrl());
        wizard.show();
        result = app.exec();
    }
    return result;
}
