#pragma once
// Half of an include cycle between two folders, for the layer check's test.
#include "link/writer.h"
