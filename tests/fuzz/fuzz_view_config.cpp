// The view configuration file reader on arbitrary file contents.
#include "fuzz_support.h"

#include "config/view_config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    const QString path = fuzzsupport::writeScratchFile(data, size);
    const ViewConfigContent content = readViewConfigFile(path);
    for (const ViewConfigSection &section : content.sections)
        viewConfigNumberText(section.gridWidth);
    return 0;
}
