#pragma once

#include <QByteArray>
#include <QString>

// Points settings, standard paths and the credential store at throw-away places, and hides any
// installed examples. Call first thing in initTestCase(), before anything reads settings.
namespace TestIsolation {
    void isolate(bool credentialStore = false);
    QString settingsFolder();
    // Empties the isolated settings file and forgets the passwords of the settings.
    void clearSettings();
    // Every byte the isolated settings files hold, to show what never lands there.
    QByteArray settingsFileBytes();
} // namespace TestIsolation
