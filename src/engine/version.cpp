// The library's own version, for hosts that load a DLL they did not build
// against and want to know which one they got.
#include "torvane.h"

const char* TV_CALL EngineGetVersion(void) { return TORVANE_VERSION_STRING; }
