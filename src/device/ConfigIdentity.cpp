/*
 * Reads a device's INI header text and derives a product name and a rounded software version.
 * boardType first looks for a known header row by substring, in table order, then falls back to a
 * numeric board code. For groups with routing variants it adds a suffix when the features line
 * mentions routing. softwareVersion reads the first major.minor pair and rounds it.
 */
#include "device/ConfigIdentity.h"

#include <QRegExp>

namespace {
    enum class Group
    {
        None,
        K1,
        K2,
        K3J,
        K3,
        K5,
        K6,
        K7,
        Software,
        K9,
    };

    struct HeaderRow
    {
        const char* text;
        Group group;
    };

    // Substring searches in this order: a K3J header also contains "Corvane K3", so the K3J rows come first.
    // clang-format off
    const HeaderRow HeaderRows[] = {
        {";Board Type: Corvane K1 - Rovix", Group::K1},
        {";Board Type: Corvane K1", Group::K1},
        {";Board Type: Corvane K2 - Rovix", Group::K2},
        {";Board Type: Corvane K2", Group::K2},
        {";Board Type: Corvane K2P - Rovix", Group::K2},
        {";Board Type: Corvane K2P", Group::K2},
        {";Board Type: Corvane K3J - Rovix", Group::K3J},
        {";Board Type: Corvane K3J", Group::K3J},
        {";Board Type: Corvane K3 - Rovix", Group::K3},
        {";Board Type: Corvane K3", Group::K3},
        {";Board Type: Corvane K5", Group::K5},
        {";Board Type: Corvane K6", Group::K6},
        {";Board Type: Corvane K7", Group::K7},
        {";Board Type: Corvane VQ", Group::Software},
        {";Board Type: Corvane N1 SBC", Group::Software},
        {";Board Type: Corvane N1-X SBC", Group::Software},
        {";Board Type: Corvane N2 SBC", Group::Software},
        {";Board Type: Corvane N2-X SBC", Group::Software},
        {";Board Type: Corvane K9 SBC", Group::K9},
    };
    // clang-format on

    Group groupForCode(int code)
    {
        // Codes not listed, including 0 and negatives, give None.
        switch (code) {
        case 47:
        case 67:
        case 71:
            return Group::K1;
        case 48:
        case 49:
        case 50:
            return Group::K6;
        case 69:
        case 72:
        case 74:
        case 75:
            return Group::K2;
        case 70:
            return Group::K7;
        case 73:
        case 79:
        case 80:
        case 81:
        case 82:
            return Group::Software;
        case 76:
        case 77:
            return Group::K3;
        case 78:
            return Group::K5;
        case 83:
            return Group::K9;
        case 84:
        case 85:
            return Group::K3J;
        default:
            return Group::None;
        }
    }

    Group groupFromCode(const QString& text)
    {
        QRegExp boardCode(QStringLiteral(";Board Type: (\\d+)"), Qt::CaseSensitive, QRegExp::RegExp);
        if (boardCode.indexIn(text) >= 0) {
            const int code = boardCode.cap(1).toInt();
            // A board code of 0, or one too long for an int (toInt then gives 0), does not end the
            // search: the HW Board Type line is tried next.
            if (code > 0) {
                return groupForCode(code);
            }
        }
        QRegExp hwCode(QStringLiteral(";HW Board Type: (\\d+)"), Qt::CaseSensitive, QRegExp::RegExp);
        if (hwCode.indexIn(text) >= 0) {
            // Here any code is passed on; an unknown one gives None.
            return groupForCode(hwCode.cap(1).toInt());
        }
        return Group::None;
    }

    QString routerName(const QString& text, const QString& base)
    {
        // Header rows with and without the suffix map to the same group, so the suffix on the name
        // comes from this features line alone.
        return text.contains(QLatin1String(";DATA features: Routing")) ? base + QStringLiteral(" Rovix") : base;
    }
} // namespace

QString softwareVersion(const QString& text)
{
    QRegExp version(QStringLiteral(";Software Version:\\s+(\\d)\\.(\\d)"), Qt::CaseSensitive, QRegExp::RegExp);
    // No version line gives the empty string, as for an unknown board.
    if (version.indexIn(text) < 0) {
        return QString();
    }
    int major = version.cap(1).toInt();
    int minor = version.cap(2).toInt();
    // Odd minors round up to the next even number and 9 rolls over: 3.5 gives 3.6, 3.4 stays 3.4,
    // 3.9 gives 4.0, 3.0 stays 3.0.
    if (minor == 9) {
        ++major;
        minor = 0;
    } else {
        minor = ((minor + 1) / 2) * 2;
    }
    return QStringLiteral("%1.%2").arg(major).arg(minor);
}

QString boardType(const QString& text)
{
    Group group = Group::None;
    // The first row found wins, so longer headers must come before the shorter ones they contain.
    for (const HeaderRow& row : HeaderRows) {
        if (text.contains(QLatin1String(row.text))) {
            group = row.group;
            break;
        }
    }
    // The numeric codes are read only when no header row matched.
    if (group == Group::None) {
        group = groupFromCode(text);
    }

    switch (group) {
    case Group::K1:
        return routerName(text, QStringLiteral("Corvane K1"));
    case Group::K2:
        return routerName(text, QStringLiteral("Corvane K2"));
    case Group::K3J:
        return routerName(text, QStringLiteral("Corvane K3J"));
    case Group::K3:
        return routerName(text, QStringLiteral("Corvane K3"));
    case Group::K5:
        return QStringLiteral("Corvane K5");
    case Group::K6:
        return QStringLiteral("Corvane K6");
    case Group::K7:
        return QStringLiteral("Corvane K7");
    case Group::Software:
        return QStringLiteral("Corvane Software");
    case Group::K9:
        return QStringLiteral("Corvane K9");
    case Group::None:
        break;
    }
    // The empty string tells the caller the board is unknown.
    return QString();
}
