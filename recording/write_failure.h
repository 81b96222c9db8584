#pragma once

#include <QString>

class QFileDevice;

// Why a write to `file` failed, in words a user can act on. A write that
// fills the disk part-way is cut short without an error of its own (the
// device then only knows "Unknown error"); that case is named after what
// the file system says: "no space left on the device" when it is full.
// Shared by every writer of the engine and the tools (recordings, the log
// file, the simulator's output and truth files).
QString writeFailure(const QFileDevice &file);
