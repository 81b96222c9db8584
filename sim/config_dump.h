#pragma once

#include "sim/device_settings.h"

#include <QByteArray>
#include <QList>

namespace velasim {

// The configuration dump the device prints after "$rboot": a banner, one
// line "key : value" per setting, the anchor groups "A0(x,y,z)" .. "A3(..)"
// between lines of asterisks, and "END". Every line ends in CR LF.
QByteArray configurationDump(const DeviceSettings &settings);

// The byte strings by which the station recognises the start of a dump that
// comes without an acknowledgement. (Stations that judged every read by
// itself also threw away a read holding none of them, which is why the
// pieces below each hold one.)
const QList<QByteArray> &dumpMarkers();
bool holdsDumpMarker(const QByteArray &chunk);

// Cuts the dump at line boundaries into `writes` pieces of similar size,
// each holding at least one marker. When the dump has fewer lines with a
// marker than `writes`, it is cut into as many pieces as it has such lines.
// The pieces joined give the dump back.
QList<QByteArray> splitConfigurationDump(const QByteArray &dump, int writes);

} // namespace velasim
