#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Starts the downloaded installer as a separate process with "/SILENT". Codes follow the Windows
// shell's convention everywhere: above 32 means started, 5 means refused for lack of rights, which
// earns one elevated retry.
class InstallerLauncher
{
public:
    enum Code : int
    {
        FileNotFound = 2,
        AccessDenied = 5,
        StartFailed = 31,
        Started = 42,
    };

    // One attempt; `elevated` asks the system for administrator rights.
    using Starter = std::function<int(const QString& path, const QStringList& arguments, bool elevated)>;

    // Tries once normally and, when refused for lack of rights, once elevated; returns the last code.
    static int start(const QString& installerPath);

    // The operating system's own way of starting a program.
    static int platformStart(const QString& path, const QStringList& arguments, bool elevated);

    // Test seam: replaces platformStart; an empty function restores it.
    static void setStarter(const Starter& starter);
};
