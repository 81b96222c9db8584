/*
 * Formats ids as hexadecimal and numbers with fixed decimals, NaN becoming empty text.
 */
#include "display/scene_values.h"

#include <cmath>

QString tagIdString(quint64 id)
{
    return QStringLiteral("0x") + QString::number(id, 16);
}

QString decimalText(double value, int decimals)
{
    return std::isnan(value) ? QString() : QString::number(value, 'f', decimals);
}
