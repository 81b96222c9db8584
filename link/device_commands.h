#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct DeviceParameters;

// The device's text command protocol: the command bytes the station sends,
// the answers it recognises, and the cutting of the configuration dump into
// DeviceParameters.
//
// Command arguments are the texts the user typed, sent as UTF-8 exactly as
// given: no trimming, no number formatting, no quoting. Validation is the
// caller's business.
namespace DeviceCommands {
// "$rboot\r\n": the device acknowledges and prints its configuration dump.
QByteArray reportConfiguration();
// "$saddr," + address + "\r\n"
QByteArray setAddress(const QString &address);
// "$santdly," + delay + "\r\n"
QByteArray setAntennaDelay(const QString &delay);
// "$stxpwr," + power + "\r\n"
QByteArray setTxPower(const QString &power);
// "$sanccd," + the twelve coordinate texts A0.X, A0.Y, A0.Z .. A3.Z joined
// by "," + "\r\n"; the texts are passed on in the order given.
QByteArray setAnchorCoordinates(const QStringList &coordinates);
// "$reset\r\n"
QByteArray restoreFactorySettings();
} // namespace DeviceCommands

namespace DeviceReply {
// The acknowledgement the device sends after every command.
extern const QByteArray kAcknowledgement; // "$setok"
// The start of a range report: its arrival ends reply capture.
extern const QByteArray kRangeReportStart; // "mc "
// The word that closes the configuration dump.
extern const QString kDumpEnd; // "END"

// The strings that mark a received chunk as part of the configuration dump
// (plain case-sensitive substrings; one hit is enough).
const QList<QByteArray> &dumpMarkers();
bool containsDumpMarker(const QByteArray &chunk);
} // namespace DeviceReply

// The value after `key`: `width` characters taken `offset` characters after
// the start of the key's first occurrence; if they hold a carriage return,
// the CR, the LF and the character after them are removed. Empty when the
// key is missing.
QString valueAfterKey(const QString &text, const QString &key, int offset, int width);

// Coordinate `index` (0 = x, 1 = y, 2 = z) of an anchor group such as
// "A1(1.5, 2.0, 0.8)": up to 21 characters after the key, cut at the first
// ")", split at "," with empty parts dropped, white space simplified. Empty
// when the key is missing or the group has no part number `index`.
QString coordinateAfterKey(const QString &text, const QString &key, int index);

// Overwrites all 29 configuration and coordinate entries from a collected
// configuration dump (missing keys leave their entries empty).
void parseConfigurationDump(const QString &text, DeviceParameters &parameters);
