#pragma once

class MqttPublisher;
class LocationEngine;
class LinkManager;
class ViewSettings;

// The long-lived objects the station's window works with, handed to it when
// it is built: the widgets get them from here and from nowhere else. Each
// pointer outlives the window (the application object owns them and deletes
// the window first).
struct StationParts
{
    LinkManager *link = nullptr;
    LocationEngine *engine = nullptr;
    MqttPublisher *publisher = nullptr;
    ViewSettings *viewSettings = nullptr;
};
