#pragma once

#include <QString>

// SHA-256 of the text's local 8-bit bytes as 64 lower-case hexadecimal digits.
QString sha256Hex(const QString& text);
