#pragma once

class MqttPublisher;
class LocationEngine;

// Publishes the one position the engine shows for each report (its
// tagUpdate) through `publisher`: the position, its own 95 % radius as the
// accuracy, the report's sequence number, the filter in force, the tag's
// R95 when its statistics exist, and the time the report came in as the
// time it was generated. Positions of a replayed recording are marked as
// such, and are published only when the publisher's settings allow it.
// Positions reach publish() in the engine's thread, which the publisher
// never holds up. The connection ends when either object is destroyed.
void attachPublisher(LocationEngine &engine, MqttPublisher &publisher);
