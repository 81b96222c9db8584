#pragma once

class MqttPublisher;
class RTLSClient;

// Publishes every position the engine sends out (its tagPos) through
// `publisher`, with the report's sequence number, the engine's current
// filter name and the tag's accuracy: its R95 once the tag's statistics
// exist, before that the solver's 95 % radius when the solver gives one.
// Positions reach publish() in the engine's thread, which the publisher
// never holds up. The connections end when either object is destroyed.
void attachPublisher(RTLSClient &engine, MqttPublisher &publisher);
