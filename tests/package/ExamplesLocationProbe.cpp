/*
 * Prints the folder ExamplesLocation reports, as one line on standard output.
 */
#include "loading/ExamplesLocation.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::puts(qPrintable(ExamplesLocation::folder()));
    return 0;
}
