#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets.
namespace fuzzsupport {

// Creates the application object once (file readers and the engine expect
// one) and silences debug output, which would otherwise dominate the run.
void initialise();

// The input as a file: writes it to this process's scratch file and
// returns the path. The same file is reused by every run.
QString writeScratchFile(const uint8_t *data, size_t size);

// Stops the run with a message libFuzzer records as a crash.
[[noreturn]] void fail(const char *what);

} // namespace fuzzsupport
