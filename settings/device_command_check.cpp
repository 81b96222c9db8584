#include "settings/device_command_check.h"

#include <QRegularExpression>

namespace {
// Plain decimal digits and nothing else: no sign, blank, fraction or base
// prefix. Ten digits at most, so the value always fits.
bool decimalWithin(const QString &text, qint64 lowest, qint64 highest)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,10}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const qint64 value = text.toLongLong();
    return value >= lowest && value <= highest;
}
} // namespace

namespace DeviceInputCheck {
bool isValidAddress(const QString &text)
{
    return decimalWithin(text, 0, 100);
}

bool isValidAntennaDelay(const QString &text)
{
    return decimalWithin(text, 0, 65535);
}

bool isValidTxPower(const QString &text)
{
    static const QRegularExpression word(QStringLiteral("^[0-9A-Fa-f]{8}$"));
    return word.match(text).hasMatch();
}

bool isValidCoordinate(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^") + QLatin1String(kCoordinatePattern)
                                           + QStringLiteral("$"));
    return number.match(text).hasMatch();
}
} // namespace DeviceInputCheck
