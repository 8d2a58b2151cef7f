/*
 * QCryptographicHash does the hashing; Latin-1 decoding of its ASCII hex digits loses nothing.
 */
#include "device/Sha256.h"

#include <QCryptographicHash>

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Sha256).toHex());
}
