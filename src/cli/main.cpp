/*
 * Wraps stdout, stderr and stdin as Qt streams and a device, hands them with the process arguments
 * to RenderCommand, and exits with its status.
 */
#include "cli/RenderCommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QFile input;
    input.open(stdin, QIODevice::ReadOnly);
    return RenderCommand::run(QCoreApplication::arguments(), out, err, &input);
}
