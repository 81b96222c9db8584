#pragma once

#include <QByteArray>

#include "zones/zone_event.h"

// A zone event as one JSON Lines object (without the line feed), for
// vela-locate's output:
//   {"event":"zone","type":"region_entry","fence_id":"…","name":"…","tag":419,"t":12.5}
// with ,"dwell":D (seconds) before the closing brace on exits. "t" is the
// event's time (the entry, or when the stay ended) in seconds of the input's
// clock; numbers are written in the shortest form that reads back exactly.
QByteArray zoneEventLine(const ZoneEvent &event);
