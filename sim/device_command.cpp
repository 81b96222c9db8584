/*
 * Turns a command line into a DeviceCommand and applies it to the settings. parseDeviceCommand()
 * chooses the kind by exact text or prefix and hands the argument to a checking helper. It fills a
 * local value that reaches the caller only when the whole line is valid. applyDeviceCommand()
 * relies on this and copies the values without checking them again.
 */
#include "sim/device_command.h"

#include <QList>

#include <cmath>

namespace velasim {

namespace {

constexpr quint32 kMaxSixteenBit = 65535;

bool parseDecimal(const QByteArray &text, quint32 limit, quint32 *value)
{
    // Five digits are enough for 65535 and keep the number far below the quint32 range; the limit
    // test below then refuses 65536 to 99999. Leading zeros count as digits: "00007" is 7, while
    // "000007" is refused.
    if (text.isEmpty() || text.size() > 5)
        return false;
    // Digits alone pass, so a sign, a blank or a "0x" prefix makes the argument invalid.
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    const quint32 parsed = text.toUInt();
    if (parsed > limit)
        return false;
    *value = parsed;
    return true;
}

// Accepts both cases and leaves the text as sent, so "1f1f1f1f" appears in lower case in the dump.
bool isHexWord(const QByteArray &text)
{
    if (text.size() != 8)
        return false;
    for (const char c : text) {
        const bool hexDigit
            = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hexDigit)
            return false;
    }
    return true;
}

bool parseCoordinates(const QByteArray &text, std::array<AnchorPosition, 4> *anchors,
                      QString *problem)
{
    // split() keeps empty parts, so a trailing comma after twelve numbers counts as 13 and is
    // refused.
    const QList<QByteArray> parts = text.split(',');
    if (parts.size() != 12) {
        *problem = QStringLiteral("expected 12 coordinates, got %1").arg(parts.size());
        return false;
    }
    double values[12];
    for (int i = 0; i < 12; ++i) {
        bool isNumber = false;
        values[i] = parts.at(i).trimmed().toDouble(&isNumber);
        if (!isNumber || !std::isfinite(values[i])) {
            *problem = QStringLiteral("coordinate %1 (\"%2\") is not a number")
                           .arg(i + 1)
                           .arg(QString::fromLatin1(parts.at(i)));
            return false;
        }
    }
    for (size_t anchor = 0; anchor < 4; ++anchor) {
        // Three values per anchor in x, y, z order: anchor 2 takes values 6, 7 and 8.
        const AnchorPosition position{values[anchor * 3], values[anchor * 3 + 1],
                                      values[anchor * 3 + 2]};
        // On a failure here, earlier anchors may already be stored in the output. The caller
        // passes its local command, so a half-filled set does not get out.
        if (!anchorGroupFits(position)) {
            *problem
                = QStringLiteral("the coordinates of anchor %1 do not fit the dump's 21 characters")
                      .arg(anchor);
            return false;
        }
        (*anchors)[anchor] = position;
    }
    return true;
}

} // namespace

bool parseDeviceCommand(const QByteArray &line, DeviceCommand *command, QString *problem)
{
    DeviceCommand parsed;
    // The two commands without an argument must match to the last character: "$rboot" followed by
    // a blank is an unknown command.
    if (line == "$rboot") {
        parsed.kind = DeviceCommand::Kind::ReportConfiguration;
    } else if (line == "$reset") {
        parsed.kind = DeviceCommand::Kind::Reset;
    } else if (line.startsWith("$saddr,")) {
        parsed.kind = DeviceCommand::Kind::SetAddress;
        // The offset is the length of the prefix including its comma, here 7; it has to change
        // together with the prefix text.
        if (!parseDecimal(line.mid(7), kMaxSixteenBit, &parsed.number)) {
            *problem = QStringLiteral("address is not a decimal number from 0 to 65535");
            return false;
        }
    } else if (line.startsWith("$santdly,")) {
        parsed.kind = DeviceCommand::Kind::SetAntennaDelay;
        if (!parseDecimal(line.mid(9), kMaxSixteenBit, &parsed.number)) {
            *problem = QStringLiteral("antenna delay is not a decimal number from 0 to 65535");
            return false;
        }
    } else if (line.startsWith("$stxpwr,")) {
        parsed.kind = DeviceCommand::Kind::SetTxPower;
        parsed.word = line.mid(8);
        if (!isHexWord(parsed.word)) {
            *problem = QStringLiteral("transmit power is not eight hexadecimal digits");
            return false;
        }
    } else if (line.startsWith("$sanccd,")) {
        parsed.kind = DeviceCommand::Kind::SetAnchorCoordinates;
        if (!parseCoordinates(line.mid(8), &parsed.anchors, problem))
            return false;
    } else {
        *problem = QStringLiteral("unknown command");
        return false;
    }
    *command = parsed;
    return true;
}

void applyDeviceCommand(const DeviceCommand &command, DeviceSettings &current,
                        const DeviceSettings &factory)
{
    // Without a default case the compiler can warn when a new Kind is not handled here.
    switch (command.kind) {
    case DeviceCommand::Kind::ReportConfiguration:
        break;
    case DeviceCommand::Kind::SetAddress:
        current.address = command.number;
        break;
    case DeviceCommand::Kind::SetAntennaDelay:
        current.antennaDelay = command.number;
        break;
    case DeviceCommand::Kind::SetTxPower:
        current.txPower = command.word;
        break;
    case DeviceCommand::Kind::SetAnchorCoordinates:
        current.anchors = command.anchors;
        break;
    case DeviceCommand::Kind::Reset:
        // Replaces every setting, the address included, which is why the caller compares addresses
        // afterwards.
        current = factory;
        break;
    }
}

} // namespace velasim
