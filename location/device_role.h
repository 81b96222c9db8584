#pragma once

#include <QMetaType>

// What the device on the link is, as its first range report says: an anchor
// or a listener (known by its anchor ID) or a tag (known by its tag ID).
enum class DeviceRole {
    Anchor,
    Tag,
    Listener,
};

Q_DECLARE_METATYPE(DeviceRole)
