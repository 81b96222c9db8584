// The anchor configuration file reader on arbitrary file contents, through
// both readAnchorConfigFile() and LocationEngine::loadAnchorConfig(), which
// applies the entries to the engine's anchor slots.
#include "fuzz_support.h"

#include "location/anchor_config_file.h"
#include "location/location_engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    const QString path = fuzzsupport::writeScratchFile(data, size);

    const AnchorFileContents contents = readAnchorConfigFile(path);
    anchorFileProblemText(path, contents);
    for (const AnchorFileNote &note : contents.notes)
        anchorFileNoteText(path, note);

    LocationEngine client;
    client.loadAnchorConfig(path);
    for (int slot = 0; slot < kAnchorSlots; ++slot)
        client.tagCorrections(slot);
    return 0;
}
