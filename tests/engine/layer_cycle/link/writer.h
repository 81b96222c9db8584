#pragma once
// The other half of the include cycle, for the layer check's test.
#include "location/reader.h"
