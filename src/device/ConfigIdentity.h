#pragma once

#include <QString>

// Identify a device from the header comment lines of its INI file. Both return an empty string when the
// text does not identify the device.

// The software version as "major.minor", the minor rounded up to the next even release.
QString softwareVersion(const QString& text);
// The product name, from the board-type header text or, failing that, its numeric code.
QString boardType(const QString& text);
