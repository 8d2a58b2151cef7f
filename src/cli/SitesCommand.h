#pragma once

#include "device/DeviceSession.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>

class QTextStream;

// plenwick-render --sites: one configuration per sheet row over one base file, a report, and
// optionally a load of every written configuration into its device.
class SitesCommand
{
    Q_DECLARE_TR_FUNCTIONS(SitesCommand)

public:
    struct Request
    {
        QString file; // the base .tags or .template file
        QString templateOverride;
        QString sheet;
        QString folder;
        QString namePattern;
        QList<QPair<QString, QString>> sets;
        QString loadColumn; // empty: no load
        int jobs = 4;
        QString username;
        QString password;
        int timeoutSeconds = DeviceLimits::WholeLoadSeconds;
        DeviceSession::Waits waits;
    };

    // Exit status as plenwick-render's: 0 every row written (and loaded), 1 a row refused or the
    // whole run refused, 3 a load failed. Report lines go to out, the refusal of the whole run to err.
    static int run(const Request& request, QTextStream& out, QTextStream& err);
};
