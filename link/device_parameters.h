#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The attached device's configuration as last reported by its configuration
// dump, plus the link's acknowledgement and port bookkeeping. The connection
// manager keeps the set of its device (LinkManager::deviceParameters());
// every value is kept as the text the device printed, never interpreted.
struct DeviceParameters
{
    static constexpr int kAnchorCount = 4;
    static constexpr int kAxisCount = 3; // X, Y, Z

    // The seventeen configuration values, named after their keys in the dump.
    QString model;
    QString firmware;
    QString role;
    QString addr;
    QString blink;
    QString max_anc_num;
    QString max_tag_num;
    QString uwb_data_rate;
    QString channel;
    QString updata_frequency;
    QString updata_Period;
    QString kalmanfilter;
    QString ant_dly;
    QString tx_power;
    QString use_ext_eeprom;
    QString use_imu;
    QString use_oled;

    // Coordinates of anchors 0..3 stored in the device: [anchor][axis],
    // axis 0 = X, 1 = Y, 2 = Z.
    QString anchorCoordinates[kAnchorCount][kAxisCount];

    // "$setok" once the device acknowledged a command, else empty.
    QString lastReply;
    // The port opened last (its name, or its path for a port given by path).
    QString connectedPortName;
};

// Empties the seventeen configuration values and the twelve coordinates;
// lastReply and connectedPortName are left alone.
void clearDeviceParameters(DeviceParameters &parameters);

// The 29 configuration and coordinate entries as (name, value) pairs in this
// order: "model" .. "use_oled", then "A0.X", "A0.Y", "A0.Z" .. "A3.Z".
QList<QPair<QString, QString>> configurationEntries(const DeviceParameters &parameters);
