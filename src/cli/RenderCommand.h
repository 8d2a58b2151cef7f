#pragma once

#include "device/DeviceSession.h"

#include <QCoreApplication>
#include <QStringList>

class QIODevice;
class QTextStream;

// plenwick-render: what the wizard does, without the window. Opens a template or tags file as the load
// page does, answers every page with its defaults, restored and --set values, renders, and writes the
// result to standard output, saves it as "Save File" does, or loads it into a device.
class RenderCommand
{
    Q_DECLARE_TR_FUNCTIONS(RenderCommand)

public:
    enum ExitCode
    {
        Success = 0,
        BadInput = 1,
        UsageError = 2,
        LoadFailed = 3,
        CheckFindings = 4,
        Differences = 5, // --diff-exit: the configuration differs from the saved files
    };

    // arguments include the program name first, as QCoreApplication::arguments() gives them.
    // input is read for "--password-file -".
    static int run(const QStringList& arguments, QTextStream& out, QTextStream& err, QIODevice* input);

    // The device session's waits, shortened by tests; the limit on the whole load comes from --timeout.
    static void setDeviceWaitsForTesting(const DeviceSession::Waits& waits);
};
