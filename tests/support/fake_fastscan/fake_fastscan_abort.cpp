// The one entry point the partial fake board leaves out, so that a library lacking an entry
// point is tried for real.

#include "instrument/fastscan_api.h"

extern "C" int32_t Fastscan_Abort(uint32_t) { return 0; }
