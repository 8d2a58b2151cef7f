#pragma once

#include <QString>

// Points settings, standard paths and the credential store at throw-away places, and hides any
// installed examples. Call first thing in initTestCase(), before anything reads settings.
namespace TestIsolation {
    void isolate(bool credentialStore = false);
    QString settingsFolder();
    // Empties the isolated settings file; the credential store keeps its own entries.
    void clearSettings();
} // namespace TestIsolation
