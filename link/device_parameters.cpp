/*
 * Clears and lists a device's configuration texts through one table that pairs each reported name
 * with a member of DeviceParameters. Both functions walk that table first and the anchor
 * coordinate array second, so a row added to the table is both cleared and listed without another
 * loop.
 */
#include "link/device_parameters.h"

namespace {
struct ValueEntry
{
    const char *name;
    // Points to a member, not into an object, so one constant table serves every DeviceParameters
    // passed in.
    QString DeviceParameters::*value;
};

// The configuration values in the order they are listed and reported.
const ValueEntry kValueEntries[] = {
    {"model", &DeviceParameters::model},
    {"firmware", &DeviceParameters::firmware},
    {"role", &DeviceParameters::role},
    {"addr", &DeviceParameters::addr},
    {"blink", &DeviceParameters::blink},
    {"max_anc_num", &DeviceParameters::max_anc_num},
    {"max_tag_num", &DeviceParameters::max_tag_num},
    {"uwb_data_rate", &DeviceParameters::uwb_data_rate},
    {"channel", &DeviceParameters::channel},
    {"updata_frequency", &DeviceParameters::updata_frequency},
    {"updata_Period", &DeviceParameters::updata_Period},
    {"kalmanfilter", &DeviceParameters::kalmanfilter},
    {"ant_dly", &DeviceParameters::ant_dly},
    {"tx_power", &DeviceParameters::tx_power},
    {"use_ext_eeprom", &DeviceParameters::use_ext_eeprom},
    {"use_imu", &DeviceParameters::use_imu},
    {"use_oled", &DeviceParameters::use_oled},
};
// Adding or dropping a row stops the build here; the reserve(29) below counts on these 17 plus 4 *
// 3 coordinates.
static_assert(sizeof kValueEntries / sizeof kValueEntries[0] == 17,
              "seventeen configuration values");

// Indexed by axis, so the order must match the second index of anchorCoordinates.
const char kAxisNames[DeviceParameters::kAxisCount] = {'X', 'Y', 'Z'};
} // namespace

void clearDeviceParameters(DeviceParameters &parameters)
{
    for (const ValueEntry &entry : kValueEntries)
        (parameters.*entry.value).clear();
    for (auto &anchor : parameters.anchorCoordinates) {
        for (QString &coordinate : anchor)
            coordinate.clear();
    }
}

QList<QPair<QString, QString>> configurationEntries(const DeviceParameters &parameters)
{
    QList<QPair<QString, QString>> entries;
    entries.reserve(29);
    for (const ValueEntry &entry : kValueEntries)
        entries.append({QLatin1String(entry.name), parameters.*entry.value});
    for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
        for (int axis = 0; axis < DeviceParameters::kAxisCount; ++axis) {
            // Anchor 1 with axis 2 gives "A1.Z".
            const QString name
                = QStringLiteral("A%1.%2").arg(anchor).arg(QLatin1Char(kAxisNames[axis]));
            entries.append({name, parameters.anchorCoordinates[anchor][axis]});
        }
    }
    return entries;
}
