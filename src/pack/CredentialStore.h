#pragma once

#include <QString>

// Passwords in the platform's credential store (Secret Service, Windows Credential Manager, Keychain).
// Calls block in a local event loop until the store answers, so callers can treat them as plain reads.
class CredentialStore
{
public:
    static bool read(const QString& key, QString& secret);
    static bool write(const QString& key, const QString& secret);
    static bool remove(const QString& key);

    // Tests switch the store off to exercise the path of a machine without one.
    static void setDisabled(bool disabled);
    static QString serviceName();
    // Tests keep their secrets apart from the user's under a service name of their own.
    static void setServiceName(const QString& name);
};
