#pragma once

#include <QString>

// Input rules of the device parameter panel. Each rule judges the whole
// text as the user typed it; what is sent is always that text unchanged, so
// only a text that the device reads as meant may pass.
namespace DeviceInputCheck {
// The device address: plain decimal digits, 0..100.
bool isValidAddress(const QString &text);
// The antenna delay: plain decimal digits, 0..65535.
bool isValidAntennaDelay(const QString &text);
// The transmit power word: exactly eight hexadecimal digits.
bool isValidTxPower(const QString &text);
// An anchor coordinate in metres: a decimal number with an optional sign
// and fraction ("3", "-1.25", ".5"), no exponent, at most 9 digits before
// the point and 6 after.
bool isValidCoordinate(const QString &text);
// The same rule as a pattern, for the line edits' validators.
constexpr const char kCoordinatePattern[] = "[+-]?([0-9]{1,9}(\\.[0-9]{0,6})?|\\.[0-9]{1,6})";
} // namespace DeviceInputCheck
