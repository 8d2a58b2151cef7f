#pragma once

#include <QString>

namespace TerminalText {
    // Device and file text made fit for a terminal: control characters other than tab, and line breaks,
    // become U+FFFD, so no escape sequence reaches the terminal and every message stays one line.
    QString printable(QString text);
} // namespace TerminalText
