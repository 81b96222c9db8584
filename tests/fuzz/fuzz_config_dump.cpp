// The configuration dump parser on arbitrary text: parseConfigurationDump(),
// valueAfterKey() with offsets and widths taken from the input, and
// coordinateAfterKey() for every anchor group and axis.
#include "fuzz_support.h"

#include "link/device_commands.h"
#include "link/device_parameters.h"

#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    if (size < 2)
        return 0;
    // Two control bytes: the offset and the width for valueAfterKey().
    const int offset = int(data[0]) - 128;
    const int width = int(data[1]) - 128;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), int(size - 2));

    DeviceParameters parameters;
    parseConfigurationDump(text, parameters);

    static const char *const keys[]
        = {"addr", "role", "ant_dly", "tx_power", "channel", "", ":", "\r"};
    for (const char *key : keys)
        valueAfterKey(text, QString::fromLatin1(key), offset, width);

    for (int anchor = 0; anchor < DeviceParameters::kAnchorCount; ++anchor) {
        const QString key = QStringLiteral("A%1(").arg(anchor);
        for (int axis = -1; axis <= DeviceParameters::kAxisCount; ++axis) {
            const QString value = coordinateAfterKey(text, key, axis);
            if (value.size() > 21)
                fuzzsupport::fail("coordinate longer than the 21 characters it is cut from");
        }
    }
    return 0;
}
