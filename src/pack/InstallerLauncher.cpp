/*
 * Starts an installer with the one argument "/SILENT", either through the platform call or through
 * a replaceable starter, and retries once with elevation when the first try reports AccessDenied.
 * On Windows the shell's own return value is passed on. Elsewhere a file check, a detached
 * QProcess or pkexec yield the same small set of codes.
 */
#include "pack/InstallerLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>

#include <shellapi.h>
#endif

namespace {
    // Function-local static, built on first use; it holds an empty function until setStarter
    // assigns one.
    InstallerLauncher::Starter& starterOverride()
    {
        static InstallerLauncher::Starter starter;
        return starter;
    }

    int attempt(const QString& path, const QStringList& arguments, bool elevated)
    {
        // A non-empty starter replaces the platform call for every attempt, elevated or not.
        if (starterOverride()) {
            return starterOverride()(path, arguments, elevated);
        }
        return InstallerLauncher::platformStart(path, arguments, elevated);
    }
} // namespace

int InstallerLauncher::start(const QString& installerPath)
{
    const QStringList arguments{QStringLiteral("/SILENT")};
    int code = attempt(installerPath, arguments, false);
    // Any other code, success included, ends it after one try, so there are two tries at most.
    if (code == AccessDenied) {
        code = attempt(installerPath, arguments, true);
    }
    return code;
}

int InstallerLauncher::platformStart(const QString& path, const QStringList& arguments, bool elevated)
{
#ifdef Q_OS_WIN
    // The wide call: a user name outside the ANSI code page is part of the temporary folder's path.
    const QString file = QDir::toNativeSeparators(path);
    const QString parameters = arguments.join(QLatin1Char(' '));
    HINSTANCE result = ShellExecuteW(nullptr, elevated ? L"runas" : L"open", reinterpret_cast<LPCWSTR>(file.utf16()),
                                     reinterpret_cast<LPCWSTR>(parameters.utf16()), nullptr, SW_SHOWNORMAL);
    // The shell reports success with values above 32, so Started (42) passes the same test.
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
#else
    const QFileInfo info(path);
    if (!info.exists()) {
        return FileNotFound;
    }
    if (!elevated) {
        if (!info.isFile()) {
            return StartFailed;
        }
        // isExecutable() asks the system on behalf of this user, which covers noexec mounts too.
        if (!info.isExecutable()) {
            return AccessDenied;
        }
        return QProcess::startDetached(info.absoluteFilePath(), arguments) ? Started : StartFailed;
    }
    const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
    if (pkexec.isEmpty()) {
        // With no pkexec, start returns AccessDenied as the final code after its second try.
        return AccessDenied;
    }
    return QProcess::startDetached(pkexec, QStringList{info.absoluteFilePath()} + arguments) ? Started : StartFailed;
#endif
}

void InstallerLauncher::setStarter(const Starter& starter)
{
    starterOverride() = starter;
}
