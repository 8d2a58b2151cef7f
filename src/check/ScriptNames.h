#pragma once

#include <QStringList>

// The names a {{{ }}} program reads and assigns, found by a plain token scan that errs towards
// silence: property names after ".", names before ":", names tested with typeof and everything in a
// program that declares functions or catches errors (whose parameters it cannot follow) count as
// read by nobody.
class ScriptNames
{
public:
    struct Names
    {
        QStringList read; // in order of appearance, each once
        QStringList assigned; // "x = ..." and "var x"
    };

    static Names scan(const QString& program);
};
