#pragma once

#include <QString>

// Passwords in the platform's credential store (Secret Service, Windows Credential Manager, Keychain).
// Calls block in a local event loop until the store answers, so callers can treat them as plain reads.
// Where there is no store, a password written is kept in this process's memory until it ends, so a
// password typed once is not asked for again in the same run; it never goes to disk.
class CredentialStore
{
public:
    // From the store, else from memory.
    static bool read(const QString& key, QString& secret);
    // True when the store took it; false when it is only kept in memory.
    static bool write(const QString& key, const QString& secret);
    static bool remove(const QString& key);
    // Whether the platform's store answers; asks it once when nothing has been asked yet.
    static bool isAvailable();

    // Tests switch the store off to exercise the path of a machine without one.
    static void setDisabled(bool disabled);
    static QString serviceName();
    // Tests keep their secrets apart from the user's under a service name of their own.
    static void setServiceName(const QString& name);
};
