#include "link/listening_port.h"

#include <QRegularExpression>

namespace ListeningPort {

bool parse(const QString &text, quint16 *port)
{
    // Digits only: "+80", " 80", "0x50" or "8e1" are no port numbers.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    if (!digits.match(text).hasMatch())
        return false;
    const uint value = text.toUInt();
    if (value > 65535)
        return false;
    *port = quint16(value);
    return true;
}

} // namespace ListeningPort
