// The tag configuration file reader on arbitrary file contents.
#include "fuzz_support.h"

#include "config/tag_config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    const QString path = fuzzsupport::writeScratchFile(data, size);
    TagConfigValues values;
    bool sizeFound = false;
    readTagConfigFile(path, values, &sizeFound);
    // Checked whatever the file held: if the reader sets no length, the starting value must pass
    // too.
    if (values.historyLength < 1)
        fuzzsupport::fail("a trail length below 1 was accepted");
    // The text is discarded; formatting any size read must simply not crash.
    tagSizeText(values.size);
    return 0;
}
