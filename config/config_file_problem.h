#pragma once

#include <QString>

// Why a configuration file that exists could not be read: it cannot be
// opened, it is not well-formed XML, or its root element is not "config".
// A missing file is no problem (a first start has none).
struct ConfigFileProblem
{
    QString reason; // empty: the file was read (or there was none)
    int line = 0;   // where the XML goes wrong, from 1; 0 when not known
    int column = 0;

    bool exists() const { return !reason.isEmpty(); }
};
